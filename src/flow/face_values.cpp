#include "flow/face_values.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "flow/poly_depth_slope.hpp"
#include "hydro/wetting_drying.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

// The pressure gradient of a wet polygonal cell as the pressure force per
// unit area its faces carry over its depth, grad p = (h grad p)_P / h_P
// (poly_depth_slope, from the face pressures pk); false for a cell without
// one, which keeps the Green-Gauss sum (that takes a wall or dry face at the
// cell's own level and misses the skew of the face point).
bool poly_pgrad(const grid_geom& g, const mat1<float>* share, flow_state& fs, int i) {
    const float pc = fs.p(i);
    const float hc = fs.h(i);
    const float* pki = fs.pk.column(i);
    float gx = 0.0f, gy = 0.0f;
    if (!poly_depth_slope(
            g, fs, i, 0.0f, [&](int k, int, float) { return pki[k - 1] - pc; },
            [&](int j) { return fs.p(j) - pc; }, share, gx, gy))
        return false;
    fs.dpx(i) = gx / hc;
    fs.dpy(i) = gy / hc;
    return true;
}

// The face depths and the pressure gradient of every active cell from the
// face pressures pk, in a team_region body (team_for_nowait over the cells,
// as the cell-wise face pass that forms them); the face shares of the
// polygonal cells from `share` where given (poly_face_shares).
void face_depth_pgrad_pass(const grid_geom& g, const hydro_params& hp, const mat1<float>* share,
                           flow_state& fs) {
    const int n = g.ncells;
    const int npoly = g.ncells_poly;
    const float hmin = hp.hmin;
    const bool cartesian = npoly < 1;
    // The level of active cell x at the start of the step: p1 / g, or for a
    // cell dry then the water it held, zb + h1 (its level followed its
    // neighbours); the levels as they stand where the step has no start yet
    // (the set-up).
    const bool started =
        fs.p1.size() >= fs.p.size() && fs.h1.size() >= fs.p.size() && fs.iwet1.size() >= fs.p.size();
    const auto start_level = [&](int x) {
        if (!started) return fs.p(x) * flow_grav_inv;
        return fs.iwet1(x) == 1 ? fs.p1(x) * flow_grav_inv : g.zb(x) + fs.h1(x);
    };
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
        const int nf = g.ncface(i);
        if (!cartesian) {
            // A polygon's faces keep the mean bed; a wet polygon's gradient
            // is its own (poly_pgrad), and the Green-Gauss sum is formed
            // only for a cell without one.
            for (int k = 0; k < nf; ++k) {
                const float hk = pki[k] * flow_grav_inv - zbk[k];
                hki[k] = hmin > hk ? hmin : hk;
            }
            if (i <= npoly && fs.iwet(i) == 1 && poly_pgrad(g, share, fs, i)) return;
            float sx = 0.0f, sy = 0.0f;
            for (int k = 0; k < nf; ++k) {
                const float pk = pki[k];
                sx += (pk - pc) * dsx[k];
                sy += (pk - pc) * dsy[k];
            }
            fs.dpx(i) = sx / g.areap(i);
            fs.dpy(i) = sy / g.areap(i);
            return;
        }
        float sx = 0.0f, sy = 0.0f;
        const float eta_i = start_level(i);  // at the start of the step
        for (int k = 0; k < nf; ++k) {
            const float pk = pki[k];
            float hk = pk * flow_grav_inv - zbk[k];
            // Water that falls over a step, from a cell whose bed lies above
            // the level beyond it by more than the depth it holds,
            //   eta_d <= zb_u - (eta_u - zb_u),
            // flows over the edge of that bed: the face carries the depth
            // the higher cell holds there, hk = eta_u - zb_u, not the depth
            // of the mean bed below the step (a cell at its floor beside a
            // deep cell would pass metres of depth), and the lower cell's
            // water meets the step as a wall, at its own level (it does not
            // feel the falling water's level as a head). As the lower level
            // rises to the step's edge, eta_d -> zb_u, both go over to the
            // face's own values in proportion, r; a lower cell at the edge
            // of a drying flat (less than ten drying depths deep, over from
            // five) keeps the face's level. On a grid of rectangles only.
            //
            // Which cell is the higher one, whether the face is a step and
            // r are decided from the levels the step started from, as the
            // wet and dry cells are: within the band the face depth moves
            // by hk / (eta_u - zb_u) for every metre the levels move, a
            // hundred and more where the higher cell holds a few
            // centimetres, and iterations that moved r with the levels
            // swung about the step's edge (a lagoon draining over a rubble
            // mound repeated hundreds of steps as the tide fell past the
            // mound's base). The depth the higher cell holds, eta_u - zb_u,
            // and the face's own depth follow the iterations: a cell whose
            // level an iteration takes below its bed passes nothing over
            // the step.
            float keep = 1.0f;  // share of the face's pressure in the gradient
            if (const int nb = g.cell2cell(k + 1, i); nb <= n && fs.iwet(i) == 1 && fs.iwet(nb) == 1) {
                const float eta_nb = start_level(nb);
                const bool up = eta_i > eta_nb;
                const int u = up ? i : nb;
                const float eta_d = up ? eta_nb : eta_i;  // at the start of the step
                const float held = std::max(0.0f, (up ? eta_i : eta_nb) - g.zb(u));
                const float over = std::max(0.0f, fs.p(u) * flow_grav_inv - g.zb(u));
                if (eta_d < g.zb(u) && over < hk) {
                    const float r = held > 0.0f ? std::max(0.0f, (eta_d - (g.zb(u) - held)) / held) : 0.0f;
                    hk = over + r * (hk - over);
                    if (!up) {
                        const float d_d = pc * flow_grav_inv - g.zb(i);
                        const float deep = std::clamp((d_d - 5.0f * hmin) / (5.0f * hmin), 0.0f, 1.0f);
                        keep = 1.0f - (1.0f - r) * deep;
                    }
                }
            }
            sx += keep * (pk - pc) * dsx[k];
            sy += keep * (pk - pc) * dsy[k];
            hki[k] = hmin > hk ? hmin : hk;
        }
        fs.dpx(i) = sx / g.areap(i);
        fs.dpy(i) = sy / g.areap(i);
    });
}

}  // namespace

void flow_face_depth_pgrad(const grid_geom& g, const hydro_params& hp, flow_state& fs) {
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] { face_depth_pgrad_pass(g, hp, nullptr, fs); });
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
    const mat1<float>* share = poly_face_shares(g, is);
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        if (grad.usable()) grad.pass(fs.u, fs.v);
        if (cellwise) {
            interp_scal_cell2face_cells_team(g, is, fs.iwet, fs.p, face_interp_wetdry, fs.pk);
        } else {
            // Formed face by face: each owner writes both sides.
            interp_scal_cell2face_team(g, is, fs.iwet, fc.skewcor, fs.p, face_interp_wetdry, fs.pk);
            team_barrier();
        }
        face_depth_pgrad_pass(g, hp, share, fs);
    });
    if (grad.usable()) grad.finish();
}

}  // namespace qel
