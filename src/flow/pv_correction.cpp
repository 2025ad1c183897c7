#include "flow/pv_correction.hpp"

#include <cmath>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/imp_state.hpp"
#include "grid/face_slots.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

inline float floored(float d) {
    return d > imp_denom_floor ? d : imp_denom_floor;
}
inline float depth_of(float p, float zb, float hmin) {
    const float h = p * flow_grav_inv - zb;
    return hmin > h ? hmin : h;
}

// pp of every boundary ghost from its interior cell (zero gradient).
void ghost_corrections(const grid_geom& g, const bnd_state& bs, flow_state& fs) {
    for (int j = 1; j <= bs.nwallfaces; ++j) {
        const int c = bs.wallcells(j);
        fs.pp(g.cell2cell(bs.wallfaces(j), c)) = fs.pp(c);
    }
    bnd_each_flow_string(bs, [&](const auto& b) {
        for (int i = 1; i <= b.nbcells; ++i)
            fs.pp(g.cell2cell(b.bfaces(i), b.bcells(i))) = fs.pp(b.bcells(i));
    });
}

// p and h of the boundary ghosts after the update.
void ghost_levels(const grid_geom& g, const hydro_params& hp, const bnd_state& bs, flow_state& fs) {
    for (int j = 1; j <= bs.nwallfaces; ++j) {
        const int c = bs.wallcells(j);
        fs.p(g.cell2cell(bs.wallfaces(j), c)) = fs.p(c);
    }
    const auto copy = [&](int c, int f) {
        const int gh = g.cell2cell(f, c);
        fs.p(gh) = fs.p(c);
        fs.h(gh) = depth_of(fs.p(c), g.zb(gh), hp.hmin);
    };
    const auto flux_ghosts = [&](const bnd_flux& q) {
        for (int i = 1; i <= q.nbcells; ++i) copy(q.bcells(i), q.bfaces(i));
    };
    // cross-shore ghosts only at inflow faces (an outflow face holds the
    // string's level)
    const auto xshore_ghosts = [&](const bnd_xshore& x) {
        for (int i = 1; i <= x.nbcells; ++i)
            if (!bnd_xshore_outflow(g, fs, x, i)) copy(x.bcells(i), x.bfaces(i));
    };
    bnd_each_flow_string(bs, bnd_overload{flux_ghosts, xshore_ghosts});
}

}  // namespace

