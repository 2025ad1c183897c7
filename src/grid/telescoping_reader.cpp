#include "grid/telescoping_reader.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_file_text.hpp"

namespace qel {

namespace {

constexpr const char* side_names[5] = {"", "north", "east", "south", "west"};

std::string cell_text(int id, const tel_cell& t) {
    return "  Cell " + std::to_string(id) + " (line " + std::to_string(t.line) + "): x " + number_text(t.x) +
           ", y " + number_text(t.y) + ", dx " + number_text(t.dx) + ", dy " + number_text(t.dy);
}

// True when cell b touches cell a along a's side (1 north, 2 east, 3 south,
// 4 west): the facing edges meet and the edges along the side overlap,
// within a hundredth of the smaller cell's size.
bool touches(const tel_cell& a, const tel_cell& b, int side) {
    const double tol = 0.01 * std::min(std::min(a.dx, a.dy), std::min(b.dx, b.dy));
    const bool across_y = side == 1 || side == 3;
    const double gap =
        across_y ? (side == 1 ? (b.y - b.dy / 2) - (a.y + a.dy / 2) : (a.y - a.dy / 2) - (b.y + b.dy / 2))
                 : (side == 2 ? (b.x - b.dx / 2) - (a.x + a.dx / 2) : (a.x - a.dx / 2) - (b.x + b.dx / 2));
    const double overlap =
        across_y ? (a.dx + b.dx) / 2 - std::fabs(a.x - b.x) : (a.dy + b.dy) / 2 - std::fabs(a.y - b.y);
    return std::fabs(gap) <= tol && overlap > tol;
}

// Every cell has a finite depth and a positive finite size, and every link
// between two computed cells joins cells that touch on the slot's side: a
// link that contradicts the positions would join water across the grid.
void check_cells(const std::vector<tel_cell>& cells, const std::string& file) {
    const auto n = static_cast<int>(cells.size());
    for (int c = 1; c <= n; ++c) {
        const tel_cell& t = cells[static_cast<std::size_t>(c - 1)];
        if (!std::isfinite(t.depth))
            diag_error("Invalid depth in telescoping file: " + file, cell_text(c, t),
                       "  Depth: " + number_text(t.depth));
        if (!(t.dx > 0.0 && t.dy > 0.0 && std::isfinite(t.dx) && std::isfinite(t.dy) && std::isfinite(t.x) &&
              std::isfinite(t.y)))
            diag_error("Invalid cell position or size in telescoping file: " + file, cell_text(c, t),
                       "  Sizes must be greater than 0 and positions finite");
    }
    for (int c = 1; c <= n; ++c) {
        const tel_cell& t = cells[static_cast<std::size_t>(c - 1)];
        if (tel_inactive_depth(t.depth)) continue;
        for (int s = 0; s < 8; ++s) {
            const int v = t.nbr[static_cast<std::size_t>(s)];
            if (v < 1) continue;
            const tel_cell& o = cells[static_cast<std::size_t>(v - 1)];
            if (tel_inactive_depth(o.depth)) continue;
            const int side = s / 2 + 1;
            if (touches(t, o, side)) continue;
            diag_error("Neighbor does not touch its cell in telescoping file: " + file,
                       "  Cell " + std::to_string(c) + ", " + side_names[side] + " side (slot " +
                           std::to_string(s + 1) + "): neighbor " + std::to_string(v),
                       cell_text(c, t), cell_text(v, o));
        }
    }
}

}  // namespace

void read_grid_tel(grid_geom& g) {
    g.nmaxfaces = 6;
    g.nmaxcells_axis = 4;
    const std::string& file = g.tel_file;
    line_reader in = open_grid_text(file, "Could not open telescoping file: ");

    if (!next_grid_line(in)) diag_error("Telescoping file is empty: " + file);

    long long ncell_file = 0;
    long count_line = 0;
    {
        free_reader r(in);
        double unused[3];
        if (r.read(unused[0], unused[1], unused[2], ncell_file) != read_status::ok || r.values_read() != 4) {
            diag_error("Could not read the number of cells in telescoping file: " + file,
                       "  " + r.describe());
        }
        count_line = r.line_number();
        if (ncell_file < 1 || ncell_file > INT_MAX) {
            diag_error("Invalid number of cells in telescoping file: " + file,
                       "  Line " + std::to_string(r.line_number()) + ": " + in.line());
        }
        if (!grid_line_done(r.rest_of_line())) {
            std::vector<std::string> lines{"Could not read the number of cells in telescoping file: " + file,
                                           "  Line " + std::to_string(r.line_number()) + ": " + in.line()};
            for (std::string& l :
                 left_over_lines(in.line(), "three values and the number of cells", r.rest_of_line()))
                lines.push_back(std::move(l));
            diag_error_lines(lines);
        }
    }

    // Records are collected as they come, so that a count larger than the
    // file holds is reported as a short file and never allocated up front.
    std::vector<tel_cell> records;
    for (long long c = 1; c <= ncell_file; ++c) {
        free_reader r(in);
        tel_cell t;
        int id = 0;
        r.read(id);
        t.line = static_cast<int>(r.line_number());
        r.read(t.x, t.y, t.dx, t.dy);
        r.read(std::span<int>(t.nbr));
        r.read(t.depth);
        if (r.status() != read_status::ok || r.values_read() != 14) {
            const std::string why =
                r.status() != read_status::ok
                    ? r.describe()
                    : "the record ends after " + std::to_string(r.values_read()) + " values";
            diag_error("Could not read telescoping file: " + file,
                       "  Cell " + std::to_string(c) + " of " + std::to_string(ncell_file), "  " + why);
        }
        // The record's last line holds nothing after the depth: a value
        // more (a decimal comma writes two) would have shifted the record.
        if (!grid_line_done(r.rest_of_line())) {
            std::vector<std::string> lines{
                "Could not read telescoping file: " + file,
                "  Cell " + std::to_string(c) + " of " + std::to_string(ncell_file),
                "  Line " + std::to_string(r.line_number()) + ": " + in.line()};
            for (std::string& l : left_over_lines(in.line(), "the cell's 14 values", r.rest_of_line()))
                lines.push_back(std::move(l));
            diag_error_lines(lines);
        }
        for (int s = 0; s < 8; ++s) {
            const int v = t.nbr[static_cast<std::size_t>(s)];
            if (v < 0 || v > ncell_file || v == c) {
                diag_error("Invalid neighbor number in telescoping file: " + file,
                           "  Line: " + std::to_string(t.line), "  Cell: " + std::to_string(c),
                           "  Slot " + std::to_string(s + 1) + ": " + std::to_string(v),
                           "  Neighbors are 0 (none) or another cell 1 to " + std::to_string(ncell_file));
            }
        }
        records.push_back(t);
    }

    // The count agrees with the records: a record after the last one
    // counted would be dropped.
    while (next_grid_line(in)) {
        free_reader r(in.line());
        double first = 0.0;
        if (r.read(first) != read_status::ok || r.values_read() != 1) continue;
        diag_error(
            "Telescoping file holds more cells than its count: " + file,
            "  Number of cells (line " + std::to_string(count_line) + "): " + std::to_string(ncell_file),
            "  A further record on line " + std::to_string(in.line_number()) + ": " +
                std::string(text_trimmed(in.line())));
    }

    check_cells(records, file);
    vec1<tel_cell> cells(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) cells(static_cast<std::ptrdiff_t>(k + 1)) = records[k];
    tel_connectivity(g, cells, file);
}

}  // namespace qel
