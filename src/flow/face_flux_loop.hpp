#pragma once
// The loop over owned faces shared by the face-flux routines. Each face owned
// by cells first..last gets flux(k, p) = f on its owner and -f seen from the
// neighbour, with f = 0 where either side is dry and
// f = face_flux(k, p, nb, b) otherwise (nb the neighbour, b the face's number
// seen from it). Every face is written by its owner only. The loops are
// those of a flow step (work_kind::flow_cells).
#include "control/team_region.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"

namespace qel {

inline void store_face_flux(flow_state& fs, int k, int p, int b, int nb, float f) {
    fs.flux(k, p) = f;
    fs.flux(b, nb) = -f;
}

template <class FaceFlux>
void owned_face_fluxes(const grid_geom& g, int first, int last, flow_state& fs, const FaceFlux& face_flux) {
    each_cell(first, last, work_kind::flow_cells, [&](int p) {
        for (int m = 1; m <= g.nfaces_own(p); ++m) {
            const int k = g.faces_own(m, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            const float f = fs.iwet(p) * fs.iwet(nb) == 0 ? 0.0f : face_flux(k, p, nb, b);
            store_face_flux(fs, k, p, b, nb, f);
        }
    });
}

// The same over the faces owned by the listed cells cells(1..ncells), taken
// by direction: x_flux on their x-faces, y_flux on their y-faces.
template <class CellList, class XFlux, class YFlux>
void owned_axis_face_fluxes(const grid_geom& g, const CellList& cells, int ncells, flow_state& fs,
                            const XFlux& x_flux, const YFlux& y_flux) {
    each_cell(1, ncells, work_kind::flow_cells, [&](int m) {
        const int p = cells(m);
        for (int j = 1; j <= g.nfaces_own_x(p); ++j) {
            const int k = g.faces_own_x(j, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            const float f = fs.iwet(p) * fs.iwet(nb) == 0 ? 0.0f : x_flux(k, p, nb, b);
            store_face_flux(fs, k, p, b, nb, f);
        }
        for (int j = 1; j <= g.nfaces_own_y(p); ++j) {
            const int k = g.faces_own_y(j, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            const float f = fs.iwet(p) * fs.iwet(nb) == 0 ? 0.0f : y_flux(k, p, nb, b);
            store_face_flux(fs, k, p, b, nb, f);
        }
    });
}

}  // namespace qel
