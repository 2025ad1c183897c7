/*
 * Sets up gridded wind and pressure input and ties it to the flow cells. windpres_field_init
 * drives the work: it completes and checks file names, reads the files through once, has
 * wind_grid_read place the grid points and wind_interp_coef find each cell's quadrilateral and
 * weights, then sizes the field arrays and evaluates the first fields. Results pass through
 * met_state, so the order matters: size before points, projected points before coefficients,
 * coefficients before evaluation. Bad input ends the run, while a grid or cache file that cannot
 * be written gives a warning.
 */
#include "forcing/wind_grid.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "control/binary_records.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "control/text_utils.hpp"
#include "forcing/met_fields.hpp"
#include "grid/cell_checksum.hpp"
#include "grid/cell_names.hpp"
#include "grid/proj_convert.hpp"
#include "numerics/interp_wind.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

// Stands in the first record of the cache, and read_cache turns down any other number. It has to
// change with the record layout, or files of the old layout would be read as the new one.
constexpr std::int32_t cache_format = 4;

// False for an empty name, a folder or a path that cannot be looked up; the error_code form keeps
// the last case from throwing.
bool file_exists(const std::string& f) {
    std::error_code ec;
    return !f.empty() && fs::is_regular_file(f, ec);
}

// Longitude and latitude in degrees on NAD83. wind_grid_size applies it for wndtype 0 and 1,
// replacing whatever projection the record held.
void geographic_nad83(proj_record& p) {
    p.hdatum = 1;
    p.hsystem = 0;
    p.hzone = 0;
    p.hunits = 4;
    p.vdatum = 9;
    p.vunits = 2;
    p.voffset = 0.0f;
}

// The grid description of the first Oceanweather record header.
void ow_grid_header(met_state& ms) {
    std::string line;
    bool ok = false;
    int ilat = 0, ilong = 0;
    float dx = 0.0f, dy = 0.0f, swlat = 0.0f, swlon = 0.0f;
    try {
        line_reader in(ms.wnd_file);
        // The first line of the file is skipped and the second is the record header, read by fixed
        // columns. The chain stops at the first field that fails, and the values stay in locals
        // until all are good, so met_state never takes half a header.
        ok = in.next() && in.next(line) && met_column_int(line, 6, 9, ilat) &&
             met_column_int(line, 16, 19, ilong) && met_column_real(line, 23, 28, 4, dx) &&
             met_column_real(line, 32, 37, 4, dy) && met_column_real(line, 44, 49, 4, swlat) &&
             met_column_real(line, 58, 63, 4, swlon);
    } catch (const io_error&) {
        ok = false;
    }
    if (!ok) diag_error("Problem reading wind grid from Oceanweather file", "  File: " + ms.wnd_file);
    ms.wgrid_ni = ilat;
    ms.wgrid_nj = ilong;
    ms.wgrid_dx = dx;
    ms.wgrid_dy = dy;
    // The header gives the south-west corner. x0 takes it directly, but y0 is raised to the top
    // row: 3 rows with dy 0.5 and a southern latitude of 40 give y0 = 41, and wind_grid_read steps
    // down to 40 again at row 3.
    ms.wgrid_x0 = swlon;
    // the first row of every block is the northern one
    ms.wgrid_y0 = static_cast<float>(ilat - 1) * dy + swlat;
}

