#include "flow/offset_correction.hpp"

#include <cmath>

#include "control/team_region.hpp"
#include "flow/deferred_frame.hpp"
#include "grid/face_slots.hpp"
#include "numerics/der_eval.hpp"

namespace qel {

namespace {

using namespace defcor_detail;

// The loops below end without a barrier (team_for_nowait): the caller
// places them between the passes.

// face_cor(k, c) = 0 for the faces of the listed cells.
inline void zero_listed(const grid_geom& g, const vec1<int>& cells, int n, mat1<float>& cor) {
    team_for_nowait(1, n, [&](int m) {
        const int c = cells(m);
        float* p = cor.column(c);
        for (int k = 0; k < g.ncface(c); ++k) p[k] = 0.0f;
    });
}

// face_cor(k, c) = 0 for the cells 1..n, the unused slots of cells with
// fewer faces than the most too (nothing reads them): one stretch of
// memory, cleared by one call per thread instead of one per cell.
inline void zero_first(int n, mat1<float>& cor) {
    if (n < 1) return;
    float* p = cor.column(1);
    const std::ptrdiff_t len = static_cast<std::ptrdiff_t>(n) * static_cast<std::ptrdiff_t>(cor.size1());
    team_for_nowait(std::ptrdiff_t{0}, len - 1, [&](std::ptrdiff_t k) { p[k] = 0.0f; });
}

inline float face_sum(const grid_geom& g, const mat1<float>& cor, int c) {
    const float* p = cor.column(c);
    float s = 0.0f;
    for (int k = 0; k < g.ncface(c); ++k) s += p[k];
    return s;
}

// su(c) -= sum_k face_cor(k, c) for the listed cells, wet or dry.
inline void transfer_listed(const grid_geom& g, const vec1<int>& cells, int n, const mat1<float>& cor,
                            vec1<float>& su) {
    team_for_nowait(1, n, [&](int m) {
        const int c = cells(m);
        su(c) = su(c) - face_sum(g, cor, c);
    });
}

inline void transfer_first(const grid_geom& g, int n, const mat1<float>& cor, vec1<float>& su) {
    team_for_nowait(1, n, [&](int i) { su(i) = su(i) - face_sum(g, cor, i); });
}

// Owned x face (XFace) or y face h of joint cell gc: the owner's value is
// shifted when its offset exceeds the limit, otherwise the neighbour's;
// with neither offset the face gets no correction.
template <bool XFace, std::size_t NC>
inline void joint_face(const grid_geom& g, const flow_state& fs, const std::array<comp, NC>& cs, int gc,
                       int h) {
    const int nb = g.cell2cell(h, gc);
    if (!corrected_neighbour(g, fs, nb)) return;
    const int b = g.cell2cell_back(h, gc);
    const mat1<float>& rp = XFace ? g.rpy : g.rpx;
    const float a = fs.acoef(h, gc);
    const float f = fs.flux(h, gc);
    const float s = rp(h, gc);
    if (std::fabs(s) > tiny_offset) {
        for (const comp& c : cs) {
            const vec1<float>& gt = XFace ? *c.gy : *c.gx;
            const float cor = (a + f) * gt(gc) * s;
            (*c.cor)(h, gc) = cor;
            (*c.cor)(b, nb) = -cor;
        }
        return;
    }
    const float sb = rp(b, nb);
    if (std::fabs(sb) > tiny_offset) {
        for (const comp& c : cs) {
            const vec1<float>& gt = XFace ? *c.gy : *c.gx;
            const float cor = -a * gt(nb) * sb;
            (*c.cor)(h, gc) = cor;
            (*c.cor)(b, nb) = -cor;
        }
    }
}

// Owned face h of cell gc without a correction: 0 on both sides (the
// ghost's excepted, and a missing neighbour's).
template <std::size_t NC>
inline void zero_face(const grid_geom& g, const std::array<comp, NC>& cs, int gc, int h) {
    const int nb = g.cell2cell(h, gc);
    const int b = g.cell2cell_back(h, gc);
    for (const comp& c : cs) {
        (*c.cor)(h, gc) = 0.0f;
        if (nb >= 1 && nb <= g.ncells) (*c.cor)(b, nb) = 0.0f;
    }
}

// The face arrays the passes read and write have the grid's face shape.
template <std::size_t NC>
void offset_face_check(const grid_geom& g, const flow_state& fs, const std::array<comp, NC>& cs) {
    require_face_shape(g, "the offset correction", "cell2cell", g.cell2cell, "cell2cell_back",
                       g.cell2cell_back, "rpx", g.rpx, "rpy", g.rpy, "acoef", fs.acoef, "flux", fs.flux);
    for (const comp& c : cs) require_face_shape(g, "the offset correction", "face_cor", *c.cor);
}

// Owned faces of polygonal cell gc: both values shifted with the full
// gradients,
//   cor = (a + F) (grad phi_g . r_g) - a (grad phi_L . r_L),
// stored as cor on the owner's side and -cor on the neighbour's. Faces
// toward a ghost or dry neighbour are left alone, or with ZeroRest get 0
// on both sides (the ghost's excepted).
template <bool ZeroRest = false, std::size_t NC>
inline void polygon_faces(const grid_geom& g, const flow_state& fs, const std::array<comp, NC>& cs, int gc) {
    const face_slots slot(g);
    const int n = g.ncells;
    const int* c2c = g.cell2cell.data();
    const int* back = g.cell2cell_back.data();
    const float* rpxa = g.rpx.data();
    const float* rpya = g.rpy.data();
    const float* ac = fs.acoef.data();
    const float* fl = fs.flux.data();
    for (int j = 1; j <= g.nface_own(gc); ++j) {
        const std::ptrdiff_t io = slot(g.face_own(j, gc), gc);
        const int nb = c2c[io];
        if (!corrected_neighbour(g, fs, nb)) {
            if constexpr (ZeroRest) {
                for (const comp& c : cs) {
                    float* cor = c.cor->data();
                    cor[io] = 0.0f;
                    if (nb >= 1 && nb <= n) cor[slot(back[io], nb)] = 0.0f;
                }
            }
            continue;
        }
        const std::ptrdiff_t in = slot(back[io], nb);
        const float a = ac[io];
        const float f = fl[io];
        const float rxp = rpxa[io], ryp = rpya[io], rxn = rpxa[in], ryn = rpya[in];
        for (const comp& c : cs) {
            const vec1<float>& gx = *c.gx;
            const vec1<float>& gy = *c.gy;
            float* cor = c.cor->data();
            const float dg = gx(gc) * rxp + gy(gc) * ryp;
            const float dl = gx(nb) * rxn + gy(nb) * ryn;
            const float v = (a + f) * dg - a * dl;
            cor[io] = v;
            cor[in] = -v;
        }
    }
}

inline bool has_ghost_neighbour(const grid_geom& g, int c) {
    for (int k = 1; k <= g.ncface(c); ++k)
        if (g.cell2cell(k, c) > g.ncells) return true;
    return false;
}

// The passes: zero the joint and the polygonal cells, joint pass, polygon
// pass, transfer at the joint and at the polygonal cells. Each face is
// owned by one cell, whose pass writes both of its slots; the components
// write arrays of their own. The transfers wait for the face passes, and
// the second transfer for the first (a joint cell may also be among the
// first npoly).
// skip_boundary_polygons: the momentum form's polygon pass leaves out every
// cell with a ghost neighbour.
template <std::size_t NC>
void offset_correction(const grid_geom& g, const flow_state& fs, const std::array<comp, NC>& cs,
                       const std::array<vec1<float>*, NC>& sus, bool skip_boundary_polygons) {
    const int njoint = usable_joint_cells(g);
    const int npoly = g.ncells_poly < g.ncells ? g.ncells_poly : g.ncells;
    offset_face_check(g, fs, cs);
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        if (njoint > 0)
            for (const comp& c : cs) zero_listed(g, g.cells_joint, njoint, *c.cor);
        for (const comp& c : cs) zero_first(npoly, *c.cor);
        team_barrier();
        if (njoint > 0) {
            team_for_nowait(1, njoint, [&](int m) {
                const int gc = g.cells_joint(m);
                if (fs.iwet(gc) == 0) return;
                for (int j = 1; j <= g.nface_own_x(gc); ++j)
                    joint_face<true>(g, fs, cs, gc, g.face_own_x(j, gc));
                for (int j = 1; j <= g.nface_own_y(gc); ++j)
                    joint_face<false>(g, fs, cs, gc, g.face_own_y(j, gc));
            });
        }
        team_for(1, npoly, [&](int gc) {
            if (fs.iwet(gc) == 0) return;
            if (skip_boundary_polygons && has_ghost_neighbour(g, gc)) return;
            polygon_faces(g, fs, cs, gc);
        });
        if (njoint > 0) {
            for (std::size_t n = 0; n < NC; ++n)
                transfer_listed(g, g.cells_joint, njoint, *cs[n].cor, *sus[n]);
            team_barrier();
        }
        for (std::size_t n = 0; n < NC; ++n) transfer_first(g, npoly, *cs[n].cor, *sus[n]);
    });
}

