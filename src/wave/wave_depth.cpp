/*
 * Builds the bathymetry of a wave run from text input, in the order the depth file is laid out:
 * header, rows, cell sizes, end check. The header comes first because its ni and nj size the
 * arrays and its dy decides what follows the rows. Outside coupled runs a water level is added to
 * the depths in between, from a second file with its own reader, so the position in the depth file
 * is not disturbed. The steps share the grid they fill, and input that does not fit goes to
 * diag_error.
 */
#include "wave/wave_depth.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "wave/value_block.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {

constexpr float wave_cell_min = 0.01f;  // m, the least cell size

// The sign is ignored, so 999 and -999 both mark a missing level, while 899.9 is still a level.
bool is_missing(float eta) {
    return std::fabs(eta) >= 900.0f;
}

void read_header(line_reader& dep, wave_grid& g) {
    if (!dep.next()) diag_error("Depth file " + dep.name() + " is empty: expected the header ni nj dx [dy]");
    const std::string head = dep.line().substr(0, 150);
    free_reader r(head);
    // Set before the read so that a header of three values leaves dy at 0, the code for square
    // cells.
    g.dy = 0.0f;
    r.read(g.ni, g.nj, g.dx, g.dy);
    const std::string where = "Depth file " + dep.name() + ", line 1: ";
    // The count of values read tells which item was bad: "100 80 x" stops after two values and is
    // reported here, "100 80 5 x" after three and is reported as a bad dy below.
    if (r.status() == read_status::bad_data && r.values_read() < 3)
        diag_error(where + "expected ni nj dx, found \"" + r.bad_text() + "\"");
    if (r.status() == read_status::bad_data)
        diag_error(where + "expected the cell size dy after ni nj dx, found \"" + r.bad_text() + "\"");
    // Text after a slash is accepted, since the slash ends the list; without one, a fifth item is
    // refused.
    if (const std::string_view rest = r.rest_of_line();
        r.status() == read_status::ok && !r.ended_by_slash() && !rest.empty())
        diag_error(where + "\"" + std::string(rest) + "\" is left over after ni nj dx dy");

    if (g.ni > wave_grid_max || g.nj > wave_grid_max) {
        const std::string s52 = wave_stars(52);
        diag_error(where + "a grid of " + std::to_string(g.ni) + " x " + std::to_string(g.nj) +
                       " cells exceeds the limit of 2500 per axis",
                   s52, "This version of QEL-Wave is statically dimensioned",
                   "and has a limit of NI = 2500, NJ = 2500",
                   "in the near future a dynamically dimensioned version", "will become available. ", s52);
    }
    // Several steps read two cells beyond an edge: three cells along each
    // axis at least.
    if (g.ni < 3 || g.nj < 3)
        diag_error(where + "the grid needs at least 3 cells along each axis; ni = " + std::to_string(g.ni) +
                   ", nj = " + std::to_string(g.nj));
    // A cell of less than a centimetre is no grid of waves: its wave
    // numbers times the cell size underflow and the fields become NaN.
    if (!(g.dx >= wave_cell_min))
        diag_error(where + "the cell size dx must be at least " + free_number(wave_cell_min) + " m, found " +
                   free_number(g.dx));
    // 0 and 999 are codes, not sizes, and are compared exactly. The test is written as a negation
    // so that a NaN, which fails every comparison, is refused too.
    if (!(g.dy == 0.0f || g.dy == 999.0f || g.dy >= wave_cell_min))
        diag_error(where + "the cell size dy must be 0, 999 or at least " + free_number(wave_cell_min) +
                   " m, found " + free_number(g.dy));
}

void read_rows(line_reader& dep, int iwet, wave_grid& g) {
    // Starting from 0 rather than a large negative number keeps both maxima at 0 on a grid that is
    // all land, so the wave height limit derived from column 1 cannot become negative.
    g.depth_max = 0.0f;
    g.depth_max_col1 = 0.0f;
    g.depth_min = 10000.0f;
    g.depth_min_col1 = 10000.0f;
    std::vector<float> row;
    // Depths (m below the datum; land above it negative) of any sea or shore.
    static constexpr value_range depth_range{-12000.0f, 12000.0f, " m"};
    read_grid_rows(
        dep, "Depth file", "depths", g.ni, g.nj, 1, row,
        [&](int j, const std::vector<float>& r) {
            // The extremes of column 1 take the value as it stands in the file, before the
            // clipping and the iwet rule; the extremes of the whole grid below take the final
            // depth.
            g.depth_max_col1 = std::max(g.depth_max_col1, r[0]);
            g.depth_min_col1 = std::min(g.depth_min_col1, r[0]);
            for (int i = 1; i <= g.ni; ++i) {
                // Depths are clipped at -20 m; with iwet 1 every dry cell is land at -10 m.
                float d = std::max(r[static_cast<std::size_t>(i - 1)], -20.0f);
                // Stored between the two adjustments, so depth_file is clipped but does not know
                // iwet. With iwet 1, a file value of -35 gives -20 here and -10 in depth_in; 0.005
                // stays 0.005 here and is -10 there.
                g.depth_file(i, j) = d;
                if (iwet == 1 && d < 0.01f) d = -10.0f;
                g.depth_in(i, j) = d;
                g.depth_max = std::max(g.depth_max, d);
                g.depth_min = std::min(g.depth_min, d);
            }
        },
        &depth_range);
}

