// Setup, run-up, flooding and overtopping inside the march: the near-shore
// water-level rise of a derived column, the waves running up onto the
// first dry cells ahead of it, and waves overtopping low structures.
#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "wave/wave_march_detail.hpp"

namespace qel::march {

namespace {
constexpr float setup_depth_min = 0.05f;  // m, the least depth the setup balance divides by
}  // namespace

void setup_runup(state& m, int ii) {
    wave_solver_state& s = m.s;
    const wave_fields& fl = s.fields;
    wave_grid& g = m.g;
    const int n = m.nJ, nI = m.nI;
    const float wl = m.r.water_level;
    std::vector<float>& t = m.w.t_row;
    std::vector<float>& u = m.w.u_row;
    auto T = [&](int j) -> float& { return t[static_cast<std::size_t>(j)]; };
    auto U = [&](int j) -> float& { return u[static_cast<std::size_t>(j)]; };

    if (ii >= 2 && ii < nI) {
        // 1. setup: the cross-shore momentum balance, integrated from the
        // column behind across the face between the two columns,
        //   eta(ii) = eta(ii-1) - dS / (g h),
        //   dS = Sxx(ii) - Sxx(ii-1) + dSxy/dy dx,  h = the total depth at the face,
        // in breaking and unbroken cells alike, without a limit per column,
        // so that the rise on a slope does not depend on the cell size.
        const float dx = g.dx_c(ii, 1);
        for (int j = 2; j <= n - 1; ++j) {
            if (m.d(ii, j) <= 0.001f) continue;
            const float dS = (fl.rs_xx(ii, j) - fl.rs_xx(ii - 1, j)) +
                             0.5f * (fl.rs_xy(ii, j + 1) - fl.rs_xy(ii, j - 1)) * dx / g.dy_c(j, 1);
            const float hm = std::max(0.5f * (std::max(m.d(ii - 1, j), 0.0f) + m.d(ii, j)) + m.eta(ii - 1, j),
                                      setup_depth_min);
            // the stresses carry g (m3/s2): dS / (g h) is in metres
            const float e = m.eta(ii - 1, j) - dS / (wave_grav * hm);
            // unbroken waves deeper than 2 m raise the level by 1 cm at most
            const bool unbroken_deep = m.d(ii, j) > 2.0f && fl.break_flag(ii, j) != 1;
            m.eta(ii, j) = unbroken_deep ? std::min(0.01f, e) : e;
        }
        for (int j = 2; j <= n - 1; ++j) {
            if (m.d(ii, j) <= 0.001f) continue;
            if (m.d(ii, j - 1) <= 0.001f) m.eta(ii, j) = m.eta(ii, j + 1);
            if (m.d(ii, j + 1) <= 0.001f) m.eta(ii, j) = m.eta(ii, j - 1);
        }
        // smoothing along the column (a three-cell mean), the edge cells
        // taking their neighbour's value first
        if (n >= 2) {
            if (m.d(ii, 1) > 0.001f) m.eta(ii, 1) = m.eta(ii, 2);
            if (m.d(ii, n) > 0.001f) m.eta(ii, n) = m.eta(ii, n - 1);
        }
        for (int j = 1; j <= n; ++j) T(j) = 0.0f;
        for (int j = 2; j <= n - 1; ++j)
            if (m.d(ii, j) > 0.001f) T(j) = (m.eta(ii, j - 1) + m.eta(ii, j) + m.eta(ii, j + 1)) / 3.0f;
        for (int j = 2; j <= n - 1; ++j)
            if (m.d(ii, j) > 0.001f) m.eta(ii, j) = T(j);
        if (n >= 2) {
            if (m.d(ii, 1) > 0.001f) m.eta(ii, 1) = m.eta(ii, 2);
            if (m.d(ii, n) > 0.001f) m.eta(ii, n) = m.eta(ii, n - 1);
        }

        // 2. run-up onto the cells ahead
        m.w.wetting = 0;
        const float Tp = s.peak_period;
        const float F = 1.0f + 1.5f * std::tanh(Tp - 3.0f);
        // Ground elevation of cell (c, j) above the datum: a run-up cell's
        // own, else the water level less the cell's depth (a flooded cell's
        // depth is its flood depth, not its ground).
        auto ground = [&](int c, int j) {
            float zg = wl - m.d(c, j);
            bool found = false;
            each_in_column(m.w.runup_first, m.w.runup_next, c, [&](int e) {
                if (!found && m.w.runup_j[static_cast<std::size_t>(e)] == j) {
                    zg = m.r.runup[static_cast<std::size_t>(e - 1)].z;
                    found = true;
                }
            });
            return zg;
        };
        for (int j = 1; j <= n; ++j) {
            if (!(m.d(ii, j) > 0.001f && m.d(ii + 1, j) <= 0.5f * m.H(ii, j)) || m.r.runup.empty()) continue;
            each_in_column(m.w.runup_first, m.w.runup_next, ii + 1, [&](int e) {
                if (m.w.runup_j[static_cast<std::size_t>(e)] != j) return;
                const float z = m.r.runup[static_cast<std::size_t>(e - 1)].z;
                const float z0 = ground(ii, j), zb = ground(ii - 1, j);
                // the beach slope of the two cells behind
                const float sl = (z0 - zb) / dx;
                // The run-up climbs the dry beach: the level rises by two
                // fifths of the ground's rise above the still water from the
                // cell to the cell ahead,
                //   eta(ii) = eta(ii-1) + 0.4 (max(z(ii+1), W) - max(z(ii), W)),
                // a rise per length of beach (below the still water the
                // momentum balance above has given the level).
                const float q = 0.4f * (std::max(z, wl) - std::max(z0, wl));
                float& coef = s.runup_coef[static_cast<std::size_t>(j)];
                if (m.d(ii + 1, j) <= 0.001f && coef == 1.0f)
                    coef = sl > 0.0f && sl < 0.25f ? 34.0f * std::pow(sl, 2.8f) + 0.299f : 0.99999f;
                m.eta(ii, j) = m.eta(ii - 1, j) + q;
                // a height growing by 5 % or more from the wet cell behind is
                // cut to 1.1 times that cell's (the level keeps its climb)
                if (m.d(ii - 1, j) >= 0.01f) {
                    const float r = m.H(ii, j) / m.H(ii - 1, j);
                    if (r >= 1.05f) {
                        m.H(ii, j) = 1.1f * m.H(ii, j) / r;
                        m.scale_cell(j, 1.0f / (r * r));
                    }
                }
                // a cell at least twice as deep under the still water as the
                // one behind takes the level behind less the climb
                const float hb = wl - zb;
                if (hb > 0.0f && wl - z0 >= 2.0f * hb) m.eta(ii, j) = m.eta(ii - 1, j) - q;
                const float R = coef * std::max(m.w.hs_mean[static_cast<std::size_t>(j)],
                                                std::min(1.5f * m.w.hs_smooth[static_cast<std::size_t>(j)],
                                                         2.3f * s.hq_mean[static_cast<std::size_t>(j)] *
                                                             (Tp > 3.0f ? F : 1.0f)));
                if (m.eta(ii, j) > R) {
                    m.eta(ii, j) = 0.5f * (m.eta(ii, j) + m.eta(ii - 1, j));
                    return;
                }
                if (2.0f * m.eta(ii, j) + wl - z <= 0.001f) return;
                g.cell_type(ii + 1, j) = 1;
                const float d0 = m.d(ii + 1, j);
                const bool above = m.eta(ii, j) > z - wl;
                if (above)
                    m.d(ii + 1, j) = std::max(0.01f, wl + m.eta(ii, j) - z);
                else
                    m.d(ii + 1, j) = std::max(0.01f, 0.5f * (m.d(ii, j) + 2.0f * m.eta(ii, j) + wl - z));
                const float dn = m.d(ii + 1, j);
                const float dlo = j > 1 ? m.d(ii, j - 1) : m.d(ii, j);
                const float dhi = j < n ? m.d(ii, j + 1) : m.d(ii, j);
                s.node_depth(ii + 1, j) = (dlo + m.d(ii, j) + dn) / 3.0f;
                s.node_depth(ii + 1, j + 1) = (m.d(ii, j) + dn + dhi) / 3.0f;
                if (!above || d0 == land_depth || ii + 2 > nI) return;
                // flooding of the cells behind as deep as the first dry one was
                m.w.wetting = 1;
                for (int c = ii + 2, nfl = 0; c <= nI && nfl < 30 && m.d(c, j) == d0; ++c, ++nfl) {
                    g.cell_type(c, j) = 1;
                    m.d(c, j) = dn;
                    s.node_depth(c, j) = dn;
                    s.node_depth(c, j + 1) = dn;
                    if (nfl == 0) m.eta(ii, j) *= 0.5f;
                }
            });
        }
    }

    // 3. smoothing after flooding (cells past the grid are left out)
    if (m.w.wetting == 1 && n >= 3) {
        const bool next = ii + 1 <= nI;
        for (int j = 2; j <= n - 1; ++j) T(j) = (m.eta(ii, j - 1) + m.eta(ii, j) + m.eta(ii, j + 1)) / 3.0f;
        for (int j = 2; j <= n - 1; ++j) {
            if (next && g.cell_type(ii + 1, j) >= 4 && g.cell_type(ii + 1, j + 1) >= 1 &&
                g.cell_type(ii + 1, j - 1) >= 1)
                g.cell_type(ii + 1, j) = 1;
            if (m.d(ii, j) > 0.001f) {
                const bool lo = m.d(ii, j - 1) <= 0.001f, hi = m.d(ii, j + 1) <= 0.001f;
                if (lo && hi)
                    T(j) = m.eta(ii, j);
                else if (hi)
                    T(j) = 0.5f * (m.eta(ii, j) + m.eta(ii, j - 1));
                else if (lo)
                    T(j) = 0.5f * (m.eta(ii, j) + m.eta(ii, j + 1));
            }
        }
        T(1) = T(2);
        T(n) = T(n - 1);
        if (next) {
            for (int j = 2; j <= n - 1; ++j) {
                U(j) = 0.5f * (m.d(ii + 1, j - 1) + m.d(ii + 1, j + 1));
                if (m.d(ii + 1, j + 1) < 0.001f) U(j) = 0.5f * m.d(ii + 1, j - 1);
                if (m.d(ii + 1, j - 1) < 0.001f) U(j) = 0.5f * m.d(ii + 1, j + 1);
            }
            U(1) = U(2);
            U(n) = U(n - 1);
        }
        m.eta(ii, 1) = m.d(ii, 1) <= 0.001f ? 0.5f * (T(1) + T(2)) : T(1);
        if (next && m.d(ii + 1, 2) > 0.001f && m.d(ii + 1, 1) < U(1)) {
            m.d(ii + 1, 1) = U(1);
            s.node_depth(ii + 1, 1) = s.node_depth(ii + 1, 2) = 0.5f * (m.d(ii, 1) + U(1));
        }
        for (int j = 2; j <= n; ++j) {
            const float tn = j < n ? T(j + 1) : T(n - 1);
            m.eta(ii, j) = m.d(ii, j) > 0.001f ? T(j) : (T(j - 1) + T(j) + tn) / 3.0f;
            if (!next) continue;
            const float dup = j < n ? m.d(ii + 1, j + 1) : m.d(ii + 1, n - 1);
            if ((dup > 0.001f || m.d(ii + 1, j - 1) > 0.001f) && m.d(ii + 1, j) < U(j)) {
                m.d(ii + 1, j) = U(j);
                s.node_depth(ii + 1, j) = s.node_depth(ii + 1, j + 1) = 0.5f * (U(j) + m.d(ii, j));
            }
        }
    }

    // 4. the last column keeps the setup of the one before where deep
    if (ii == nI && nI >= 2)
        for (int j = 1; j <= n; ++j) {
            if (m.d(ii, j) > 1.0f) m.eta(ii, j) = m.eta(ii - 1, j);
            if (m.d(1, j) > 0.0001f) m.eta(1, j) = m.eta(2, j);
        }
}

void overtop(state& m, int ii) {
    wave_solver_state& s = m.s;
    const int nI = m.nI;
    if (ii + 1 > nI) return;  // the cells ahead lie past the grid
    each_in_column(m.w.over_first, m.w.over_next, ii + 1, [&](int e) {
        const march_overtop& o = m.r.overtop[static_cast<std::size_t>(e - 1)];
        const int j = m.w.over_j[static_cast<std::size_t>(e)];
        const float H = m.H(ii, j);
        float& d1 = m.d(ii + 1, j);
        const bool two = ii + 2 <= nI;
        if (d1 == 0.01f) {  // the crest stands above the water
            if (o.type == 4 || o.type == 5) {
                d1 = (o.type == 4 ? 0.89f : 0.73f) * H + m.eta(ii, j) + o.v;
                if (d1 < 0.01f) {
                    const float rho = std::fabs(m.eta(ii, j) + o.v) / (H + 0.01f);
                    d1 = rho > 0.5f ? (H / (o.type == 4 ? 5.0f : 20.0f)) / rho : 0.01f;
                }
            }
        } else {  // a submerged crest
            const float a = 0.5f * H;
            d1 = d1 + a * std::min(1.0f, a / d1);
            if (o.flag == 0 && two && m.d(ii + 2, j) <= d1) m.d(ii + 2, j) = d1;
        }
        const float c = two ? 0.5f * (d1 + m.d(ii + 2, j)) : d1;
        s.node_depth(ii + 1, j) = c;
        s.node_depth(ii + 1, j + 1) = c;
        s.node_depth(ii + 2, j) = std::max(c, s.node_depth(ii + 2, j));
        s.node_depth(ii + 2, j + 1) = std::max(c, s.node_depth(ii + 2, j + 1));
        for (int c2 = ii + 2; c2 <= std::min(ii + 31, nI) && m.d(c2, j) == 0.01f; ++c2)
            m.d(c2, j) = std::min(o.type == 4 ? 0.38f * H : o.type == 5 ? 0.27f * H : 0.01f, d1);
    });
}

}  // namespace qel::march
