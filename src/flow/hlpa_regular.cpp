// HLPA (hybrid linear / parabolic approximation) by deferred correction on
// grids whose active cells are all regular Cartesian cells. In normalised
// form the face value is x (2 - x) for an upwind value x in (0, 1): a
// parabola through (0, 0) and (1, 1) with slope 2 at 0; outside (0, 1) the
// face stays upwind.
#include "flow/deferred_correction.hpp"
#include "flow/deferred_frame.hpp"

namespace qel {

namespace {

using namespace defcor_detail;

// c = F (phi_D - phi_C) x, the face value being phi_C + x (phi_D - phi_C).
struct hlpa_rule {
    bool operator()(float pc, float pd, float pu, float f, float, float, float, float& c) const {
        float x;
        if (!far_normalised(pc, pd, pu, x)) return false;
        c = f * (pd - pc) * x;
        return true;
    }
};

}  // namespace

void defcorhlpa(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& phi,
                vec1<float>& su) {
    deferred_alloc(g, st);
    const std::array<comp, 1> cs{comp{&phi, nullptr, nullptr, &st.face_cor}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        far_upwind_pass(g, fs, nullptr, false, cs, hlpa_rule{});
        transfer_active(g, st.face_cor, su);
    });
}

void defcorhlpavec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& u,
                   const vec1<float>& v, vec1<float>& su, vec1<float>& sv) {
    deferred_alloc(g, st);
    const std::array<comp, 2> cs{comp{&u, nullptr, nullptr, &st.face_cor},
                                 comp{&v, nullptr, nullptr, &st.face_cor_v}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        zero_active(g, st.face_cor_v);
        far_upwind_pass(g, fs, nullptr, true, cs, hlpa_rule{});
        transfer_active(g, st.face_cor, su);
        transfer_active(g, st.face_cor_v, sv);
    });
}

}  // namespace qel
