#include "flow/pressure_correction.hpp"

#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "control/team_region.hpp"
#include "flow/face_fluxes.hpp"
#include "grid/face_slots.hpp"
#include "hydro/time_weights.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

inline float floored(float d) {
    return d > imp_denom_floor ? d : imp_denom_floor;
}

// Coefficient of a face between two wet cells,
//   a = hk^2 ds D_f / ((1 - A_f) dn),
// with D_f and A_f the face values of dcoef and anb_ratio interpolated with
// the weight w of the neighbour N (face_coefficient_ghost: the cell's own
// values toward a ghost).
inline float face_coefficient_ghost(float hk, float ds, float dn, float dcp, float anbp) {
    return dcp * hk * hk * ds / floored(1.0f - anbp) / dn;
}
inline float face_coefficient_inner(float hk, float ds, float dn, float w, float dcn, float dcp, float anbn,
                                    float anbp) {
    return hk * hk * ds * (w * dcn + (1.0f - w) * dcp) / floored(1.0f - w * anbn - (1.0f - w) * anbp) / dn;
}

// Coefficient of owned face k of cell p toward the neighbour nb, both wet.
inline float face_coefficient(const grid_geom& g, const interp_state& is, const flow_state& fs, int k, int p,
                              int nb) {
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& anb = anb_ratio(fs);
    const float hk = fs.hk(k, p), ds = g.ds(k, p), dn = g.dn(k, p);
    if (nb > g.ncells) return face_coefficient_ghost(hk, ds, dn, dc(p), anb(p));
    return face_coefficient_inner(hk, ds, dn, is.fintp(k, p), dc(nb), dc(p), anb(nb), anb(p));
}

// Face coefficients over the owned faces; both sides get the same value.
void face_coefficients(const grid_geom& g, const interp_state& is, flow_state& fs) {
    const int n = g.ncells;
    each_cell(1, n, work_kind::flow_cells, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            const float a = fs.iwet(nb) * fs.iwet(p) != 0 ? face_coefficient(g, is, fs, k, p, nb) : 0.0f;
            fs.acoef(k, p) = a;
            fs.acoef(b, nb) = a;
        }
    });
}

// Face coefficients and face fluxes without skewness correction in one pass
// over the owned faces (team_for): the flux leaves the owner as F
// and enters the neighbour as -F; both are 0 where a side is dry.
void face_coefficients_fluxes_for(const grid_geom& g, const interp_state& is, flow_state& fs) {
    const int n = g.ncells;
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* dsa = g.ds.data();
    const float* dna = g.dn.data();
    const float* fnxa = g.fnx.data();
    const float* fnya = g.fny.data();
    const float* fint = is.fintp.data();
    const float* hka = fs.hk.data();
    float* ac = fs.acoef.data();
    float* fl = fs.flux.data();
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& anb = anb_ratio(fs);
    const vec1<float>& uh = uhat(fs);
    const vec1<float>& vh = vhat(fs);
    team_for(1, n, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const std::ptrdiff_t io = slot(g.faces_own(m, p), p);
            const int nb = c2c[io];
            const std::ptrdiff_t in = slot(back[io], nb);
            float a = 0.0f, f = 0.0f;
            if (fs.iwet(nb) * fs.iwet(p) != 0) {
                const float hk = hka[io], ds = dsa[io], dn = dna[io];
                const float fnx = fnxa[io], fny = fnya[io];
                const float dp = fs.p(nb) - fs.p(p);
                if (nb > n) {
                    // Toward a ghost: the cell's own values.
                    a = face_coefficient_ghost(hk, ds, dn, dc(p), anb(p));
                    f = momentum_face_flux(ds, hk, uh(p) * fnx + vh(p) * fny, hk, dc(p), dp, dn);
                } else {
                    const float w = fint[io];
                    a = face_coefficient_inner(hk, ds, dn, w, dc(nb), dc(p), anb(nb), anb(p));
                    const float uf = w * uh(nb) + (1.0f - w) * uh(p);
                    const float vf = w * vh(nb) + (1.0f - w) * vh(p);
                    const float df = w * dc(nb) + (1.0f - w) * dc(p);
                    f = momentum_face_flux(ds, hk, uf * fnx + vf * fny, hk, dp, df, dn);
                }
            }
            ac[io] = a;
            ac[in] = a;
            fl[io] = f;
            fl[in] = -f;
        }
    });
}

