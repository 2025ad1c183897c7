#pragma once
// Sediment state per cell, size class and bed layer. Built once by the
// sediment initialisation when sediment transport is on, empty otherwise;
// afterwards no array changes shape. Cell arrays hold ncells_total values
// (active cells, then the ghost cells outside open faces); per-class arrays
// are (ncells_total, nsed), cell index first; the bed composition pbk is
// (ncells_total, nsed, layer), stored as one mat1 per layer.
//
// Arrays whose condition is not met are never allocated (size 0):
//   graded sediment (not single_size): diamlim, lndiamlim, pbk1, pbk_work,
//     pbkx, db, db1, db_low, dzbk
//   avalanching: aval_zw, aval_fac, aval_e (sized at its first call)
//   three-level time scheme: Ctk2, btk2
//   adapt_tot 3, 5, 6: vLtot; adapt_tot 5, 6: vLsus, vLbed
//   wave-induced transport: Qws, QwsP
//   hard-bottom cells found: hb_cells
//   global balance on: bal_step, bal_cum, bal_net
#include <array>
#include <vector>

#include "control/array1.hpp"
#include "numerics/csr_matrix.hpp"
#include "sediment/btk_tables.hpp"
#include "transport/field_solve.hpp"

namespace qel {

// One entry of the sediment balance (index 0 all classes, k class k), in
// m^3 of solid sediment. Double: the cumulative entries add up a run's
// steps, and a closed balance is a small difference of large sums.
struct sed_balance {
    double storage = 0.0, bed_change = 0.0, erosion = 0.0, deposition = 0.0;
    double balance = 0.0, net_efflux = 0.0, normaliser = 0.0, pct_error = 0.0;
};

// One sediment inflow string: its cells with the face through which the
// sediment enters, and its rate series.
struct sed_cellstring {
    int nstrcells = 0;          // (cell, face) pairs of the string
    vec1<int> strcells;         // active cells
    vec1<int> strfaces;         // local index of each cell's face towards the outside
    int ntimes = 0;             // times of the series
    int itime = 0;              // current interval; 0 until the inflow first places the time
    bool outside_told = false;  // the run has left the series and was told so
    int ratefmt = 0;            // 1 total, 2 per class; 3 and 4 the same for a point source
    vec1<float> sed_times;      // (ntimes) hours of simulation time, strictly increasing
    mat1<float> sed_rates;      // (ntimes, nsed) kg/s: column 1 the total (forms 1, 3), else class k
};

struct sed_state {
    // Size classes (fixed after initialisation)
    vec1<float> diam;       // characteristic diameter of each class (m)
    vec1<float> diamlim;    // class limits (nsed + 1, m): class k lies in [diamlim(k), diamlim(k+1)]
    vec1<float> lndiamlim;  // ln(diamlim)
    vec1<float> sfk;        // Corey shape factor
    vec1<float> dstar;      // dimensionless grain size D*
    vec1<float> wsfall;     // fall velocity (m/s)
    vec1<float> thetacr;    // critical Shields parameter
    vec1<float> taucr;      // critical bed shear stress (Pa)

