// Cross-shore boundaries: an open boundary across the nearshore, through
// which the wave- and wind-driven alongshore current flows. Its velocity
// comes from the alongshore balance along the string,
//     F - R V + d/ds (nu h dV/ds) = 0,
// and its level from the cross-shore set-up, g h d(eta)/ds = F.
#include "boundary/boundary_hooks.hpp"
#include "control/gravity.hpp"
#include "hydro/bed_stress.hpp"

namespace qel {

namespace {

// Side code of the outward face of the middle cell: even (2, 4) when the
// faces are normal to x (u crosses the boundary), odd when normal to y.
int string_side(const grid_geom& g, const bnd_xshore& b) {
    const int m = b.nbcells / 2 >= 1 ? b.nbcells / 2 : 1;
    return g.face_side(b.bfaces(m), b.bcells(m));
}

}  // namespace

void bnd_xshore_uv(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_state& bs) {
    const bool waves = waves_present(env.run_mode, env.waves, g.ncells);
    for (bnd_xshore& b : bs.xshstr) {
        const int n = b.nbcells;
        if (n < 2) continue;
        const bool normal_x = string_side(g, b) % 2 == 0;
        vec1<float>& vel = normal_x ? b.xsu : b.xsv;
        vec1<float>& other = normal_x ? b.xsv : b.xsu;
        for (int j = 1; j <= n; ++j) other(j) = 0.0f;
        const vec1<float>& len = normal_x ? g.cell_dy : g.cell_dx;
        const auto forcing = [&](int c) {
            return normal_x ? bnd_force_x(g, env, fs, c) : bnd_force_y(g, env, fs, c);
        };
        // Mixing between string neighbours j and jn, carried by the wet flag
        // of the neighbour.
        const auto mixing = [&](int j, int jn) {
            const int c = b.bcells(j), cn = b.bcells(jn);
            return static_cast<float>(fs.iwet(cn)) *
                   (0.5f * (fs.vis(c) + fs.vis(cn)) * (fs.h(c) + fs.h(cn)) / len(c)) / (len(c) + len(cn));
        };
        // Friction: Cd, or Cd times the effective near-bed speed with waves.
        const auto friction = [&](int j) {
            const int c = b.bcells(j);
            if (!waves) return env.fr.cfrict(c);
            const int gh = g.cell2cell(b.bfaces(j), c);
            const float u = normal_x ? vel(j) : fs.u(gh);
            const float v = normal_x ? fs.v(gh) : vel(j);
            return wcstress_mean(env.fp, env.hp.rhow, fs.h(c), env.fr.cfrict(c), env.fr.rough_len(c), u, v,
                                 fs.us(c), fs.vs(c), env.waves.worb(c), env.waves.worbrep(c),
                                 env.waves.wper(c), env.waves.wang(c));
        };
        const int it = env.iter;
        const int sweeps = 30 - it * it > 5 ? 30 - it * it : 5;
        // Gauss-Seidel sweeps with under-relaxation 1/2:
        //   V_j <- (V_j + (F_j + sum D V_nb) / (sum D + R_j)) / 2
        for (int sw = 0; sw < sweeps; ++sw) {
            for (int j = 1; j <= n; ++j) {
                const int c = b.bcells(j);
                float dsum = 0.0f, dv = 0.0f;
                if (j > 1) {
                    const float d = mixing(j, j - 1);
                    dsum += d;
                    dv += d * vel(j - 1);
                }
                if (j < n) {
                    const float d = mixing(j, j + 1);
                    dsum += d;
                    dv += d * vel(j + 1);
                }
                vel(j) = 0.5f * static_cast<float>(fs.iwet(c)) *
                         (vel(j) + (forcing(c) + dv) / (dsum + 1.0e-15f + friction(j)));
            }
        }
    }
}

void bnd_xshore_levels(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_xshore& b) {
    const int n = b.nbcells;
    if (n < 1) return;
    const bool normal_y = string_side(g, b) % 2 == 1;
    // eta_j = eta_(j-1) + (F_j + F_(j-1)) (s_j - s_(j-1)) / (h_j + h_(j-1)) / g
    b.xswse(1) = fs.p(b.bcells(1)) * flow_grav_inv;
    for (int j = 2; j <= n; ++j) {
        const int c = b.bcells(j), p = b.bcells(j - 1);
        float hsum = fs.h(c) + fs.h(p);
        if (!(hsum > 1.0e-6f)) hsum = 1.0e-6f;
        const float f = normal_y
                            ? (bnd_force_x(g, env, fs, c) + bnd_force_x(g, env, fs, p)) * (g.x(c) - g.x(p))
                            : (bnd_force_y(g, env, fs, c) + bnd_force_y(g, env, fs, p)) * (g.y(c) - g.y(p));
        b.xswse(j) = b.xswse(j - 1) + f / hsum * flow_grav_inv;
    }
}

bool bnd_xshore_outflow(const grid_geom& g, const flow_state& fs, const bnd_xshore& b, int j) {
    const int c = b.bcells(j), k = b.bfaces(j);
    if (fs.flux(k, c) > 0.0f) return true;
    // the balance's velocity along the outward normal of the face (none
    // before the balance has run)
    const bool normal_x = g.face_side(k, c) % 2 == 0;
    const vec1<float>& vel = normal_x ? b.xsu : b.xsv;
    if (static_cast<long>(vel.size()) < j) return false;
    return vel(j) * (normal_x ? g.fnx(k, c) : g.fny(k, c)) > 0.0f;
}

void bnd_xshore_pp(const grid_geom& g, const bnd_step_env& env, const flow_state& fs, bnd_state& bs) {
    for (bnd_xshore& b : bs.xshstr) bnd_xshore_levels(g, env, fs, b);
}

}  // namespace qel
