#pragma once
// Face fluxes by momentum interpolation. Each cell's velocity is stripped of
// the pressure-gradient part of its own momentum equation (the
// pseudo-velocity), the pseudo-velocity is interpolated to the face and the
// pressure part is put back as a two-point difference of the water pressure
// across the face:
//   F = ds hk (U_f . n - D_f H (p(N) - p(P)) / dn)
// Each face is computed once, by the cell that owns it, and stored on both
// sides with opposite signs. A face touching a dry cell carries no flux.
#include "flow/imp_state.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/interp_state.hpp"

namespace qel {

// Floor of the denominators of the pressure-velocity coupling (the relaxed
// momentum diagonal and 1 - anb_ratio).
inline constexpr float imp_denom_floor = 1.0e-6f;

// From the momentum coefficients acoef and sp of the outer iteration, for
// every active cell: dcoef = areap alpha iwet / max(sum acoef - sp, 1e-6),
// anb_ratio = (sum acoef) alpha iwet / max(sum acoef - sp, 1e-6) with alpha
// the velocity relaxation relax(2), and the pseudo-velocities
// uhat = iwet (u + dcoef dpx h), vhat = iwet (v + dcoef dpy h). Ghost
// entries are not written.
void imp_flux_prepare(const grid_geom& g, const flow_ctrl& fc, flow_state& fs);
// The same loop as a team_for_nowait in a caller's team_region (each
// iteration writes its own cell only).
void imp_flux_prepare_for(const grid_geom& g, const flow_ctrl& fc, flow_state& fs);

// The flux through one face by momentum interpolation,
//   F = ds hk (U_f . n - h D_f dp / dn),
// with un = U_f . n the normal pseudo-velocity at the face, D_f the face
// value of dcoef, h the depth of the pressure term (hk; the cell's own depth
// toward a ghost in the skewed form) and dp the pressure difference across
// the face. Every face-flux pass of the pseudo-velocity form forms its flux
// here. The product h D_f dp is rounded as (f1 f2) f3 in the order its
// three factors are given: toward a neighbour, faces without skewness
// correction and the faces of regular cells take the order h, dp, D_f, all
// others h, D_f, dp, so that every pass keeps the results it has always
// given to the last bit.
inline float momentum_face_flux(float ds, float hk, float un, float f1, float f2, float f3, float dn) {
    return ds * hk * (un - f1 * f2 * f3 / dn);
}

// The flux through one face in the Rhie-Chow form,
//   F = ds hk (u_f . n + D_f hk (grad(p)_f . n - dp / dn)),
// with un = u_f . n the interpolated velocity and gn = grad(p)_f . n the
// interpolated pressure gradient normal to the face.
inline float rhie_chow_face_flux(float ds, float hk, float un, float df, float gn, float dp, float dn) {
    return ds * hk * (un + df * hk * (gn - dp / dn));
}

// Flux of owned face k of cell p toward the wet neighbour nb, both cells
// wet, without skewness correction (the face of flow_imp_flux_noskew).
inline float noskew_face_flux(const grid_geom& g, const interp_state& is, const flow_state& fs, int k, int p,
                              int nb) {
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& uh = uhat(fs);
    const vec1<float>& vh = vhat(fs);
    const float ds = g.ds(k, p), hk = fs.hk(k, p), dn = g.dn(k, p);
    const float fnx = g.fnx(k, p), fny = g.fny(k, p);
    const float dp = fs.p(nb) - fs.p(p);
    if (nb > g.ncells) return momentum_face_flux(ds, hk, uh(p) * fnx + vh(p) * fny, hk, dc(p), dp, dn);
    const float w = is.fintp(k, p);
    const float uf = w * uh(nb) + (1.0f - w) * uh(p);
    const float vf = w * vh(nb) + (1.0f - w) * vh(p);
    const float df = w * dc(nb) + (1.0f - w) * dc(p);
    return momentum_face_flux(ds, hk, uf * fnx + vf * fny, hk, dp, df, dn);
}

// Flux of owned face k of polygonal cell p toward the neighbour nb (its face
// b), both cells wet, with both centres carried to the common normal by the
// gradients of uhat and vhat (the face of flow_imp_flux_skew). The pressure
// term of a boundary face takes the cell depth.
inline float poly_skew_face_flux(const grid_geom& g, const interp_state& is, const flow_state& fs, int k, int p,
                                 int nb, int b) {
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& uh = uhat(fs);
    const vec1<float>& vh = vhat(fs);
    const vec1<float>& uhx = duhatx(fs);
    const vec1<float>& uhy = duhaty(fs);
    const vec1<float>& vhx = dvhatx(fs);
    const vec1<float>& vhy = dvhaty(fs);
    const float ds_ = g.ds(k, p), hk = fs.hk(k, p), dn = g.dn(k, p);
    const float fnx = g.fnx(k, p), fny = g.fny(k, p);
    if (nb > g.ncells)
        return momentum_face_flux(ds_, hk, uh(p) * fnx + vh(p) * fny, fs.h(p), dc(p), fs.p(nb) - fs.p(p), dn);
    const float w = is.fintp(k, p);
    const float rxp = g.rpx(k, p), ryp = g.rpy(k, p);
    const float rxn = g.rpx(b, nb), ryn = g.rpy(b, nb);
    const float up = uh(p) + uhx(p) * rxp + uhy(p) * ryp;
    const float un = uh(nb) + uhx(nb) * rxn + uhy(nb) * ryn;
    const float vp = vh(p) + vhx(p) * rxp + vhy(p) * ryp;
    const float vn = vh(nb) + vhx(nb) * rxn + vhy(nb) * ryn;
    const float dp =
        (fs.p(nb) + fs.dpx(nb) * rxn + fs.dpy(nb) * ryn) - (fs.p(p) + fs.dpx(p) * rxp + fs.dpy(p) * ryp);
    const float df = w * dc(nb) + (1.0f - w) * dc(p);
    return momentum_face_flux(ds_, hk, (w * un + (1.0f - w) * up) * fnx + (w * vn + (1.0f - w) * vp) * fny, hk, df,
                              dp, dn);
}

// Face fluxes without skewness correction: one loop over the owned faces
// with the full normal.
void flow_imp_flux_noskew(const grid_geom& g, const interp_state& is, flow_state& fs);

// Face fluxes with skewness correction: gradients of uhat, vhat and dcoef on
// the wet-cell operator, then regular cells by their x and y faces, joint
// cells with the tangential offset of the centres carried by the gradients,
// and polygonal cells with both centres carried to the common normal.
void flow_imp_flux_skew(const grid_geom& g, const interp_state& is, der_state& ds, const der_settings& dset,
                        flow_state& fs);

// Variants that interpolate the velocities themselves and put back the
// difference between the interpolated face pressure gradient and the
// two-point one (Rhie-Chow form):
//   F = ds hk (u_f . n + D_f hk (grad(p)_f . n - (p(N) - p(P)) / dn))
// Not used by the flow step. The skew variant treats regular and joint cells
// and boundary faces exactly as flow_imp_flux_skew; on polygonal cells it
// carries u, v (gradients dux .. dvy), dcoef and p to the common normal.
void flow_imp_flux_noskew_rc(const grid_geom& g, const interp_state& is, flow_state& fs);
void flow_imp_flux_skew_rc(const grid_geom& g, const interp_state& is, der_state& ds, const der_settings& dset,
                           flow_state& fs);

}  // namespace qel