    // Bed. The bed elevation is zb + zb_low, zb of the grid rounded to
    // single precision and zb_low the remainder, and a step's change is
    // added to the two together: a change smaller than half a rounding unit
    // of zb (1e-7 m at a depth of 2 m) is kept in zb_low until the changes
    // after it carry zb on, where it would be lost at every step. The same
    // for the layer thicknesses, db + db_low.
    std::vector<mat1<float>> pbk;  // fractions of each bed layer, pbk[layer - 1](cell, class)
    mat1<float> pbk1;              // top-layer fractions of the previous step
    mat1<float> pbk_work;          // work array of the bed-composition update
    mat1<float> pbkx;              // composition crossing the bottom of the mixing layer
    mat1<float> db, db1;           // bed-layer thickness (cell, layer) now and before (m)
    mat1<float> db_low;            // the part of each thickness below the rounding of db (m)
    vec1<float> d50, d90;          // median and 90th-percentile diameter of the top layer (m)
    vec1<float> dzb;               // bed change of the step (m): bed = zb1 + dzb
    mat1<float> dzbk;              // bed change per class (m)
    vec1<float> zb1;               // bed elevation at the start of the step (m)
    vec1<float> zb_low;            // the part of the bed elevation below the rounding of zb (m)
    vec1<float> zb0;               // bed elevation at the start of the run (m)
    vec1<float> zb_start;          // bed at sediment initialisation, kept over a hot start (m)
    vec1<float> hb_zb;             // hard-bottom elevation (m); -999 none
    vec1<int> hb_cells;            // active cells with a hard bottom, ascending
    // 1 at the cells whose bed a structure holds fixed (the cells of tide
    // gates and weirs), 0 elsewhere (ncells_total); empty without them
    vec1<int> bed_fixed;
    // The sand a cell's bed holds at the start of the step (m of bed) and
    // of each class (cell, class): the layers from the top down, the mixing
    // layer with pbk1, no deeper than a hard bottom. Kept where it is
    // finite: every cell of a graded bed, the hard-bottom cells of a single
    // size (empty while neither; bed_supply.hpp).
    vec1<float> sand_held;
    mat1<float> class_held;
    // Per cell and class, where the class's last solve took all the bed
    // could give, the limit of its exchange over alpha ws (kg/m^3), -1
    // elsewhere (sed_conc_eq.hpp); sized with class_held.
    mat1<float> supply_cap;
    // Cells whose bed has run out of sand in the run, the step's flag of
    // each (ncells_total) and the run's count, first and last (bed_supply.hpp)
    std::vector<unsigned char> sand_out, sand_short;
    long sand_out_cells = 0;
    int sand_out_first = 0, sand_out_last = 0;
    float sand_out_first_hrs = 0.0f, sand_out_last_hrs = 0.0f;

    // Transport
    mat1<float> Ctk, Ctk1, Ctk2;      // total-load concentration now, previous, second previous (kg/m^3)
    // The load a dry cell's water holds (kg), read only in cells that were
    // dry at the end of the previous step: the load A h C/beta of its last
    // wet step until the step it dries has settled it on the bed, 0 after
    // that; kept, and handed back to the water when the cell wets, only
    // where a structure holds the bed fixed (drying_deposit.hpp).
    mat1<float> dry_load;
    // The cells that dried in the step, and the deposit of each as a bed
    // change before the structures' rule (m; per class on a graded bed):
    // scratch of the deposit, 0 outside its call.
    std::vector<int> drying_cells;
    std::vector<float> drying_kept;  // the load of each (kg), nsed a cell
    vec1<float> dep_z;
    mat1<float> dep_zk;
    // Wave-induced transport out through the open boundary faces in the
    // last bed change, per class (kg/s)
    std::vector<double> wave_efflux;
    mat1<float> Ctkstar;              // transport capacity (kg/m^3)
    mat1<float> CtstarP;              // potential capacity, as if the bed were all of the class (kg/m^3)
    vec1<float> ctot, ctotstar;       // total concentration and capacity (kg/m^3)
    mat1<float> rsk;                  // suspended fraction of the total load
    vec1<float> rstot;                // the same over all classes
    mat1<float> epsvk;                // vertical mixing coefficient of the profile look-ups (m^2/s)
    mat1<float> lvwork;               // coefficient of the LUND-VARL capacity formula
    mat1<float> dCtkx, dCtky;         // gradients of Ctk (kg/m^4)
    vec1<float> rsctk;                // residual of the class being solved
    vec1<float> rsc;                  // concentration residual per cell
    vec1<float> qtx, qty;             // total sediment transport (kg/m/s)
    mat1<float> qbk;                  // bed-load transport rate (kg/m/s)
    mat1<float> Sb;                   // bed-slope and wave-induced source term (kg/m^2/s)
    vec1<float> alphat;               // total-load adaptation coefficient
    vec1<float> vLtot, vLsus, vLbed;  // adaptation lengths (m)
    mat1<float> btk, btk1, btk2;      // total-load correction factor now, previous, second previous
    mat1<float> bsk;                  // suspended-load correction factor
    mat1<float> ubk;                  // bed-load velocity (m/s)
    mat1<float> varsigma;             // hiding and exposure correction (always allocated, 1.0)
    mat1<float> Qws, QwsP;            // wave-induced transport and its potential (kg/m/s)
    btk_tables tables;                // total-load correction tables (btk_method >= 1)

    // Working arrays of the avalanching: the working bed, the giving factor
    // of each cell and the exchange of each face (nmaxfaces, ncells_total),
    // in double: the bed it moves is zb + zb_low
    vec1<double> aval_zw, aval_fac;
    mat1<double> aval_e;