void read_xy_file(const std::string& flow_path, met_state& ms) {
    // The completed name is stored back, so the later messages show the path that was really
    // opened.
    ms.wgrid_xyfile = met_complete_name(ms.wgrid_xyfile, flow_path);
    refuse_not_regular(ms.wgrid_xyfile, "wind location/coordinate file");
    if (!file_exists(ms.wgrid_xyfile))
        diag_error("Could not find wind location/coordinate file: " + ms.wgrid_xyfile);
    // Registered as an input so that write_wind_grid, which asks the guard first, does not replace
    // this file with its output.
    input_guard_add(ms.wgrid_xyfile, "wind location/coordinate file");
    // Widened before multiplying, so the product is formed in long rather than int.
    const long expected = static_cast<long>(ms.wgrid_ni) * ms.wgrid_nj;
    long got = 0;
    bool extra_named = false;
    try {
        line_reader in(ms.wgrid_xyfile);
        for (int i = 1; i <= ms.wgrid_ni; ++i)
            for (int j = 1; j <= ms.wgrid_nj; ++j) {
                // A fresh reader for each point makes each point start on a new line; this is what
                // ties the n-th point line to the n-th grid point, columns running fastest.
                free_reader r(in);
                r.require_values();
                const read_status st = r.read(ms.wgrid_x(i, j), ms.wgrid_y(i, j));
                if (st == read_status::missing_value)
                    diag_error("Missing value in wind location/coordinate file: " + ms.wgrid_xyfile,
                               "  " + r.describe(), "  Each point is a line x y");
                // x y end their line: a value more is named once.
                if (const std::string_view rest = r.rest_of_line();
                    st == read_status::ok && !rest.empty() && !extra_named) {
                    // One warning per file is enough; without this flag a file with a third column
                    // would give one for each point.
                    extra_named = true;
                    diag_warning(
                        "A value too many on a line of the wind location/coordinate file: " + ms.wgrid_xyfile,
                        "  Line " + std::to_string(r.line_number()) + ": \"" + std::string(rest) +
                            "\" follows the point x y and is not used",
                        "  Later lines holding more are not named");
                }
                if (st == read_status::end_of_file)
                    diag_error(
                        "Wind location/coordinate file ends early: " + ms.wgrid_xyfile,
                        "  Points read: " + std::to_string(got) + ", expected: " + std::to_string(expected));
                if (st == read_status::bad_data)
                    diag_error("Problem reading wind location/coordinate file: " + ms.wgrid_xyfile,
                               "  " + r.describe());
                // Counts complete points, so the message for a file that ends early tells how many
                // were usable.
                ++got;
            }
        // One point per line: a point after the last the grid holds would
        // shift the grid's rows.
        long more = 0;
        long first_more = 0;
        // Reads on past the last expected point to count the surplus, so that the error can state
        // the file's total and not just that there is more.
        for (;;) {
            free_reader r(in);
            float x = 0.0f, y = 0.0f;
            const read_status st = r.read(x, y);
            // The end of the file with no value read is a proper end. With one value already read
            // it is a broken point, which is counted as surplus before the loop stops.
            if (st == read_status::end_of_file && r.values_read() == 0) break;
            if (st == read_status::bad_data)
                diag_error("Problem reading wind location/coordinate file: " + ms.wgrid_xyfile,
                           "  " + r.describe());
            // Only the first surplus point leaves its line number, which is where the file and the
            // grid part.
            if (more++ == 0) first_more = r.first_line_number();
            if (st == read_status::end_of_file) break;
        }
        if (more > 0)
            diag_error(
                "Wind location/coordinate file holds more points than the wind grid: " + ms.wgrid_xyfile,
                "  Points in the file: " + std::to_string(expected + more) +
                    ", the wind grid: " + std::to_string(ms.wgrid_ni) + " x " + std::to_string(ms.wgrid_nj) +
                    " = " + std::to_string(expected),
                "  The first point after the grid's is on line " + std::to_string(first_more));
    } catch (const io_error& e) {
        diag_error("Problem reading wind location/coordinate file: " + ms.wgrid_xyfile, "  " + e.detail());
    }
}

