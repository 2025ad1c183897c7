// Boundary conditions of the pressure-correction system
//     a_P pp_P = sum_k acoef(k, P) pp_nb + su_P,  a_P = sum_k acoef - sp.
// A known ghost correction pp(g) moves into the source,
//     su += a pp(g),  sp -= a,  acoef = 0,
// which keeps the diagonal; a cut face only loses its coefficient.
#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/gravity.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {


}  // namespace

// The rows of dry cells: the corrected pressure p + pp of a dry cell is the
// mean of that of its wet neighbours (ghosts included), or, with no wet
// active neighbour, the dsxy-weighted mean over its active neighbours.
// Each row is the dry cell's own (its sources, its face slots).
void bound_pp_dry_rows_for(const grid_geom& g, flow_state& fs) {
    const int n = g.ncells;
    team_for_nowait(1, n, [&](int i) {
        if (fs.iwet(i) != 0) return;
        int nwet = 0;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb >= 1 && nb <= n) nwet += fs.iwet(nb);
        }
        float wsum = 0.0f, psum = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            float w = 0.0f;
            if (nb < 1) {
                w = 0.0f;
            } else if (nwet > 0) {
                w = static_cast<float>(fs.iwet(nb));
            } else if (nb <= n) {
                w = g.dsxy(k, i);
            }
            fs.acoef(k, i) = w;
            if (nb >= 1) psum += w * fs.p(nb);
            wsum += w;
        }
        fs.su(i) = psum - fs.p(i) * wsum;
        fs.sp(i) = 0.0f;
    });
}

void bound_pp_dry_rows(const grid_geom& g, flow_state& fs) {
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] { bound_pp_dry_rows_for(g, fs); });
}

// Holds the ghost of every entry at g level(j):
//     pp(g) = g level(j) - p(g).
void bnd_pp_wse(const grid_geom& g, int n, const vec1<int>& cells, const vec1<int>& faces,
                const vec1<float>& level, flow_state& fs) {
    for (int j = 1; j <= n; ++j) {
        const int i = cells(j), k = faces(j), gh = g.cell2cell(k, i);
        const float a = fs.acoef(k, i);
        fs.pp(gh) = flow_grav * level(j) - fs.p(gh);
        fs.su(i) += a * fs.pp(gh);
        fs.sp(i) -= a;
        fs.acoef(k, i) = 0.0f;
    }
}

namespace {

// Water-level ghosts: at the boundary level, or, where the string has the
// forcing correction switched on, at the level plus the set-up of the
// along-boundary forcing.
template <class Rec>
void level_rows(const grid_geom& g, const bnd_step_env& env, Rec& b, flow_state& fs) {
    if constexpr (requires { b.wsecor; }) {
        if (b.wsecor && static_cast<int>(b.wsecorbnd.size()) >= b.nbcells) {
            bnd_wse_setup(g, env, fs, b.nbcells, b.bcells, b.bfaces, b.wsebnd, b.wsecorbnd);
            bnd_pp_wse(g, b.nbcells, b.bcells, b.bfaces, b.wsecorbnd, fs);
            return;
        }
    }
    bnd_pp_wse(g, b.nbcells, b.bcells, b.bfaces, b.wsebnd, fs);
}

// Cross-shore faces: at outflow the ghost is held at the string's level,
// weighted by the coefficient of the opposite side; every face is cut.
void xshore_rows(const grid_geom& g, const bnd_xshore& b, flow_state& fs) {
    for (int j = 1; j <= b.nbcells; ++j) {
        const int i = b.bcells(j), k = b.bfaces(j), gh = g.cell2cell(k, i);
        if (bnd_xshore_outflow(g, fs, b, j)) {
            const float d = flow_grav * b.xswse(j) - fs.p(gh);
            fs.pp(gh) = d;
            const int opp = grid_geom::opp_side(g.face_side(k, i));
            float a = 0.0f;
            for (int m = 1; m <= g.ncface(i); ++m)
                if (g.face_side(m, i) == opp) a += fs.acoef(m, i);
            fs.su(i) += d * a;
            fs.sp(i) -= a;
        }
        fs.acoef(k, i) = 0.0f;
    }
}

}  // namespace

void bound_pp(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    bound_pp_dry_rows(g, fs);
    bound_pp_open(g, env, bs, fs);
}

void bound_pp_open(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    bnd_each_string(bs, bnd_overload{
                            // discharge faces are cut
                            [&](bnd_flux& b) {
                                for (int j = 1; j <= b.nbcells; ++j)
                                    fs.acoef(b.bfaces(j), b.bcells(j)) = 0.0f;
                            },
                            [&](bnd_xshore& b) {
                                bnd_xshore_levels(g, env, fs, b);
                                xshore_rows(g, b, fs);
                            },
                            [&](auto& b) { level_rows(g, env, b, fs); },
                        });
}

}  // namespace qel