std::array<comp, 2> momentum_comps(const flow_state& fs, deferred_state& st) {
    return {comp{nullptr, &fs.dux, &fs.duy, &st.face_cor}, comp{nullptr, &fs.dvx, &fs.dvy, &st.face_cor_v}};
}

}  // namespace

bool offset_in_team_usable(const grid_geom& g) {
    return usable_joint_cells(g) == 0 && g.ncells_poly >= g.ncells;
}

void offset_in_team_prepare(const grid_geom& g, const flow_state& fs, deferred_state& st) {
    deferred_alloc(g, st);
    offset_face_check(g, fs, momentum_comps(fs, st));
}

// Each face is owned by exactly one active cell, whose iteration writes
// both of its slots, corrected or 0: every face slot of the active cells
// is written once, without a clearing pass. The iteration of cell gc reads
// acoef in the slots of the faces gc owns only, as the momentum face pass
// of the same cell left them.
void offset_in_team_pass_for(const grid_geom& g, const flow_state& fs, deferred_state& st) {
    const std::array<comp, 2> cs = momentum_comps(fs, st);
    const int n = g.ncells;
    team_for(1, n, [&](int gc) {
        if (fs.iwet(gc) == 0 || has_ghost_neighbour(g, gc)) {
            for (int j = 1; j <= g.nface_own(gc); ++j) zero_face(g, cs, gc, g.face_own(j, gc));
            return;
        }
        polygon_faces<true>(g, fs, cs, gc);
    });
}

