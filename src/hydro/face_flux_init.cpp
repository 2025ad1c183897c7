#include "hydro/face_flux_init.hpp"

#include "control/team_region.hpp"

namespace qel {

void flow_convflux(const grid_geom& g, const mat1<float>& face_wt, flow_state& fs,
                   const std::function<void(flow_state&)>& boundary_fluxes) {
    // Every face is owned by exactly one cell, which writes both of its
    // sides: no two threads write the same entry. The face flux of a cell's
    // owned faces is the weight of a physics kernel per cell.
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        for (int j = 1; j <= g.nfaces_own(i); ++j) {
            const int k = g.faces_own(j, i);
            const int nb = g.cell2cell(k, i);
            const int kb = g.cell2cell_back(k, i);
            const float w = face_wt(k, i);
            const float fnx = g.fnx(k, i), fny = g.fny(k, i);
            const float un_p = fnx * fs.u(i) + fny * fs.v(i);
            const float un_n = fnx * fs.u(nb) + fny * fs.v(nb);
            const float wet = static_cast<float>(fs.iwet(i) * fs.iwet(nb));
            const float f = g.ds(k, i) * fs.hk(k, i) * wet * ((1.0f - w) * un_p + w * un_n);
            fs.flux(k, i) = f;
            fs.flux(kb, nb) = -f;
        }
    });
    if (boundary_fluxes) boundary_fluxes(fs);
}

}  // namespace qel