// "x y height" per point, rows outer, through a temporary file.
void write_wind_grid(const std::string& flow_path, met_state& ms) {
    ms.wgrid_outfile = met_complete_name(ms.wgrid_outfile, flow_path);
    // never over a file the run reads
    input_guard_check_output(ms.wgrid_outfile, "wind grid file");
    const fs::path target(ms.wgrid_outfile);
    // The points go to a temporary name and take the real one once complete, so a failed write
    // leaves an earlier grid file as it was.
    const fs::path temp = fs::path(temp_file_made(ms.wgrid_outfile));
    temp_file_held held(temp.string());
    {
        // The surrounding block closes the stream before the rename, since some platforms refuse
        // to rename an open file.
        std::ofstream out(temp_file_path(temp.string()));
        for (int i = 1; i <= ms.wgrid_ni; ++i)
            for (int j = 1; j <= ms.wgrid_nj; ++j)
                out << free_line(ms.wgrid_x(i, j), ms.wgrid_y(i, j), ms.anemht) << '\n';
        // Buffered text is forced out before the test, otherwise a full disk could go unnoticed
        // until the stream closes.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            diag_warning("Could not write the wind grid file: " + ms.wgrid_outfile);
            return;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    // The wind grid file is an extra output, so a failed rename gives a warning and the run goes
    // on.
    if (ec) {
        fs::remove(temp, ec);
        diag_warning("Could not write the wind grid file: " + ms.wgrid_outfile);
    }
    held.release();
}

// The coefficients of the cache when it fits this run's grids.
bool read_cache(const grid_geom& g, met_state& ms) {
    // Needs wgrid_cell and wgrid_wt already sized for all cells. A cache can be turned down after
    // part of it was copied into them, so on false their contents are not to be used and the
    // caller clears them.
    if (!file_exists(ms.intpcoef_file)) return false;
    const int nt = g.ncells_total;
    const std::size_t np = static_cast<std::size_t>(ms.wgrid_ni) * static_cast<std::size_t>(ms.wgrid_nj);
    try {
        binary_record_reader in(ms.intpcoef_file, byte_order::little);
        record_in rec;
        // The size of a record is tested before its values are taken, here and below, so a cut-off
        // or foreign file is turned down rather than misread.
        if (!in.next(rec) || rec.size_bytes() != 4 || rec.get<std::int32_t>() != cache_format) return false;
        if (!in.next(rec) || rec.size_bytes() != 16) return false;
        // A braced list is evaluated from left to right, so the four values come in file order; as
        // arguments of a function call their order would be unspecified.
        const std::int32_t sizes[4] = {rec.get<std::int32_t>(), rec.get<std::int32_t>(),
                                       rec.get<std::int32_t>(), rec.get<std::int32_t>()};
        if (sizes[0] != g.ncells || sizes[1] != nt || sizes[2] != ms.wgrid_ni || sizes[3] != ms.wgrid_nj)
            return false;
        // Printed before the rest is verified: a cache turned down further on is followed by the
        // message about calculating.
        diag_message("", " Reading wind-to-flow interpolation coefficients", "");
        for (int c = 1; c <= nt; ++c) {
            if (!in.next(rec) || rec.size_bytes() != 8) return false;
            ms.wgrid_cell(1, c) = rec.get<std::int32_t>();
            ms.wgrid_cell(2, c) = rec.get<std::int32_t>();
            if (!in.next(rec) || rec.size_bytes() != 16) return false;
            for (int a = 1; a <= 4; ++a) {
                const float w = rec.get<float>();
                // A weight that is not finite would spread into the interpolated wind, so the
                // whole cache is refused.
                if (!std::isfinite(w)) return false;
                ms.wgrid_wt(a, c) = w;
            }
        }
        // fingerprint: the flow cell centres and the wind-grid points
        if (!in.next(rec) || rec.size_bytes() != 8 + 8 * np) return false;
        // The record holds the 8-byte checksum and two 4-byte coordinates per point, 56 bytes for
        // a grid of 2 by 3. Equal sizes alone do not show equal grids: a shifted grid has the same
        // counts but needs other weights.
        if (rec.get<std::int64_t>() != static_cast<std::int64_t>(cell_centre_checksum(g))) return false;
        std::vector<float> xy(np);
        for (const mat1<float>* a : {&ms.wgrid_x, &ms.wgrid_y}) {
            rec.get(std::span<float>(xy.data(), np));
            // Compared bit by bit, with no tolerance. A difference too small to matter costs a new
            // calculation and nothing worse.
            if (std::memcmp(xy.data(), a->data(), np * sizeof(float)) != 0) return false;
        }
        // A record after the fingerprint means the file is not of this layout.
        if (in.next(rec)) return false;
    } catch (const io_error&) {
        return false;
    }
    // The fingerprint covers the grids but not the stored indices, so these are checked for range
    // before anything addresses the wind grid with them.
    return wind_coef_first_bad(ms.wgrid_ni, ms.wgrid_nj, nt, ms.wgrid_cell) == 0;
}

void write_cache(const grid_geom& g, const met_state& ms) {
    const int nt = g.ncells_total;
    const std::size_t np = static_cast<std::size_t>(ms.wgrid_ni) * static_cast<std::size_t>(ms.wgrid_nj);
    // A run of another card file in the folder writes it now: this run
    // keeps its coefficients in memory.
    if (!input_guard_claim_shared(ms.intpcoef_file, "wind interpolation cache")) {
        diag_message("", " Not saving wind-to-flow interpolation coefficients: " + ms.intpcoef_file +
                             " is in use by another run",
                     "");
        return;
    }
    diag_message("", " Saving wind-to-flow interpolation coefficients", "");
    try {
        binary_record_writer out(ms.intpcoef_file, byte_order::little);
        // The order and sizes of the records here must match what read_cache expects.
        out.write_items(cache_format);
        // The casts fix each integer at four bytes, which the record sizes tested in read_cache
        // rely on.
        out.write_items(static_cast<std::int32_t>(g.ncells), static_cast<std::int32_t>(nt),
                        static_cast<std::int32_t>(ms.wgrid_ni), static_cast<std::int32_t>(ms.wgrid_nj));
        for (int c = 1; c <= nt; ++c) {
            out.write_items(static_cast<std::int32_t>(ms.wgrid_cell(1, c)),
                            static_cast<std::int32_t>(ms.wgrid_cell(2, c)));
            out.write_items(ms.wgrid_wt(1, c), ms.wgrid_wt(2, c), ms.wgrid_wt(3, c), ms.wgrid_wt(4, c));
        }
        out.write_items(static_cast<std::int64_t>(cell_centre_checksum(g)),
                        std::span<const float>(ms.wgrid_x.data(), np),
                        std::span<const float>(ms.wgrid_y.data(), np));
        // Closed inside the try so that an error in finishing the file reaches the handler below.
        // The coefficients in memory stay valid, so a failed save is a warning.
        out.close();
    } catch (const io_error& e) {
        diag_warning("Could not save wind-to-flow interpolation coefficients: " + ms.intpcoef_file,
                     "  " + e.detail());
    }
}

}  // namespace