// The cell sizes after the rows (header dy: 0 square, 999 lists, else constant).
void read_cell_sizes(line_reader& dep, bool coupled, wave_grid& g) {
    // Both arrays start from dx, which is already the full answer for square cells; the other
    // cases overwrite it.
    g.dx_arr.fill(g.dx);
    g.dy_arr.fill(g.dx);
    if (g.dy == 0.0f) return;
    if (g.dy != 999.0f) {
        g.dy_arr.fill(g.dy);
        wave_print_coupled({"", wave_line("Constant dx=", g.dx), wave_line("Constant dy=", g.dy)}, coupled);
        return;
    }
    wave_print({""});
    // dy 999 promises the two lists: ni sizes along i, then nj along j.
    const auto list = [&](wave_array<float>& a, int n, const char* what) {
        // The span covers the whole array, whose length is ni for dx and nj for dy, so a list
        // cannot run past its own axis.
        const value_block b = read_value_block(dep, std::span<float>(a.data(), a.size()));
        // The count is tested as well as completeness, because a short list would leave the tail
        // of the array at the header's dx unnoticed.
        if (!b.complete() || b.values_read < n)
            grid_block_error(
                dep, b, "Depth file", n,
                std::string("cell sizes ") + what + " (the header's dy 999 asks for the lists of dx and dy)");
    };
    list(g.dx_arr, g.ni, "dx");
    list(g.dy_arr, g.nj, "dy");
    const auto check = [&](const wave_array<float>& a, const char* what) {
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!(a.data()[k] >= wave_cell_min))
                diag_error("Depth file " + dep.name() + ": the variable cell size " + what + "(" +
                           std::to_string(k + 1) + ") must be at least " + free_number(wave_cell_min) +
                           " m, found " + free_number(a.data()[k]));
    };
    // Checked only after both lists are in, element by element, with the index in the message
    // counted from 1.
    check(g.dx_arr, "dx");
    check(g.dy_arr, "dy");
    wave_print({" *** Variable dx and dy arrays ***"});
    if (coupled) diag_log_lines({"", "*** Variable dx & dy arrays ***", ""});
}

// Nothing follows the rows (and the cell-size lists): more would be rows
// the header does not count.
void check_file_end(line_reader& dep, const wave_grid& g) {
    check_grid_file_end(dep, "Depth file",
                        "ni = " + std::to_string(g.ni) + ", nj = " + std::to_string(g.nj) +
                            " rows of depths" + (g.dy == 999.0f ? ", then the lists of dx and dy" : ""));
}

}  // namespace

// The levels are added to depth_in in place, so a second call on the same depths would add them
// twice. The depths without water level are kept in depth_still.
void wave_eta_apply(wave_grid& g) {
    // Only gaps of one are filled: in 1.0, 999, 2.0 the middle becomes 1.5, but in 1.0, 999, 999,
    // 2.0 each gap has a missing neighbour and both end as 0.
    const int ni = g.depth_in.n1(), nj = g.depth_in.n2();
    // A single missing level between two present ones is their mean.
    for (int i = 1; i <= ni; ++i)
        for (int j = 2; j <= nj - 1; ++j)
            if (is_missing(g.eta_in(i, j)) && !is_missing(g.eta_in(i, j - 1)) &&
                !is_missing(g.eta_in(i, j + 1)))
                g.eta_in(i, j) = 0.5f * (g.eta_in(i, j - 1) + g.eta_in(i, j + 1));
    // Edge rows repeat their neighbour where the bed is flat there.
    for (int i = 1; i <= ni; ++i) {
        // This replaces the edge level even if it was present. It runs after the gap filling, so
        // it can copy a filled level, and before missing levels become 0, so a missing neighbour
        // makes the edge missing as well.
        if (g.depth_in(i, 2) == g.depth_in(i, 1)) g.eta_in(i, 1) = g.eta_in(i, 2);
        if (g.depth_in(i, nj - 1) == g.depth_in(i, nj)) g.eta_in(i, nj) = g.eta_in(i, nj - 1);
    }
    // d = d_still + eta; a level still missing counts as 0.
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            // The replacement must precede the addition, or a marker such as 999 would be added to
            // the depth as metres of water.
            if (is_missing(g.eta_in(i, j))) g.eta_in(i, j) = 0.0f;
            g.depth_in(i, j) += g.eta_in(i, j);
        }
}

