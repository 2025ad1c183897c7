#include "flow/momentum_assembly.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "flow/drying_water.hpp"
#include "flow/imp_state.hpp"
#include "flow/offset_correction.hpp"
#include "flow/poly_depth_slope.hpp"
#include "grid/face_slots.hpp"
#include "hydro/time_weights.hpp"

namespace qel {

namespace {

// The per-cell wave forcing is there for every active cell.
bool have_cells(const vec1<float>& a, int n) {
    return static_cast<long>(a.size()) >= n;
}

}  // namespace

void flow_srcsnk_static(const grid_geom& g, const flow_ctrl& fc, const run_control& rc, const met_state& met,
                        const vec1<float>& wavestrx, const vec1<float>& wavestry, flow_state& fs) {
    const int n = g.ncells;
    const float c1 = 1.0f / (flow_grav * fc.dtime);
    const float c2 = 1.0f / fc.dtime;
    vec1<float>& su0a = su0(fs);
    vec1<float>& sv0a = sv0(fs);
    vec1<float>& sp0a = sp0(fs);
    vec1<float>& sp0pa = sp0p(fs);
    vec1<float>& su0pa = su0p(fs);

    // The old levels of the continuity equation: a cell that has just
    // become wet starts from the water it holds (old_level).
    const bool wet1 = fs.iwet1.size() >= fs.p1.size();
    const auto was_dry = [&](int i) { return wet1 && fs.iwet(i) == 1 && fs.iwet1(i) == 0; };
    if (fc.time_levels == 2) {
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            const time_weights w = cell_time_weights(fc, fs, i);
            const float t1 = w.t1, t2 = w.t2;
            const float a = g.areap(i);
            sp0pa(i) = -c1 * a;
            float p1 = fs.p1(i), p2 = fs.p2(i);
            // The second previous level is that of the water h2 over the bed
            // as it stands: the cell may have been dry then (its level
            // followed its neighbours), and the bed may have moved since
            // (the sediment step keeps h and moves zb).
            if (fs.iwet(i) == 1 && fs.h2.size() >= fs.p2.size()) {
                p1 = old_level(p1, fs.h1(i), g.zb(i), was_dry(i), flow_grav, flow_grav_inv);
                p2 = flow_grav * (g.zb(i) + fs.h2(i));
            }
            su0pa(i) = c1 * a * (t1 * p1 - t2 * p2);
            sp0a(i) = -c2 * a * (t1 * fs.h1(i) - t2 * fs.h2(i));
            su0a(i) = c2 * a * (t1 * fs.h1(i) * fs.u1(i) - t2 * fs.h2(i) * fs.u2(i));
            sv0a(i) = c2 * a * (t1 * fs.h1(i) * fs.v1(i) - t2 * fs.h2(i) * fs.v2(i));
        });
    } else {
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            const float a = g.areap(i);
            sp0pa(i) = -c1 * a;
            su0pa(i) = c1 * a * (was_dry(i) ? flow_grav * (g.zb(i) + fs.h1(i)) : fs.p1(i));
            sp0a(i) = -c2 * a * fs.h1(i);
            su0a(i) = c2 * a * fs.h1(i) * fs.u1(i);
            sv0a(i) = c2 * a * fs.h1(i) * fs.v1(i);
        });
    }

    // Wave forcing per unit area over the water density.
    if (rc.run_mode >= 3 && have_cells(wavestrx, n) && have_cells(wavestry, n)) {
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            su0a(i) += wavestrx(i) * g.areap(i);
            sv0a(i) += wavestry(i) * g.areap(i);
        });
    }

    // Wind stress in the Eulerian frame: the uniform curve stress, else the
    // gridded or station field; in the Lagrangian frame the wind enters with
    // the current iterate in coeffsourcesink_uv.
    if (met.wndframe == 0) {
        if (met.wnd_curve_on) {
            const float tx = met.tauwx, ty = met.tauwy;
            each_cell(1, n, work_kind::flow_cells, [&](int i) {
                su0a(i) += tx * g.areap(i);
                sv0a(i) += ty * g.areap(i);
            });
        } else if ((met.wndfld_on || met.metsta_on) && have_cells(met.tauwindx, n) &&
                   have_cells(met.tauwindy, n)) {
            each_cell(1, n, work_kind::flow_cells, [&](int i) {
                su0a(i) += met.tauwindx(i) * g.areap(i);
                sv0a(i) += met.tauwindy(i) * g.areap(i);
            });
        }
    }
}

