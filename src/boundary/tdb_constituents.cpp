/*
 * Turns a named tidal database into amplitudes and phases for each cell of one boundary string,
 * with speeds, nodal factors and equilibrium arguments beside them. tdb_boundary_setup runs the
 * other steps in a fixed order, and they pass one tdb_harmonics along, changing it in place. The
 * order matters: gap filling measures distances in the database's coordinates, matching compares
 * speeds in degrees per hour, and smoothing expects phases in radians. Failures go to diag_error,
 * so the steps return no status.
 */
#include "boundary/tdb_constituents.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "boundary/tdb_adcirc.hpp"
#include "boundary/tdb_gridded.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "grid/proj_convert.hpp"
#include "numerics/amp_phase_smooth.hpp"

namespace qel {

namespace {

// The name as six characters, blank-padded or cut.
std::string six(std::string_view s) {
    // Both sides of a name comparison pass through here, so "M2" and "M2   " both become "M2    ",
    // and a longer name is judged by its first six characters alone.
    std::string out(s.substr(0, 6));
    out.resize(6, ' ');
    return out;
}

// Copies every constant of point j to point i.
void copy_point(tdb_harmonics& h, int i, int j) {
    // The velocity arrays are touched only when h.vel is set, since a water-level database is
    // allocated without them.
    for (int k = 1; k <= h.nconst; ++k) {
        h.amp(i, k) = h.amp(j, k);
        h.pha(i, k) = h.pha(j, k);
        if (h.vel) {
            h.uamp(i, k) = h.uamp(j, k);
            h.upha(i, k) = h.upha(j, k);
            h.vamp(i, k) = h.vamp(j, k);
            h.vpha(i, k) = h.vpha(j, k);
        }
    }
}

}  // namespace

int tdb_const_index(std::string_view name, std::span<const std::string> table) {
    const std::string n = six(name);
    // The first match wins. The result is one-based so that 0 stays free for the constant term;
    // callers must subtract 1 before indexing the table's spans.
    for (std::size_t j = 0; j < table.size(); ++j)
        if (six(table[j]) == n) return static_cast<int>(j) + 1;
    // Tested after the search, so a table that lists "STEADY" itself would return its place there
    // instead of 0.
    return n == "STEADY" ? 0 : -1;
}

void tdb_points_to_db(const proj_record& grid_proj, proj_record& tdbproj, vec1<float>& x, vec1<float>& y,
                      float avg_lat) {
    // tdbproj belongs to the caller, so the assumed projection stays in it after the call, and a
    // second call with the same record finds hdatum 1 and does not warn again.
    if (tdbproj.hdatum == 2) {
        diag_warning("Tidal Database Horizontal Projection not specified",
                     " Assuming Projection: Geographic, NAD83, degrees");
        tdbproj.hdatum = 1;
        tdbproj.hsystem = 0;
        tdbproj.hunits = 4;
        tdbproj.vdatum = 9;
        tdbproj.vunits = 2;
        tdbproj.voffset = 0.0f;
    }
    proj_convert(grid_proj, tdbproj, x, y, avg_lat);
}

void tdb_read_by_name(const std::string& name, const std::string& path, const std::filesystem::path& outdir,
                      int npts, const vec1<float>& x, const vec1<float>& y,
                      const std::vector<std::string>& requested, bool with_vel, tdb_harmonics& h) {
    // The database name picks the reader. Both readers fill h with speeds in degrees per hour or a
    // negative marker, and uncovered points with tdb_no_data, which is what the later steps rely
    // on.
    if (tdb_name_is(name, "EC2001") || tdb_name_is(name, "ENPAC2003")) {
        tdb_adcirc_read(name, path, npts, x, y, with_vel, h);
    } else if (tdb_name_is(name, "LEPROVOST") || tdb_name_is(name, "FES")) {
        // The grid files hold water levels alone, so a velocity request is refused before any of
        // them is opened.
        if (with_vel)
            diag_error("Invalid Boundary Specified",
                       "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases");
        tdb_by_name(name, path, outdir, npts, x, y, requested, h);
    } else if (tdb_name_is(name, "TPXO")) {
        // no reader of this database: a boundary without tide is refused
        diag_error("Tidal database cannot be read", "  Name: " + name,
                   "  Use EC2001, ENPAC2003, LEPROVOST, FES952 or FES2004");
    } else {
        diag_error("Invalid Tidal Database Name", "  Name: " + name);
    }
}

void tdb_fill_gaps(const vec1<float>& x, const vec1<float>& y, tdb_harmonics& h) {
    const int n = h.npoints();
    // Coverage is judged by constituent 1, which does not exist in an empty set.
    if (h.nconst < 1) return;
    bool any = false;
    for (int i = 1; i <= n && !any; ++i) any = !(h.amp(i, 1) < tdb_no_data_test);
    // Past this check at least one point has data, so the search below finds a donor for each gap
    // and best cannot still be 0 when copy_point uses it.
    if (!any && n > 0)
        diag_error("No boundary cell is covered by the tidal database", free_line("  Boundary cells:", n),
                   "  Check the database and its projection");
    // Gaps are filled in index order and a filled point can serve as donor at once. With points at
    // x = 0, 10, 19 and 30 and data at 0 and 30, the point at 10 copies 0; the point at 19 then
    // finds 10 at distance 9, nearer than 30 at distance 11, and so also gets the constants of 0.
    for (int i = 1; i <= n; ++i) {
        if (!(h.amp(i, 1) < tdb_no_data_test)) continue;
        int best = 0;
        float dbest = 0.0f;
        for (int j = 1; j <= n; ++j) {
            if (j == i || h.amp(j, 1) < tdb_no_data_test) continue;
            const float dx = x(i) - x(j), dy = y(i) - y(j);
            const float d = std::sqrt(dx * dx + dy * dy);
            // The strict comparison keeps the earlier index on a tie; best == 0 lets the first
            // candidate in, whatever its distance.
            if (best == 0 || d < dbest) {
                best = j;
                dbest = d;
            }
        }
        copy_point(h, i, best);
    }
}

void tdb_match_constituents(const tdb_table_view& table, tdb_harmonics& h, vec1<float>& fact,
                            vec1<float>& eqarg) {
    const int nc = h.nconst;
    if (nc > tdb_max_const)
        diag_error("Too many tidal constituents on a boundary", free_line("  Constituents:", nc),
                   free_line("  Maximum:", tdb_max_const));
    // Names and speeds are lists kept apart from the amplitude arrays, so their lengths are
    // checked before both loops index them by constituent.
    if (h.speed.size() < static_cast<std::size_t>(nc) || h.name.size() < static_cast<std::size_t>(nc))
        diag_error("Constituent lists shorter than their count", free_line("  Constituents:", nc));
    std::vector<int> index(static_cast<std::size_t>(nc));
    // The first pass only looks names up and warns, printing the speed as the database gave it,
    // before the second pass fills it in. "STEADY" gives 0 and so no warning.
    for (int i = 1; i <= nc; ++i) {
        const std::string& name = h.name[static_cast<std::size_t>(i - 1)];
        const int j = tdb_const_index(name, table.name);
        index[static_cast<std::size_t>(i - 1)] = j;
        if (j < 0)
            diag_warning("Tidal constituent not found", "  Name: " + name,
                         "  Speed: " + free_number(h.speed(i)), "  Setting nodal factor to 1.0",
                         "  Setting equilibrium argument to 0.0");
    }
    // These defaults are what a constituent outside the table keeps: the second pass leaves both
    // lists alone when j is 0 or negative.
    fact.assign(static_cast<std::size_t>(nc), 1.0f);
    eqarg.assign(static_cast<std::size_t>(nc), 0.0f);
    for (int i = 1; i <= nc; ++i) {
        const int j = index[static_cast<std::size_t>(i - 1)];
        const std::string& name = h.name[static_cast<std::size_t>(i - 1)];
        if (j <= 0) {
            // A negative speed marks one the database did not give; the gridded reader sets -1
            // throughout. An unknown name that comes with its own speed passes and keeps that
            // speed.
            if (h.speed(i) < 0.0f) {
                // a constant term has no speed; any other constituent needs one
                if (j == 0)
                    h.speed(i) = 0.0f;
                else
                    diag_error("Tidal constituent speed not known", "  Name: " + name,
                               "  The constituent is not in the table and the database gives no speed");
            }
            continue;
        }
        const auto t = static_cast<std::size_t>(j - 1);
        fact(i) = table.fact[t];
        eqarg(i) = table.eqarg[t];
        // A missing speed is taken from the table, a given one must agree with it. Against a table
        // speed of 28.9841, a database speed of 28.98415 passes and 28.9843 ends the run.
        if (h.speed(i) < 0.0f)
            h.speed(i) = table.speed[t];
        else if (std::fabs(h.speed(i) - table.speed[t]) > 1.0e-4f)
            diag_error("Invalid tidal constituent ", "  speed found in tidal database", "  Name: " + name,
                       "  Speed: " + free_number(h.speed(i)));
    }
}

// Scales in place, so it must run exactly once per set, after matching against the table's degrees
// and before tdb_smooth. Amplitudes are left as they are.
void tdb_to_radians(tdb_harmonics& h, vec1<float>& eqarg) {
    const int n = h.npoints();
    for (int k = 1; k <= h.nconst; ++k) {
        h.speed(k) *= deg2rad_f;
        // eqarg is sized separately from h, so a shorter list is converted as far as it goes.
        if (static_cast<std::size_t>(k) <= eqarg.size()) eqarg(k) *= deg2rad_f;
        for (int i = 1; i <= n; ++i) {
            h.pha(i, k) *= deg2rad_f;
            if (h.vel) {
                h.upha(i, k) *= deg2rad_f;
                h.vpha(i, k) *= deg2rad_f;
            }
        }
    }
}

void tdb_smooth(int passes, int& width, tdb_harmonics& h) {
    // Fewer than one pass or a width below 3 means no smoothing and leaves the constants
    // untouched.
    if (passes < 1 || width < 3 || h.nconst < 1) return;
    const int n = h.npoints();
    // columns of (point, constituent) arrays are contiguous
    const auto col = [n](mat1<float>& a, int k) { return a.data() + static_cast<std::size_t>(k - 1) * n; };
    // Each call gets one constituent's values along the whole string: with 5 points, constituent 3
    // starts 10 values into the array. Amplitude and phase go in together as a pair.
    for (int k = 1; k <= h.nconst; ++k) amp_phase_smooth(passes, width, n, col(h.amp, k), col(h.pha, k));
    if (!h.vel) return;
    for (int k = 1; k <= h.nconst; ++k) {
        amp_phase_smooth(passes, width, n, col(h.uamp, k), col(h.upha, k));
        amp_phase_smooth(passes, width, n, col(h.vamp, k), col(h.vpha, k));
    }
}

void tdb_boundary_setup(const tdb_boundary_in& in, const tdb_table_view& table, proj_record& tdbproj,
                        const vec1<float>& bcellx, const vec1<float>& bcelly, int passes, int& width,
                        tdb_harmonics& h, vec1<float>& fact, vec1<float>& eqarg, float& angle) {
    if (!in.grid_proj) diag_error("Tidal database set-up without the grid projection");
    // The shorter of the two coordinate lists sets the number of cells, so neither is read past
    // its end.
    const int n = static_cast<int>(std::min(bcellx.size(), bcelly.size()));
    // The conversion works in place, so it is given copies; the same converted copies then serve
    // the reader and the gap filling.
    vec1<float> x = bcellx, y = bcelly;  // x', y' in the database projection
    tdb_points_to_db(*in.grid_proj, tdbproj, x, y, in.avg_lat);
    tdb_read_by_name(in.name, in.path, in.outdir, n, x, y, in.requested, in.with_vel, h);
    tdb_fill_gaps(x, y, h);
    tdb_match_constituents(table, h, fact, eqarg);
    tdb_to_radians(h, eqarg);
    tdb_smooth(passes, width, h);
    if (in.with_vel) angle = in.grid_angle * deg2rad_f;
}

}  // namespace qel
