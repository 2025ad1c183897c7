#pragma once
// Loops shared by the deferred-correction routines (deferred_correction.hpp):
// zeroing of the face corrections, the owned-face passes and the transfer
// into the source terms, each a team_for of the caller's one team_region.
// A face is handled by its owner, which writes both of its entries.
//
// The scheme enters as a face rule or a face term (hlpa_regular.cpp,
// hlpa_extrap.cpp, nvd_schemes.cpp): a small value object called per face
// and component, without shared state.
#include <array>
#include <cmath>

#include "control/array1.hpp"
#include "control/team_region.hpp"
#include "flow/deferred_correction.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/interp_face.hpp"

namespace qel::defcor_detail {

// Smallest |phi_D - phi_U| for which a normalised value is formed (far-upwind forms).
inline constexpr float tiny_range = 1.0e-20f;
// Smallest |gradient . distance| for which a normalised value is formed (gradient forms).
inline constexpr float tiny_extrap = 1.0e-10f;
// Smallest sideways offset applied at a joint face.
inline constexpr float tiny_offset = 1.0e-6f;

// The region of a deferred correction holds three passes over the cells
// (zeroing, the owned faces with a division per face, the transfer): three
// passes of heavy cells per cell (a team of 8 was measured to pay from
// about 1,000 cells).
inline constexpr long defcor_passes = 3;

// One transported component: its field, gradients and correction array.
struct comp {
    const vec1<float>* phi = nullptr;
    const vec1<float>* gx = nullptr;
    const vec1<float>* gy = nullptr;
    mat1<float>* cor = nullptr;
};

// face_cor(k, i) = 0 for the faces of the active cells.
inline void zero_active(const grid_geom& g, mat1<float>& cor) {
    team_for(1, g.ncells, [&](int i) {
        float* c = cor.column(i);
        for (int k = 0; k < g.ncface(i); ++k) c[k] = 0.0f;
    });
}

// su(i) -= sum_k face_cor(k, i) for the active cells.
inline void transfer_active(const grid_geom& g, const mat1<float>& cor, vec1<float>& su) {
    team_for(1, g.ncells, [&](int i) {
        const float* c = cor.column(i);
        float s = 0.0f;
        for (int k = 0; k < g.ncface(i); ++k) s += c[k];
        su(i) = su(i) - s;
    });
}

// A face carries a correction only between two wet active cells.
inline bool corrected_neighbour(const grid_geom& g, const flow_state& fs, int nb) {
    return nb <= g.ncells && fs.iwet(nb) != 0;
}

// ---- far-upwind forms ------------------------------------------------------------
// Face pass of the far-upwind forms. For owned face k of wet cell i with
// neighbour L: flux F >= 0 makes i upwind (far-upwind cell across i's
// opposite face), F < 0 makes L upwind (far-upwind cell across L's face k,
// the next cell in the same direction). With far_must_be_wet the face is
// skipped when the far-upwind cell is a ghost or dry cell. rule(pc, pd, pu,
// f, pi, pl, wt, c) returns true and the correction c when it forms one; pi
// and pl are the owner's and neighbour's values, wt the neighbour's
// interpolation weight of the face.
template <std::size_t NC, class Rule>
void far_upwind_pass(const grid_geom& g, const flow_state& fs, const mat1<float>* fintp, bool far_must_be_wet,
                     const std::array<comp, NC>& cs, const Rule& rule) {
    const int n = g.ncells;
    team_for(1, n, [&](int i) {
        if (fs.iwet(i) == 0) return;
        for (int j = 1; j <= g.nface_own(i); ++j) {
            const int k = g.face_own(j, i);
            const int nb = g.cell2cell(k, i);
            if (!corrected_neighbour(g, fs, nb)) continue;
            const int b = g.cell2cell_back(k, i);
            const float f = fs.flux(k, i);
            int ic, id, iu;
            if (f >= 0.0f) {
                const int ko = grid_geom::face_opp(k);
                if (ko == 0) continue;  // not a Cartesian face: no far-upwind cell
                ic = i, id = nb, iu = g.cell2cell(ko, i);
            } else {
                ic = nb, id = i, iu = g.cell2cell(k, nb);
            }
            if (far_must_be_wet && !corrected_neighbour(g, fs, iu)) continue;
            const float wt = fintp != nullptr ? (*fintp)(k, i) : 0.5f;
            for (const comp& c : cs) {
                const vec1<float>& p = *c.phi;
                float cor;
                if (rule(p(ic), p(id), p(iu), f, p(i), p(nb), wt, cor)) {
                    (*c.cor)(k, i) = cor;
                    (*c.cor)(b, nb) = -cor;
                }
            }
        }
    });
}

// ---- gradient forms ---------------------------------------------------------------
// Owned face h of cell gc on a Cartesian or telescoping grid, along x
// (side 2 or 4) or y. Regular rule: no offsets. Joint rule: the owner's
// value shifted along the face when its offset exceeds tiny_offset, else the
// neighbour's; the offset term is the change of the upwind flux
// (acoef + F) phi_g - acoef phi_L. term(f, pc, pd, w, pg, pl, wt) gives the
// scheme's part from the (shifted) values; both entries are written.
template <bool Joint, bool XFace, std::size_t NC, class Term>
inline void axis_face(const grid_geom& g, const flow_state& fs, const mat1<float>* fintp,
                      const std::array<comp, NC>& cs, const Term& term, int gc, int h) {
    const int nb = g.cell2cell(h, gc);
    if (!corrected_neighbour(g, fs, nb)) return;
    const int b = g.cell2cell_back(h, gc);
    const float f = fs.flux(h, gc);
    const mat1<float>& rp = XFace ? g.rpy : g.rpx;
    const mat1<float>& dn = XFace ? g.dnx : g.dny;
    bool shift_g = false, shift_l = false;
    float s = 0.0f, a = 0.0f;
    if constexpr (Joint) {
        a = fs.acoef(h, gc);
        s = rp(h, gc);
        if (std::fabs(s) > tiny_offset) {
            shift_g = true;
        } else {
            s = rp(b, nb);
            shift_l = std::fabs(s) > tiny_offset;
        }
    }
    const bool up_g = f > 0.0f;
    const float d = up_g ? dn(h, gc) : dn(b, nb);
    const float wt = fintp != nullptr ? (*fintp)(h, gc) : 0.5f;
    for (const comp& c : cs) {
        const vec1<float>& p = *c.phi;
        const vec1<float>& gn = XFace ? *c.gx : *c.gy;  // along the face normal
        const vec1<float>& gt = XFace ? *c.gy : *c.gx;  // along the face
        float pg = p(gc), pl = p(nb), cor = 0.0f;
        if (shift_g) {
            const float dl = gt(gc) * s;
            pg = pg + dl;
            cor = (a + f) * dl;
        } else if (shift_l) {
            const float dl = gt(nb) * s;
            pl = pl + dl;
            cor = -a * dl;
        }
        const float w = up_g ? gn(gc) * d : gn(nb) * d;
        cor = cor + (up_g ? term(f, pg, pl, w, pg, pl, wt) : term(f, pl, pg, w, pg, pl, wt));
        (*c.cor)(h, gc) = cor;
        (*c.cor)(b, nb) = -cor;
    }
}

// Owned face h of polygonal cell gc: both values shifted along the face with
// the full gradient vectors, offset term (acoef + F) d_g - acoef d_L, then
// the scheme's part with w = grad(phi_C) . (dnx, dny) seen from the upwind cell.
template <std::size_t NC, class Term>
inline void poly_face(const grid_geom& g, const flow_state& fs, const mat1<float>* fintp,
                      const std::array<comp, NC>& cs, const Term& term, int gc, int h) {
    const int nb = g.cell2cell(h, gc);
    if (!corrected_neighbour(g, fs, nb)) return;
    const int b = g.cell2cell_back(h, gc);
    const float f = fs.flux(h, gc);
    const float a = fs.acoef(h, gc);
    const bool up_g = f > 0.0f;
    const float wt = fintp != nullptr ? (*fintp)(h, gc) : 0.5f;
    for (const comp& c : cs) {
        const vec1<float>& p = *c.phi;
        const vec1<float>& gx = *c.gx;
        const vec1<float>& gy = *c.gy;
        const float dg = gx(gc) * g.rpx(h, gc) + gy(gc) * g.rpy(h, gc);
        const float dl = gx(nb) * g.rpx(b, nb) + gy(nb) * g.rpy(b, nb);
        float cor = (a + f) * dg - a * dl;
        const float pg = p(gc) + dg, pl = p(nb) + dl;
        const float w = up_g ? gx(gc) * g.dnx(h, gc) + gy(gc) * g.dny(h, gc)
                             : gx(nb) * g.dnx(b, nb) + gy(nb) * g.dny(b, nb);
        cor = cor + (up_g ? term(f, pg, pl, w, pg, pl, wt) : term(f, pl, pg, w, pg, pl, wt));
        (*c.cor)(h, gc) = cor;
        (*c.cor)(b, nb) = -cor;
    }
}

// The three face passes of the gradient forms: regular cells (regular rule),
// joint cells (joint rule), polygonal cells 1..ncells_poly (polygon rule),
// each over the owned faces of its wet cells. The regular and joint passes
// run only where the grid built their cell and axis lists (not on meshes).
template <std::size_t NC, class Term>
void gradient_passes(const grid_geom& g, const flow_state& fs, const mat1<float>* fintp,
                     const std::array<comp, NC>& cs, const Term& term) {
    const int nreg = usable_regular_cells(g);
    const int njoint = usable_joint_cells(g);
    const int npoly = g.ncells_poly < g.ncells ? g.ncells_poly : g.ncells;
    team_for(1, nreg, [&](int m) {
        const int gc = g.cells_regular(m);
        if (fs.iwet(gc) == 0) return;
        for (int j = 1; j <= g.nface_own_x(gc); ++j)
            axis_face<false, true>(g, fs, fintp, cs, term, gc, g.face_own_x(j, gc));
        for (int j = 1; j <= g.nface_own_y(gc); ++j)
            axis_face<false, false>(g, fs, fintp, cs, term, gc, g.face_own_y(j, gc));
    });
    team_for(1, njoint, [&](int m) {
        const int gc = g.cells_joint(m);
        if (fs.iwet(gc) == 0) return;
        for (int j = 1; j <= g.nface_own_x(gc); ++j)
            axis_face<true, true>(g, fs, fintp, cs, term, gc, g.face_own_x(j, gc));
        for (int j = 1; j <= g.nface_own_y(gc); ++j)
            axis_face<true, false>(g, fs, fintp, cs, term, gc, g.face_own_y(j, gc));
    });
    team_for(1, npoly, [&](int gc) {
        if (fs.iwet(gc) == 0) return;
        for (int j = 1; j <= g.nface_own(gc); ++j) poly_face(g, fs, fintp, cs, term, gc, g.face_own(j, gc));
    });
}

// Normalised upwind value from the extrapolated far-upwind value
// phi_D - 2 w: 1 - 0.5 (phi_D - phi_C) / w. Returns false when |w| is too
// small or the value is not strictly inside (0, 1) (a NaN fails too).
inline bool extrap_normalised(float pc, float pd, float w, float& x) {
    if (!(std::fabs(w) > tiny_extrap)) return false;
    x = 1.0f - 0.5f * (pd - pc) / w;
    return x > 0.0f && x < 1.0f;
}

// Normalised upwind value (phi_C - phi_U) / (phi_D - phi_U), with the same tests.
inline bool far_normalised(float pc, float pd, float pu, float& x) {
    const float r = pd - pu;
    if (!(std::fabs(r) > tiny_range)) return false;
    x = (pc - pu) / r;
    return x > 0.0f && x < 1.0f;
}

}  // namespace qel::defcor_detail