std::string met_complete_name(const std::string& name, const std::string& flow_path) {
    const std::string n(text_trimmed(name));
    // flow_path is put in front as it stands and so must end in a separator: "wind.dat" with
    // "run/" becomes "run/wind.dat", while "data/wind.dat" is kept. A name completed once has a
    // folder, so a second call leaves it alone.
    if (split_path(n).folder.empty() && !text_trimmed(flow_path).empty())
        return std::string(text_trimmed(flow_path)) + n;
    return n;
}

std::string wind_grid_size_problem(long long ni, long long nj) {
    constexpr long long bytes_per_point = 5 * sizeof(float);
    // Both sides are below 2^31, so the product does not overflow.
    const long long points = ni * nj;
    if (points <= wind_grid_max_points) return {};
    // A point takes 20 bytes, so 50000 points make one MB: 6000 by 5000 points give 600 MB.
    // Dividing by that number avoids multiplying points by 20, which could overflow for very large
    // sides. The result is rounded down.
    const long long mb = points / (1000000 / bytes_per_point);
    return "  A wind grid of " + std::to_string(ni) + " by " + std::to_string(nj) + " points would need " +
           std::to_string(mb) + " MB; at most " + std::to_string(wind_grid_max_points) + " points (" +
           std::to_string(wind_grid_max_points * bytes_per_point / 1000000) + " MB) are allowed";
}

