/*
 * Turns the card file and the grid file of a parent simulation into the settings and cell tables
 * that nesting works from. The card reader settles the file names, solution paths, origin, angle
 * and projection in parent_sim and hands back the start day. Its grid file name and cell-type path
 * are what the two grid readers take as arguments, so the cards are read first. Both grid readers
 * fill the same parent_grid arrays, one from a text table with up to 6 neighbours a cell, the
 * other from a rectangular grid in a model-data file with 4. Cells count from 1, neighbour 0 means
 * none, and a flag of 1 marks an active cell.
 */
#include "boundary/parent_grid.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "boundary/bnd_card_values.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "grid/projection_blocks.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

using namespace bnd_detail;

namespace {

// Counts the lines taken by the card loop, blank and unknown ones included; cards beyond the limit
// go unread.
constexpr int max_parent_cards = 1000;
// Longer names are cut to this length. The names compared below are all shorter, so a cut name
// matches none of them.
constexpr std::size_t parent_card_name_length = 37;

// False for an empty name and for a folder. The error_code overload keeps a failing file query
// from throwing.
bool exists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// A file named on a card without a folder lies in the card file's folder.
std::string in_folder(const std::string& folder, std::string name) {
    // The two are joined without a separator, so folder must be empty or end in one: "run/" and
    // "grid.txt" give "run/grid.txt".
    if (split_path(name).folder.empty()) name = folder + name;
    return name;
}

// Either value alone is enough here, while parent_ctl_read asks for both from the parent of a
// local child.
bool is_local(const proj_record& p) {
    return p.hdatum == 2 || p.hsystem == 22;
}

// "YYDDD": two-digit year (above 20: 19YY, else 20YY) and day of the year.
calendar_date two_digit_year_day(line_reader& cards) {
    const std::string v = card_text(cards, 34);
    int year = 0, doy = 0;
    // Reads a number from fixed columns and succeeds only if it fills all len characters, so a
    // blank or letter inside the field is refused.
    const auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (v.size() < pos + len) return false;
        const char* b = v.data() + pos;
        const auto r = std::from_chars(b, b + len, out);
        return r.ec == std::errc() && r.ptr == b + len;
    };
    if (!num(0, 2, year) || !num(2, 3, doy))
        card_value_error(cards, cards.line(), "  The value must be YYDDD: year and day of the year");
    // The added century depends on the year itself: 95032 becomes day 32 of 1995, 05032 day 32 of
    // 2005.
    if (year < 100) year += year > 20 ? 1900 : 2000;
    calendar_date d = check_year_day(year, doy);
    return d;
}

// The solution file beside the card file: <base>_<kind>.h5, else
// <base>_sol.h5 (a parent writing all its output to one file); with
// neither the run stops naming both.
std::string solution_beside(const path_parts& ctl, const char* kind, const char* what) {
    // For a card file "run/bay" plus extension and the kind "wse" this is "run/bay_wse.h5"; the
    // fallback is "run/bay_sol.h5".
    const std::string first = ctl.folder + ctl.base + "_" + kind + ".h5";
    refuse_not_regular(first, std::string("parent ") + what + " solution file");
    if (exists(first)) return first;
    const std::string sol = ctl.folder + ctl.base + "_sol.h5";
    refuse_not_regular(sol, std::string("parent ") + what + " solution file");
    if (!exists(sol))
        diag_error(std::string("Could not find parent ") + what + " solution file: ", first, "  nor " + sol);
    return sol;
}

// The cell arrays of n cells of at most maxfaces faces, zeroed, every cell
// given nface faces, none active yet.
void size_cells(parent_grid& pg, std::size_t n, int maxfaces, int nface) {
    // The caller sets pncells itself. pnactive restarts at 0 because both readers add to it cell
    // by cell.
    pg.pmaxfaces = maxfaces;
    for (vec1<float>* a : {&pg.px, &pg.py, &pg.pdx, &pg.pdy}) a->assign(n, 0.0f);
    pg.pnbr.resize(maxfaces, n, 0);
    pg.pside.resize(maxfaces, n, 0);
    pg.pncface.assign(n, nface);
    pg.pflag.assign(n, 0);
    pg.pnactive = 0;
}

}  // namespace