bool wave_eta_block_line(line_reader& in, int ni, int nj, float& number) {
    std::string text;
    const long line = next_filled_line(in, text);
    if (line == 0) return false;
    free_reader r(std::string_view(text).substr(0, std::min<std::size_t>(text.size(), 150)));
    if (r.read(number) != read_status::ok) {
        // Only the quoted text is shortened, to 60 characters; the number itself was sought in the
        // first 150.
        const std::string shown = text.size() > 60 ? text.substr(0, 60) + " ..." : text;
        diag_error("Water-level file " + in.name() + ", line " + std::to_string(line) +
                       ": expected the line of a block, its number first",
                   "  Line " + std::to_string(line) + ": " + std::string(text_trimmed(shown)),
                   "  Each block is a line with its number first and " + std::to_string(nj) + " rows of " +
                       std::to_string(ni) + " levels");
    }
    return true;
}

void wave_eta_read(const std::string& eta_file, wave_grid& g) {
    std::error_code ec;
    // With the error code argument a failed lookup gives false instead of throwing, so an absent
    // file simply means a run without water level.
    g.eta_on = std::filesystem::is_regular_file(eta_file, ec);
    if (!g.eta_on) return;
    try {
        line_reader in(eta_file);
        // Line 1 is a title; the first item of line 2 is read per record.
        const bool titled = in.next();
        if (!titled || !in.next())
            diag_error(
                "Water-level file " + eta_file + (titled ? " ends after its title line" : " is empty"),
                "  A water-level file holds a title line, then blocks of a line (its number first) and " +
                    std::to_string(g.nj) + " rows of levels");
        float first = 0.0f;
        free_reader r2(in.line().substr(0, 150));
        if (r2.read(first) == read_status::bad_data)
            diag_error("Water-level file " + eta_file + ", line 2: expected a number, found \"" +
                       r2.bad_text() + "\"");

        // The first block's rows, as the depth file's.
        std::vector<float> row;
        read_grid_rows(
            in, "Water-level file", "levels", g.ni, g.nj, 1, row,
            [&](int j, const std::vector<float>& r) {
                for (int i = 1; i <= g.ni; ++i) g.eta_in(i, j) = r[static_cast<std::size_t>(i - 1)];
            },
            &wave_level_range);
        // The file goes on with whole blocks only.
        float next = 0.0f;
        // Reaching the end of the file is fine here, so the result is ignored; the call matters
        // for its check that whatever follows the first block begins another one.
        wave_eta_block_line(in, g.ni, g.nj, next);
        wave_eta_apply(g);
    } catch (const io_error& e) {
        // Caught here rather than in wave_depth_read, whose handler would blame the depth file.
        diag_error("Could not read the water-level file " + eta_file, std::string(e.detail()));
    }
}

void wave_depth_read(line_reader& dep, const std::string& eta_file, int iwet, int run_mode, wave_grid& g) {
    const bool coupled = run_mode == 3;
    try {
        read_header(dep, g);
        // Allocation waits for the header, which has by now limited ni and nj to between 3 and the
        // maximum.
        g.depth_in.allocate(g.ni, g.nj, 0.0f);
        g.depth_file.allocate(g.ni, g.nj, 0.0f);
        g.eta_in.allocate(g.ni, g.nj, 0.0f);
        // The size arrays are single columns, hence the second index 1 wherever they are read.
        g.dx_arr.allocate(g.ni, 1, g.dx);
        g.dy_arr.allocate(g.nj, 1, g.dx);
        read_rows(dep, iwet, g);

        // Depends on the deepest cell after clipping: 3 m or less gives 0.001, anything deeper
        // 0.05.
        g.hs_min = g.depth_max > 3.0f ? 0.05f : 0.001f;
        // A deepest cell of 10 m in column 1 gives 7.8.
        g.hs_max_bnd = 0.78f * g.depth_max_col1;
        // Copied before the water level is added, as wave_eta_apply changes depth_in itself.
        g.depth_still = g.depth_in;

        if (!coupled) {
            wave_eta_read(eta_file, g);
        } else {
            g.eta_on = false;
        }
        // Taken after the gaps are filled; without a water-level file, or when coupled, it is all
        // zeros from the allocation.
        g.eta_grid = g.eta_in;

        read_cell_sizes(dep, coupled, g);
        check_file_end(dep, g);
    } catch (const io_error& e) {
        diag_error("Could not read the depth file " + dep.name(), std::string(e.detail()));
    }

    // Summed from the arrays rather than taken as ni times dx, so that variable sizes count; 100
    // equal cells of 5 m give 500.
    g.grid_len_x = 0.0f;
    for (int i = 1; i <= g.ni; ++i) g.grid_len_x += g.dx_arr(i, 1);
    g.grid_len_y = 0.0f;
    for (int j = 1; j <= g.nj; ++j) g.grid_len_y += g.dy_arr(j, 1);
}

}  // namespace qel
