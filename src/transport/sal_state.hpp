#pragma once
#include <vector>
// Salinity per cell (ghost cells after the active cells) now, at the
// previous and at the second previous step, with the work arrays of the
// salinity step. Plain record: allocated by the salinity initialisation when
// salinity is on, empty otherwise.
#include "control/array1.hpp"
#include "numerics/csr_matrix.hpp"
#include "transport/field_solve.hpp"

namespace qel {

// The salt balance of a run (ppt m^3): the salt the open boundaries
// brought in and carried out, the change of the content sum_P A h S (with
// the weights of the time scheme; A the area that holds the water, the
// pores of a rubble mound), and the salt of the water the bed updates gave
// the cells.
struct sal_budget {
    double in = 0.0;
    double out = 0.0;
    double stored = 0.0;
    double content = 0.0;  // the salt the active cells hold at the last step, sum_P A h S
    double content_max = 0.0;  // the largest |content| of the run, its start included
    // The salt of the water the bed updates gave the cells: of the water
    // balance's `Bed change` and `Drying depth kept` lines, cell by cell
    // times the cell's salinity.
    double bed = 0.0;
    double floor = 0.0;
};

struct sal_state {
    vec1<float> sal;           // salinity (ppt)
    vec1<float> sal1;          // previous step
    vec1<float> sal2;          // second previous step (three-level scheme)
    vec1<float> dsalx, dsaly;  // gradient of sal (grids with other than regular cells)
    vec1<float> susal;         // source kept across the iterations of a step
    vec1<float> rssal;         // residual per cell of the last solve
    int nsalpts = 0;           // scatter points read
    mat1<float> sal_scat;      // (4, nsalpts): x, y in the grid frame, salinity, cell (-1 unplaced)
    int last_iter = 0;         // iteration count of the last step (the closing line's n)
    ilu_kept ilu;              // incomplete-LU factors of the salinity solves, kept across steps
    field_refine refine;       // refinement of the solves (a tolerance below what floats can show)
    field_low low;             // low part of the iterate within a step, where refined
    vec1<float> close_res;     // residual per cell of the step's closing solve (scratch)
    std::vector<double> row_sp, row_su;  // the closing solve's rows in double (scratch, 0..ncells)
    std::vector<double> row_held;        // the rest of each cell's water its diagonal took (0..ncells)
    ilu_kept ilu_close;        // factors of the closing solves (the unrelaxed matrix), kept across steps
    // The open boundaries in the last step: the coefficient a_k of each
    // boundary face in the salinity equation (boundary by boundary, cell by
    // cell; 0 where the face carried no term), and the salt the step carried
    // out through them, F_k S_P + a_k (S_P - S_G) summed over the faces times
    // the step (ppt m^3; negative when salt came in).
    vec1<float> bnd_coef;
    double salt_out = 0.0;
    sal_budget budget;  // the run's salt balance so far
};

}  // namespace qel
