// Conditioning of the working depth of a pass. Before the record's input
// fields: the seaward column is kept wet, isolated dry cells of the last
// column are filled, lone shallow cells and one-cell wet strips are dried.
// After them: the mound breakwaters take the record's water level, the first
// structure column and the column marks are found, and the corner depths and
// column minima are built for the march.
#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

void wave_condition_grid_a(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_solver_shape(wm.solver, g.ni, g.nj);
    wave_array<float>& d = g.depth_wl;
    const int ni = g.ni, nj = g.nj;
    // seaward column: d(1, j) >= 0.01
    for (int j = 1; j <= nj; ++j) d(1, j) = std::max(d(1, j), 0.01f);
    // last column: a dry cell between two cells not dry takes their mean
    for (int j = 2; j <= nj - 1; ++j)
        if (d(ni, j) < 0.01f && d(ni, j + 1) >= 0.0f && d(ni, j - 1) >= 0.0f)
            d(ni, j) = std::max(0.01f, 0.5f * (d(ni, j + 1) + d(ni, j - 1)));
    // corners of the last column follow their dry neighbour
    if (d(ni, nj) > 0.0f && d(ni, nj - 1) <= 0.0f) d(ni, nj) = 0.0f;
    if (d(ni, 1) > 0.0f && d(ni, 2) <= 0.0f) d(ni, 1) = 0.0f;
    // lateral rows: a wet edge cell beside a dry one is dried
    for (int i = 2; i <= ni; ++i) {
        if (d(i, 1) >= 0.01f && d(i, 2) < 0.01f) d(i, 1) = 0.0f;
        if (d(i, nj) >= 0.01f && d(i, nj - 1) < 0.01f) d(i, nj) = 0.0f;
    }
    // very shallow inner cells: 0 <= d < 0.01 becomes 0
    for (int j = 2; j <= nj - 1; ++j)
        for (int i = 2; i <= ni; ++i)
            if (d(i, j) >= 0.0f && d(i, j) < 0.01f) d(i, j) = 0.0f;
    // one-cell-wide wet strips across j are dried
    for (int j = 2; j <= nj - 1; ++j)
        for (int i = 2; i <= ni; ++i)
            if (d(i, j) >= 0.01f && d(i, j + 1) <= 0.0f && d(i, j - 1) <= 0.0f) d(i, j) = 0.0f;
    wave_print({" "});
}

namespace {

// Column marks: a column pair (i, i + 1) whose summed depth varies along j
// marks column i (mark a, the scan stops); a varying triple marks column i
// in mark b. Every column after a marked one is marked too.
void column_marks(const wave_array<float>& d, int ni, int nj, int first_struct_col, std::vector<int>& a,
                  std::vector<int>& b) {
    std::fill(a.begin(), a.end(), 0);
    std::fill(b.begin(), b.end(), 0);
    if (nj < 1) return;
    const float rnj = 1.0f / static_cast<float>(nj);
    for (int i = 1; i <= ni - 1; ++i) {
        if (i + 1 >= first_struct_col) {
            a[static_cast<std::size_t>(i)] = 1;
            b[static_cast<std::size_t>(i)] = 1;
            break;
        }
        // m2 = (1/nj) sum_j (d(i, j) + d(i+1, j))
        float m2 = 0.0f;
        for (int j = 1; j <= nj; ++j) m2 += d(i, j) + d(i + 1, j);
        m2 *= rnj;
        bool varies = false;
        for (int j = 1; j <= nj && !varies; ++j) varies = std::fabs(d(i, j) + d(i + 1, j) - m2) > 0.00001f;
        if (varies) {
            a[static_cast<std::size_t>(i)] = 1;
            break;
        }
        if (i + 2 <= ni) {
            float m3 = 0.0f;
            for (int j = 1; j <= nj; ++j) m3 += d(i, j) + d(i + 1, j) + d(i + 2, j);
            m3 *= rnj;
            for (int j = 1; j <= nj; ++j)
                if (std::fabs(d(i, j) + d(i + 1, j) + d(i + 2, j) - m3) > 0.00001f) {
                    b[static_cast<std::size_t>(i)] = 1;
                    break;
                }
        }
    }
    for (int i = 1; i <= ni - 1; ++i) {
        if (a[static_cast<std::size_t>(i)] == 1) a[static_cast<std::size_t>(i + 1)] = 1;
        if (b[static_cast<std::size_t>(i)] == 1) b[static_cast<std::size_t>(i + 1)] = 1;
    }
}

// Corner depths D (node (i, j) the lower-left corner of cell (i, j)) and the
// smallest depth of every column.
void node_depths(const wave_array<float>& d, int ni, int nj, wave_array<float>& D,
                 std::vector<float>& colmin) {
    // column 1: the mean of the two cells beside a node, at least 0.01
    D(1, 1) = d(1, 1);
    D(1, nj + 1) = d(1, nj);
    bool wet = false;
    for (int j = 2; j <= nj; ++j) {
        D(1, j) = std::max(0.01f, 0.5f * (d(1, j - 1) + d(1, j)));
        wet = wet || D(1, j) > 0.01f;
    }
    // rows 1 and nj + 1: the mean of the two cells, without a floor
    for (int i = 2; i <= ni; ++i) {
        D(i, 1) = 0.5f * (d(i - 1, 1) + d(i, 1));
        D(i, nj + 1) = 0.5f * (d(i - 1, nj) + d(i, nj));
    }
    // inner nodes: the mean of the four cells, at least 0.01
    each_cell(2, nj, loop_work{static_cast<long>(ni) * nj, work_kind::wave_cells}, [&](int j) {
        for (int i = 2; i <= ni; ++i)
            D(i, j) = std::max(0.01f, 0.25f * (d(i - 1, j - 1) + d(i, j - 1) + d(i - 1, j) + d(i, j)));
    });
    for (int i = 2; i <= ni; ++i) {
        float m = colmin[static_cast<std::size_t>(i)];
        for (int j = 1; j <= nj; ++j) m = std::min(m, d(i, j));
        colmin[static_cast<std::size_t>(i)] = m;
    }
    colmin[1] = colmin[2];
    // no wet node in column 1: column 2 from cell column 2 alone
    if (!wet) {
        D(2, 1) = d(2, 1);
        D(2, nj + 1) = d(2, nj);
        for (int j = 2; j <= nj; ++j) D(2, j) = std::max(0.01f, 0.5f * (d(2, j - 1) + d(2, j)));
    }
    // last node column from the last cell column
    D(ni + 1, 1) = d(ni, 1);
    D(ni + 1, nj + 1) = d(ni, nj);
    for (int j = 2; j <= nj; ++j) D(ni + 1, j) = std::max(0.01f, 0.5f * (d(ni, j - 1) + d(ni, j)));
}

}  // namespace

