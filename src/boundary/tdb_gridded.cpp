/*
 * Reads tidal constants from regular longitude-latitude grids, one file per constituent, and
 * interpolates them to boundary points. tdb_by_name settles the list of constituents and hands it
 * to tdb_read_grid_files, which loads the grids one after another, writes two point files for each
 * and calls tdb_grid_interp for every point. Speeds are delivered as -1 and uncovered points as
 * tdb_no_data, both left for the caller to fill in. Unreadable or inconsistent input ends in
 * diag_error, while uncovered points only cause a warning.
 */
#include "boundary/tdb_gridded.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <limits>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "io/input_text.hpp"

namespace qel {

namespace {

// Strips blanks only, not tabs; a string of nothing but blanks becomes empty.
std::string trim_right(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Gives the part of a constituent's name used in file names: "M2" stays "M2" and "STEADY" becomes
// "STE".
std::string three(const std::string& constituent) {
    return trim_right(constituent.substr(0, 3));
}

void console(const std::string& line) {
    std::cout << line << '\n';
}

// A name made safe to use as a file name in the output folder: letters,
// digits, '_', '-' and '.' kept, anything else (separators among them)
// replaced by '_'.
std::string safe_file_name(const std::string& s) {
    std::string out = s;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (char& c : out)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) c = '_';
    // Dots are kept, so "." and ".." would come through unchanged and name a folder; the leading
    // underscore makes them ordinary file names.
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

[[noreturn]] void grid_read_failed(const std::string& file, const free_reader& r, const std::string& what) {
    diag_error("Problem reading tidal database file: ", file, "  " + what, "  " + r.describe());
}

// One of the two point files of a constituent: the grid points of the window
// whose value differs from the land marker, as longitude, latitude, value.
void write_point_file(const std::filesystem::path& file, const tdb_grid& g, const mat1<float>& v, int i0,
                      int i1, int j0, int j1) {
    // The points go to a temporary file that is renamed at the end, so a run that stops halfway
    // leaves no partial file under the final name.
    const std::filesystem::path tmp = temp_file_made(file);
    temp_file_held held(tmp.string());
    {
        std::ofstream out(temp_file_path(tmp.string()), std::ios::binary | std::ios::trunc);
        if (!out) diag_error("Could not open file for writing: ", tmp.string());
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                // Written as a negated test so that a NaN value is skipped along with the land
                // marker.
                if (!(std::fabs(v(i, j) - g.undef) > 1.0e-4f)) continue;
                // Indices start at 1, so column 1 lies on lonmin: with lonmin = -360 and dlon =
                // 0.5, column 3 is at -359. Values are written as the grid holds them, amplitudes
                // in centimetres.
                const float lon = g.lonmin + static_cast<float>(i - 1) * g.dlon;
                const float lat = g.latmin + static_cast<float>(j - 1) * g.dlat;
                out << format_f(lon, 9, 3) << format_f(lat, 9, 3) << format_f(v(i, j), 9, 3) << '\n';
            }
        // Closing flushes what is still buffered, so a late write error such as a full disk shows
        // in the check that follows, before the rename.
        out.close();
        if (!out) diag_error("Could not write file: ", tmp.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) diag_error("Could not write file: ", file.string(), "  " + ec.message());
    // The hold on the temporary name is given up only after the rename has succeeded.
    held.release();
}

}  // namespace

// Narrower than the test in tdb_read_by_name: a name that merely starts with "FES" gets past that
// one but is refused here unless it continues as "FES95" or "FES2004". On false, kind is left
// unset.
bool tdb_grid_kind_of(const std::string& name, tdb_grid_kind& kind) {
    if (tdb_name_is(name, "FES95"))
        kind = tdb_grid_kind::fes952;
    else if (tdb_name_is(name, "FES2004"))
        kind = tdb_grid_kind::fes2004;
    else if (tdb_name_is(name, "LEPROVOST"))
        kind = tdb_grid_kind::leprovost;
    else
        return false;
    return true;
}

std::vector<std::string> tdb_grid_default_list(tdb_grid_kind kind) {
    switch (kind) {
        case tdb_grid_kind::fes952:
            return {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
        case tdb_grid_kind::fes2004:
            return {"M2", "S2", "N2", "K1", "M4", "O1", "2N2", "S1", "MM", "MF", "Q1", "P1", "K2"};
        case tdb_grid_kind::leprovost:
            return {"M2", "S2", "N2", "K1", "O1", "NU2", "MU2", "2N2", "Q1", "T2", "P1", "L2", "K2"};
    }
    // Reached only for a value outside the enumeration; the switch covers the three kinds.
    return {};
}

std::string tdb_grid_file(tdb_grid_kind kind, const std::string& path, const std::string& constituent) {
    const char* suffix = kind == tdb_grid_kind::fes952    ? ".fes95.2"
                         : kind == tdb_grid_kind::fes2004 ? "_fes2004.asc"
                                                          : ".legi";
    // No separator is added, so path must end with its own: "tides/" and "M2" give "tides/M2.legi"
    // for the LEPROVOST kind.
    return trim_right(path) + three(constituent) + suffix;
}

void tdb_read_grid(const std::string& file, tdb_grid_kind kind, tdb_grid& g) {
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        // lonmax and latmax are read to get past them and not used again; the extent follows from
        // the minimum, the spacing and the counts.
        float lonmax = 0, latmax = 0, undefp = 0;
        {
            free_reader r(in);
            r.require_values();
            if (r.read(g.lonmin, lonmax) != read_status::ok) grid_read_failed(file, r, "longitude range");
        }
        {
            free_reader r(in);
            r.require_values();
            if (r.read(g.latmin, latmax) != read_status::ok) grid_read_failed(file, r, "latitude range");
        }
        {
            free_reader r(in);
            r.require_values();
            if (r.read(g.dlon, g.dlat) != read_status::ok) grid_read_failed(file, r, "grid spacing");
        }
        {
            free_reader r(in);
            r.require_values();
            if (r.read(g.nlon, g.nlat) != read_status::ok) grid_read_failed(file, r, "grid size");
        }
        {
            free_reader r(in);
            r.require_values();
            if (r.read(g.undef, undefp) != read_status::ok) grid_read_failed(file, r, "undefined values");
        }
        // The rest of the code tests amplitudes and phases against the single marker g.undef,
        // which works only if both markers are the same.
        if (std::fabs(g.undef - undefp) > 1.0e-5f)
            diag_error(" FATAL ERROR: UNDEFa <> UNDEFp ", "  File: " + file);
        // The negated comparisons also reject a NaN spacing. Interpolation divides by both
        // spacings, and both arrays need at least one row and column.
        if (!(g.dlon > 0.0f) || !(g.dlat > 0.0f) || g.nlon < 1 || g.nlat < 1)
            diag_error("Invalid grid in tidal database file: ", file,
                       free_line("  nlon=", g.nlon, ", nlat=", g.nlat),
                       free_line("  dlon=", g.dlon, ", dlat=", g.dlat));
        // each value takes at least two characters: a grid larger than the
        // file can hold is refused before anything is allocated
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        // Two values per grid point at two characters each give the factor 4: a 720 by 361 grid
        // needs at least 1039680 bytes. The product is formed in double because it could overflow
        // an int. If the file size cannot be found, the check is skipped.
        const double need = 4.0 * static_cast<double>(g.nlon) * static_cast<double>(g.nlat);
        if (!ec && need > static_cast<double>(bytes))
            diag_error("Tidal database file too short for its grid: ", file,
                       free_line("  nlon=", g.nlon, ", nlat=", g.nlat));
        // Moves the whole grid west before any column is computed from lonmin: a header starting
        // at 0 then covers -360 to 0, so a point at -70 falls inside.
        if (kind == tdb_grid_kind::fes2004) g.lonmin -= 360.0f;
        g.amp.resize(static_cast<std::size_t>(g.nlon), static_cast<std::size_t>(g.nlat), 0.0f);
        g.pha.resize(static_cast<std::size_t>(g.nlon), static_cast<std::size_t>(g.nlat), 0.0f);
        for (int j = 1; j <= g.nlat; ++j) {
            // blocks of 30 columns; the last block of a row holds what is left
            for (int k = 1; k <= g.nlon; k += 30) {
                // With 70 columns the blocks are 1-30, 31-60 and 61-70. Amplitudes and phases
                // alternate block by block, so both must be read with the same bounds.
                const int kend = std::min(k + 29, g.nlon);
                {
                    free_reader r(in);
                    r.require_values();
                    for (int i = k; i <= kend; ++i) {
                        if (r.read(g.amp(i, j)) != read_status::ok)
                            grid_read_failed(file, r, free_line(" amplitudes of row", j, ", column", i));
                        // A negative amplitude is accepted only as the land marker, within 1e-5;
                        // any other is reported with its row, column and line.
                        if (g.amp(i, j) < 0.0f && std::fabs(g.amp(i, j) - g.undef) > 1.0e-5f)
                            tide_amplitude_negative(file, g.amp(i, j),
                                                    free_line("  Row", j, ", column", i, "on line") + " " +
                                                        std::to_string(r.line_number()));
                    }
                }
                {
                    free_reader r(in);
                    r.require_values();
                    for (int i = k; i <= kend; ++i)
                        if (r.read(g.pha(i, j)) != read_status::ok)
                            grid_read_failed(file, r, free_line(" phases of row", j, ", column", i));
                }
            }
            // The two extra lines are expected after the last row as well, so a file that stops
            // right after its last phases ends the run.
            if (kind == tdb_grid_kind::fes2004)
                for (int s = 0; s < 2; ++s)
                    if (!in.next())
                        diag_error("Problem reading tidal database file: ", file, free_line("  after row", j),
                                   "  the end of the file was reached");
        }
    });
}

bool tdb_grid_global(const tdb_grid& g) {
    // The tolerance is a thousandth of a column. At 0.5 degrees, 720 columns count as global,
    // while 721 columns, with the first meridian repeated at the end, do not; that grid still
    // spans the full circle without wrapping.
    return std::fabs(static_cast<double>(g.nlon) * g.dlon - 360.0) <= 1.0e-3 * g.dlon;
}

bool tdb_grid_interp(const tdb_grid& g, float x, float y, float& amp, float& pha) {
    // Set before any test, so both early returns leave the point marked as having no data.
    amp = tdb_no_data;
    pha = 0.0f;
    // rx and ry are distances from the first column and row in grid steps, starting at 0. No
    // multiple of 360 is added to x, so it must already lie in the grid's own longitude range.
    const float rx = (x - g.lonmin) / g.dlon;
    const float ry = (y - g.latmin) / g.dlat;
    // The four corners must exist. Rows end at the last one; columns go
    // round from the last to the first only where the grid circles the
    // globe, and end at the last one elsewhere.
    const bool wrap = tdb_grid_global(g);
    const float last_col = static_cast<float>(wrap ? g.nlon : g.nlon - 1);
    // The negated form sends NaN coordinates to the outside branch too. In a global grid of 720
    // columns, rx = 719.5 is still inside, between column 720 and column 1.
    if (!(rx >= 0.0f && (wrap ? rx < last_col : rx <= last_col)) ||
        !(ry >= 0.0f && ry <= static_cast<float>(g.nlat - 1)))
        return false;
    // Truncation gives the cell's lower-left corner. A point exactly on the last column of a
    // regional grid is moved back one cell: with 5 columns and rx = 4, i becomes 4 instead of 5
    // and fx becomes 1, so the weight falls on column 5. The inner max keeps a one-column grid at
    // index 1.
    const int i = std::min(static_cast<int>(rx + 1.0f), wrap ? g.nlon : std::max(g.nlon - 1, 1));
    const int j = std::min(static_cast<int>(ry + 1.0f), std::max(g.nlat - 1, 1));
    // Taken from the limited i and j, not from the fraction of rx and ry, which would be 0 instead
    // of 1 on the last column or row.
    const float fx = (x - g.lonmin - static_cast<float>(i - 1) * g.dlon) / g.dlon;
    const float fy = (y - g.latmin - static_cast<float>(j - 1) * g.dlat) / g.dlat;
    const int i2 = i < g.nlon ? i + 1 : (wrap ? 1 : i);
    const int j2 = j < g.nlat ? j + 1 : j;
    // The corners run lower left, lower right, upper right, upper left; the weights below must
    // keep the same order.
    const int ci[4] = {i, i2, i2, i};
    const int cj[4] = {j, j, j2, j2};
    // Bilinear weights summing to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.125 and 0.375.
    float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy};
    float a[4], p[4];
    float wsum = 0.0f;
    for (int c = 0; c < 4; ++c) {
        a[c] = g.amp(ci[c], cj[c]);
        p[c] = g.pha(ci[c], cj[c]);
        // land corners are left out
        if (a[c] == g.undef || p[c] == g.undef) w[c] = 0.0f;
        wsum += w[c];
    }
    // Also false when the corners with data have zero weight, as for a point lying exactly on a
    // land corner.
    if (!(wsum > 0.0f)) return false;
    // Spreads the share of land corners over the rest: if the first corner of 0.375, 0.125, 0.125,
    // 0.375 is land, the others sum to 0.625 and become 0.2, 0.2 and 0.6.
    for (float& wc : w) wc /= std::max(wsum, 1.0e-10f);
    float acm = 0.0f;
    // Amplitude and phase are averaged as vectors because phases wrap: 350 and 10 degrees with
    // equal amplitudes must give 0, not 180.
    tdb_vector_mean(4, w, a, p, 1.0e-6f, acm, pha);
    amp = acm / 100.0f;
    return true;
}

