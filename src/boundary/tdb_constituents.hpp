#pragma once
// The constituents of a tidal-database boundary, once at set-up: the
// database read by its name, the gaps it leaves filled from the nearest
// covered cell, every constituent matched against the constituent table for
// its speed, nodal factor and equilibrium argument, all angles turned into
// radians and, when asked, the constants smoothed along the string.
//
// These kernels take plain values; the boundary initialisation hands them a
// record's cells and the table of the run's start year.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/tdb_harmonics.hpp"
#include "control/array1.hpp"
#include "grid/proj_record.hpp"

namespace qel {

// At most this many constituents on one boundary (the size of the table).
inline constexpr int tdb_max_const = 37;
// Degrees to radians in single precision.

// The constituent table of the start year, in its fixed order: names (six
// characters, blank-padded or not), speeds (deg/h), nodal factors and
// equilibrium arguments (deg).
struct tdb_table_view {
    std::span<const std::string> name;
    std::span<const float> speed, fact, eqarg;
};

// Place 1..n of the name in the table, compared exactly over six characters
// (trailing blanks ignored); 0 for "STEADY", -1 for a name not in it.
int tdb_const_index(std::string_view name, std::span<const std::string> table);

// Points the database coordinates are converted into: a LOCAL database
// projection becomes geographic NAD83 degrees (with a warning), then x and y
// are converted from grid_proj to tdbproj in place.
void tdb_points_to_db(const proj_record& grid_proj, proj_record& tdbproj, vec1<float>& x, vec1<float>& y,
                      float avg_lat);

// Reads the database named: "EC2001" and "ENPAC2003" (ADCIRC meshes, with
// velocities when with_vel), "LEPROVOST" and "FES..." (grids, water level
// only). Any other name, "TPXO" among them, ends the run.
void tdb_read_by_name(const std::string& name, const std::string& path, const std::filesystem::path& outdir,
                      int npts, const vec1<float>& x, const vec1<float>& y,
                      const std::vector<std::string>& requested, bool with_vel, tdb_harmonics& h);

// Every point without data (amplitude of the first constituent below -900)
// takes all constants of the nearest point with data (x, y in the database's
// coordinates; the lowest index among equally near ones; a point filled
// earlier counts as having data). No point with data ends the run.
void tdb_fill_gaps(const vec1<float>& x, const vec1<float>& y, tdb_harmonics& h);

// Table look-up of every constituent of h: fact and eqarg (deg) from the
// table, speeds the database did not give (< 0) from it too; a database
// speed more than 1e-4 deg/h from the table's, more than tdb_max_const
// constituents, or a constituent with no speed at all ends the run. A name
// not in the table keeps factor 1 and argument 0 with a warning.
void tdb_match_constituents(const tdb_table_view& table, tdb_harmonics& h, vec1<float>& fact,
                            vec1<float>& eqarg);

// Speeds to rad/h, arguments and every phase to radians.
void tdb_to_radians(tdb_harmonics& h, vec1<float>& eqarg);

// Smoothing of the water level (and the velocities, when present) of every
// constituent along the string; phases in radians.
void tdb_smooth(int passes, int& width, tdb_harmonics& h);

// All of the above for one boundary string, in order: the cells' centres
// (grid coordinates, left unchanged) converted into the database projection,
// the database read, gaps filled, constituents matched, angles in radians and
// the constants smoothed. With velocities, angle is the grid orientation
// grid_angle (degrees) in radians; without, it is left alone.
struct tdb_boundary_in {
    std::string name, path;        // database name and folder
    std::filesystem::path outdir;  // folder of the point files
    const proj_record* grid_proj = nullptr;
    float avg_lat = 0.0f;                // the grid's average latitude (degrees)
    float grid_angle = 0.0f;             // degrees
    std::vector<std::string> requested;  // constituents named on the boundary
    bool with_vel = false;
};
void tdb_boundary_setup(const tdb_boundary_in& in, const tdb_table_view& table, proj_record& tdbproj,
                        const vec1<float>& bcellx, const vec1<float>& bcelly, int passes, int& width,
                        tdb_harmonics& h, vec1<float>& fact, vec1<float>& eqarg, float& angle);

}  // namespace qel
