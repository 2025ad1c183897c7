// The forcing along an open boundary and the water-level set-up it builds:
// the steady along-boundary balance g h d(eta)/ds = F, integrated from the
// middle cell of the string.
#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "control/gravity.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {

namespace {

inline bool has(const vec1<float>& a, int c) {
    return static_cast<long>(a.size()) >= c;
}

// One component of the forcing; `x` selects the x quantities.
float bnd_force(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int c, bool x) {
    float f = 0.0f;
    const wave_forcing& w = env.waves;
    if (env.run_mode >= 3) {
        // Waves: the radiation-stress forcing, and with the wave mass flux
        // the bed friction of the Eulerian return current, fric_term us / A,
        // as the momentum equations take it.
        if (has(w.wavestrx, c) && has(w.wavestry, c)) f += x ? w.wavestrx(c) : w.wavestry(c);
        if (env.hp.wave_flux && has(env.fr.fric_term, c) && has(fs.us, c) && has(fs.vs, c))
            f += env.fr.fric_term(c) * (x ? fs.us(c) : fs.vs(c)) / g.areap(c);
    }
    // Waves: the bottom-boundary-layer streaming stress along the wave
    // direction, tau_s (wunit) / rhow.
    if (env.run_mode >= 3 && env.fp.bbl_streaming && has(w.worbrep, c) && has(w.wper, c) && has(w.wlen, c) &&
        has(w.wunitx, c) && has(w.wunity, c) && has(env.fr.rough_len, c)) {
        const float tau =
            bbl_streaming_stress(env.hp.rhow, env.fr.rough_len(c), w.worbrep(c), w.wper(c), w.wlen(c));
        f += tau * (x ? w.wunitx(c) : w.wunity(c)) / env.hp.rhow;
    }
    // Wind, as the momentum equations take it: the uniform curve stress or
    // the field; relative to the current, wndcoef (W - u + us) / A.
    const met_fields& m = env.met;
    const bool field = m.wndfld_on || m.metsta_on;
    if (m.wndframe == 0) {
        if (m.wnd_curve_on)
            f += x ? m.tauwx : m.tauwy;
        else if (field && has(m.tauwindx, c) && has(m.tauwindy, c))
            f += x ? m.tauwindx(c) : m.tauwindy(c);
    } else if (has(m.wndcoef, c)) {
        const float uc = x ? fs.u(c) : fs.v(c);
        const float usc = has(fs.us, c) ? (x ? fs.us(c) : fs.vs(c)) : 0.0f;
        if (m.wnd_curve_on)
            f += ((x ? m.wndx : m.wndy) - uc + usc) * m.wndcoef(c) / g.areap(c);
        else if (field && has(m.wndvelx, c) && has(m.wndvely, c))
            f += ((x ? m.wndvelx(c) : m.wndvely(c)) - uc + usc) * m.wndcoef(c) / g.areap(c);
    }
    // Atmospheric-pressure gradient, -h dpa/dx / rhow.
    if (m.presfld_on && has(m.dpatmx, c) && has(m.dpatmy, c))
        f -= (x ? m.dpatmx(c) : m.dpatmy(c)) * fs.h(c) / env.hp.rhow;
    return f;
}

}  // namespace

float bnd_force_x(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int c) {
    return bnd_force(g, env, fs, c, true);
}

float bnd_force_y(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int c) {
    return bnd_force(g, env, fs, c, false);
}

void bnd_wse_setup(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, int n,
                   const vec1<int>& cells, const vec1<int>& faces, const vec1<float>& level_in,
                   vec1<float>& level_out) {
    if (n < 2) {
        for (int i = 1; i <= n; ++i) level_out(i) = level_in(i);
        return;
    }
    // d(eta) between neighbours c and b of the string:
    //   (F(c) + F(b)) . (x(c) - x(b)) / (h(c) + h(b)) / g
    // along the axis the boundary follows, or the full line integral on a
    // face that follows neither axis.
    const auto step = [&](int c, int b, int k) {
        float hsum = fs.h(c) + fs.h(b);
        if (!(hsum > 1.0e-6f)) hsum = 1.0e-6f;
        const float ax = std::fabs(g.fnx(k, c)), ay = std::fabs(g.fny(k, c));
        float d = 0.0f;
        if (ay >= 0.999f) {
            d = (bnd_force_x(g, env, fs, c) + bnd_force_x(g, env, fs, b)) * (g.x(c) - g.x(b)) / hsum *
                flow_grav_inv;
        } else if (ax >= 0.999f) {
            d = (bnd_force_y(g, env, fs, c) + bnd_force_y(g, env, fs, b)) * (g.y(c) - g.y(b)) / hsum *
                flow_grav_inv;
        } else {
            d = (bnd_force_x(g, env, fs, c) + bnd_force_x(g, env, fs, b)) * (g.x(c) - g.x(b)) / hsum *
                    flow_grav_inv +
                (bnd_force_y(g, env, fs, c) + bnd_force_y(g, env, fs, b)) * (g.y(c) - g.y(b)) / hsum *
                    flow_grav_inv;
        }
        return d;
    };
    const int m = n / 2;
    float nm = 0.0f;
    // Forward from the anchor m, then backward from it.
    level_out(m) = level_in(m);
    float acc = nm;
    for (int i = m + 1; i <= n; ++i) {
        acc += step(cells(i), cells(i - 1), faces(i));
        level_out(i) = level_in(i) + acc;
    }
    acc = nm;
    for (int i = m - 1; i >= 1; --i) {
        acc += step(cells(i), cells(i + 1), faces(i));
        level_out(i) = level_in(i) + acc;
    }
}

}  // namespace qel