    // Balance, indices 0..nsed; bal_start: the load of the water column
    // (m^3 of solid sediment) when the cumulative sums started, the first
    // balance step's level before it (empty until then)
    std::vector<sed_balance> bal_step, bal_cum, bal_net;
    std::vector<double> bal_start;
    // The bed the table's Net row counts from, zb + zb_low of every active
    // cell at the start of the first balance step (m; empty until then):
    // the bed of the run's start, or of a hot start whose running state
    // holds no balance, where the cumulative sums also begin.
    std::vector<double> bal_bed0;
    // The cumulative sums went on from a hot start's (the table's Cumulative
    // and Net rows count from the start of the runs it continues).
    bool bal_continued = false;
    // The load the water column of the wet cells gained when a bed change
    // altered their depth and their concentration was rescaled to keep it,
    // the rounding of C := C h_old / h (m^3, per class, 0 all): of the step
    // and of the balance steps so far.
    std::vector<double> shallow_step, shallow_cum;
    // The load the bounds 0 <= C <= cap_max after the solves of a step gave
    // the water and the bed that the cells' beds could not give back (m^3,
    // per class, 0 unused): of the step and of the balance steps so far.
    // It holds the cut of the last solve and the source its relaxation term
    // made of the cuts before it, in the cells whose entering concentration
    // sat on a bound, less what clip_bed took to or from the bed.
    std::vector<double> clip_step, clip_cum;
    // Per wet cell and class (ncells_total, nsed), the load the bounds of
    // the class's last solve gave the water and the bed (kg, negative where
    // they took it), as far as the cell's bed takes it back: the bed change
    // of the step gives it up (bed_terms), so that water and bed together
    // keep their sediment.
    mat1<float> clip_bed;
    // What the last solves of a step carried out by diffusion through the
    // open boundary faces where water enters, (a_k + F) (C - C_ghost) dt /
    // rhos with the class's face coefficient a_k and the solved C (m^3, per
    // class, 0 all): a part of the step's efflux.
    std::vector<double> inflow_diff_step;
    // The sediment a graded bed's change took beyond the exchange the
    // concentration equations had with it, A dt (alpha ws (C - C*) + Sb),
    // the two differing while the sorting of the bed has not come to rest
    // when the iteration stops (m^3, per class, 0 all): of the step and of
    // the balance steps so far.
    std::vector<double> sort_step, sort_cum;
    // The bed of the step before its update (ncells; scratch of the depth
    // update, for the water the bed change displaces).
    std::vector<float> zb_before;
    // The concentration a class's solve started from (ncells), for that
    // relaxation source.
    vec1<float> clip_entry;

    // Sediment inflow strings: the boundary-flux strings (card-named ones in
    // card order, then the boundaries carrying a series: flux, tidal, single
    // and multiple water-level, each in record order), the point sources
    // (read and checked, applied by no step), and the rate of each string
    // and class at the current time (nsedstr x nsed, flux strings first).
    std::vector<sed_cellstring> sedflux_str;
    std::vector<sed_cellstring> sedsrc_str;
    mat1<float> sedstr_rate;

    // Scratch of the sediment step, sized at its first call: one class's
    // concentration and its gradients as the solver and gradient routines
    // take them, and each class's incomplete-LU factors, kept across
    // iterations and steps.
    vec1<float> step_phi, step_gx, step_gy;
    std::vector<ilu_kept> ilu;
    // The class solves' refinement (field_solve.hpp), each class's low
    // part of its concentrations within a step, and the largest
    // concentration of each class after its last solve, the size its
    // residual is judged against.
    field_refine refine;
    std::vector<field_low> class_low;
    std::vector<float> class_scale;
    // Each class's system as far as it stays fixed over a step's iterations
    // (face coefficients, time term of the sources, diagonal part).
    struct class_system {
        mat1<float> acoef;
        vec1<float> su, sp;
    };
    std::vector<class_system> sys;
    // Iterations of the last step and the threads it ran on; since the
    // start, the wall time of the steps and of their class solves and the
    // number of those solves (for the benchmarks' figures).
    int step_iters = 0;
    int step_team = 0;
    double step_seconds = 0.0, solve_seconds = 0.0;
    // ... of the work before the iteration, of the iteration and of its bed
    // terms (slope term, bed change and limits), its deferred corrections
    // and its concentration gradients
    double setup_seconds = 0.0, iter_seconds = 0.0, bed_seconds = 0.0;
    double defcor_seconds = 0.0, grad_seconds = 0.0;
    long class_solves = 0;
};

}  // namespace qel