void pvfc(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const bnd_state& bs, der_state& ds,
          const der_settings& dset, flow_state& fs) {
    ghost_corrections(g, bs, fs);
    // The gradient of the correction, in the update's region where it can be
    // evaluated there (read from its work arrays until finish()). Each
    // iteration's correction is a new field: on a mesh (and at the joints
    // of a telescoping grid) the reconstruction of its face values starts
    // from its own plain gradient, not from the last correction's, whose
    // part in u, v would otherwise be a velocity the fluxes never see and
    // nothing takes back (in the region, pass_new forms that plain gradient
    // first).
    der_grad_team grad(ds, ds.grad_op_wet, g, dset.slope_limiter, fs.dppx, fs.dppy);
    if (!grad.usable()) {
        der_grad_prime(ds.grad_op_wet, g, fs.pp, fs.dppx, fs.dppy);
        der_grad_eval(ds, ds.grad_op_wet, g, dset.slope_limiter, fs.pp, fs.dppx, fs.dppy);
    }
    const vec1<float>& dppx = grad.usable() ? grad.x() : fs.dppx;
    const vec1<float>& dppy = grad.usable() ? grad.y() : fs.dppy;

    const int n = g.ncells;
    const int nt = g.ncells_total;
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& anb = anb_ratio(fs);
    const bool skew = fc.skewcor;
    const int njoint = usable_joint_cells(g);
    const int npoly = g.ncells_poly;
    const float prelax = fc.relax(var_p_update);
    const float pfac = fc.pres_corr_fac;
    const float hmin = hp.hmin;

    require_face_shape(g, "the pressure-velocity correction", "cell2cell", g.cell2cell, "cell2cell_back",
                       g.cell2cell_back, "rpx", g.rpx, "rpy", g.rpy, "acoef", fs.acoef, "flux", fs.flux);
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* rpxa = g.rpx.data();
    const float* rpya = g.rpy.data();
    const float* ac = fs.acoef.data();
    float* fl = fs.flux.data();
    const bool joint_skew = skew && njoint > 0;

    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        // The flux corrections read the gradient of neighbouring cells.
        if (grad.usable()) {
            grad.pass_new(fs.pp);
            team_barrier();
        }

        // Cell velocities and two-point flux corrections; at the owned faces of
        // a polygonal cell toward an active wet cell the skewness term follows
        // at once (it reads no flux), in the same order as in a pass of its own.
        // The joint-cell terms and the update wait for the whole pass.
        const int npoly_skew = skew ? npoly : 0;
        team_for(1, n, [&](int p) {
            if (fs.iwet(p) == 0) return;
            // u_P -= h D / (1 - A) d(pp)/dx, v_P likewise.
            const float c = fs.h(p) * dc(p) / floored(1.0f - anb(p));
            fs.u(p) -= c * dppx(p);
            fs.v(p) -= c * dppy(p);
            const bool skew_cell = p <= npoly_skew;
            for (int m = 1; m <= g.nfaces_own(p); ++m) {
                const std::ptrdiff_t io = slot(g.faces_own(m, p), p);
                const int nb = c2c[io];
                if (fs.iwet(nb) == 0) continue;
                const std::ptrdiff_t in = slot(back[io], nb);
                // F -= a (pp_N - pp_P), plus the skewness term
                // a (grad pp_P . r_P - grad pp_N . r_N) at polygonal cells.
                const float a = ac[io];
                float f = fl[io] - (fs.pp(nb) - fs.pp(p)) * a;
                if (skew_cell && nb <= n) {
                    f += (dppx(p) * rpxa[io] + dppy(p) * rpya[io] - dppx(nb) * rpxa[in] -
                          dppy(nb) * rpya[in]) *
                         a;
                }
                fl[io] = f;
                fl[in] = -f;
            }
        });

        // Skewness terms of joint cells (x-faces along y, y-faces along x),
        // apart from all the update reads and writes.
        if (joint_skew) {
            team_for_nowait(1, njoint, [&](int m) {
                const int p = g.cells_joint(m);
                if (fs.iwet(p) == 0) return;
                for (int axis = 0; axis < 2; ++axis) {
                    const int nown = axis == 0 ? g.nfaces_own_x(p) : g.nfaces_own_y(p);
                    const mat1<float>& rp = axis == 0 ? g.rpy : g.rpx;
                    const vec1<float>& dpp = axis == 0 ? dppy : dppx;
                    for (int j = 1; j <= nown; ++j) {
                        const int k = axis == 0 ? g.faces_own_x(j, p) : g.faces_own_y(j, p);
                        const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
                        if (nb > n || fs.iwet(nb) == 0) continue;
                        const float a = fs.acoef(k, p);
                        const float s = rp(k, p);
                        float add = 0.0f;
                        if (std::fabs(s) > 1.0e-6f) {
                            add = dpp(p) * a * s;
                        } else {
                            const float sb = rp(b, nb);
                            if (std::fabs(sb) > 1.0e-6f)
                                add = -a * dpp(nb) * sb;
                            else
                                continue;
                        }
                        fs.flux(k, p) += add;
                        fs.flux(b, nb) = -fs.flux(k, p);
                    }
                }
            });
        }

        // Water pressure, scaled correction and depth of every cell.
        team_for_nowait(1, nt, [&](int i) {
            fs.p(i) += prelax * fs.pp(i);
            fs.pp(i) = fs.pp(i) * pfac;
            // A dry cell's level follows its wet neighbours; its depth
            // stays the water it holds.
            if (i > n || fs.iwet(i) == 1) fs.h(i) = depth_of(fs.p(i), g.zb(i), hmin);
        });
    });

    ghost_levels(g, hp, bs, fs);
    if (grad.usable()) grad.finish();
}

}  // namespace qel