void tdb_by_name(const std::string& name, const std::string& path, const std::filesystem::path& outdir,
                 int npts, const vec1<float>& x, const vec1<float>& y,
                 const std::vector<std::string>& requested, tdb_harmonics& out) {
    tdb_grid_kind kind;
    if (!tdb_grid_kind_of(name, kind)) diag_error("Invalid Tidal Database Name ", "  Name: " + name);
    std::vector<std::string> names;
    // Requested names replace the defaults entirely; they are not added to them.
    if (requested.empty())
        names = tdb_grid_default_list(kind);
    else
        for (const auto& n : requested) names.push_back(trim_right(n));
    tdb_read_grid_files(path, name, outdir, npts, x, y, names, out);
}

void tdb_read_grid_files(const std::string& path, const std::string& name,
                         const std::filesystem::path& outdir, int npts, const vec1<float>& x,
                         const vec1<float>& y, const std::vector<std::string>& names, tdb_harmonics& out) {
    tdb_grid_kind kind;
    if (!tdb_grid_kind_of(name, kind)) diag_error("Invalid Tidal Database Name ", "  Name: " + name);
    // Checked before the loops index x and y up to npts and before npts is used as an array size.
    if (npts < 0 || x.size() < static_cast<std::size_t>(npts) || y.size() < static_cast<std::size_t>(npts))
        diag_error("Point arrays shorter than their count", "  in tdb_read_grid_files",
                   free_line("  npts =", npts));
    const int nc = static_cast<int>(names.size());
    out.allocate(npts, nc, false);
    out.name = names;
    // Negative speeds tell tdb_match_constituents to take them from its table.
    out.speed.assign(static_cast<std::size_t>(nc), -1.0f);
    // The range starts inverted so that the first point sets all four limits. With no points it
    // stays inverted, which is why the window below is skipped then.
    float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
    for (int i = 1; i <= npts; ++i) {
        xmin = std::min(xmin, x(i));
        xmax = std::max(xmax, x(i));
        ymin = std::min(ymin, y(i));
        ymax = std::max(ymax, y(i));
    }
    console("Reading in Tidal Database File(s): ");
    const std::string dbname = trim_right(name);
    for (int k = 1; k <= nc; ++k) {
        const std::string& cname = names[static_cast<std::size_t>(k - 1)];
        const std::string file = tdb_grid_file(kind, path, cname);
        refuse_not_regular(file, "tidal database file");
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            diag_error("Could not find tidal database file: ", file);
        console("  " + file);
        // Declared inside the loop, so one constituent's grid is released before the next is
        // loaded.
        tdb_grid g;
        tdb_read_grid(file, kind, g);
        if (npts > 0) {
            // the window of the points with a hundred grid points around them
            const auto clampi = [](float v, int lo, int hi) {
                // The limits are compared as floats before the cast, because converting a float
                // outside the range of int is undefined.
                if (!(v > static_cast<float>(lo))) return lo;  // NaN as well
                if (v > static_cast<float>(hi)) return hi;
                return static_cast<int>(v);
            };
            // With lonmin = 0, dlon = 0.5 and points from 100 to 101 degrees, the window runs from
            // column 101 to column 304, cut to the grid. It limits the point files alone;
            // interpolation uses the whole grid.
            const int i0 = clampi((xmin - g.lonmin) / g.dlon + 1.0f - 100.0f, 1, g.nlon);
            const int i1 = clampi((xmax - g.lonmin) / g.dlon + 2.0f + 100.0f, 1, g.nlon);
            const int j0 = clampi((ymin - g.latmin) / g.dlat + 1.0f - 100.0f, 1, g.nlat);
            const int j1 = clampi((ymax - g.latmin) / g.dlat + 2.0f + 100.0f, 1, g.nlat);
            // The names become part of a file name, and a separator in them would otherwise lead
            // to another folder.
            const std::string stem = safe_file_name(dbname + "_" + three(cname));
            write_point_file(outdir / (stem + "_Amp.xyz"), g, g.amp, i0, i1, j0, j1);
            write_point_file(outdir / (stem + "_Pha.xyz"), g, g.pha, i0, i1, j0, j1);
        }
        int missing = 0, first = 0;
        // Interpolation runs for every point. The right-hand side of && is reached only on a
        // failure, so it counts the gaps and notes the first one.
        for (int i = 1; i <= npts; ++i)
            if (!tdb_grid_interp(g, x(i), y(i), out.amp(i, k), out.pha(i, k)) && ++missing == 1) first = i;
        if (missing > 0)
            diag_warning("Boundary points not covered by the tidal database", "  File: " + file,
                         free_line("  Points without data:", missing, " of", npts),
                         free_line("  First: point", first, ", x =", x(first), ", y =", y(first)),
                         "  They take the constants of the nearest covered point");
    }
}

}  // namespace qel
