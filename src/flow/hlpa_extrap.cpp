// HLPA by deferred correction with gradient extrapolation, for grids with
// joint or polygonal cells: the far-upwind value, which such a face has no
// cell for in line with it, is extrapolated with the upwind cell's gradient,
// and where the two centres of a face are not on one normal the cell values
// are first shifted along the face (deferred_frame.hpp).
#include "flow/deferred_correction.hpp"
#include "flow/deferred_frame.hpp"

namespace qel {

namespace {

using namespace defcor_detail;

// F (phi_D - phi_C) x with x from the extrapolated far-upwind value; 0 when
// no normalised value in (0, 1) can be formed.
struct hlpa_term {
    float operator()(float f, float pc, float pd, float w, float, float, float) const {
        float x;
        if (!extrap_normalised(pc, pd, w, x)) return 0.0f;
        return f * (pd - pc) * x;
    }
};

}  // namespace

void defcorhlpagrad(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& phi,
                    const vec1<float>& gx, const vec1<float>& gy, vec1<float>& su) {
    deferred_alloc(g, st);
    const std::array<comp, 1> cs{comp{&phi, &gx, &gy, &st.face_cor}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        gradient_passes(g, fs, nullptr, cs, hlpa_term{});
        transfer_active(g, st.face_cor, su);
    });
}

void defcorhlpagradvec(const grid_geom& g, const flow_state& fs, deferred_state& st, const vec1<float>& u,
                       const vec1<float>& v, const vec1<float>& dux, const vec1<float>& duy,
                       const vec1<float>& dvx, const vec1<float>& dvy, vec1<float>& su, vec1<float>& sv) {
    deferred_alloc(g, st);
    const std::array<comp, 2> cs{comp{&u, &dux, &duy, &st.face_cor}, comp{&v, &dvx, &dvy, &st.face_cor_v}};
    team_region(team_size(defcor_passes * g.ncells, work_kind::heavy_cells), [&] {
        zero_active(g, st.face_cor);
        zero_active(g, st.face_cor_v);
        gradient_passes(g, fs, nullptr, cs, hlpa_term{});
        transfer_active(g, st.face_cor, su);
        transfer_active(g, st.face_cor_v, sv);
    });
}

}  // namespace qel
