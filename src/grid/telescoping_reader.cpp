#include "grid/telescoping_reader.hpp"

#include <climits>
#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/messages.hpp"
#include "grid/grid_file_text.hpp"

namespace qel {

void read_grid_tel(grid_geom& g) {
    g.nmaxfaces = 6;
    g.nmaxcells_axis = 4;
    const std::string& file = g.tel_file;
    line_reader in = open_grid_text(file, "Could not open telescoping file: ");

    if (!next_grid_line(in)) diag_error("Telescoping file is empty: " + file);

    long long ncell_file = 0;
    {
        free_reader r(in);
        double unused[3];
        if (r.read(unused[0], unused[1], unused[2], ncell_file) != read_status::ok || r.values_read() != 4) {
            diag_error("Could not read the number of cells in telescoping file: " + file,
                       "  " + r.describe());
        }
        if (ncell_file < 1 || ncell_file > INT_MAX) {
            diag_error("Invalid number of cells in telescoping file: " + file,
                       "  Line " + std::to_string(r.line_number()) + ": " + in.line());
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

    vec1<tel_cell> cells(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) cells(static_cast<std::ptrdiff_t>(k + 1)) = records[k];
    tel_connectivity(g, cells, file);
}

}  // namespace qel
