#include "sediment/sed_wave_transport.hpp"

#include <iostream>

#include "control/fixed_format.hpp"
#include "control/team_region.hpp"
#include "sediment/bnd_open_faces.hpp"

namespace qel {

namespace {

constexpr float big_sb = 50.0f;  // a bed term above this is reported

bool covers(const vec1<float>& a, int n) {
    return static_cast<long>(a.size()) >= n;
}

// A hard-bottom cell on its hard bottom closes each face to a neighbour
// that is on its own hard bottom or lies lower, in both directions.
void close_hard_bottom(const grid_geom& g, const sed_state& ss, mat1<float>& w) {
    const long nhz = static_cast<long>(ss.hb_zb.size());
    const auto on_hard_bottom = [&](int c) { return c >= 1 && c <= nhz && g.zb(c) <= ss.hb_zb(c); };
    for (std::size_t j = 1; j <= ss.hb_cells.size(); ++j) {
        const int a = ss.hb_cells(static_cast<std::ptrdiff_t>(j));
        if (a < 1 || a > g.ncells || !on_hard_bottom(a)) continue;
        for (int m = 1; m <= g.ncface(a); ++m) {
            const int nb = g.cell2cell(m, a);
            if (nb < 1) continue;
            if (on_hard_bottom(nb) || g.zb(nb) < g.zb(a)) {
                w(m, a) = 0.0f;
                w(g.cell2cell_back(m, a), nb) = 0.0f;
            }
        }
    }
}

}  // namespace

std::vector<std::string> sed_wave_big_lines(const grid_geom& g, const mat1<float>& w, const sed_state& ss, int i,
                                            int k) {
    std::string faces = free_line("acoef(k,i) ");
    for (int j = 1; j <= g.ncface(i); ++j) faces += free_field(w(j, i));
    return {faces, free_line("pbk(i,ks,1)", ss.pbk.front()(i, k)), free_line("Qws(i,ks)", ss.Qws(i, k)),
            free_line("Ctk(i,ks)", ss.Ctk(i, k)), free_line("Ctkstar(i,ks)", ss.Ctkstar(i, k))};
}

void sed_wave_transport(sed_step_env& e, const sed_params& sp, sed_state& ss) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    const wave_forcing& wf = e.waves;
    const int n = g.ncells, nsed = sp.nsed;
    const mat1<float>& fintp = e.interp.fintp;
    const mat1<float>& p1 = ss.pbk.front();
    mat1<float>& w = e.fs.acoef;
    // Without the rate arrays or a wave direction for every cell there is
    // nothing to move.
    if (nsed < 1 || static_cast<int>(ss.QwsP.size2()) < nsed || static_cast<int>(ss.QwsP.size1()) < n ||
        static_cast<int>(ss.Qws.size1()) < g.ncells_total || !covers(wf.wunitx, n) || !covers(wf.wunity, n))
        return;

    team_flag big;
    team_region(team_size(n, work_kind::heavy_cells), [&] {
        // Qws = QwsP p1; W(j,i) = wet_i wet_nb (dsx ex + dsy ey), the wave
        // direction linear between two active cells
        team_for(1, n, [&](int i) {
            for (int k = 1; k <= nsed; ++k) ss.Qws(i, k) = ss.QwsP(i, k) * p1(i, k);
            const int nf = g.ncface(i);
            if (fs.iwet(i) == 0) {
                for (int j = 1; j <= nf; ++j) w(j, i) = 0.0f;
                return;
            }
            const float ux = wf.wunitx(i), uy = wf.wunity(i);
            for (int j = 1; j <= nf; ++j) {
                const int nb = g.cell2cell(j, i);
                float ex = ux, ey = uy;
                if (nb >= 1 && nb <= n) {
                    const float f = fintp(j, i);
                    ex = f * wf.wunitx(nb) + (1.0f - f) * ux;
                    ey = f * wf.wunity(nb) + (1.0f - f) * uy;
                }
                const bool wet = nb >= 1 && fs.iwet(nb) != 0;
                w(j, i) = wet ? g.dsx(j, i) * ex + g.dsy(j, i) * ey : 0.0f;
            }
        });

        // Boundary ghosts carry their cell's rate; the hard bottom closes
        // faces; the transport out through the open faces, W Qws upwind, is
        // kept for the balance. Few cells: one thread.
        team_single([&] {
            each_open_face(g, e.bnd, [&](int c, int, int gh) {
                if (gh > n)
                    for (int k = 1; k <= nsed; ++k) ss.Qws(gh, k) = ss.Qws(c, k);
            });
            close_hard_bottom(g, ss, w);
            ss.wave_efflux.assign(static_cast<std::size_t>(nsed), 0.0);
            each_open_face(g, e.bnd, [&](int c, int j, int gh) {
                if (gh < 1) return;
                const float wj = w(j, c);
                for (int k = 1; k <= nsed; ++k)
                    ss.wave_efflux[static_cast<std::size_t>(k - 1)] +=
                        static_cast<double>(wj) * (wj > 0.0f ? ss.Qws(c, k) : ss.Qws(gh, k));
            });
        });

        // Exner: Sb -= (out Qws_i + sum_j min(W,0) Qws_nb) / A, out = sum_j max(W,0)
        team_for_nowait(1, n, [&](int i) {
            const int nf = g.ncface(i);
            float out = 0.0f;
            for (int j = 1; j <= nf; ++j) out += w(j, i) > 0.0f ? w(j, i) : 0.0f;
            const float ra = 1.0f / g.areap(i);
            for (int k = 1; k <= nsed; ++k) {
                float in = 0.0f;
                for (int j = 1; j <= nf; ++j)
                    if (w(j, i) < 0.0f) in += w(j, i) * ss.Qws(g.cell2cell(j, i), k);
                const float sb = ss.Sb(i, k) - (in + out * ss.Qws(i, k)) * ra;
                ss.Sb(i, k) = sb;
                if (sb > big_sb) big.raise();
            }
        });
    });

    if (!big.raised()) return;
    for (int k = 1; k <= nsed; ++k)
        for (int i = 1; i <= n; ++i)
            if (ss.Sb(i, k) > big_sb)
                for (const std::string& l : sed_wave_big_lines(g, w, ss, i, k)) std::cout << l << '\n';
}

}  // namespace qel
