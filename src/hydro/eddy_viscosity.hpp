#pragma once
// Horizontal eddy viscosity of every cell by the turbulence model
// (hydro_params::turb_model), with the wave and breaking terms when waves
// are present, repaired at the edge of the wet area, and the face viscosity
// visk of the momentum diffusion (zero on every face that is not between two
// wet cells).
//
// The velocity gradients dux, duy, dvx, dvy are read from the flow state,
// where the gradient evaluation of the time step leaves them; the friction
// velocity and drag coefficient come from the last fric_eval.
#include <functional>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/interp_state.hpp"
#include "hydro/wave_forcing.hpp"

namespace qel {

// What the eddy viscosity reads of the boundaries and the structures,
// filled by the flow set-up once they are built.
struct eddy_links {
    // Every cell of every open boundary string with its outward face: the
    // ghost cell across that face takes the cell's viscosity.
    vec1<int> obcells, obfaces;
    // Clears visk on the faces of rubble-mound cells. Skipped when empty.
    std::function<void(flow_state&)> struct_eddyvis;
};

// Scratch copy of the cell viscosity, sized on first use and reused.
struct eddy_work {
    vec1<float> vis0;
};

// The model's cell viscosity for one cell from its inputs (step 1 of
// flow_eddyvis): wet 1 or 0, depth h, speed uv, friction velocity ustar,
// drag coefficient cd, shear rate |S|, wall distance dist, wave term w.
float eddy_cell_value(const hydro_params& hp, int wet, float h, float uv, float ustar, float cd, float shear,
                      float dist, float w);

// Recomputes vis for the active cells (and the ghost cells beyond open
// boundaries and next to wet cells) and visk for every face.
void flow_eddyvis(const grid_geom& g, const hydro_params& hp, const fric_state& fr, const wave_forcing& wf,
                  int run_mode, const interp_state& is, const eddy_links& links, flow_state& fs,
                  eddy_work& work);

// fric_eval followed by flow_eddyvis, with the same results, in one
// team_region.
void fric_eddyvis(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
                  bool morph_now, const wave_forcing& wf, const interp_state& is, const eddy_links& links,
                  flow_state& fs, fric_state& fr, eddy_work& work);

}  // namespace qel