void offset_in_team_transfer_for(const grid_geom& g, const deferred_state& st, flow_state& fs) {
    transfer_first(g, g.ncells, st.face_cor, fs.su);
    transfer_first(g, g.ncells, st.face_cor_v, fs.sv);
}

void defcorparagrad(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& gx,
                    const vec1<float>& gy, vec1<float>& su) {
    deferred_alloc(g, st);
    offset_correction<1>(g, fs, {comp{nullptr, &gx, &gy, &st.face_cor}}, {&su}, false);
}

void defcorparagradvec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& dux,
                       const vec1<float>& duy, const vec1<float>& dvx, const vec1<float>& dvy,
                       vec1<float>& su, vec1<float>& sv) {
    deferred_alloc(g, st);
    offset_correction<2>(g, fs,
                         {comp{nullptr, &dux, &duy, &st.face_cor}, comp{nullptr, &dvx, &dvy, &st.face_cor_v}},
                         {&su, &sv}, true);
}

void defcorpara(const grid_geom& g, const flow_state& fs, der_state& ders, const der_settings& dset,
                deferred_state& st, const vec1<float>& phi, vec1<float>& su) {
    deferred_alloc(g, st);
    st.gx.fill(0.0f);
    st.gy.fill(0.0f);
    der_grad_eval_recon(ders, ders.grad_op_wet, g, dset.slope_limiter, phi, st.gx, st.gy);
    defcorparagrad(g, fs, st, st.gx, st.gy, su);
}

}  // namespace qel
