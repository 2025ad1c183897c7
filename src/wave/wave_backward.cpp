// The backward-reflection march: the grid turned end for end, the
// reflected share of the incident spectra injected at the reflecting cells
// and carried back towards the offshore column by the column solve.
#include <algorithm>
#include <cmath>

#include "control/math_constants.hpp"
#include "wave/wave_breaking.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_march_detail.hpp"

namespace qel::march {

namespace {

// Column m changes place with column nI + 1 - m; corner line m with corner
// line nI + 2 - m, so the corners stay those of the turned cells. Currents
// along i change sign. Applied twice it restores every array.
void turn_grid(state& m) {
    wave_solver_state& s = m.s;
    wave_grid& g = m.g;
    const int nI = m.nI, nJ = m.nJ;
    for (int a = 1, b = nI; a < b; ++a, --b) std::swap(g.dx_c(a, 1), g.dx_c(b, 1));
    for (int j = 1; j <= nJ; ++j) {
        for (int a = 1, b = nI; a < b; ++a, --b) {
            std::swap(g.depth_wl(a, j), g.depth_wl(b, j));
            std::swap(s.cell_v(a, j), s.cell_v(b, j));
            std::swap(s.cell_u(a, j), s.cell_u(b, j));
        }
        for (int i = 1; i <= nI; ++i) s.cell_u(i, j) = -s.cell_u(i, j);
    }
    for (int j = 1; j <= nJ + 1; ++j) {
        for (int a = 1, b = nI + 1; a < b; ++a, --b) {
            std::swap(s.node_depth(a, j), s.node_depth(b, j));
            std::swap(s.node_v(a, j), s.node_v(b, j));
            std::swap(s.node_u(a, j), s.node_u(b, j));
        }
        for (int i = 1; i <= nI + 1; ++i) s.node_u(i, j) = -s.node_u(i, j);
    }
    if (s.fref_on == 1) {
        for (wave_fref_entry& e : s.fref_cells.list) {
            e.i = nI + 1 - e.i;
            e.angle = -e.angle;
        }
        fref_index_build(s.fref_cells, nI, nJ);
    }
}

// The code of a cell of the turned grid from its forward code c; `keep`
// when the forward cell reflects backwards or its forward neighbour is
// coded 1..5.
int turned_code(int c, bool keep) {
    switch (c) {
        case 1:
            return keep ? 1 : 8;
        case 2:
            return 3;
        case 3:
            return keep ? 3 : 9;
        case 4:
            return keep ? 4 : 6;
        case 5:
            return keep ? 5 : 7;
        case 6:
            return 4;
        case 7:
            return 5;
        case 8:
            return 1;
        case 9:
            return 3;
        default:
            return c;
    }
}

bool reflects(const state& m, int i, int j) {
    bool found = false;
    each_in_column(m.w.bref_first, m.w.bref_next, i, [&](int e) {
        found = found || m.s.bref_cells.list[static_cast<std::size_t>(e - 1)].j == j;
    });
    return found;
}

}  // namespace

void backward(state& m, int open_cols) {
    wave_solver_state& s = m.s;
    wave_grid& g = m.g;
    march_work& w = m.w;
    const int nI = m.nI, nJ = m.nJ;
    bool any = false;
    for (int i = 1; i <= nI && !any; ++i)
        any = i < static_cast<int>(w.bref_first.size()) && w.bref_first[static_cast<std::size_t>(i)] > 0;
    if (!any) return;

    s.bref_pass = 1;
    wave_print({"", "*** Backward Reflection Calculation ***", ""});

    // the codes of the forward march, restored at the end
    w.type_fwd = g.cell_type;
    turn_grid(m);
    for (int mc = 1; mc <= nI; ++mc)
        for (int j = 1; j <= nJ; ++j) {
            const int c = w.type_copy(mc, j);
            const bool keep = reflects(m, mc, j) ||
                              (mc + 1 <= nI && w.type_copy(mc + 1, j) >= 1 && w.type_copy(mc + 1, j) <= 5);
            g.cell_type(nI + 1 - mc, j) = turned_code(c, keep);
        }
    for (int i = 1; i <= nI; ++i)
        for (int j : {1, nJ})
            if (g.cell_type(i, j) == 3) g.cell_type(i, j) = 2;

    for (int k = m.k1; k <= m.k2; ++k)
        for (int f = 1; f <= s.nf; ++f)
            for (int j = 1; j <= nJ; ++j) s.col_spectrum(j, f, k) = 0.0f;
    s.bref_on = 0;

    bool started = false;
    for (int i = 1; i <= nI; ++i) {
        const int p = nI + 1 - i;  // the same column of the forward grid
        if ((i - 1) % 25 == 0) wave_print({wave_line("Calc. Backward Reflection at ", i)});
        for (int j = 1; j <= nJ; ++j) w.bref_at[static_cast<std::size_t>(j)] = 0;
        bool here = false;
        each_in_column(w.bref_first, w.bref_next, p, [&](int e) {
            const int j = s.bref_cells.list[static_cast<std::size_t>(e - 1)].j;
            if (w.bref_at[static_cast<std::size_t>(j)] == 0) w.bref_at[static_cast<std::size_t>(j)] = e;
            here = true;
        });
        if (!started && !here) continue;
        started = true;

        // sources: c^2 times the kept incident spectrum, turned by 2 beta
        const auto inject = [&] {
            for (int j = 1; j <= nJ; ++j) {
                const int e = w.bref_at[static_cast<std::size_t>(j)];
                if (e == 0) continue;
                const wave_fref_entry& b = s.bref_cells.list[static_cast<std::size_t>(e - 1)];
                const int shift = static_cast<int>(2.0f * b.angle * deg2rad_f / s.dth);
                const float c2 = b.coef * b.coef;
                for (int f = 1; f <= s.nf; ++f)
                    for (int k = m.k1; k <= m.k2; ++k) {
                        const int src = k - shift;
                        if (src >= m.k1 && src <= m.k2)
                            s.col_spectrum(j, f, k) = c2 * s.bref_spectra(e, f, src);
                    }
            }
        };
        inject();

        wave_solve_column(m.col, i, open_cols);

        // The reflecting cell itself sends the reflected sea back: its
        // energy is c^2 times the incident one. The solve carried the
        // injection in from the dry side of the wall and lost most of it.
        bool injected = false;
        for (int j = 1; j <= nJ && !injected; ++j) injected = w.bref_at[static_cast<std::size_t>(j)] != 0;
        if (injected) {
            inject();
            for (int j = 1; j <= nJ; ++j) {
                if (w.bref_at[static_cast<std::size_t>(j)] == 0) continue;
                float E = 0.0f;
                for (int f = 1; f <= s.nf; ++f)
                    for (int k = m.k1; k <= m.k2; ++k) E += s.col_spectrum(j, f, k);
                s.col_energy[static_cast<std::size_t>(j)] = E;
            }
        }

        // the depth leaves room for E <= (h^2 - H_forward^2) / 16
        wave_fields& fl = s.fields;
        for (int j = 1; j <= nJ; ++j) {
            float& E = s.col_energy[static_cast<std::size_t>(j)];
            const float h = g.depth_wl(i, j), Hf = fl.march_height(p, j);
            const float lim = std::max(0.0f, (h * h - Hf * Hf) / 16.0f);
            if (E > lim) {
                if (E > 1.0e-15f) m.scale_spectrum(j, lim / E);
                E = lim;
            }
            if (E < 1.0e-15f) continue;
            fl.refl_height(p, j) = 4.0f * std::sqrt(E);
            fl.refl_period(p, j) = 1.0f / s.cell_freq[static_cast<std::size_t>(j)];
            float sx = 0.0f, sy = 0.0f;
            for (int k = m.k1; k <= m.k2; ++k) {
                float D = 0.0f;
                for (int f = 1; f <= s.nf; ++f) D += s.col_spectrum(j, f, k);
                sx += D * s.dir_cos[static_cast<std::size_t>(k)];
                sy += D * s.dir_sin[static_cast<std::size_t>(k)];
            }
            const float th = std::atan2(sy, sx) / deg2rad_f;
            fl.refl_dir(p, j) = th >= 0.0f ? 180.0f - th : -180.0f - th;
        }
        if (m.o.irs > 0) radstress(s, m.cg, p, i);
    }

    // every turned array back as the forward march left it
    s.bref_on = 1;
    s.bref_pass = 0;
    turn_grid(m);
    g.cell_type = w.type_fwd;
}

}  // namespace qel::march
