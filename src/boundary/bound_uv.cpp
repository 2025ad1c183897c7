// Boundary conditions of the u and v momentum systems. At an open face k of
// boundary cell c with ghost g the face coefficient a = D + max(0, -F)
// (upwind, D the diffusion conductance, F the face flux) becomes an explicit
// source with the ghost velocity:
//     su(c) += a u(g),  sp(c) -= a,  acoef(k, c) = 0,
// which keeps the diagonal of c and fixes u(g).
#include <cmath>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/team_region.hpp"
#include "hydro/bed_stress.hpp"
#include "numerics/der_cell.hpp"

namespace qel {

namespace {

// One open face: its ghost, flux F, area A = ds hk and upwind coefficient a.
struct open_face {
    int c, k, gh;
    float F, A, a;
};

inline open_face face_at(const grid_geom& g, const flow_state& fs, int c, int k) {
    open_face f{};
    f.c = c;
    f.k = k;
    f.gh = g.cell2cell(k, c);
    f.F = fs.flux(k, c);
    f.A = g.ds(k, c) * fs.hk(k, c);
    const float d = fs.visk(k, c) * fs.hk(k, c) * g.dsxy(k, c);
    f.a = d + (f.F < 0.0f ? -f.F : 0.0f);
    return f;
}

// Normal speed of the face flux, F fn / A (0 on a face without depth).
inline float face_speed(const open_face& f, float fn) {
    return f.A > 1.0e-10f ? f.F * fn / f.A : 0.0f;
}

// Continuity value of a component: iwet(c) phi(c) h(c) / h(g), the value
// that keeps the unit discharge phi h across the face; a ghost without
// depth takes the cell's value.
inline float continuity(const flow_state& fs, const open_face& f, float phi_c) {
    const float hg = fs.h(f.gh);
    const float wet = static_cast<float>(fs.iwet(f.c));
    return hg > 1.0e-6f ? wet * phi_c * fs.h(f.c) / hg : wet * phi_c;
}

inline void close_face(flow_state& fs, const open_face& f, bool implicit) {
    if (implicit) fs.sp(f.c) -= f.a;
    fs.acoef(f.k, f.c) = 0.0f;
}

// Both ghost components from the face flux.
void oblique_face(const grid_geom& g, const open_face& f, flow_state& fs) {
    fs.u(f.gh) = face_speed(f, g.fnx(f.k, f.c));
    fs.v(f.gh) = face_speed(f, g.fny(f.k, f.c));
    fs.su(f.c) += f.a * fs.u(f.gh);
    fs.sv(f.c) += f.a * fs.v(f.gh);
}

// Discharge faces: the ghost velocities of flux_distribute.
void bnd_uv_flux(const grid_geom& g, const bnd_flux& b, flow_state& fs) {
    for (int i = 1; i <= b.nbcells; ++i) {
        const open_face f = face_at(g, fs, b.bcells(i), b.bfaces(i));
        fs.su(f.c) += f.a * fs.u(f.gh);
        fs.sv(f.c) += f.a * fs.v(f.gh);
        close_face(fs, f, true);
    }
}

// Water-level faces: the normal component from the face flux, the
// tangential one by continuity (both from the flux on an oblique face).
void wse_face(const grid_geom& g, const open_face& f, flow_state& fs) {
    const float fnx = g.fnx(f.k, f.c), fny = g.fny(f.k, f.c);
    if (std::fabs(fny) > 0.9999f) {
        fs.v(f.gh) = face_speed(f, fny);
        fs.u(f.gh) = continuity(fs, f, fs.u(f.c));
        fs.sv(f.c) += f.a * fs.v(f.gh);
    } else if (std::fabs(fnx) > 0.9999f) {
        fs.u(f.gh) = face_speed(f, fnx);
        fs.v(f.gh) = continuity(fs, f, fs.v(f.c));
        fs.su(f.c) += f.a * fs.u(f.gh);
    } else {
        oblique_face(g, f, fs);
    }
    close_face(fs, f, true);
}

template <class Rec>
void bnd_uv_wse(const grid_geom& g, const Rec& b, flow_state& fs) {
    for (int i = 1; i <= b.nbcells; ++i) wse_face(g, face_at(g, fs, b.bcells(i), b.bfaces(i)), fs);
}

// Level-and-velocity faces: the given velocity at inflow, continuity at
// outflow (where the face only loses its coefficient).
template <class Rec>
void bnd_uv_wsevel(const grid_geom& g, const Rec& b, flow_state& fs) {
    for (int i = 1; i <= b.nbcells; ++i) {
        const open_face f = face_at(g, fs, b.bcells(i), b.bfaces(i));
        if (f.F < 0.0f) {
            const float wet = static_cast<float>(fs.iwet(f.c));
            fs.u(f.gh) = b.ubnd(i) * wet;
            fs.v(f.gh) = b.vbnd(i) * wet;
            fs.su(f.c) += f.a * fs.u(f.gh);
            fs.sv(f.c) += f.a * fs.v(f.gh);
            close_face(fs, f, true);
        } else {
            fs.u(f.gh) = continuity(fs, f, fs.u(f.c));
            fs.v(f.gh) = continuity(fs, f, fs.v(f.c));
            close_face(fs, f, false);
        }
    }
}

// Single water level with velocity damping: at an inflow face along an
// axis the normal ghost velocity balances the local momentum terms against
// friction and damping,
//     v(g) = [Fy + h (-f u - dp/dy - nu d(dv/dx)/dx)] / (Cd |U| + damping) + vs.
void bnd_uv_hwse(const grid_geom& g, const bnd_step_env& env, const bnd_wse& b, float damping,
                 flow_state& fs) {
    const bool poly = g.ncells_poly > 0;
    for (int i = 1; i <= b.nbcells; ++i) {
        const open_face f = face_at(g, fs, b.bcells(i), b.bfaces(i));
        const int c = f.c;
        const float fnx = g.fnx(f.k, c), fny = g.fny(f.k, c);
        const bool damp = !(damping < 1.0e-6f || f.F > 0.0f);
        if (poly || (std::fabs(fny) <= 0.9999f && std::fabs(fnx) <= 0.9999f)) {
            oblique_face(g, f, fs);
        } else if (!damp) {
            wse_face(g, f, fs);
            continue;
        } else {
            const float fc = env.hp.fcor.empty() ? 0.0f : env.hp.fcor(c);
            float rden = env.fr.cfrict(c) * fs.uv(c) + damping;
            if (!(rden > 1.0e-10f)) rden = 1.0e-10f;
            if (std::fabs(fny) > 0.9999f) {
                fs.u(f.gh) = continuity(fs, f, fs.u(c));
                const float mix = fs.vis(c) * der_gradx_cell(env.ders.grad_op_wet, c, fs.dvx);
                fs.v(f.gh) =
                    (bnd_force_y(g, env, fs, c) + fs.h(c) * (-fc * fs.u(c) - fs.dpy(c) - mix)) / rden +
                    fs.vs(c);
                fs.sv(c) += f.a * fs.v(f.gh);
            } else {
                const float mix = fs.vis(c) * der_grady_cell(env.ders.grad_op_wet, c, fs.dux);
                fs.u(f.gh) =
                    (bnd_force_x(g, env, fs, c) + fs.h(c) * (fc * fs.v(c) - fs.dpx(c) - mix)) / rden +
                    fs.us(c);
                fs.v(f.gh) = continuity(fs, f, fs.v(c));
                fs.su(c) += f.a * fs.u(f.gh);
            }
        }
        close_face(fs, f, true);
    }
}

// Cross-shore faces of wet cells: the balanced velocity through the face at
// inflow, continuity at outflow.
void xshore_faces(const grid_geom& g, const bnd_xshore& b, flow_state& fs) {
    for (int i = 1; i <= b.nbcells; ++i) {
        const open_face f = face_at(g, fs, b.bcells(i), b.bfaces(i));
        if (fs.iwet(f.c) == 0) continue;
        if (g.face_side(f.k, f.c) % 2 == 0) {
            fs.u(f.gh) = b.xsu(i);
            if (!bnd_xshore_outflow(g, fs, b, i)) {
                fs.su(f.c) += f.a * fs.u(f.gh);
                fs.spu(f.c) -= f.a;
                fs.v(f.gh) = continuity(fs, f, fs.v(f.c));
            } else {
                fs.u(f.gh) = continuity(fs, f, fs.u(f.c));
                fs.v(f.gh) = continuity(fs, f, fs.v(f.c));
            }
        } else {
            fs.v(f.gh) = b.xsv(i);
            if (!bnd_xshore_outflow(g, fs, b, i)) {
                fs.sv(f.c) += f.a * fs.v(f.gh);
                fs.spv(f.c) -= f.a;
                fs.u(f.gh) = continuity(fs, f, fs.u(f.c));
            } else {
                fs.u(f.gh) = continuity(fs, f, fs.u(f.c));
                fs.v(f.gh) = continuity(fs, f, fs.v(f.c));
            }
        }
        fs.acoef(f.k, f.c) = 0.0f;
    }
}

}  // namespace

bool bound_uv_open_none(const bnd_state& bs) {
    return bnd_nstrings(bs) == bnd_count(bs.xshstr);
}

// Dry cells leave the systems (u = v = 0); a wet cell takes sp into spu and
// spv and, with wall friction, the log-law drag of every face toward a dry
// cell or a closed edge:
//     spu -= Cd(d, z0w) |u| A   (faces normal to y; spv likewise for x).
// Every row is the cell's own (its sources, its face slots).
void bound_uv_rows_for(const grid_geom& g, const bnd_step_env& env, flow_state& fs) {
    const int n = g.ncells;
    const bool wall = env.fp.wall_fric && static_cast<long>(env.fr.rough_len.size()) >= n;
    const float wfac = env.fp.wall_fric_factor;
    team_for_nowait(1, n, [&](int i) {
        if (fs.iwet(i) == 0) {
            fs.u(i) = 0.0f;
            fs.v(i) = 0.0f;
            fs.su(i) = 0.0f;
            fs.sv(i) = 0.0f;
            fs.sp(i) = -1.0f;
            fs.spu(i) = -1.0f;
            fs.spv(i) = -1.0f;
            for (int k = 1; k <= g.ncface(i); ++k) fs.acoef(k, i) = 0.0f;
            return;
        }
        float spu = fs.sp(i), spv = fs.sp(i);
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb < 1 || fs.iwet(nb) != 0) continue;
            fs.acoef(k, i) = 0.0f;
            if (!wall) continue;
            const float z0w = wfac * env.fr.rough_len(i);
            const float area = g.ds(k, i) * fs.hk(k, i);
            const float fnx = g.fnx(k, i), fny = g.fny(k, i);
            if (std::fabs(fny) > 0.999f) {
                spu -= cd_log_law(std::fabs(g.ry(k, i)), z0w) * std::fabs(fs.u(i)) * area;
            } else if (std::fabs(fnx) > 0.999f) {
                spv -= cd_log_law(std::fabs(g.rx(k, i)), z0w) * std::fabs(fs.v(i)) * area;
            } else {
                const float d = std::sqrt(g.rx(k, i) * g.rx(k, i) + g.ry(k, i) * g.ry(k, i));
                const float un = fnx * fs.u(i) + fny * fs.v(i);
                const float tu = fs.u(i) - fnx * un, tv = fs.v(i) - fny * un;
                const float drag = cd_log_law(d, z0w) * std::sqrt(tu * tu + tv * tv) * area;
                spu -= drag;
                spv -= drag;
            }
        }
        fs.spu(i) = spu;
        fs.spv(i) = spv;
    });
}

void bound_uv_xshore(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    // Every string's balance before any string's faces.
    if (!bs.xshstr.empty()) {
        bnd_xshore_uv(g, env, fs, bs);
        for (const bnd_xshore& b : bs.xshstr) xshore_faces(g, b, fs);
    }
}

void bound_uv_open(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    bnd_each_string(bs, bnd_overload{
                            [&](bnd_flux& b) { bnd_uv_flux(g, b, fs); },
                            [&](bnd_wse& b) { bnd_uv_hwse(g, env, b, bs.veldamp, fs); },
                            [](bnd_xshore&) {},
                            [&](auto& b) {
                                if constexpr (bnd_row_of<decltype(b)>::velocity)
                                    bnd_uv_wsevel(g, b, fs);
                                else
                                    bnd_uv_wse(g, b, fs);
                            },
                        });
}

void bound_uv(const grid_geom& g, const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    // The open faces; the cross-shore strings come after the rows.
    bound_uv_open(g, env, bs, fs);
    // The dry and wall rows on a team of their own; the region's end orders
    // them before the cross-shore strings.
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] { bound_uv_rows_for(g, env, fs); });
    bound_uv_xshore(g, env, bs, fs);
}

}  // namespace qel