namespace {

// Rows and columns of the wind grid (from the first Oceanweather record
// header, or the Blended Sea Winds grid) and its layout; a size no memory
// holds ends the run.
void wind_grid_size(met_state& ms) {
    // Runs twice for the types with a file: once before the files are judged and again from
    // wind_grid_read. Type 0 then reads the same header again; the types that reach the default
    // keep the size already in met_state.
    switch (ms.wndtype) {
        case 0:
            ow_grid_header(ms);
            geographic_nad83(ms.wnd_proj);
            break;
        case 1:
            ms.wgrid_ni = 1440;
            ms.wgrid_nj = 719;
            ms.wgrid_y0 = 89.75f;
            ms.wgrid_x0 = 0.0f;
            ms.wgrid_dy = ms.wgrid_dx = 0.25f;
            geographic_nad83(ms.wnd_proj);
            break;
        default:
            break;
    }
    // Has to come before the sizes are cast to size_t, where a negative number would turn into a
    // huge one.
    if (ms.wgrid_ni <= 0 || ms.wgrid_nj <= 0)
        diag_error("Must specify wind grid size",
                   "  Rows: " + std::to_string(ms.wgrid_ni) + ", columns: " + std::to_string(ms.wgrid_nj));
    if (const std::string big = wind_grid_size_problem(ms.wgrid_ni, ms.wgrid_nj); !big.empty())
        diag_error("Wind grid too large", big);
}

}  // namespace

void wind_grid_read(const grid_geom& g, const std::string& flow_path, met_state& ms) {
    wind_grid_size(ms);
    const auto ni = static_cast<std::size_t>(ms.wgrid_ni), nj = static_cast<std::size_t>(ms.wgrid_nj);
    ms.wgrid_x.resize(ni, nj, 0.0f);
    ms.wgrid_y.resize(ni, nj, 0.0f);
    if (ms.wgrid_xy_on) {
        read_xy_file(flow_path, ms);
    } else {
        for (int i = 1; i <= ms.wgrid_ni; ++i)
            for (int j = 1; j <= ms.wgrid_nj; ++j) {
                // Computed from the index and not by adding up steps, so rounding does not build
                // up across a wide grid. With x0 = 10 and dx = 0.5, column 3 lies at 11.
                ms.wgrid_x(i, j) = ms.wgrid_x0 + static_cast<float>(j - 1) * ms.wgrid_dx;
                ms.wgrid_y(i, j) = ms.wgrid_y0 - static_cast<float>(i - 1) * ms.wgrid_dy;
            }
    }
    // A wind grid of the cards given without a projection of its own lies
    // in the flow grid's: its points are the grid's coordinates.
    if ((ms.wndtype == 3 || ms.wndtype == 6 || ms.wndtype == 7) && !ms.wnd_proj_given) {
        // With the coordinate system copied, the comparison below finds no difference and the
        // points are left as they are.
        ms.wnd_proj.hdatum = g.grid_proj.hdatum;
        ms.wnd_proj.hsystem = g.grid_proj.hsystem;
        ms.wnd_proj.hzone = g.grid_proj.hzone;
        ms.wnd_proj.hunits = g.grid_proj.hunits;
    }
    // Only the coordinate system is compared, not datum, zone or units.
    if (ms.wnd_proj.hsystem != g.grid_proj.hsystem) {
        proj_names names{"the wind grid of " + ms.wnd_file, "the grid", ""};
        if (ms.wndtype == 0) {
            names.from = "the Oceanweather wind file " + ms.wnd_file;
            if (ms.wgrid_xy_on) names.from += " with its points in " + ms.wgrid_xyfile;
            names.advice =
                "  An Oceanweather grid, the points of OCEANWEATHER_XY_FILE included, is longitude and latitude "
                "in degrees on NAD83: give the grid a NAD83 projection (GEOGRAPHIC, UTM or STATE_PLANE)";
        } else if (ms.wgrid_xy_on) {
            names.from += " with its points in " + ms.wgrid_xyfile;
        }
        // The spans cover the storage of both arrays, so the points are converted in place and all
        // later steps see flow-grid coordinates.
        proj_convert(ms.wnd_proj, g.grid_proj, std::span<float>(ms.wgrid_x.data(), ms.wgrid_x.size()),
                     std::span<float>(ms.wgrid_y.data(), ms.wgrid_y.size()), g.avg_lat, names);
    }
    // Comes last so that the file shows the points as the interpolation uses them, after any
    // conversion.
    if (ms.wgrid_out) write_wind_grid(flow_path, ms);
}

