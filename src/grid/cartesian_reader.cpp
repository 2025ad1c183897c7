#include "grid/cartesian_reader.hpp"

#include <array>
#include <climits>
#include <limits>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"
#include "grid/grid_file_text.hpp"

namespace qel {

namespace {

constexpr float max_cart_depth = 1.0e5f;  // m from the datum

struct cart_file {
    cart_file(grid_geom& grid, line_reader reader, std::string file)
        : g(grid), in(std::move(reader)), name(std::move(file)) {}
    grid_geom& g;
    line_reader in;
    std::string name;
    // Values of the blocks as read, with the counts they were read for.
    std::vector<float> widths, heights, depths;
    std::vector<int> types;
    bool have_x = false, have_y = false, have_depths = false, have_types = false;
    // The first line of each keyword and block, to refuse a second one.
    std::map<std::string, std::pair<long, std::string>> first_line;
    // The file's GRID_ANGLE in degrees and its line, when it has one.
    double angle = 0.0;
    std::string angle_line;
    // The lines of its GRID_ORIGIN_X and _Y, when it has them.
    std::array<std::string, 2> origin_line;
};

std::string file_line(const cart_file& f) {
    return "  Grid file: " + f.name + ", line " + std::to_string(f.in.line_number()) + ": " +
           std::string(text_trimmed(f.in.line()));
}

std::string where(const cart_file& f) {
    return "  Line " + std::to_string(f.in.line_number()) + ": " + f.in.line();
}

[[noreturn]] void left_over_error(const cart_file& f, const std::string& title, std::string_view should,
                                  std::string_view rest) {
    std::vector<std::string> lines{title, where(f)};
    for (std::string& l : left_over_lines(f.in.line(), should, rest)) lines.push_back(std::move(l));
    diag_error_lines(lines);
}

bool reads_as_number(const std::string& text) {
    free_reader r(text);
    double v = 0.0;
    return r.read(v) == read_status::ok && r.values_read() == 1 && r.rest_of_line().empty();
}

// A real value after the keyword with an optional unit word, converted to
// the target unit; a missing or unreadable value, or a value more than the
// line should hold (a decimal comma writes two), ends the run.
double keyword_real(cart_file& f, const char* default_unit, const char* target_unit) {
    free_reader r(f.in.line());
    std::string name, unit;
    double value = -9999.0;
    const read_status st = r.read(name, value, unit);
    if (st == read_status::bad_data || r.values_read() < 2) {
        diag_error("Could not read value in grid file: " + f.name, where(f));
    }
    const bool remark = !unit.empty() && (unit[0] == '!' || unit[0] == '#');
    if (st == read_status::ok && !remark) {
        const std::string rest(r.rest_of_line());
        if (reads_as_number(unit))
            left_over_error(f, "Could not read value in grid file: " + f.name, "a value and its unit",
                            rest.empty() ? unit : unit + " " + rest);
        if (!grid_line_done(rest))
            left_over_error(f, "Could not read value in grid file: " + f.name, "a value and its unit", rest);
    }
    if (st != read_status::ok || unit.empty() || unit[0] == ' ' || remark) {
        unit = default_unit;
    }
    float factor = 1.0f, offset = 0.0f;
    unitconv_factor(unit.substr(0, 10), target_unit, factor, &offset);
    // The grid's angle is kept in single precision and its origin turns into
    // single-precision coordinates: a value beyond them is refused here, as
    // on the card, not met later as an infinite coordinate.
    const double converted = value * factor + offset;
    if (!(std::fabs(converted) <= static_cast<double>(std::numeric_limits<float>::max())))
        diag_error("Could not read value in grid file: " + f.name, where(f),
                   "  The value is beyond the largest single-precision number (" +
                       free_number(std::numeric_limits<float>::max()) + ")");
    return converted;
}

// A cell count after the keyword: a whole number of at least 1, alone on
// its line.
int keyword_count(cart_file& f) {
    free_reader r(f.in.line());
    std::string name;
    long long n = 0;
    if (r.read(name, n) != read_status::ok || n < 1 || n > INT_MAX) {
        diag_error("Invalid number of cells in grid file: " + f.name, where(f));
    }
    if (!grid_line_done(r.rest_of_line()))
        left_over_error(f, "Invalid number of cells in grid file: " + f.name, "one count", r.rest_of_line());
    return static_cast<int>(n);
}

// A keyword or block met for the second time ends the run naming both
// lines: the second would replace the first without a word. `what` is
// "Keyword" or "Block"; the two activity keywords are one block. (A cell
// count given again needs no such rule: every block is checked against the
// counts the file ends with.)
void first_time(cart_file& f, const std::string& key, const char* what) {
    const std::string line(text_trimmed(f.in.line()));
    const auto [it, fresh] = f.first_line.try_emplace(key, f.in.line_number(), line);
    if (fresh) return;
    diag_error(std::string(what) + " given twice in grid file: " + f.name,
               "  First on line " + std::to_string(it->second.first) + ": " + it->second.second,
               "  Again on line " + std::to_string(f.in.line_number()) + ": " + line,
               "  Give each " +
                   (std::string(what) == "Block" ? std::string("block") : std::string("keyword")) + " once");
}

// The size a block announces: the count(s) must have been given before it.
long long block_size(cart_file& f, long long n) {
    if (n < 1)
        diag_error("Cell counts must come before the blocks that use them in grid file: " + f.name, where(f));
    return n;
}

// True when the line's first token reads as a number: a value line.
bool is_value_line(const std::string& line) {
    free_reader r(line);
    double v = 0.0;
    return r.read(v) == read_status::ok && r.values_read() == 1;
}

// Reads n values, one per line, then the closing line. A value that cannot
// be read, a line holding more than its value (a decimal comma writes two),
// or the end of the file within the block ends the run with `failure`; so
// does an activity flag below 0 when `flags` is set. A block holding more
// values than its count ends the run naming the block and both counts: its
// values would otherwise land in the wrong cells.
template <class T>
void read_block(cart_file& f, long long n, std::vector<T>& out, const char* failure, const char* block,
                const char* count_name, bool flags = false) {
    out.clear();
    for (long long m = 0; m < n; ++m) {
        T v{};
        free_reader r(f.in);
        if (r.read(v) != read_status::ok || r.values_read() != 1) {
            diag_error(failure, "  File: " + f.name, "  " + (r.describe().empty() ? where(f) : r.describe()),
                       "  Values read: " + std::to_string(m) + " of " + std::to_string(n));
        }
        if (!grid_line_done(r.rest_of_line())) {
            std::vector<std::string> lines{failure, "  File: " + f.name, where(f)};
            for (std::string& l : left_over_lines(f.in.line(), "one value", r.rest_of_line()))
                lines.push_back(std::move(l));
            diag_error_lines(lines);
        }
        if (flags && v < T{}) {
            diag_error("Invalid cell activity in grid file: " + f.name, where(f),
                       "  Cell " + std::to_string(m + 1) + ": activity " + std::to_string(v),
                       "  Activity flags are 0 (inactive) or 1 and above (active)");
        }
        out.push_back(v);
    }
    long long extra = 0;
    while (next_grid_line(f.in) && is_value_line(f.in.line())) ++extra;
    if (extra > 0) {
        diag_error("Grid file block does not match its cell count: " + f.name,
                   "  Block: " + std::string(block),
                   "  " + std::string(count_name) + ": " + std::to_string(n),
                   "  Values in the block: " + std::to_string(n + extra));
    }
}

// The grid file's angle is the one used; a different GRID_ANGLE card is
// named with it.
void warn_angle_differs(const cart_file& f, float card_angle) {
    const grid_geom& g = f.g;
    if (f.angle_line.empty() || !g.grid_angle_card) return;
    if (std::fabs(g.grid_angle - card_angle) <= 1.0e-4f) return;
    diag_warning("GRID_ANGLE of the grid file differs from the GRID_ANGLE card", f.angle_line,
                 "  Card: " + g.grid_angle_card_line, g.grid_angle_card_where,
                 "  Using the grid file's angle: " + number_text(f.angle) + " degrees");
}

// The grid file's origin is the one used; a different GRID_ORIGIN_X or _Y
// card is named with it.
void warn_origin_differs(const cart_file& f, const std::array<double, 2>& card_origin) {
    const grid_geom& g = f.g;
    for (std::size_t a = 0; a < 2; ++a) {
        if (f.origin_line[a].empty() || g.grid_origin_card_line[a].empty()) continue;
        if (std::fabs(g.grid_origin[a] - card_origin[a]) <= 1.0e-3) continue;
        const std::string card = a == 0 ? "GRID_ORIGIN_X" : "GRID_ORIGIN_Y";
        diag_warning(card + " of the grid file differs from the " + card + " card", f.origin_line[a],
                     "  Card: " + g.grid_origin_card_line[a], g.grid_origin_card_where[a],
                     "  Using the grid file's origin: " + number_text(g.grid_origin[a]) + " m");
    }
}

void check_count(const cart_file& f, bool have, const char* block, std::size_t got, long long want,
                 const char* count_name) {
    if (!have) diag_error("Missing " + std::string(block) + " block in grid file: " + f.name);
    if (static_cast<long long>(got) != want) {
        diag_error("Grid file does not match its cell counts: " + f.name,
                   "  " + std::string(count_name) + ": " + std::to_string(want),
                   "  Values in the " + std::string(block) + " block: " + std::to_string(got));
    }
}

}  // namespace

void read_grid_cart(grid_geom& g) {
    g.nmaxfaces = 4;
    g.nmaxcells_axis = 2;
    cart_file f{g, open_grid_text(g.grid_file, "Could not open grid file: "), g.grid_file};
    const float card_angle = g.grid_angle;
    const std::array<double, 2> card_origin = g.grid_origin;
    g.ncells_i = g.ncells_j = 0;

    // The whole file is read: there is no limit on its length.
    while (next_grid_line(f.in)) {
        free_reader r(f.in.line());
        std::string key;
        if (r.read(key) != read_status::ok) continue;
        const long long nfull = static_cast<long long>(g.ncells_i) * g.ncells_j;
        if (key == "GRID_ANGLE") {
            first_time(f, key, "Keyword");
            f.angle = keyword_real(f, "deg", "deg");
            f.angle_line = file_line(f);
            g.grid_angle = 360.0f - static_cast<float>(f.angle);
        } else if (key == "GRID_ORIGIN_X") {
            first_time(f, key, "Keyword");
            g.grid_origin[0] = keyword_real(f, "m", "m");
            f.origin_line[0] = file_line(f);
        } else if (key == "GRID_ORIGIN_Y") {
            first_time(f, key, "Keyword");
            g.grid_origin[1] = keyword_real(f, "m", "m");
            f.origin_line[1] = file_line(f);
        } else if (key == "GRID_NUMBER_CELLS_X") {
            g.ncells_i = keyword_count(f);
        } else if (key == "GRID_NUMBER_CELLS_Y") {
            g.ncells_j = keyword_count(f);
        } else if (key == "GRID_RESOLUTION_X_BEGIN") {
            first_time(f, key, "Block");
            read_block(f, block_size(f, g.ncells_i), f.widths,
                       "Problem reading grid resolution in x-direction", "GRID_RESOLUTION_X",
                       "GRID_NUMBER_CELLS_X");
            f.have_x = true;
        } else if (key == "GRID_RESOLUTION_Y_BEGIN") {
            first_time(f, key, "Block");
            read_block(f, block_size(f, g.ncells_j), f.heights,
                       "Problem reading grid resolution in y-direction", "GRID_RESOLUTION_Y",
                       "GRID_NUMBER_CELLS_Y");
            f.have_y = true;
        } else if (key == "GRID_DEPTHS_BEGIN") {
            first_time(f, key, "Block");
            if (g.ncells_i < 1 || g.ncells_j < 1 || nfull > INT_MAX) block_size(f, 0);
            read_block(f, nfull, f.depths, "Problem reading water depths", "GRID_DEPTHS",
                       "GRID_NUMBER_CELLS_X x GRID_NUMBER_CELLS_Y");
            f.have_depths = true;
        } else if (key == "GRID_ACTIVITY_BEGIN" || key == "GRID_ACTIVE_BEGIN") {
            first_time(f, "GRID_ACTIVITY_BEGIN", "Block");
            if (g.ncells_i < 1 || g.ncells_j < 1 || nfull > INT_MAX) block_size(f, 0);
            read_block(f, nfull, f.types, "Problem reading cell activity", "GRID_ACTIVITY",
                       "GRID_NUMBER_CELLS_X x GRID_NUMBER_CELLS_Y", true);
            f.have_types = true;
        }
        // GRID_TYPE, GRID_MODIFICATION_NUMBER and any other line: not used.
    }
    warn_angle_differs(f, card_angle);
    warn_origin_differs(f, card_origin);

    // Every block must hold what the final counts announce.
    if (g.ncells_i < 1 || g.ncells_j < 1) diag_error("Missing number of cells in grid file: " + f.name);
    const long long nfull = static_cast<long long>(g.ncells_i) * g.ncells_j;
    check_count(f, f.have_x, "GRID_RESOLUTION_X", f.widths.size(), g.ncells_i, "GRID_NUMBER_CELLS_X");
    check_count(f, f.have_y, "GRID_RESOLUTION_Y", f.heights.size(), g.ncells_j, "GRID_NUMBER_CELLS_Y");
    check_count(f, f.have_depths, "GRID_DEPTHS", f.depths.size(), nfull, "Cells");
    check_count(f, f.have_types, "GRID_ACTIVITY", f.types.size(), nfull, "Cells");

    g.ncells_full = static_cast<int>(nfull);
    g.coords_i.assign(static_cast<std::size_t>(g.ncells_i), 0.0f);
    g.coords_j.assign(static_cast<std::size_t>(g.ncells_j), 0.0f);
    float edge = 0.0f;
    for (int i = 1; i <= g.ncells_i; ++i) g.coords_i(i) = edge += f.widths[static_cast<std::size_t>(i - 1)];
    edge = 0.0f;
    for (int j = 1; j <= g.ncells_j; ++j) g.coords_j(j) = edge += f.heights[static_cast<std::size_t>(j - 1)];
    g.depth_full.assign(static_cast<std::size_t>(nfull), 0.0f);
    g.celltype_full.assign(static_cast<std::size_t>(nfull), 0);
    for (int k = 1; k <= g.ncells_full; ++k) {
        g.depth_full(k) = f.depths[static_cast<std::size_t>(k - 1)];
        g.celltype_full(k) = f.types[static_cast<std::size_t>(k - 1)];
    }
    check_cart_depths(g, f.name);
    cart_connectivity(g);
}

void check_cart_depths(const grid_geom& g, const std::string& file) {
    for (int k = 1; k <= g.ncells_full; ++k) {
        const float depth = g.depth_full(k);
        // Only computed cells use their depth.
        // No sea floor or land lies 100 km from the datum (the no-data
        // value -999 is well inside).
        if (g.celltype_full(k) < 1 || std::fabs(depth) <= max_cart_depth) continue;
        diag_error("Invalid depth in grid file: " + file,
                   "  Cell " + std::to_string(k) + " (column " + std::to_string((k - 1) % g.ncells_i + 1) +
                       ", row " + std::to_string((k - 1) / g.ncells_i + 1) + "): " + std::to_string(depth),
                   std::isfinite(depth) ? "  Depths of active cells must lie within 100000 m of the datum"
                                        : "  Depths of active cells must be finite numbers");
    }
}

}  // namespace qel
