#pragma once
// Forcing series of the boundaries driven by data files: the discharge of a
// flux boundary, the water level of a single water-level boundary, and the
// water levels (and velocities) per cell of the multiple water-level kinds.
//
// The file's extension (any letter case) picks the form:
//   h5   model-data file; the group at `path` holds "Times" (hours from the
//        run start) and "Flow" / "WaterLevel"; per cell, the subgroup "WSE"
//        holds "WaterLevel_<cell id>" and the subgroups "Left", "Right",
//        "Top", "Bottom" hold "Velocity_<cell id>" (the cell's input-grid
//        number); a velocity component is the mean of its two sides.
//   xys  curve file of (hours from the run start, value) pairs; single
//        series only.
//   tsd  time-series file; its times (seconds from the file's reference
//        date) are put on the run's axis, t/3600 + 24 (reference - start).
//        A single series takes the first value column; per cell, column k
//        (levels) or columns 2k-1, 2k (velocities) belong to boundary cell k.
// Any other extension, a per-cell series in an XYS file, "Times" and values
// of different lengths, and column counts that do not match the boundary
// end the run naming the file.
#include <string_view>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// One series: n points, times in hours from the run start (start_day: the
// run's start as a day number).
void bnd_read_flow_ts(std::string_view file, std::string_view path, double start_day, int& n,
                      vec1<float>& times, vec1<float>& values);
void bnd_read_wse_ts(std::string_view file, std::string_view path, double start_day, int& n,
                     vec1<float>& times, vec1<float>& values);

// One water-level series per boundary cell: values (n, nbcells).
void bnd_read_mwse_ts(const grid_geom& g, std::string_view file, std::string_view path, double start_day,
                      int nbcells, const vec1<int>& bcells, int& n, vec1<float>& times, mat1<float>& values);

// Two velocity components per boundary cell: u and v (n, nbcells).
void bnd_read_mwsevel_ts(const grid_geom& g, std::string_view file, std::string_view path, double start_day,
                         int nbcells, const vec1<int>& bcells, int& n, vec1<float>& times, mat1<float>& u,
                         mat1<float>& v);

}  // namespace qel
