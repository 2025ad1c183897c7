#pragma once
// The flow solution, one value per cell (ghost cells after the active ones)
// or per face of each cell (face index fastest). Plain record: no out-of-line
// code (see hydro_settings.hpp). hydro_alloc (flow_state_alloc.hpp) sizes the
// arrays once from the grid and the settings in force; an array that the
// settings do not need stays empty.
#include <array>
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct flow_state {
    // ---- always present -----------------------------------------------------
    vec1<int> iwet;                  // 1 wet, 0 dry (ncells_total)
    vec1<int> iwet1;                 // iwet of the previous time step
    vec1<int> iwet_narrow;           // 1 for a wet cell with two or more dry neighbours
    mat1<float> flux;                // volume flux through face k of cell i (m^3/s, outward)
    mat1<float> flux1;               // flux of the previous time level
    vec1<float> p;                   // pressure: gravity times water level (m^2/s^2)
    vec1<float> p1;                  // p of the previous time level
    mat1<float> pk;                  // p at face k of cell i
    vec1<float> dpx, dpy;            // gradient of p
    vec1<float> eta;                 // water level (m)
    vec1<float> uv;                  // current speed (m/s)
    vec1<float> h;                   // total depth (m)
    vec1<float> h1;                  // h of the previous time level
    mat1<float> hk;                  // depth at face k of cell i (m)
    vec1<float> u, v;                // depth-averaged velocity (m/s)
    vec1<float> u1, v1;              // velocity of the previous time level
    vec1<float> dux, duy, dvx, dvy;  // velocity gradients (1/s)
    vec1<float> su;                  // explicit source of the equation being assembled
    vec1<float> sv;                  // explicit source of the v momentum equation
    vec1<float> sp;                  // linearised source coefficient of the equation being assembled

    // ---- water-volume balance -------------------------------------------
    vec1<float> h_start;                // depth at the start of the run
    std::array<double, 8> wb_totals{};  // running totals of the water balance (m^3), by wb_total_index
    double wb_storage_max = 0.0;        // largest |storage total| of the water balance so far (m^3)
    double wb_in = 0.0;                 // water in so far: open-boundary inflow, rain (m^3)
    double wb_out = 0.0;                // water out so far: open-boundary outflow, evaporation (m^3)
    bool wb_heading_done = false;       // the column heading of the step lines is written

    // ---- rain and evaporation of the last step (active cells; empty without them)
    vec1<float> rain_got;  // rain the cell's water took, as a depth over its area (m)
    vec1<float> evap_got;  // water evaporation took from the cell, as a depth over its area (m)
    vec1<float> rain_dh;   // change of the cell's depth h by the two (m)

    // ---- the bed update of the last step (active cells; sized at the first update)
    // The water it gave each cell, the cell's part of the water balance's
    // lines: bed_water of `Bed change`, t0 A s (zb_old - zb) at a wet cell
    // (it keeps its level), floor_water of `Drying depth kept` (m^3; 0 at a
    // dry cell). bed_step: the current step updated the bed.
    vec1<float> bed_water;
    vec1<float> floor_water;
    bool bed_step = false;

    // ---- scratch of the drain to the floor, reused every step ---------------
    std::vector<int> drain_cells;  // cells a pass looks at
    std::vector<int> drain_next;   // cells the next pass looks at
    std::vector<float> drain_cut;  // share of each cell's outflow cut
    std::vector<double> drain_dv;  // volume each cell gains (m^3)
    std::vector<float> drain_link_out;  // outflow of each cell through structures (m^3/s)
    std::vector<double> close_moved;    // volume the step's close moved into each cell (m^3)

    // ---- implicit scheme ----------------------------------------------------
    mat1<float> acoef;                      // neighbour coefficients of the linear cell equation
    vec1<float> spu, spv;                   // linearised sources of the momentum equations
    std::array<vec1<float>, 5> src_static;  // time-step-constant sources of the implicit step
    vec1<float> pp;                         // pressure correction (m^2/s^2)
    vec1<float> dppx, dppy;                 // gradient of pp
    vec1<float> pvfc_work;                  // work array of the pressure-velocity correction
    std::array<vec1<float>, 9> flux_work;   // work arrays of the face fluxes
    vec1<float> rsp, rsu, rsv;              // normalised residuals per cell

    // ---- three-level scheme -------------------------------------------------
    vec1<float> u2, v2, p2, h2;  // second previous time level
    vec1<int> iwet2;             // iwet of the second previous time step
    // The form in which each active cell keeps its water: b = w/2 where its
    // storage term is three-level, 0 where it is two-level, in the step in
    // hand (tb) and the last step (tb1); see cell_time_weights.
    vec1<float> tb, tb1;
    // The water each active cell holds at the start of the step, as a depth:
    // (1 + b1) h1 - b1 h2 with b1 of the last step (water_held_at_start).
    vec1<float> held_start;
    // The water the floor of a dry cell gave it in the step in hand, as a
    // depth times t0 (dry_cells_keep_depth): a cell that dries holding less
    // than that floor, which its wet neighbours give it at the step's close
    // (dry_cells_draw).
    vec1<float> dry_lack;
    // The dry cells that drew water at the close of the step in hand, in
    // increasing order (dry_cells_draw): the faces into them from wet cells
    // carried it, and the salinity and sediment take what it carried.
    std::vector<int> drew_cells;

    // ---- explicit and semi-implicit schemes ---------------------------------
    vec1<float> detax, detay;  // water-level gradient (output only)

    // ---- always present, after the scheme arrays -----------------------------
    vec1<float> vis;        // horizontal eddy viscosity (m^2/s)
    mat1<float> velk;       // velocity at face k of cell i
    mat1<float> visk;       // eddy viscosity at face k of cell i (m^2/s)
    vec1<float> dist2wall;  // distance to the nearest wall or dry cell (MIXING-LENGTH only)
    vec1<float> us, vs;     // wave (and roller) transport velocity (m/s)
};

}  // namespace qel