// Returns the start as a day number, or bnd_unset if the cards give no complete start. Origin,
// angle and ptel are reset first; the other fields keep what p came with until a card replaces
// them, and only those still empty at the end get defaults.
double parent_ctl_read(const proj_record& child_proj, parent_sim& p) {
    const std::string ctl(text_trimmed(p.ctlfile));
    std::cout << "Reading parent QEL grid control file:\n" << ctl << '\n';
    const path_parts parts = split_path(ctl);
    std::string label = "Simulation";
    p.pxorig = 0.0f;
    p.pyorig = 0.0f;
    p.pangle = 0.0f;
    if (!exists(ctl)) diag_error("Could not find parent control file: ", ctl);
    p.ptel = false;

    double start_day = bnd_unset;
    bool have_date = false;
    int year = 0, month = 0, day = 0;
    line_reader cards{std::filesystem::path(ctl)};
    for (int n = 0; n < max_parent_cards && cards.next(); ++n) {
        std::string name;
        free_reader first(cards.line());
        if (first.read(name) != read_status::ok) continue;
        if (name.size() > parent_card_name_length) name.resize(parent_card_name_length);
        if (name == "SIMULATION_LABEL") {
            label = card_read_text(cards).substr(0, 100);
        } else if (name == "GRID_CELL_TYPES") {
            p.pcelltypes = card_text(cards, 200);
        } else if (name == "GRID_FILE") {
            p.pgridfile = in_folder(parts.folder, card_text(cards, 200));
        } else if (is_one_of(name, {"TELESCOPING", "TELESCOPING_FILE"})) {
            p.pgridfile = in_folder(parts.folder, card_text(cards, 200));
            p.ptel = true;
        } else if (is_one_of(name, {"GRID_ANGLE", "GRID_ORIENTATION"})) {
            float a = 0.0f;
            card_read_real(cards, "deg", "deg", a);
            // The card's angle is turned into the opposite sense: 30 becomes 330. An angle of 0
            // becomes 360, which is the same direction for the sines and cosines taken of it
            // later.
            p.pangle = 360.0f - a;
        } else if (name == "GRID_ORIGIN_X") {
            card_read_real(cards, "m", "m", p.pxorig);
        } else if (name == "GRID_ORIGIN_Y") {
            card_read_real(cards, "m", "m", p.pyorig);
        } else if (is_one_of(name, {"STARTING_DATE_TIME", "START_DATE_TIME"})) {
            int h = 0, mi = 0, s = 0;
            card_read_date(cards, year, month, day, h, mi, s);
            start_day = julian_date(year, month, day, h, mi, s);
            // Keeping the date as well as start_day lets a later STARTING_JDATE_HOUR card replace
            // the hour.
            have_date = true;
        } else if (name == "STARTING_JDATE") {
            // Sets the date only; start_day waits for the STARTING_JDATE_HOUR card.
            const calendar_date d = two_digit_year_day(cards);
            year = d.year;
            month = d.month;
            day = d.day;
            have_date = true;
        } else if (name == "STARTING_JDATE_HOUR") {
            const int h = card_int(cards);
            // The hour means nothing without a day, so the order of the two cards matters.
            if (!have_date)
                card_value_error(cards, cards.line(),
                                 "  No STARTING_JDATE or start date card comes before it");
            start_day = julian_date(year, month, day, h, 0, 0);
        } else if (is_one_of(name, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
            horiz_proj_block2(cards, p.pproj);
        } else if (is_one_of(name, {"VERTICAL_PROJECTION_BEGIN", "VERT_PROJ_BEGIN"})) {
            vert_proj_block2(cards, p.pproj);
        } else if (is_one_of(name, {"GLOBAL_WATER_LEVEL_OUTPUT", "WSE_OUT_FILE"})) {
            p.pwsefile = in_folder(parts.folder, card_text(cards, 200));
        } else if (is_one_of(name, {"GLOBAL_VELOCITY_OUTPUT", "VEL_OUT_FILE"})) {
            p.pvelfile = in_folder(parts.folder, card_text(cards, 200));
        }
    }

    // Child and parent agree on whether their coordinates are local.
    const bool parent_local = p.pproj.hdatum == 2 && p.pproj.hsystem == 22;
    // A parent with just one of the two local values fits no child: a local child needs both, and
    // any other child refuses either.
    const bool parent_any_local = p.pproj.hdatum == 2 || p.pproj.hsystem == 22;
    if (is_local(child_proj)) {
        if (!parent_local)
            diag_error("If the child QEL-Flow simulation has a local projection",
                       "  then the Parent QEL-Flow Simulatation must also have a local projection",
                       "  either in the parent or child QEL-Flow card files.");
    } else if (parent_any_local) {
        diag_error("If the child QEL-Flow simulation does not have a local projection",
                   "  then the parent QEL-Flow simulation must also have a non-local projection.");
    }

    // Done after the loop because the label card may stand anywhere among the cards. Without one
    // the default paths begin with "Simulation/".
    label = std::string(text_trimmed(label));
    // solution_beside ends the run when it finds no file, so it is asked only if neither the
    // caller nor a card named one.
    if (text_trimmed(p.pwsefile).empty()) p.pwsefile = solution_beside(parts, "wse", "wse");
    if (text_trimmed(p.pwsepath).empty()) p.pwsepath = label + "/Water_Elevation";
    // the velocities only where a boundary takes them
    if (p.pvel && text_trimmed(p.pvelfile).empty()) p.pvelfile = solution_beside(parts, "vel", "velocity");
    if (text_trimmed(p.pvelpath).empty()) p.pvelpath = label + "/Current_Velocity";
    // Registered only now, when the names from cards and defaults are final.
    input_guard_add(ctl, "parent card file");
    input_guard_add(p.pgridfile, "parent grid file");
    input_guard_add(p.pwsefile, "parent water-level file");
    input_guard_add(p.pvelfile, "parent velocity file");
    return start_day;
}

// Each cell record holds an id, x, y, dx, dy, eight neighbour numbers and a depth. Cells are
// stored by their position in the file; the id is read but not used, so the neighbour numbers must
// refer to that order.
void parent_grid_read_text(const std::string& file_in, parent_grid& pg) {
    const std::string file(text_trimmed(file_in));
    if (!exists(file))
        diag_error("Could not find parent grid: ", file, "   Make sure path is assigned to parent grid.");
    line_reader in{std::filesystem::path(file)};
    const auto fail = [&](const std::string& why) {
        diag_error("Could not read parent grid: " + file, why, "  Line " + std::to_string(in.line_number()));
    };
    if (!in.next()) fail("  The file is empty");
    {
        free_reader r(in);
        // Three leading numbers are read only to reach the cell count behind them.
        float a = 0.0f, b = 0.0f, c = 0.0f;
        if (r.read(a, b, c, pg.pncells) != read_status::ok)
            fail("  The cell count is missing or not a number");
    }
    if (pg.pncells < 1) fail("  The cell count must be above 0: " + std::to_string(pg.pncells));
    const std::size_t n = static_cast<std::size_t>(pg.pncells);
    size_cells(pg, n, 6, 0);
    for (int c = 1; c <= pg.pncells; ++c) {
        free_reader r(in);
        int id = 0;
        std::array<int, 8> nb{};
        float depth = 0.0f;
        if (r.read(id, pg.px(c), pg.py(c), pg.pdx(c), pg.pdy(c), nb[0], nb[1], nb[2], nb[3], nb[4], nb[5],
                   nb[6], nb[7], depth) != read_status::ok)
            fail("  Cell " + std::to_string(c) + " of " + std::to_string(pg.pncells) +
                 " is missing or incomplete");
        // Two neighbour numbers per side, sides 1 to 4; the non-zero ones packed.
        int k = 0;
        // The neighbours 5 0 7 8 0 0 3 0 pack to 5, 7, 8, 3 with the sides 1, 2, 2, 4, and pncface
        // becomes 4.
        for (int pos = 0; pos < 8; ++pos) {
            if (nb[static_cast<std::size_t>(pos)] == 0) continue;
            const int v = nb[static_cast<std::size_t>(pos)];
            // Neighbour numbers serve as 1-based cell indices, so one outside the grid must stop
            // here.
            if (v < 0 || v > pg.pncells)
                fail("  Cell " + std::to_string(c) + ": neighbour " + std::to_string(v) +
                     " is not a cell of the grid");
            // Tested before the store, because the tables have only 6 rows.
            if (++k > 6) fail("  Cell " + std::to_string(c) + " has more than 6 neighbours");
            pg.pnbr(k, c) = v;
            pg.pside(k, c) = pos / 2 + 1;
        }
        pg.pncface(c) = k;
        // A depth of -999 marks an inactive cell. Floats near 999 lie about 6e-5 apart, so the
        // tolerance admits a value one step off.
        pg.pflag(c) = std::fabs(depth + 999.0f) > 1e-4f ? 1 : 0;
        pg.pnactive += pg.pflag(c);
    }
}

void parent_grid_read_kolf(const std::string& file_in, const std::string& celltypes_in, parent_grid& pg) {
    const std::string file(text_trimmed(file_in));
    const std::string types(text_trimmed(celltypes_in));
    kolf_handles h;
    const auto fail = [&](const std::string& why, int status) {
        // The handles are closed before the error is reported.
        h.close();
        diag_error("Could not read parent grid: " + file, why,
                   "  Model-data library status: " + std::to_string(status));
    };
    if (!exists(file))
        diag_error("Could not find parent grid: ", file, "   Make sure path is assigned to parent grid.");
    if (types.empty())
        diag_error("Could not read parent grid: " + file,
                   "  The parent card file names no GRID_CELL_TYPES path in the grid file");
    // The cell types' group reaches up to the last slash, the coordinates' group up to the first:
    // "a/b/CellTypes" gives "a/b/" and "a". A path without a slash, or starting with one, leaves a
    // group empty and is refused.
    const std::size_t last = types.rfind('/');
    const std::size_t first = types.find('/');
    const std::string types_group = last == std::string::npos ? std::string() : types.substr(0, last + 1);
    const std::string coords_group = first == std::string::npos ? std::string() : types.substr(0, first);
    if (types_group.empty() || coords_group.empty())
        diag_error("Could not read parent grid: " + file, "  GRID_CELL_TYPES " + types + " names no group");

    int st = h.open_file(file);
    if (st < 0) fail("  Could not open the file", st);
    st = h.open_group(types_group);
    if (st < 0) fail("  Could not open group " + types_group, st);
    int ncells = 0;
    ko_get_property_number(h.group, "CellTypes", ncells, st);
    if (st < 0 || ncells < 1) fail("  Could not read property CellTypes in " + types_group, st);
    vec1<int> ctype(static_cast<std::size_t>(ncells), 0);
    ko_read_property_int(h.group, "CellTypes", ncells, {ctype.data(), ctype.size()}, st);
    if (st < 0) fail("  Could not read property CellTypes in " + types_group, st);
    ko_close_group(h.group, st);
    // Marks the group as closed, so that a later h.close() does not take it for an open one.
    h.group = -1;
    st = h.open_group(coords_group);
    if (st < 0) fail("  Could not open group " + coords_group, st);
    int ni = 0, nj = 0;
    ko_get_property_number(h.group, "CoordsI", ni, st);
    if (st < 0 || ni < 1) fail("  Could not read property CoordsI in " + coords_group, st);
    ko_get_property_number(h.group, "CoordsJ", nj, st);
    if (st < 0 || nj < 1) fail("  Could not read property CoordsJ in " + coords_group, st);
    vec1<float> ci(static_cast<std::size_t>(ni), 0.0f), cj(static_cast<std::size_t>(nj), 0.0f);
    ko_read_property_float(h.group, "CoordsI", ni, {ci.data(), ci.size()}, st);
    if (st < 0) fail("  Could not read property CoordsI in " + coords_group, st);
    ko_read_property_float(h.group, "CoordsJ", nj, {cj.data(), cj.size()}, st);
    if (st < 0) fail("  Could not read property CoordsJ in " + coords_group, st);
    h.close();
    // Multiplied as long long, since 50000 by 50000 would overflow an int. The match keeps every c
    // in the loops below inside ctype.
    if (static_cast<long long>(ni) * nj != ncells)
        diag_error("Could not read parent grid: " + file, "  The grid's size does not match its CellTypes",
                   "  CellTypes: " + std::to_string(ncells) + ", CoordsI: " + std::to_string(ni) +
                       ", CoordsJ: " + std::to_string(nj));

    pg.pncells = ncells;
    // Every cell counts 4 faces, even at the grid's edge where a neighbour is 0. The text reader
    // packs such zeros away, so users of the tables must still test for 0.
    size_cells(pg, static_cast<std::size_t>(ncells), 4, 4);
    for (int j = 1; j <= nj; ++j) {
        // dy = CoordsJ(j) - CoordsJ(j - 1), y = CoordsJ(j) - dy/2; likewise along I
        const float dy = cj(j) - (j > 1 ? cj(j - 1) : 0.0f);
        for (int i = 1; i <= ni; ++i) {
            // With ni = 4, the cell i = 2, j = 3 is number 10.
            const int c = (j - 1) * ni + i;
            // The coordinates are the cells' far edges, measured from 0: edges 10 and 30 give
            // widths 10 and 20 and centres 5 and 20.
            const float dx = ci(i) - (i > 1 ? ci(i - 1) : 0.0f);
            pg.pdx(c) = dx;
            pg.pdy(c) = dy;
            pg.px(c) = ci(i) - 0.5f * dx;
            pg.py(c) = cj(j) - 0.5f * dy;
            // north, east, south, west; none across the grid's edges
            pg.pnbr(1, c) = j < nj ? c + ni : 0;
            pg.pnbr(2, c) = i < ni ? c + 1 : 0;
            pg.pnbr(3, c) = j > 1 ? c - ni : 0;
            pg.pnbr(4, c) = i > 1 ? c - 1 : 0;
            for (int s = 1; s <= 4; ++s) pg.pside(s, c) = s;
            // Types of 1 and above become 1, and the next line lifts negative ones to 0. The flag
            // must be 0 or 1, because it is also summed into the active count.
            pg.pflag(c) = ctype(c) < 1 ? ctype(c) : 1;
            if (pg.pflag(c) < 0) pg.pflag(c) = 0;
            pg.pnactive += pg.pflag(c);
        }
    }
}

}  // namespace qel