// Storage term and net outflow of the current fluxes (team_for_nowait, each
// cell its own):
//   sp = sp0p,  su = sp p + su0p - sum_k F_k,
// with three time levels sp = t0 sp0p, su = t0 sp0p p + su0p - sum_k F_k:
// the storage of the new level is t0 A p / (g dt), and a correction pp
// stores t0 A pp / (g dt). With sp0p alone on the diagonal every
// correction overshot the storage by half (t0 = 1.5), the water of the
// whole basin swung about its level from iteration to iteration, and the
// last iteration left a share of it in every cell, below the rounding of
// any one depth that the step's close looks at: a closed basin's water
// wandered by a tenth of a cubic metre in four hours.
void sources_for(const grid_geom& g, const flow_ctrl& fc, flow_state& fs) {
    const int n = g.ncells;
    const vec1<float>& spp = sp0p(fs);
    const vec1<float>& sup = su0p(fs);
    const bool three = fc.time_levels == 2;
    team_for_nowait(1, n, [&](int p) {
        float out = 0.0f;
        for (int k = 1; k <= g.ncface(p); ++k) out += fs.flux(k, p);
        const float sp = spp(p);
        const float t0 = three ? cell_time_weights(fc, fs, p).t0 : 1.0f;
        fs.sp(p) = three ? t0 * sp : sp;
        fs.su(p) = (three ? t0 * sp * fs.p(p) : sp * fs.p(p)) + sup(p) - out;
    });
}

// Deferred skewness source: for every face of a wet joint or polygonal cell
// toward a wet neighbour, the negative of the skew term the pressure-
// velocity correction adds to that face's flux, from the gradient of the
// previous correction; one fifth of the sum over the cell's faces is added
// to su.
void skew_source(const grid_geom& g, imp_state& st, flow_state& fs) {
    mat1<float>& tmp = st.pp_temp;
    const int njoint = usable_joint_cells(g);
    const int npoly = g.ncells_poly;

    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        team_for(1, njoint, [&](int m) {
            const int p = g.cells_joint(m);
            for (int k = 1; k <= g.ncface(p); ++k) tmp(k, p) = 0.0f;
        });
        // The polygonal cells' columns are one stretch of memory, cleared
        // with the unused slots of cells with fewer faces (nothing reads
        // them) by one call per thread instead of one per cell.
        if (npoly >= 1) {
            float* t0 = tmp.column(1);
            const std::ptrdiff_t len =
                static_cast<std::ptrdiff_t>(npoly) * static_cast<std::ptrdiff_t>(tmp.size1());
            team_for(std::ptrdiff_t{0}, len - 1, [&](std::ptrdiff_t k) { t0[k] = 0.0f; });
        }

        // Joint cells: x-faces with the offset along y, y-faces along x.
        team_for(1, njoint, [&](int m) {
            const int p = g.cells_joint(m);
            if (fs.iwet(p) == 0) return;
            for (int axis = 0; axis < 2; ++axis) {
                const int nown = axis == 0 ? g.nfaces_own_x(p) : g.nfaces_own_y(p);
                const mat1<float>& rp = axis == 0 ? g.rpy : g.rpx;
                const vec1<float>& dpp = axis == 0 ? fs.dppy : fs.dppx;
                for (int j = 1; j <= nown; ++j) {
                    const int k = axis == 0 ? g.faces_own_x(j, p) : g.faces_own_y(j, p);
                    const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
                    if (fs.iwet(nb) == 0) continue;
                    const float a = fs.acoef(k, p);
                    const float s = rp(k, p);
                    if (std::fabs(s) > 1.0e-6f) {
                        const float x = dpp(p) * a * s;
                        tmp(k, p) = -x;
                        tmp(b, nb) = x;
                    } else {
                        const float sb = rp(b, nb);
                        if (std::fabs(sb) > 1.0e-6f) {
                            const float x = a * dpp(nb) * sb;
                            tmp(k, p) = x;
                            tmp(b, nb) = -x;
                        }
                    }
                }
            }
        });

        // Polygonal cells.
        team_for(1, npoly, [&](int p) {
            if (fs.iwet(p) == 0) return;
            for (int m = 1; m <= g.nfaces_own(p); ++m) {
                const int k = g.faces_own(m, p);
                const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
                if (fs.iwet(nb) == 0) continue;
                const float x = (fs.dppx(nb) * g.rpx(b, nb) + fs.dppy(nb) * g.rpy(b, nb) -
                                 fs.dppx(p) * g.rpx(k, p) - fs.dppy(p) * g.rpy(k, p)) *
                                fs.acoef(k, p);
                tmp(k, p) = x;
                tmp(b, nb) = -x;
            }
        });

        team_for(1, njoint, [&](int m) {
            const int p = g.cells_joint(m);
            float s = 0.0f;
            for (int k = 1; k <= g.ncface(p); ++k) s += tmp(k, p);
            fs.su(p) += 0.2f * s;
        });
        team_for_nowait(1, npoly, [&](int p) {
            float s = 0.0f;
            for (int k = 1; k <= g.ncface(p); ++k) s += tmp(k, p);
            fs.su(p) += 0.2f * s;
        });
    });
}