void wave_condition_grid_b(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_pass_data& p = wm.pass;
    const struct_cells& sc = wm.structs;
    wave_array<float>& d = g.depth_wl;
    const int ni = g.ni, nj = g.nj;
    const int NI = g.depth_in.n1(), NJ = g.depth_in.n2();
    p.ni_node = ni + 1;
    p.nj_node = nj + 1;

    // First structure column: run-up and breakwater cells.
    const auto comp = [&](int I, int J, int& i, int& j) { orient_cell(g.imod, NI, NJ, I, J, i, j); };
    int i = 0, j = 0;
    for (const auto& r : sc.runup) {
        comp(r.i, r.j, i, j);
        p.first_struct_col = std::min(p.first_struct_col, i);
    }
    for (const auto& b : sc.breakwaters) {
        comp(b.i, b.j, i, j);
        p.first_struct_col = std::min(p.first_struct_col, i);
    }

    // Mounds: the water over the crest at the record's level, and whether the
    // level falls across the mound in the direction of propagation.
    const std::size_t nm = sc.mounds.size();
    p.mound_depth.assign(nm, 0.0f);
    p.mound_slope_flag.assign(nm, 0);
    if (nm > 0) {
        // cells that are also run-up cells keep a dry crest
        std::vector<char>& runup_mark = p.runup_mark;
        runup_mark.assign(static_cast<std::size_t>(ni) * nj, 0);
        for (const auto& r : sc.runup) {
            comp(r.i, r.j, i, j);
            runup_mark[static_cast<std::size_t>(j - 1) * ni + (i - 1)] = 1;
        }
        for (std::size_t k = 0; k < nm; ++k) {
            const struct_mound& m = sc.mounds[k];
            const int I = m.i, J = m.j;
            int In = I, Jn = J;
            switch (g.imod) {
                case 1:
                    Jn = std::min(J + 1, NJ);
                    break;
                case 2:
                    In = std::max(I - 1, 1);
                    break;
                case 3:
                    Jn = std::max(J - 1, 1);
                    break;
                default:
                    In = std::min(I + 1, NI);
                    break;
            }
            comp(I, J, i, j);
            // depth over the crest = water level + eta - crest
            p.mound_depth[k] = wm.spc.water_level + g.eta_in(I, J) - m.crest;
            const float s = (g.eta_in(I, J) - g.eta_in(In, Jn)) / g.dx_c(i, 1);
            if (s > 0.0f) p.mound_slope_flag[k] = 1;
            d(i, j) = p.mound_depth[k];
            if (!runup_mark[static_cast<std::size_t>(j - 1) * ni + (i - 1)])
                d(i, j) = std::max(d(i, j), 0.01f);
            p.first_struct_col = std::min(p.first_struct_col, i);
        }
    }
    p.first_struct_col -= 1;

    column_marks(d, ni, nj, p.first_struct_col, p.col_mark_a, p.col_mark_b);
    node_depths(d, ni, nj, wm.solver.node_depth, wm.solver.col_min_depth);
}

}  // namespace qel
