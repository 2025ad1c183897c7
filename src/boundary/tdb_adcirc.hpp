#pragma once
// Tidal databases on an ADCIRC mesh: "EC2001" and "ENPAC2003", each a mesh
// (".grd", ADCIRC grid format) and the harmonic constants of its nodes
// (".tdb"):
//
//   n                                         constituents (at most tdb_max_file_const)
//   frequency x x NAME         (n lines)      rad/s, two unused reals, name
//   m                                         node records, increasing node numbers
//   node A1 G1 ... An Gn       (3 lines per   water level (m, degrees)
//   U1 g1 ... Un gn             record)       first velocity component (m/s, degrees)
//   V1 g1 ... Vn gn                           second velocity component
//
// The reader cuts from the mesh the elements around the boundary points,
// reads the constants of their nodes only and interpolates them to the points
// as vector means of the triangle's three nodes. A point outside every
// element gets tdb_no_data and a warning.
#include <string>

#include "boundary/adcirc_grid.hpp"
#include "boundary/tdb_harmonics.hpp"
#include "control/array1.hpp"
#include "numerics/interp_weights.hpp"

namespace qel {

inline constexpr int tdb_max_file_const = 38;
// Speed in degrees per hour of a frequency in radians per second.
inline constexpr float tdb_freq_to_speed = 206264.8f;

// The two file names of an ADCIRC-format database under the folder `path`
// (joined as given, trailing blanks removed); false for a name that is
// neither database.
bool tdb_adcirc_files(const std::string& name, const std::string& path, std::string& grd, std::string& tdb);

// Reads the constants of the subgrid nodes nodemap(1..nsub) (increasing mesh
// indices) from the ".tdb" file into h (rows: subgrid nodes), the velocity
// constants too when with_vel. Every constituent of the file is delivered,
// in file order. A wanted node missing from the file ends the run.
void tdb_read_tdb(const std::string& file, int nsub, const vec1<int>& nodemap, bool with_vel,
                  tdb_harmonics& h);

// Interpolates node constants to the points of a coefficient set (code 3 in
// a triangle; anything else outside: tdb_no_data, phase 0).
void tdb_interp_amp_phase(const intp_coef& coef, const tdb_harmonics& nodes, tdb_harmonics& pts);

// The whole reader: mesh, subgrid around (x, y) of npts points, constants,
// coefficients and interpolated constants (speeds in degrees per hour).
void tdb_adcirc_read(const std::string& name, const std::string& path, int npts, const vec1<float>& x,
                     const vec1<float>& y, bool with_vel, tdb_harmonics& out);

}  // namespace qel