// A grid of polygonal cells only (a mesh): no regular or joint cells, and
// every active cell is polygonal.
bool polygons_only(const grid_geom& g) {
    return usable_regular_cells(g) == 0 && usable_joint_cells(g) == 0 && g.ncells_poly == g.ncells;
}

// The assembly with skewness correction on a grid of polygonal cells only,
// in one pass over the owned faces and one over the cells. For every owned
// face between two wet cells (team_for): the coefficient a, the
// flux F with both centres carried to the common normal, and the deferred
// skewness term
//   x = (grad pp(N) . r_N - grad pp(P) . r_P) a
// from the gradient of the previous correction, stored as x on the owner
// and -x on the neighbour; all three are 0 where a side is dry. Every face
// slot of the active cells is written once, by its owner.
void mesh_faces_for(const grid_geom& g, const interp_state& is, imp_state& st, flow_state& fs) {
    const int n = g.ncells;
    const face_slots slot(g);
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* dsa = g.ds.data();
    const float* dna = g.dn.data();
    const float* fnxa = g.fnx.data();
    const float* fnya = g.fny.data();
    const float* rpxa = g.rpx.data();
    const float* rpya = g.rpy.data();
    const float* fint = is.fintp.data();
    const float* hka = fs.hk.data();
    float* ac = fs.acoef.data();
    float* fl = fs.flux.data();
    float* tmp = st.pp_temp.data();
    const int* wet = fs.iwet.data();
    const float* dc = dcoef(fs).data();
    const float* anb = anb_ratio(fs).data();
    const float* uh = uhat(fs).data();
    const float* vh = vhat(fs).data();
    const float* uhx = duhatx(fs).data();
    const float* uhy = duhaty(fs).data();
    const float* vhx = dvhatx(fs).data();
    const float* vhy = dvhaty(fs).data();
    const float* pa = fs.p.data();
    const float* dpxa = fs.dpx.data();
    const float* dpya = fs.dpy.data();
    const float* ha = fs.h.data();
    const float* dppxa = fs.dppx.data();
    const float* dppya = fs.dppy.data();
    team_for(1, n, [&](int p) {
        const std::ptrdiff_t pc = p - 1;
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const std::ptrdiff_t io = slot(g.faces_own(m, p), p);
            const int nb = c2c[io];
            const std::ptrdiff_t nc = nb - 1;
            const std::ptrdiff_t in = slot(back[io], nb);
            float a = 0.0f, f = 0.0f, x = 0.0f;
            if (wet[nc] * wet[pc] != 0) {
                const float hk = hka[io], ds = dsa[io], dn = dna[io];
                const float fnx = fnxa[io], fny = fnya[io];
                if (nb > n) {
                    // Coefficient and flux toward a ghost: the cell's own
                    // values; the pressure term takes the cell depth.
                    a = face_coefficient_ghost(hk, ds, dn, dc[pc], anb[pc]);
                    f = momentum_face_flux(ds, hk, uh[pc] * fnx + vh[pc] * fny, ha[pc], dc[pc], pa[nc] - pa[pc],
                                           dn);
                } else {
                    const float w = fint[io];
                    a = face_coefficient_inner(hk, ds, dn, w, dc[nc], dc[pc], anb[nc], anb[pc]);
                    // Both centres carried to the common normal.
                    const float rxp = rpxa[io], ryp = rpya[io];
                    const float rxn = rpxa[in], ryn = rpya[in];
                    const float up = uh[pc] + uhx[pc] * rxp + uhy[pc] * ryp;
                    const float un = uh[nc] + uhx[nc] * rxn + uhy[nc] * ryn;
                    const float vp = vh[pc] + vhx[pc] * rxp + vhy[pc] * ryp;
                    const float vn = vh[nc] + vhx[nc] * rxn + vhy[nc] * ryn;
                    const float dp = (pa[nc] + dpxa[nc] * rxn + dpya[nc] * ryn) -
                                     (pa[pc] + dpxa[pc] * rxp + dpya[pc] * ryp);
                    const float df = w * dc[nc] + (1.0f - w) * dc[pc];
                    f = momentum_face_flux(ds, hk,
                                           (w * un + (1.0f - w) * up) * fnx + (w * vn + (1.0f - w) * vp) * fny,
                                           hk, df, dp, dn);
                }
                x = (dppxa[nc] * rpxa[in] + dppya[nc] * rpya[in] - dppxa[pc] * rpxa[io] -
                     dppya[pc] * rpya[io]) *
                    a;
            }
            ac[io] = a;
            ac[in] = a;
            fl[io] = f;
            fl[in] = -f;
            tmp[io] = x;
            tmp[in] = -x;
        }
    });
}

