// Face fluxes in the Rhie-Chow form: the velocities are interpolated to the
// face and the difference between the interpolated pressure gradient and
// the compact two-point gradient across the face is added back, weighted by
// the face pressure coefficient. On a smooth pressure field the two
// gradients agree and the face carries the interpolated velocity; an
// oscillating pressure drives a flux that damps it.
#include "control/team_region.hpp"
#include "flow/face_flux_loop.hpp"
#include "flow/face_fluxes.hpp"
#include "flow/imp_state.hpp"

namespace qel {

void flow_imp_flux_noskew_rc(const grid_geom& g, const interp_state& is, flow_state& fs) {
    const int n = g.ncells;
    const vec1<float>& dc = dcoef(fs);
    owned_face_fluxes(g, 1, n, fs, [&](int k, int p, int nb, int) {
        const float ds = g.ds(k, p), hk = fs.hk(k, p), dn = g.dn(k, p);
        const float fnx = g.fnx(k, p), fny = g.fny(k, p);
        const float dp = fs.p(nb) - fs.p(p);
        // Boundary face: the owning cell's own values.
        if (nb > n)
            return rhie_chow_face_flux(ds, hk, fs.u(p) * fnx + fs.v(p) * fny, dc(p),
                                       fs.dpx(p) * fnx + fs.dpy(p) * fny, dp, dn);
        const float w = is.fintp(k, p);
        const float uf = w * fs.u(nb) + (1.0f - w) * fs.u(p);
        const float vf = w * fs.v(nb) + (1.0f - w) * fs.v(p);
        const float df = w * dc(nb) + (1.0f - w) * dc(p);
        const float gx = w * fs.dpx(nb) + (1.0f - w) * fs.dpx(p);
        const float gy = w * fs.dpy(nb) + (1.0f - w) * fs.dpy(p);
        return rhie_chow_face_flux(ds, hk, uf * fnx + vf * fny, df, gx * fnx + gy * fny, dp, dn);
    });
}

void flow_imp_flux_skew_rc(const grid_geom& g, const interp_state& is, der_state& ds,
                           const der_settings& dset, flow_state& fs) {
    // Gradients of uhat, vhat and dcoef, the regular and joint cells, and
    // every boundary face and face touching a dry cell are the same as in
    // the pseudo-velocity form; only the interior wet faces of polygonal
    // cells differ and are rewritten below.
    flow_imp_flux_skew(g, is, ds, dset, fs);

    const int n = g.ncells;
    const int npoly = g.ncells_poly;
    const vec1<float>& dc = dcoef(fs);
    const vec1<float>& dcx = dcoefx(fs);
    const vec1<float>& dcy = dcoefy(fs);
    each_cell(1, npoly, work_kind::flow_cells, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            if (nb > n || fs.iwet(p) * fs.iwet(nb) == 0) continue;
            const float ds_ = g.ds(k, p), hk = fs.hk(k, p), dn = g.dn(k, p);
            const float fnx = g.fnx(k, p), fny = g.fny(k, p);
            const float w = is.fintp(k, p);
            // Both centres carried to the common normal of the face.
            const float rxp = g.rpx(k, p), ryp = g.rpy(k, p);
            const float rxn = g.rpx(b, nb), ryn = g.rpy(b, nb);
            const float up = fs.u(p) + fs.dux(p) * rxp + fs.duy(p) * ryp;
            const float un = fs.u(nb) + fs.dux(nb) * rxn + fs.duy(nb) * ryn;
            const float vp = fs.v(p) + fs.dvx(p) * rxp + fs.dvy(p) * ryp;
            const float vn = fs.v(nb) + fs.dvx(nb) * rxn + fs.dvy(nb) * ryn;
            const float dcp = dc(p) + dcx(p) * rxp + dcy(p) * ryp;
            const float dcn = dc(nb) + dcx(nb) * rxn + dcy(nb) * ryn;
            const float dp = (fs.p(nb) + fs.dpx(nb) * rxn + fs.dpy(nb) * ryn) -
                             (fs.p(p) + fs.dpx(p) * rxp + fs.dpy(p) * ryp);
            const float uf = w * un + (1.0f - w) * up;
            const float vf = w * vn + (1.0f - w) * vp;
            const float df = w * dcn + (1.0f - w) * dcp;
            const float gx = w * fs.dpx(nb) + (1.0f - w) * fs.dpx(p);
            const float gy = w * fs.dpy(nb) + (1.0f - w) * fs.dpy(p);
            const float f =
                rhie_chow_face_flux(ds_, hk, uf * fnx + vf * fny, df, gx * fnx + gy * fny, dp, dn);
            store_face_flux(fs, k, p, b, nb, f);
        }
    });
}

}  // namespace qel
