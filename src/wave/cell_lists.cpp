// The cell codes and cell lists of a pass: block cells of "block.dat",
// the code of every cell (dry, wet, lateral row, next to a dry neighbour),
// the uniformly deep offshore zone, and the forward and backward
// reflection cells with their coefficients and wall angles.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "wave/wave_breaking.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

const char* const block_file = "block.dat";

// "block.dat": the count N, then N lines "i j" of the computational grid.
// A pair outside the grid ends the run.
void read_block_file(int ni, int nj, std::vector<std::pair<int, int>>& cells) {
    cells.clear();
    try {
        line_reader in(block_file);
        free_reader rn(in);
        long n = 0;
        if (rn.read(n) != read_status::ok || n < 0)
            diag_error(std::string("Block cell file ") + block_file + ", line " +
                       std::to_string(in.line_number()) + ": expected the number of block cells");
        cells.reserve(static_cast<std::size_t>(std::min<long>(n, 1000000)));
        for (long k = 1; k <= n; ++k) {
            free_reader r(in);
            int i = 0, j = 0;
            if (r.read(i, j) != read_status::ok)
                diag_error(std::string("Block cell file ") + block_file + ", line " +
                               std::to_string(in.line_number()) + ": expected the pair i j of block cell " +
                               std::to_string(k) + " of " + std::to_string(n),
                           r.describe());
            if (i < 1 || i > ni || j < 1 || j > nj)
                diag_error(std::string("Block cell file ") + block_file + ", line " +
                           std::to_string(in.line_number()) + ": the block cell (" + std::to_string(i) +
                           ", " + std::to_string(j) + ") lies outside the grid of " + std::to_string(ni) +
                           " x " + std::to_string(nj) + " cells");
            cells.emplace_back(i, j);
        }
    } catch (const io_error& e) {
        diag_error(std::string("Could not read the block cell file ") + block_file, std::string(e.detail()));
    }
}

// Wall angle of a forward reflection cell from the codes around it
// (high: code 4 or more).
float fref_angle(const wave_array<int>& c, int i, int j) {
    const auto hi = [&](int a, int b) { return c(a, b) >= 4; };
    float a = 0.0f;
    if (hi(i - 1, j - 1) && !hi(i + 1, j - 1)) a = 45.0f;
    if (hi(i - 1, j + 1) && !hi(i + 1, j + 1)) a = -45.0f;
    if (hi(i + 1, j - 1) && !hi(i - 1, j - 1)) a = -45.0f;
    if (hi(i + 1, j + 1) && !hi(i - 1, j + 1)) a = 45.0f;
    if (hi(i - 1, j) && hi(i + 1, j + 1)) a = 30.0f;
    if (hi(i - 1, j) && hi(i + 1, j - 1)) a = -30.0f;
    if (hi(i + 1, j) && hi(i - 1, j + 1)) a = -30.0f;
    if (hi(i + 1, j) && hi(i - 1, j - 1)) a = 30.0f;
    return a;
}

// Wall angle of a backward reflection cell.
float bref_angle(const wave_array<int>& c, int i, int j, int nj) {
    const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nj);
    float a = 0.0f;
    if (c(i + 1, jp) == 0 && c(i + 1, jm) != 0) a = 30.0f;
    if (c(i + 1, jm) == 0 && c(i + 1, jp) != 0) a = -30.0f;
    if (c(i, jp) == 0 && c(i, jm) != 0) {
        a = 45.0f;
        if (c(i + 1, jm) == 0) a = 30.0f;
    }
    if (c(i, jm) == 0 && c(i, jp) != 0) {
        a = -45.0f;
        if (c(i + 1, jp) == 0) a = -30.0f;
    }
    if (j == 1) {
        a = 0.0f;
        if (c(i, jp) == 0) a = -30.0f;
        if (c(i - 1, jp) == 0) a = -45.0f;
    }
    if (j == nj) {
        a = 0.0f;
        if (c(i, jm) == 0) a = 30.0f;
        if (c(i - 1, jm) == 0) a = 45.0f;
    }
    return a;
}

// The coefficient of a reflection cell: the field value (option 2 and a
// field read), replaced by the constant above 1; else the constant. The
// field is read at the input cell of (i, j).
float reflection_coef(int opt, float constant, const wave_array<float>& field, const wave_grid& g, int i,
                      int j) {
    if (opt == 0 || opt == 1 || field.empty()) return constant;
    const int NI = g.depth_in.n1(), NJ = g.depth_in.n2();
    int I = i, J = j;
    input_cell(g.imod, NI, NJ, i, j, I, J);
    const float v = field(I, J);
    return v > 1.0f ? constant : v;
}

[[noreturn]] void too_many(const char* label, int limit) {
    const std::string l1 = wave_line(label, limit);
    wave_print({l1, "Need to increase total reflection cells", "allowed -- Stop run"});
    diag_error(l1, "Need to increase total reflection cells", "allowed -- Stop run");
}

}  // namespace