namespace {

// Bits of a float, for comparisons that tell 0 from -0.
inline std::uint32_t bits_of(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The face arrays of the coefficient loop have the grid's face shape.
void momentum_face_check(const grid_geom& g, const flow_state& fs) {
    require_face_shape(g, "the momentum coefficients", "cell2cell", g.cell2cell, "cell2cell_back",
                       g.cell2cell_back, "visk", fs.visk, "hk", fs.hk, "dsxy", g.dsxy, "flux", fs.flux,
                       "acoef", fs.acoef);
}

// Neighbour coefficients of the momentum equations over the owned faces
// (team_for_nowait: cell p writes both slots of every face p owns),
//   a = max(0, -F) + S(D, |F|)
// with the conductance
//   D = nu_k h_k ds/dn
// on each side. The part S is formed once per face when both sides see the
// same D and |F| bit for bit (otherwise once per side, as a cell would).
// Faces toward ghost cells get their active side only. Without the upwind
// part (Inflow false) a = S(D, |F|): conv_none, whose S is 0.
template <bool Inflow, class Part>
void momentum_faces_for(const grid_geom& g, flow_state& fs, const Part& part) {
    const int n = g.ncells;
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* vk = fs.visk.data();
    const float* hka = fs.hk.data();
    const float* dsxy = g.dsxy.data();
    const float* fl = fs.flux.data();
    float* ac = fs.acoef.data();
    team_for_nowait(1, n, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const std::ptrdiff_t io = slot(g.faces_own(m, p), p);
            const int nb = c2c[io];
            const float d = vk[io] * hka[io] * dsxy[io];
            const float f = fl[io];
            const float af = std::fabs(f);
            const float sp = part(d, af);
            ac[io] = (Inflow ? conv_inflow(f) : 0.0f) + sp;
            if (nb > n) continue;
            const std::ptrdiff_t in = slot(back[io], nb);
            const float db = vk[in] * hka[in] * dsxy[in];
            const float fb = fl[in];
            const float afb = std::fabs(fb);
            const float sb = bits_of(db) == bits_of(d) && bits_of(afb) == bits_of(af) ? sp : part(db, afb);
            ac[in] = (Inflow ? conv_inflow(fb) : 0.0f) + sb;
        }
    });
}

// Sources of the momentum equations, cell by cell (team_for_nowait).
void momentum_cells_for(const grid_geom& g, const hydro_params& hp, const run_control& rc,
                        const met_state& met, fric_state& fric, flow_state& fs) {
    const int n = g.ncells;
    const vec1<float>& su0a = su0(fs);
    const vec1<float>& sv0a = sv0(fs);
    const vec1<float>& sp0a = sp0(fs);
    const bool lagr_curve = met.wndframe == 1 && met.wnd_curve_on && have_cells(met.wndcoef, n);
    const bool lagr_field = met.wndframe == 1 && !met.wnd_curve_on && (met.wndfld_on || met.metsta_on) &&
                            have_cells(met.wndvelx, n) && have_cells(met.wndcoef, n);
    const bool stokes = rc.run_mode >= 3 && hp.wave_flux;
    const bool pres_field = met.presfld_on;
    // Polygonal cells whose air pressure is kept as its departure from the
    // ambient pressure.
    const int npoly_dep = static_cast<long>(met.patm_dep.size()) >= g.ncells_total ? g.ncells_poly : 0;
    const float rrhow = hp.rhow;
    team_for_nowait(1, n, [&](int i) {
        const float a = g.areap(i);
        const float hi = fs.h(i);
        const float fc_i = hp.fcor(i);
        float su = (fc_i * fs.v(i) - fs.dpx(i)) * hi * a + su0a(i);
        float sv = (-fc_i * fs.u(i) - fs.dpy(i)) * hi * a + sv0a(i);
        const float fr = fric.bedslope_fac(i) * fric.cfrict(i) * fric.uelwc(i) * a;
        fric.fric_term(i) = fr;
        float sp = sp0a(i) - fr;
        // Lagrangian wind stress wndcoef (W - u + us), its current part implicit.
        if (lagr_curve) {
            su += met.wndcoef(i) * (met.wndx + fs.us(i));
            sv += met.wndcoef(i) * (met.wndy + fs.vs(i));
            sp -= met.wndcoef(i);
        } else if (lagr_field) {
            su += met.wndcoef(i) * (met.wndvelx(i) + fs.us(i));
            sv += met.wndcoef(i) * (met.wndvely(i) + fs.vs(i));
            sp -= met.wndcoef(i);
        }
        // Bottom friction acting on the current relative to the wave mass flux.
        if (stokes) {
            su += fr * fs.us(i);
            sv += fr * fs.vs(i);
        }
        if (pres_field) {
            // The air-pressure force h grad p_a; on a polygonal cell with
            // the part of it beyond h_P grad p_a that its faces carry,
            // taken as the water pressure's (poly_depth_slope), so that
            // the level at the inverse barometer balances it exactly.
            float fx = met.dpatmx(i) * hi, fy = met.dpatmy(i) * hi;
            if (i <= npoly_dep && fs.iwet(i) == 1) {
                const vec1<float>& pd = met.patm_dep;
                const float pc = pd(i);
                float cx = 0.0f, cy = 0.0f;
                if (poly_depth_slope(
                        g, fs, i, hi, [&](int, int nb, float f) { return f * (pd(nb) - pc); },
                        [&](int j) { return pd(j) - pc; }, nullptr, cx, cy)) {
                    fx += cx;
                    fy += cy;
                }
            }
            su -= fx * a / rrhow;
            sv -= fy * a / rrhow;
        }
        fs.su(i) = su;
        fs.sv(i) = sv;
        fs.sp(i) = sp;
    });
}

