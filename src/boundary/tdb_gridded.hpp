#pragma once
// Tidal databases on regular longitude-latitude grids, one file per
// constituent: "LEPROVOST" (K.legi), "FES952" (K.fes95.2) and "FES2004"
// (K_fes2004.asc), K the first three characters of the constituent's name.
//
//   lonmin lonmax
//   latmin latmax
//   dlon dlat
//   nlon nlat
//   UNDEFa UNDEFp                 land markers of amplitudes and phases (equal)
//   per row j = 1..nlat, in blocks of up to 30 columns:
//     30 amplitudes (cm)          columns k..k+29
//     30 phases (degrees)         the same columns
//   (FES2004: two more lines after each row; its longitudes start 360
//   degrees west of the header's)
//
// Water level only, no speeds. Amplitudes are delivered in metres, phases in
// degrees 0..360. Only a global grid (nlon dlon = 360 degrees) goes round
// from its last column to its first; a regional grid ends at its last
// column as at its last row. A point outside the grid, or whose four
// corners are all land, gets tdb_no_data with a warning.
#include <filesystem>
#include <string>
#include <vector>

#include "boundary/tdb_harmonics.hpp"
#include "control/array1.hpp"

namespace qel {

enum class tdb_grid_kind { leprovost, fes952, fes2004 };

// One constituent's grid.
struct tdb_grid {
    float lonmin = 0, latmin = 0, dlon = 1, dlat = 1;
    int nlon = 0, nlat = 0;
    float undef = 0;
    mat1<float> amp, pha;  // (nlon, nlat): cm and degrees
};

// The kind named by the leading characters of the name; false for none.
bool tdb_grid_kind_of(const std::string& name, tdb_grid_kind& kind);
// The default constituents of a kind.
std::vector<std::string> tdb_grid_default_list(tdb_grid_kind kind);
// The grid file of a constituent under the folder `path`.
std::string tdb_grid_file(tdb_grid_kind kind, const std::string& path, const std::string& constituent);

// Reads one grid file.
void tdb_read_grid(const std::string& file, tdb_grid_kind kind, tdb_grid& g);

// True when the grid's columns circle the globe: nlon dlon = 360 degrees.
bool tdb_grid_global(const tdb_grid& g);

// Amplitude (m) and phase (degrees) at (x, y); false (and tdb_no_data) where
// the point lies outside the grid or all four corners are land.
bool tdb_grid_interp(const tdb_grid& g, float x, float y, float& amp, float& pha);

// Resolves the constituents (the requested ones, or the database's defaults
// when none are requested), reads their grids and interpolates them to the
// npts points. Point files for checking are written into `outdir`.
void tdb_by_name(const std::string& name, const std::string& path, const std::filesystem::path& outdir,
                 int npts, const vec1<float>& x, const vec1<float>& y,
                 const std::vector<std::string>& requested, tdb_harmonics& out);

// Reads the grid of every constituent of names and interpolates it to the
// points into out (allocated here, speeds -1).
void tdb_read_grid_files(const std::string& path, const std::string& name,
                         const std::filesystem::path& outdir, int npts, const vec1<float>& x,
                         const vec1<float>& y, const std::vector<std::string>& names, tdb_harmonics& out);

}  // namespace qel
