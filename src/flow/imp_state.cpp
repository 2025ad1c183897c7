#include "flow/imp_state.hpp"

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/face_slots.hpp"

namespace qel {

void imp_alloc(const grid_geom& g, imp_state& st, bool keep_start) {
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    face_array_alloc(g, st.visk_face, 0.0f);
    face_array_alloc(g, st.pp_temp, 0.0f);
    if (keep_start) {
        st.start.cells.assign(static_cast<std::size_t>(iter_start_cell_fields) * nt, 0.0f);
        st.start.faces.assign(static_cast<std::size_t>(iter_start_face_fields) * nf * nt, 0.0f);
    } else {
        std::vector<float>().swap(st.start.cells);
        std::vector<float>().swap(st.start.faces);
    }
}

void imp_check_settings(const flow_ctrl& fc) {
    // The SIMPLEC coefficients divide by 1 - anb_ratio, which stays positive
    // only while the velocity relaxation is at most 1; a relaxation of 0 or
    // less would freeze or reverse the velocity update.
    const float a = fc.relax.size() >= 2 ? fc.relax(var_u) : 0.0f;
    if (!(a > 0.0f && a <= 1.0f))
        diag_error("Velocity relaxation factor out of range:" + free_line(a),
                   "  The velocity relaxation must be greater than 0 and at most 1");
}

}  // namespace qel