// Neighbour coefficients with the step's coefficient function, one of the
// five of conv_for_momentum (team_for_nowait).
void momentum_faces_conv_for(const grid_geom& g, flow_state& fs, conv_fn conv) {
    if (conv == conv_exponential) {
        momentum_faces_for<true>(g, fs, [](float d, float af) { return conv_exponential_part(d, af); });
    } else if (conv == conv_upwind) {
        momentum_faces_for<true>(g, fs, [](float d, float af) { return conv_upwind_part(d, af); });
    } else if (conv == conv_hybrid) {
        momentum_faces_for<true>(g, fs, [](float d, float af) { return conv_hybrid_part(d, af); });
    } else if (conv == conv_powerlaw) {
        momentum_faces_for<true>(g, fs, [](float d, float af) { return conv_powerlaw_part(d, af); });
    } else {
        // conv_none: no coupling at all.
        momentum_faces_for<false>(g, fs, [](float, float) { return 0.0f; });
    }
}

}  // namespace

void coeffsourcesink_uv(const grid_geom& g, const hydro_params& hp, const run_control& rc,
                        const met_state& met, fric_state& fric, flow_state& fs, conv_fn conv) {
    // The sources of each cell, the coefficients of each face by its owner.
    momentum_face_check(g, fs);
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        momentum_cells_for(g, hp, rc, met, fric, fs);
        momentum_faces_conv_for(g, fs, conv);
    });
}

void momentum_systems(const grid_geom& g, const hydro_params& hp, const run_control& rc, const met_state& met,
                      fric_state& fric, conv_fn conv, int scheme, const interp_state& is, deferred_state& dst,
                      const bnd_step_env& env, bnd_state& bs, flow_state& fs) {
    const defcor_form form = defcor_momentum_form(scheme, g);
    const bool offset = form == defcor_form::offset;
    momentum_face_check(g, fs);
    if (form == defcor_form::bounded || (offset && !offset_in_team_usable(g))) {
        coeffsourcesink_uv(g, hp, rc, met, fric, fs, conv);
        defcor_momentum(scheme, g, is, fs, dst);
        bound_uv(g, env, bs, fs);
        return;
    }
    if (offset) offset_in_team_prepare(g, fs, dst);
    const bool open = !bound_uv_open_none(bs);
    // One team for the sources, the coefficients, the offset correction,
    // the open faces and the dry and wall rows. The rows overwrite
    // coefficient slots of neighbouring cells' faces: they follow the
    // barrier of the offset pass, or one of their own. The open faces, on
    // one thread, take the sources and coefficients of their cells as the
    // transfer left them (a barrier before) and change what the rows read
    // (the single's barrier after).
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        momentum_cells_for(g, hp, rc, met, fric, fs);
        momentum_faces_conv_for(g, fs, conv);
        if (offset) {
            offset_in_team_pass_for(g, fs, dst);
            offset_in_team_transfer_for(g, dst, fs);
        }
        if (open) {
            team_barrier();
            team_single([&] { bound_uv_open(g, env, bs, fs); });
        } else if (!offset) {
            team_barrier();
        }
        bound_uv_rows_for(g, env, fs);
    });
    bound_uv_xshore(g, env, bs, fs);
}

}  // namespace qel
