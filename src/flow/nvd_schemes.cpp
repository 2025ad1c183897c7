// Bounded normalised-variable schemes (GAMMA, CUBISTA, ALVSMART, HOAB) by
// deferred correction. The scheme is the weight function passed in: with
// the normalised upwind value x in (0, 1), beta = weight(x) moves the face
// value from the upwind value toward the linearly interpolated one,
// phi_f = phi_C + beta (phi_lin - phi_C); beta = 2 reaches the downwind
// value between equal cells. The weight is called only for x in (0, 1);
// without a weight function (nullptr) the faces stay upwind.
#include "flow/deferred_correction.hpp"
#include "flow/deferred_frame.hpp"

namespace qel {

namespace {

using namespace defcor_detail;

// F beta (phi_lin - phi_C), phi_lin = wt phi_L + (1 - wt) phi_g.
inline float nvd_flux(nvd_fn weight, float x, float f, float pc, float pg, float pl, float wt) {
    const float beta = weight(x);
    const float lin = wt * pl + (1.0f - wt) * pg;
    return f * beta * (lin - pc);
}

struct nvd_rule {
    nvd_fn weight;
    bool operator()(float pc, float pd, float pu, float f, float pi, float pl, float wt, float& c) const {
        float x;
        if (!far_normalised(pc, pd, pu, x)) return false;
        c = nvd_flux(weight, x, f, pc, pi, pl, wt);
        return true;
    }
};

struct nvd_term {
    nvd_fn weight;
    float operator()(float f, float pc, float pd, float w, float pg, float pl, float wt) const {
        float x;
        if (!extrap_normalised(pc, pd, w, x)) return 0.0f;
        return nvd_flux(weight, x, f, pc, pg, pl, wt);
    }
};

}  // namespace

void defcorgamma(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                 nvd_fn weight, const vec1<float>& phi, vec1<float>& su) {
    if (weight == nullptr) return;
    deferred_alloc(g, st);
    const std::array<comp, 1> cs{comp{&phi, nullptr, nullptr, &st.face_cor}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        far_upwind_pass(g, fs, &is.fintp, true, cs, nvd_rule{weight});
        transfer_active(g, st.face_cor, su);
    });
}

void defcorgammavec(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                    nvd_fn weight, const vec1<float>& u, const vec1<float>& v, vec1<float>& su,
                    vec1<float>& sv) {
    if (weight == nullptr) return;
    deferred_alloc(g, st);
    const std::array<comp, 2> cs{comp{&u, nullptr, nullptr, &st.face_cor},
                                 comp{&v, nullptr, nullptr, &st.face_cor_v}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        zero_active(g, st.face_cor_v);
        far_upwind_pass(g, fs, &is.fintp, false, cs, nvd_rule{weight});
        transfer_active(g, st.face_cor, su);
        transfer_active(g, st.face_cor_v, sv);
    });
}

void defcorgammagrad(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                     nvd_fn weight, const vec1<float>& phi, const vec1<float>& gx, const vec1<float>& gy,
                     vec1<float>& su) {
    if (weight == nullptr) return;
    deferred_alloc(g, st);
    const std::array<comp, 1> cs{comp{&phi, &gx, &gy, &st.face_cor}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        gradient_passes(g, fs, &is.fintp, cs, nvd_term{weight});
        transfer_active(g, st.face_cor, su);
    });
}

void defcorgammagradvec(const grid_geom& g, const interp_state& is, const flow_state& fs, deferred_state& st,
                        nvd_fn weight, const vec1<float>& u, const vec1<float>& v, const vec1<float>& dux,
                        const vec1<float>& duy, const vec1<float>& dvx, const vec1<float>& dvy,
                        vec1<float>& su, vec1<float>& sv) {
    if (weight == nullptr) return;
    deferred_alloc(g, st);
    const std::array<comp, 2> cs{comp{&u, &dux, &duy, &st.face_cor}, comp{&v, &dvx, &dvy, &st.face_cor_v}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        zero_active(g, st.face_cor_v);
        gradient_passes(g, fs, &is.fintp, cs, nvd_term{weight});
        transfer_active(g, st.face_cor, su);
        transfer_active(g, st.face_cor_v, sv);
    });
}

}  // namespace qel