namespace {

// The ghost cells whose centres no wind-grid quadrilateral holds (the
// cache keeps only the nearest point for them, so they are searched again).
void ghosts_off_grid(const grid_geom& g, met_state& ms) {
    // Runs whether the coefficients were read or computed, and starts from an empty list so that a
    // repeated set-up does not add cells twice.
    ms.wgrid_ghosts_off.clear();
    const int ng = g.ncells_total - g.ncells;
    if (ng < 1) return;
    const vec1<float>& mx = cell_map_x(g);
    const vec1<float>& my = cell_map_y(g);
    vec1<float> gx(static_cast<std::size_t>(ng)), gy(static_cast<std::size_t>(ng));
    // Ghost cells are numbered after the active ones. Their centres are copied to a list counted
    // from 1, so with 100 active cells entry 3 is cell 103.
    for (int k = 1; k <= ng; ++k) {
        gx(k) = mx(g.ncells + k);
        gy(k) = my(g.ncells + k);
    }
    mat1<int> ij(2, static_cast<std::size_t>(ng), 0);
    mat1<float> w(4, static_cast<std::size_t>(ng), 0.0f);
    std::vector<int> outside;
    // The indices and weights found here are thrown away; just the list of cells outside is
    // wanted, and the offset is added back to it below.
    interp_coef_wind2flow(ms.wgrid_ni, ms.wgrid_nj, ms.wgrid_x, ms.wgrid_y, ng, ng, gx, gy, ij, w, &outside);
    for (int k : outside) ms.wgrid_ghosts_off.push_back(g.ncells + k);
}

}  // namespace

void wind_interp_coef(const grid_geom& g, met_state& ms) {
    const int nt = g.ncells_total;
    ms.wgrid_cell.resize(2, static_cast<std::size_t>(nt), 0);
    ms.wgrid_wt.resize(4, static_cast<std::size_t>(nt), 0.0f);
    if (!read_cache(g, ms)) {
        // A cache turned down halfway may have left values behind, and these must not mix with the
        // new ones.
        ms.wgrid_cell.fill(0);
        ms.wgrid_wt.fill(0.0f);
        diag_message("", " Calculating wind-to-flow interpolation coefficients", "");
        std::vector<int> outside;
        interp_coef_wind2flow(ms.wgrid_ni, ms.wgrid_nj, ms.wgrid_x, ms.wgrid_y, nt, nt, cell_map_x(g),
                              cell_map_y(g), ms.wgrid_cell, ms.wgrid_wt, &outside);
        // Active cells outside the grid take the defaults; ghost cells keep
        // the nearest point, so that no edge appears at the walls.
        for (int c : outside) {
            // The search reports ghost cells as well, and those are passed over here. Active cells
            // get row and column 0, the mark that the count below and the warning in
            // windpres_field_init look for.
            if (c > g.ncells) continue;
            ms.wgrid_cell(1, c) = ms.wgrid_cell(2, c) = 0;
            for (int a = 1; a <= 4; ++a) ms.wgrid_wt(a, c) = 0.0f;
        }
        // Saved after the marking, so that a later run reading the cache finds the same cells
        // marked as outside.
        write_cache(g, ms);
    }
    // Counted from the indices, not from the search's list, so the number is also right when the
    // coefficients came from the cache.
    ms.wgrid_outside = 0;
    for (int c = 1; c <= g.ncells; ++c)
        if (ms.wgrid_cell(1, c) * ms.wgrid_cell(2, c) == 0) ++ms.wgrid_outside;
    ghosts_off_grid(g, ms);
}

