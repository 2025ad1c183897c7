#include "flow/face_fluxes.hpp"

#include <cmath>

#include "control/team_region.hpp"
#include "flow/face_flux_loop.hpp"
#include "flow/imp_state.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

inline float floored(float d) {
    return d > imp_denom_floor ? d : imp_denom_floor;
}

// Flux of an owned x- or y-face of a regular cell (one velocity component):
// vel, nrm are uhat and fnx for an x-face, vhat and fny for a y-face.
inline float axis_face_flux(const grid_geom& g, const flow_state& fs, const vec1<float>& vel,
                            const mat1<float>& nrm, const vec1<float>& dc, float w, int k, int p, int nb) {
    const float ds = g.ds(k, p), hk = fs.hk(k, p), dn = g.dn(k, p);
    const float dp = fs.p(nb) - fs.p(p);
    if (nb > g.ncells) return momentum_face_flux(ds, hk, vel(p) * nrm(k, p), hk, dc(p), dp, dn);
    const float uf = w * vel(nb) + (1.0f - w) * vel(p);
    const float df = w * dc(nb) + (1.0f - w) * dc(p);
    return momentum_face_flux(ds, hk, uf * nrm(k, p), hk, dp, df, dn);
}

// Flux of an owned face of a joint cell, with the offset of the centres
// along the face carried by the gradients (d/dy for an x-face, d/dx for a
// y-face): rp is rpy or rpx, dpt dpy or dpx, dvel duhaty or dvhatx, ddc
// dcoefy or dcoefx.
inline float joint_face_flux(const grid_geom& g, const flow_state& fs, const vec1<float>& vel,
                             const mat1<float>& nrm, const vec1<float>& dc, const mat1<float>& rp,
                             const vec1<float>& dpt, const vec1<float>& dvel, const vec1<float>& ddc, float w,
                             int k, int p, int nb, int b) {
    if (nb > g.ncells) return axis_face_flux(g, fs, vel, nrm, dc, w, k, p, nb);
    const float s = rp(k, p);
    float dp, df, uf;
    if (std::fabs(s) > 1.0e-6f) {
        dp = fs.p(nb) - (fs.p(p) + dpt(p) * s);
        df = w * dc(nb) + (1.0f - w) * (dc(p) + ddc(p) * s);
        uf = w * vel(nb) + (1.0f - w) * (vel(p) + dvel(p) * s);
    } else {
        const float sb = rp(b, nb);
        if (std::fabs(sb) > 1.0e-6f) {
            dp = (fs.p(nb) + dpt(nb) * sb) - fs.p(p);
            df = w * (dc(nb) + ddc(nb) * sb) + (1.0f - w) * dc(p);
            uf = w * (vel(nb) + dvel(nb) * sb) + (1.0f - w) * vel(p);
        } else {
            return axis_face_flux(g, fs, vel, nrm, dc, w, k, p, nb);
        }
    }
    const float hk = fs.hk(k, p);
    return momentum_face_flux(g.ds(k, p), hk, uf * nrm(k, p), hk, df, dp, g.dn(k, p));
}

}  // namespace

void imp_flux_prepare_for(const grid_geom& g, const flow_ctrl& fc, flow_state& fs) {
    const int n = g.ncells;
    const float alpha = fc.relax(var_u);
    vec1<float>& dc = dcoef(fs);
    vec1<float>& anb = anb_ratio(fs);
    vec1<float>& uh = uhat(fs);
    vec1<float>& vh = vhat(fs);
    team_for_nowait(1, n, [&](int p) {
        float s = 0.0f;
        for (int k = 1; k <= g.ncface(p); ++k) s += fs.acoef(k, p);
        const float f = static_cast<float>(fs.iwet(p)) * alpha / floored(s - fs.sp(p));
        dc(p) = g.areap(p) * f;
        anb(p) = s * f;
        const float wet = static_cast<float>(fs.iwet(p));
        uh(p) = wet * (fs.u(p) + dc(p) * fs.dpx(p) * fs.h(p));
        vh(p) = wet * (fs.v(p) + dc(p) * fs.dpy(p) * fs.h(p));
    });
}

void imp_flux_prepare(const grid_geom& g, const flow_ctrl& fc, flow_state& fs) {
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] { imp_flux_prepare_for(g, fc, fs); });
}

void flow_imp_flux_noskew(const grid_geom& g, const interp_state& is, flow_state& fs) {
    owned_face_fluxes(g, 1, g.ncells, fs,
                      [&](int k, int p, int nb, int) { return noskew_face_flux(g, is, fs, k, p, nb); });
}

void flow_imp_flux_skew(const grid_geom& g, const interp_state& is, der_state& ds, const der_settings& dset,
                        flow_state& fs) {
    const int lim = dset.slope_limiter;
    der_gradvec_eval(ds, ds.grad_op_wet, g, lim, uhat(fs), vhat(fs), duhatx(fs), duhaty(fs), dvhatx(fs),
                     dvhaty(fs));
    // Only the faces of joint cells read the gradient of dcoef.
    const int njoint = usable_joint_cells(g);
    if (njoint > 0) der_grad_eval(ds, ds.grad_op_wet, g, lim, dcoef(fs), dcoefx(fs), dcoefy(fs));

    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& uh = uhat(fs);
    const vec1<float>& vh = vhat(fs);
    const vec1<float>& uhy = duhaty(fs);
    const vec1<float>& vhx = dvhatx(fs);
    const vec1<float>& dcx = dcoefx(fs);
    const vec1<float>& dcy = dcoefy(fs);

    // Regular cells: no skewness correction on the faces they own.
    const int nreg = usable_regular_cells(g);
    owned_axis_face_fluxes(
        g, g.cells_regular, nreg, fs,
        [&](int k, int p, int nb, int) { return axis_face_flux(g, fs, uh, g.fnx, dc, is.fintp(k, p), k, p, nb); },
        [&](int k, int p, int nb, int) { return axis_face_flux(g, fs, vh, g.fny, dc, is.fintp(k, p), k, p, nb); });

    // Joint cells: x-faces corrected along y, y-faces along x.
    owned_axis_face_fluxes(
        g, g.cells_joint, njoint, fs,
        [&](int k, int p, int nb, int b) {
            return joint_face_flux(g, fs, uh, g.fnx, dc, g.rpy, fs.dpy, uhy, dcy, is.fintp(k, p), k, p, nb, b);
        },
        [&](int k, int p, int nb, int b) {
            return joint_face_flux(g, fs, vh, g.fny, dc, g.rpx, fs.dpx, vhx, dcx, is.fintp(k, p), k, p, nb, b);
        });

    // Polygonal cells: both centres carried to the common normal of the face.
    owned_face_fluxes(g, 1, g.ncells_poly, fs,
                      [&](int k, int p, int nb, int b) { return poly_skew_face_flux(g, is, fs, k, p, nb, b); });
}

}  // namespace qel