void wave_record_cell_lists(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_pass_data& p = wm.pass;
    const wave_options& o = wm.opts;
    wave_array<float>& d = g.depth_wl;
    wave_array<int>& c = g.cell_type;
    const int ni = g.ni, nj = g.nj;

    // Block cells: dry for the pass, except in the incident column.
    p.block_on = 0;
    p.block_ij.clear();
    std::error_code ec;
    if (std::filesystem::is_regular_file(block_file, ec)) {
        p.block_on = 1;
        wave_print({" *** block.dat FILE FOUND ***", "     Read block cell file", " "});
        read_block_file(ni, nj, p.block_ij);
        for (const auto& [bi, bj] : p.block_ij)
            if (bi != 1) d(bi, bj) = 0.0f;
    }

    // Cell codes; later rules overwrite earlier ones.
    for (int i = 1; i <= ni; ++i) {
        c(i, 1) = 2;
        c(i, nj) = 2;
    }
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i)
            if (d(i, j) <= 0.0f) c(i, j) = 0;
    for (int j = 2; j <= nj - 1; ++j)
        for (int i = 2; i <= ni; ++i) {
            if (d(i, j) <= 0.0f) continue;
            if (d(i, j - 1) <= 0.0f) c(i, j) = 4;
            if (d(i, j + 1) <= 0.0f) c(i, j) = 5;
            if (d(i - 1, j) <= 0.0f) {
                c(i, j) = 8;
                if (d(i, j - 1) <= 0.0f) c(i, j) = 6;
                if (d(i, j + 1) <= 0.0f) c(i, j) = 7;
            }
        }
    for (int jj : {1, nj})
        for (int i = 2; i <= ni; ++i)
            if (d(i, jj) > 0.0f && d(i - 1, jj) <= 0.0f) c(i, jj) = 9;
    for (const auto& [bi, bj] : p.block_ij) {
        c(bi, bj) = -1;
        if (bj + 1 <= nj && c(bi, bj + 1) == 4) c(bi, bj + 1) = 2;
        if (bj - 1 >= 1 && c(bi, bj - 1) == 5) c(bi, bj - 1) = 2;
    }

    // Uniformly deep offshore zone: columns whose inner cells are all plain
    // (code 1 or -1) or at least 5 m deep, while column 1 is deeper than 1 m.
    p.deep_col = 1;
    if (g.depth_min_col1 > 1.0f) {
        for (int i = 2; i <= ni; ++i) {
            bool fails = false;
            for (int j = 2; j <= nj - 1 && !fails; ++j) fails = std::abs(c(i, j)) != 1 && d(i, j) < 5.0f;
            if (fails) break;
            p.deep_col = i;
        }
    }

    // Forward reflection cells: codes 4 and 5, row by row.
    std::vector<wave_fref_entry>& fl = wm.solver.fref_cells.list;
    fl.clear();
    bool f_over = false;
    for (int j = 2; j <= nj - 1 && !f_over; ++j)
        for (int i = 2; i <= ni - 1; ++i) {
            if (c(i, j) != 4 && c(i, j) != 5) continue;
            if (static_cast<int>(fl.size()) == fref_cells_max) {
                f_over = true;
                break;
            }
            fl.push_back(
                {i, j, reflection_coef(o.iark, o.ark, wm.fields.fref_field, g, i, j), fref_angle(c, i, j)});
        }
    fref_index_build(wm.solver.fref_cells, ni, nj);
    if (o.iark >= 1) {
        wave_print(
            {wave_line("Total forward reflection cells  =", static_cast<int>(fl.size()) + (f_over ? 1 : 0))});
        if (f_over) too_many("Total forward reflection cells >", fref_cells_max);
        wave_print({" "});
    }

    // Backward reflection cells: a cell not dry with a dry cell ahead of it.
    std::vector<wave_fref_entry>& bl = wm.solver.bref_cells.list;
    bl.clear();
    bool b_over = false;
    for (int j = 1; j <= nj && !b_over; ++j)
        for (int i = 2; i <= ni - 1; ++i) {
            if (c(i, j) == 0 || c(i + 1, j) != 0) continue;
            if (static_cast<int>(bl.size()) == bref_cells_max) {
                b_over = true;
                break;
            }
            bl.push_back({i, j, reflection_coef(o.iarkr, o.arkr, wm.fields.bref_field, g, i, j),
                          bref_angle(c, i, j, nj)});
        }
    if (o.iarkr >= 1) {
        wave_print(
            {wave_line("Total backward reflection cells =", static_cast<int>(bl.size()) + (b_over ? 1 : 0))});
        if (b_over) too_many("Total backward reflection cells >", bref_cells_max);
        wave_print({" "});
    }
}

}  // namespace qel
