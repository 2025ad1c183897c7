/*
 * Sizes the scratch arrays of the deferred corrections and routes the momentum correction to the
 * routine that fits scheme and grid. The choice is made in defcor_momentum_form alone and
 * defcor_momentum switches on its answer, so a caller asking for the form sees the same decision.
 */
#include "flow/deferred_correction.hpp"

#include "flow/offset_correction.hpp"
#include "grid/face_slots.hpp"

namespace qel {

void deferred_alloc(const grid_geom& g, deferred_state& st) {
    const std::size_t nt = face_columns(g);
    // On a match the old values stay; one array of the wrong size reallocates and zeroes all four.
    if (face_shaped(g, st.face_cor) && face_shaped(g, st.face_cor_v) && st.gx.size() == nt &&
        st.gy.size() == nt) {
        return;
    }
    face_array_alloc(g, st.face_cor, 0.0f);
    face_array_alloc(g, st.face_cor_v, 0.0f);
    st.gx.assign(nt, 0.0f);
    st.gy.assign(nt, 0.0f);
}

defcor_form defcor_momentum_form(int scheme, const grid_geom& g) {
    const bool regular = g.ncells_regular >= g.ncells;
    // Tested before the range below, which also spans 5 to 9: with joint cells, scheme 7 stops
    // here while 12 goes on to offset.
    if (scheme == 5 || nvd_for_scheme(scheme) != nullptr) return defcor_form::bounded;
    if (scheme >= 1 && scheme <= 18 && !regular) return defcor_form::offset;
    return defcor_form::none;
}

void defcor_momentum(int scheme, const grid_geom& g, const interp_state& is, flow_state& fs,
                     deferred_state& st) {
    const bool regular = g.ncells_regular >= g.ncells;
    switch (defcor_momentum_form(scheme, g)) {
        case defcor_form::bounded:
            if (scheme == 5) {
                if (regular) {
                    defcorhlpavec(g, fs, st, fs.u, fs.v, fs.su, fs.sv);
                } else {
                    defcorhlpagradvec(g, fs, st, fs.u, fs.v, fs.dux, fs.duy, fs.dvx, fs.dvy, fs.su, fs.sv);
                }
            } else if (regular) {
                defcorgammavec(g, is, fs, st, nvd_for_scheme(scheme), fs.u, fs.v, fs.su, fs.sv);
            } else {
                defcorgammagradvec(g, is, fs, st, nvd_for_scheme(scheme), fs.u, fs.v, fs.dux, fs.duy, fs.dvx,
                                   fs.dvy, fs.su, fs.sv);
            }
            break;
        case defcor_form::offset:
            defcorparagradvec(g, fs, st, fs.dux, fs.duy, fs.dvx, fs.dvy, fs.su, fs.sv);
            break;
        case defcor_form::none:
            break;
    }
}

}  // namespace qel
