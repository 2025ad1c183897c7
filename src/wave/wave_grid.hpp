#pragma once
// The wave grid: a rectangle of ni x nj cells with its origin and azimuth
// from the simulation file and its depths, cell sizes and water level from
// the depth and water-level files. Cell (i, j) is 1-based; i = 1 is the
// offshore boundary column. Depths are positive below still water.
//
// Fields are allocated once per set-up from the depth file's counts (at most
// wave_grid_max cells along either axis).
#include <string>

#include "wave/wave_array.hpp"

namespace qel {

inline constexpr int wave_grid_max = 2500;  // cells along either axis

struct wave_grid {
    // ---- position (simulation file) ------------------------------------------
    float x0 = 0.0f, y0 = 0.0f;  // grid origin
    float azimuth = 0.0f;        // grid orientation, degrees
    float azimuth_sin = 0.0f;    // sin(azimuth pi/180)
    float azimuth_cos = 1.0f;    // cos(azimuth pi/180)

    // ---- size (depth file) --------------------------------------------------------
    int ni = 0, nj = 0;        // cells along i and j
    float dx = 0.0f;           // cell size of the header
    float dy = 0.0f;           // second header size: 0 square, 999 variable, else constant dy
    wave_array<float> dx_arr;  // size along i of column i (ni x 1)
    wave_array<float> dy_arr;  // size along j of row j (nj x 1)
    float grid_len_x = 0.0f;   // sum of dx_arr
    float grid_len_y = 0.0f;   // sum of dy_arr

    // ---- depth and water level ------------------------------------------------------
    wave_array<float> depth_in;     // depth with water level and structures, m
    wave_array<float> depth_still;  // depth before the water level was added, m
    wave_array<float> depth_file;  // depth of the depth file as read (at least -20 m), kept for the run-up, m
    wave_array<float> eta_in;      // water level of the water-level file, 0 where none, m
    wave_array<float> eta_grid;    // copy of eta_in after set-up, m
    bool eta_on = false;           // the water-level file exists (not looked for in run mode 3)

    float depth_max = 0.0f, depth_min = 10000.0f;            // extremes after clipping
    float depth_max_col1 = 0.0f, depth_min_col1 = 10000.0f;  // extremes of column 1 as read
    float hs_min = 0.001f;    // incident height below which a record without wind is calm, m
    float hs_max_bnd = 0.0f;  // 0.78 x depth_max_col1, m

    // ---- per-record orientation (set by the record loop) -------------------------
    int imod = 0;                // 0..3, quarter turns of the computational grid
    wave_array<float> depth_wl;  // working depth of the record per computational cell, m
    wave_array<float> dx_c;      // cell sizes along the computational i (count x 1)
    wave_array<float> dy_c;      // cell sizes along the computational j (count x 1)
    wave_array<int> cell_type;   // type code of every computational cell: -1 outside the domain, 0 dry,
                                 // 1 and 8 water, 2 lateral boundary, 3 and 9 further boundary kinds,
                                 // 4 and 5 first and last wet cell before a dry column end,
                                 // 6 and above structures
};

}  // namespace qel