// Sources of the current fluxes as sources_for, with one fifth of the sum
// of the deferred skewness terms of the cell's faces added to su
// (team_for_nowait, as sources_for).
void mesh_sources_for(const grid_geom& g, const flow_ctrl& fc, const imp_state& st, flow_state& fs) {
    const int n = g.ncells;
    const vec1<float>& spp = sp0p(fs);
    const vec1<float>& sup = su0p(fs);
    const mat1<float>& tmp = st.pp_temp;
    const bool three = fc.time_levels == 2;
    team_for_nowait(1, n, [&](int p) {
        float out = 0.0f;
        for (int k = 1; k <= g.ncface(p); ++k) out += fs.flux(k, p);
        const float sp = spp(p);
        const float t0 = three ? cell_time_weights(fc, fs, p).t0 : 1.0f;
        fs.sp(p) = three ? t0 * sp : sp;
        fs.su(p) = (three ? t0 * sp * fs.p(p) : sp * fs.p(p)) + sup(p) - out;
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(p); ++k) s += tmp(k, p);
        fs.su(p) += 0.2f * s;
    });
}

}  // namespace

void coefsourcesink_pp(const grid_geom& g, const flow_ctrl& fc, const interp_state& is, der_state& ds,
                       const der_settings& dset, const bnd_state& bs, const struct_state& /*ss*/,
                       imp_state& st, flow_state& fs, bool dry_rows) {
    // The boundary face fluxes overwrite face fluxes of the face pass and
    // are read by the sources.
    const bool bnd_faces = !flux_face_fluxes_none(bs);
    require_face_shape(g, "the pressure correction", "cell2cell", g.cell2cell, "cell2cell_back",
                       g.cell2cell_back, "ds", g.ds, "dn", g.dn, "fnx", g.fnx, "fny", g.fny, "rpx", g.rpx,
                       "rpy", g.rpy, "fintp", is.fintp, "hk", fs.hk, "acoef", fs.acoef, "flux", fs.flux,
                       "pp_temp", st.pp_temp);
    if (!fc.skewcor) {
        // One team for the whole assembly: the face pass reads the
        // pseudo-velocities of both cells, the sources the fluxes of every
        // face of the cell; the dry rows follow the sources cell by cell.
        team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
            imp_flux_prepare_for(g, fc, fs);
            team_barrier();
            face_coefficients_fluxes_for(g, is, fs);
            if (bnd_faces) team_single([&] { flux_face_fluxes(g, bs, fs); });
            sources_for(g, fc, fs);
            if (dry_rows) bound_pp_dry_rows_for(g, fs);
        });
        return;
    }
    if (polygons_only(g)) {
        // The pseudo-velocities and their gradient in one team where the
        // gradient can be evaluated there: it reads uhat and vhat of the
        // neighbours (a barrier between).
        der_gradvec_team grad(ds, ds.grad_op_wet, g, dset.slope_limiter, duhatx(fs), duhaty(fs), dvhatx(fs),
                              dvhaty(fs));
        if (grad.usable()) {
            team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
                imp_flux_prepare_for(g, fc, fs);
                team_barrier();
                grad.pass(uhat(fs), vhat(fs));
            });
            grad.finish();
        } else {
            imp_flux_prepare(g, fc, fs);
            der_gradvec_eval(ds, ds.grad_op_wet, g, dset.slope_limiter, uhat(fs), vhat(fs), duhatx(fs),
                             duhaty(fs), dvhatx(fs), dvhaty(fs));
        }
        // One team, as in the form without skewness correction.
        team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
            mesh_faces_for(g, is, st, fs);
            if (bnd_faces) team_single([&] { flux_face_fluxes(g, bs, fs); });
            mesh_sources_for(g, fc, st, fs);
            if (dry_rows) bound_pp_dry_rows_for(g, fs);
        });
        return;
    }
    imp_flux_prepare(g, fc, fs);
    face_coefficients(g, is, fs);
    flow_imp_flux_skew(g, is, ds, dset, fs);
    flux_face_fluxes(g, bs, fs);
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] { sources_for(g, fc, fs); });
    skew_source(g, st, fs);
    if (dry_rows) bound_pp_dry_rows(g, fs);
}

}  // namespace qel
