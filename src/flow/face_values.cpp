#include "flow/face_values.hpp"

#include <cmath>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/face_slope_fit.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

// The pressure gradient of a wet polygonal cell from the faces it shares
// with wet cells only,
//   grad p = M^-1 sum_k (p_k - p_P) ds_k,  M = sum_k ds_k (f_k (x_N - x_P))^T,
// where the face value p_k = p_P + f_k (p_N - p_P) is exact for a linear
// level at the point f_k of the way from P's centre to N's. The plain
// Green-Gauss sum takes a wall or dry face at the cell's own level and
// misses the skew of the face point: a level that slopes uniformly against
// a wind or a pressure gradient then gives a wrong slope at the cells along
// a wall (or on skewed cells), and the force left over drives a current
// that never stops. This form gives the slope of any linear level exactly.
// A cell whose wet faces span the plane poorly (as a triangle in a corner,
// with one wet face) takes the least-squares slope through the wet cells of
// the two rings around it; with too few of those it keeps the Green-Gauss
// sum.
void poly_pgrad(const grid_geom& g, flow_state& fs, int i) {
    const float pc = fs.p(i);
    const float xc = g.x(i), yc = g.y(i);
    face_slope_fit fit;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb < 1 || fs.iwet(nb) != 1) continue;
        // The share of the way to N's centre at which the face lies (as
        // the face interpolation weighs the two cells).
        const int kb = g.cell2cell_back(k, i);
        const float dpn = std::sqrt(g.rnx(k, i) * g.rnx(k, i) + g.rny(k, i) * g.rny(k, i));
        const float dnn = std::sqrt(g.rnx(kb, nb) * g.rnx(kb, nb) + g.rny(kb, nb) * g.rny(kb, nb));
        const float w = dpn / (dpn + dnn);
        fit.add(g.dsx(k, i), g.dsy(k, i), fs.pk(k, i) - pc, w * (g.x(nb) - xc), w * (g.y(nb) - yc));
    }
    const float a = g.areap(i);
    if (fit.solve(0.25f * a * a, fs.dpx(i), fs.dpy(i))) return;
    // Too few wet faces to span the plane (a triangle in a corner): the
    // least-squares slope through the wet cells of the two rings around it,
    //   sum_j d_j d_j^T grad p = sum_j d_j (p_j - p_P),  d_j = x_j - x_P.
    float axx = 0.0f, axy = 0.0f, ayy = 0.0f, bx = 0.0f, by = 0.0f;
    const int n = g.ncells;
    auto add = [&](int j) {
        const float dx = g.x(j) - xc, dy = g.y(j) - yc, dp = fs.p(j) - pc;
        axx += dx * dx;
        axy += dx * dy;
        ayy += dy * dy;
        bx += dx * dp;
        by += dy * dp;
    };
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb < 1 || nb > n || fs.iwet(nb) != 1) continue;
        add(nb);
        for (int m = 1; m <= g.ncface(nb); ++m) {
            const int j = g.cell2cell(m, nb);
            if (j < 1 || j > n || j == i || fs.iwet(j) != 1) continue;
            add(j);
        }
    }
    const float dl = axx * ayy - axy * axy;
    if (!(std::fabs(dl) > 0.01f * a * a)) return;
    fs.dpx(i) = (ayy * bx - axy * by) / dl;
    fs.dpy(i) = (axx * by - axy * bx) / dl;
}

// The face depths and the pressure gradient of every active cell from the
// face pressures pk, in a team_region body (team_for_nowait over the cells,
// as the cell-wise face pass that forms them).
void face_depth_pgrad_pass(const grid_geom& g, const hydro_params& hp, flow_state& fs) {
    const int n = g.ncells;
    const int npoly = g.ncells_poly;
    const float hmin = hp.hmin;
    team_for_nowait(1, n, [&](int i) {
        // The face values enter relative to the cell's own value: the face
        // vectors of a closed cell sum to zero, so the gradient is the same,
        // but a level that is uniform gives exactly zero instead of the
        // rounding of the products, which would drive currents in still water.
        const float pc = fs.p(i);
        const float* pki = fs.pk.column(i);
        const float* dsx = g.dsx.column(i);
        const float* dsy = g.dsy.column(i);
        const float* zbk = g.zbk.column(i);
        float* hki = fs.hk.column(i);
        float sx = 0.0f, sy = 0.0f;
        for (int k = 0; k < g.ncface(i); ++k) {
            const float pk = pki[k];
            sx += (pk - pc) * dsx[k];
            sy += (pk - pc) * dsy[k];
            const float hk = pk * flow_grav_inv - zbk[k];
            hki[k] = hmin > hk ? hmin : hk;
        }
        fs.dpx(i) = sx / g.areap(i);
        fs.dpy(i) = sy / g.areap(i);
        if (i <= npoly && fs.iwet(i) == 1) poly_pgrad(g, fs, i);
    });
}

}  // namespace

void flow_face_depth_pgrad(const grid_geom& g, const hydro_params& hp, flow_state& fs) {
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] { face_depth_pgrad_pass(g, hp, fs); });
}

void flow_grad_interp(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const interp_state& is,
                      der_state& ds, const der_settings& dset, flow_state& fs) {
    // One region for the three: the velocity gradients (where they can be
    // evaluated in the region), the face pressures, and the face depths and
    // pressure gradient, which read the pressures of all the cell's faces.
    der_gradvec_team grad(ds, ds.grad_op_wet, g, dset.slope_limiter, fs.dux, fs.duy, fs.dvx, fs.dvy);
    if (!grad.usable())
        der_gradvec_eval(ds, ds.grad_op_wet, g, dset.slope_limiter, fs.u, fs.v, fs.dux, fs.duy, fs.dvx,
                         fs.dvy);
    const bool cellwise = interp_cellwise_ready(g, is, fs.pk);
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        if (grad.usable()) grad.pass(fs.u, fs.v);
        if (cellwise) {
            interp_scal_cell2face_cells_team(g, is, fs.iwet, fs.p, face_interp_wetdry, fs.pk);
        } else {
            // Formed face by face: each owner writes both sides.
            interp_scal_cell2face_team(g, is, fs.iwet, fc.skewcor, fs.p, face_interp_wetdry, fs.pk);
            team_barrier();
        }
        face_depth_pgrad_pass(g, hp, fs);
    });
    if (grad.usable()) grad.finish();
}

}  // namespace qel