void windpres_field_init(const grid_geom& g, const met_clock& clk, const std::string& flow_path,
                         der_state* ders, met_state& ms) {
    // The pressure field uses the wind's grid and coefficients, so it cannot stand without a wind
    // field.
    if (ms.presfld_on && !ms.wndfld_on)
        diag_error("Cannot have variable pressure field without variable wind field");
    const int nt = g.ncells_total;
    const bool ow = ms.wndtype == 0;
    // The types that read wnd_file. The others skip the file checks, the streams and the
    // read-through below.
    const bool has_file = ow || ms.wndtype == 3 || ms.wndtype == 6 || ms.wndtype == 7;
    if (has_file) {
        ms.wnd_file = met_complete_name(ms.wnd_file, flow_path);
        refuse_not_regular(ms.wnd_file, "wind/pressure file");
        if (!file_exists(ms.wnd_file)) diag_error("Could not find wind/pressure file: " + ms.wnd_file);
        // Registered once known to exist, so that a later output check can keep the run from
        // writing over it.
        input_guard_add(ms.wnd_file, "wind/pressure file");
    }
    if (ow && ms.presfld_on) {
        ms.pres_file = met_complete_name(ms.pres_file, flow_path);
        refuse_not_regular(ms.pres_file, "pressure file");
        if (!file_exists(ms.pres_file)) diag_error("Could not find pressure file: " + ms.pres_file);
        input_guard_add(ms.pres_file, "pressure file");
    }
    // The cache lies beside the wind file (in the card file's folder for a
    // name without folder), never under a curve's dataset path.
    ms.wnd_path = has_file ? path_folder(ms.wnd_file) : std::string(text_trimmed(flow_path));
    // Joined without a separator, so the folder in wnd_path must end in one.
    ms.intpcoef_file = ms.wnd_path + "Intpcoef_wndfl.bin";
    if (ms.wndtype == 1 && ms.bsw_folder.empty()) ms.bsw_folder = std::string(text_trimmed(flow_path));

    // The files are read through once before anything is written: what
    // would end the run in a later record ends it here.
    const std::string field = ms.wndtype == 7        ? "wind stress and pressure"
                              : ms.presfld_on && !ow ? "wind and pressure"
                                                     : "wind";
    if (has_file) {
        // The short-file check and the arrays need rows and columns, and for type 0 these come
        // from the file's own header.
        wind_grid_size(ms);
        const met_file_form form = ow                ? met_file_form::ow_wind
                                   : ms.wndtype == 3 ? met_file_form::fleet
                                                     : met_file_form::single;
        // A file too short for one record of the grid ends the run before
        // anything is allocated for the grid.
        met_refuse_short_file(form, ms.wnd_file, ms.wgrid_ni, ms.wgrid_nj, field);
        if (ow && ms.presfld_on)
            met_refuse_short_file(met_file_form::ow_pressure, ms.pres_file, ms.wgrid_ni, ms.wgrid_nj,
                                  "pressure");
        met_stream_open(ms.wnd_stream, ms.wnd_file, ow);
        if (ow && ms.presfld_on) met_stream_open(ms.pres_stream, ms.pres_file, true);
        const auto ni = static_cast<std::size_t>(ms.wgrid_ni), nj = static_cast<std::size_t>(ms.wgrid_nj);
        // The read-through needs arrays to work with, and it is handed the pressure array even
        // when no pressure is wanted; in that case the array is emptied again afterwards.
        ms.wgrid_u.resize(ni, nj, 0.0f);
        ms.wgrid_v.resize(ni, nj, 0.0f);
        ms.wgrid_p.resize(ni, nj, 0.0f);
        met_file_judge(form, ms.wnd_stream, ms.wgrid_ni, ms.wgrid_nj, clk.start_day, ms.wnd_dt, field,
                       ms.wgrid_u, ms.wgrid_v, ms.wgrid_p);
        if (ow && ms.presfld_on)
            met_file_judge(met_file_form::ow_pressure, ms.pres_stream, ms.wgrid_ni, ms.wgrid_nj,
                           clk.start_day, 0.0f, "pressure", ms.wgrid_u, ms.wgrid_v, ms.wgrid_p);
        if (!ms.presfld_on) ms.wgrid_p.clear();
    }

    // The points must be final, projection included, before the coefficients are made, because
    // both the search and the cache fingerprint use them.
    wind_grid_read(g, flow_path, ms);
    wind_interp_coef(g, ms);
    if (ms.wgrid_outside > 0) {
        std::vector<std::string> lines{
            "Flow cells outside the wind grid: " + std::to_string(ms.wgrid_outside),
            "  The wind there is the default wind of " + free_number(ms.vel_default) + " m/s"};
        if (ms.presfld_on)
            lines.push_back("  The pressure there is " + free_number(met_pres_default(ms)) + " Pa");
        // The cells by name, the first few of them.
        const int shown_max = 5;
        int shown = 0;
        // Names at most five cells so that a grid lying far off does not flood the output; 12
        // cells outside give five names and "and 7 more".
        for (int c = 1; c <= g.ncells && shown < shown_max; ++c) {
            if (ms.wgrid_cell(1, c) * ms.wgrid_cell(2, c) != 0) continue;
            lines.push_back("  Outside: " + cell_text(g, c) + " at x = " + free_number(cell_map_x(g)(c)) +
                            ", y = " + free_number(cell_map_y(g)(c)));
            ++shown;
        }
        if (ms.wgrid_outside > shown)
            lines.push_back("  and " + std::to_string(ms.wgrid_outside - shown) + " more");
        diag_warning_lines(lines);
    }

    const auto ni = static_cast<std::size_t>(ms.wgrid_ni), nj = static_cast<std::size_t>(ms.wgrid_nj);
    const auto n = static_cast<std::size_t>(nt);
    if (ms.wndfld_on) {
        // Types without a file skipped the sizing above, so the wind arrays are sized here for
        // them too.
        ms.wgrid_u.resize(ni, nj, 0.0f);
        ms.wgrid_v.resize(ni, nj, 0.0f);
        for (vec1<float>* a :
             {&ms.wndx_prev, &ms.wndy_prev, &ms.wndx_next, &ms.wndy_next, &ms.wndvelx, &ms.wndvely})
            a->assign(n, 0.0f);
        // The stress arrays are given their size for frame 0 or type 7 alone; with other settings
        // they are not touched here.
        if (ms.wndframe == 0 || ms.wndtype == 7) {
            ms.tauwindx.assign(n, 0.0f);
            ms.tauwindy.assign(n, 0.0f);
        }
    }
    if (ms.presfld_on) {
        ms.wgrid_p.resize(ni, nj, 0.0f);
        for (vec1<float>* a :
             {&ms.pressatm, &ms.dpatmx, &ms.dpatmy, &ms.patm_dep_prev, &ms.patm_dep_next, &ms.patm_dep})
            a->assign(n, 0.0f);
        // before the first record: the ambient pressure
        ms.patm_prev.assign(n, ms.patm_amb);
        // Both ends of the time interval start at the ambient pressure, so interpolating between
        // them gives that same pressure until a record is read.
        ms.patm_next.assign(n, ms.patm_amb);
    }
    // The file's records against the run's time, when it ends.
    const auto ended = [clk](std::string field) {
        // The clock and the field name are captured by value because the handler is stored in the
        // stream and outlives this call; references to the parameters could dangle.
        return [clk, field](const met_stream& s, const std::string& title) {
            met_file_ended(clk, field, s, title);
        };
    };
    // Attached after the read-through, so the handlers are not yet in place while the files are
    // being judged.
    if (has_file) ms.wnd_stream.on_end = ended(field);
    if (ow && ms.presfld_on) ms.pres_stream.on_end = ended("pressure");
    // The first evaluation comes last, since it relies on the open streams, the coefficients and
    // the sized arrays.
    windpresfield_eval(g, clk, ders, ms);
}

}  // namespace qel
