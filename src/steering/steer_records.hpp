#pragma once
#include <vector>
// The steering arrays on the wave model's grid (wave_wgrid) and the
// allocation of both steering records: the wave fields on the flow grid
// (wave_forcing) and wave_wgrid. Wave-grid arrays are (wave_ni, wave_nj),
// element (i, j) of the wave model's input grid, i fastest; vectors on the
// wave grid are in wave-grid axes.
//
// The arrays are allocated once, at the initial coupling step, and live
// until the end of the run; only the four geometry arrays (xc_wg, yc_wg,
// dx_wg, dy_wg) are released, once both interpolation tables are built. The
// work arrays of the transfers and the smoothing are sized here as well and
// reused at every steering cycle. Every array a cycle writes is written
// once here, so that its pages are in place before the first cycle.
#include "control/array1.hpp"
#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/wave_forcing.hpp"
#include "numerics/interp_weights.hpp"
#include "numerics/wave_grid_frame.hpp"
#include "numerics/smooth_flowgrid.hpp"
#include "steering/smooth_wavegrid.hpp"
#include "steering/steering.hpp"
#include "wave/wave_model.hpp"

namespace qel {

// Fields getwave smooths at once after a wave run: the breaking indicator,
// the dissipation, both forcing components and the period.
inline constexpr int getwave_smoothed_fields = 5;

struct wave_wgrid {
    vec1<float> xc_wg, yc_wg;  // (wave_ni), (wave_nj): cell centres from the origin along i and j (m)
    vec1<float> dx_wg, dy_wg;  // (wave_ni), (wave_nj): cell sizes (m)
    mat1<float> wavestrx_wg, wavestry_wg;  // wave forcing after a wave run
    mat1<float> whgt_wg;                   // wave height after a wave run (m)
    mat1<float> wper_wg;                   // wave period after a wave run (s)
    mat1<float> wbrkind_wg;                // breaking indicator after a wave run
    mat1<float> wdiss_wg;                  // dissipation after a wave run
    mat1<float> wunitx_wg, wunity_wg;      // cosine and sine of the wave direction
    mat1<float> depth_wg;                  // still-water depth handed to the wave model (m, down)
    mat1<float> htot_wg;                   // total depth depth_wg + wse_wg; 1e-5 where dry (m)
    mat1<float> wse_wg;                    // water level handed to the wave model (m)
    mat1<float> u_wg, v_wg;                // current in wave-grid axes (m/s)
    intp_coef coef_flwav;                  // flow-to-wave table: per wave cell t = i + ni (j - 1)
    std::vector<char> flow_covers;         // per wave cell t - 1: 1 where a flow cell covers its centre
                                           // (it takes the flow's bed; the others keep their own)
    std::vector<int> edge_beyond;          // per side edge e (0: j = 1, 1: j = nj) and column i, at
                                           // e ni + i - 1: the active flow cell one row beyond the edge, or 0
    bool edge_warned[2] = {false, false};  // the side edges j = 1 and j = nj found in the surf zone
    mat1<float> depth0_wg;                 // depth at the start of the run (sediment on, bed method >= 1)

    // Work arrays, sized once and reused.
    mat1<float> coverage;                   // share of recently wet flow cells around each wave cell
    mat1<int> wave_mask;                    // source mask of the wave-to-flow transfers: 1 everywhere
    mat1<float> flux_xx, flux_xy, flux_yy;  // momentum flux h U U of the wave mass flux
    wave_smooth_work wave_smooth;           // work copies of the wave-grid smoothing
    smooth_work flow_smooth;                // work copies of the flow-grid smoothing
};

// Every wave_forcing array of ncells_total cells: wper (three levels) and
// wlen 1, wet_mark 1 on the active cells deeper than hdry (-zb > hdry), every
// other value 0; the wave-to-flow table sized and empty.
void steer_alloc_flow(const grid_geom& g, float hdry, wave_forcing& wf);
// The geometry and the eight wave-result arrays of sc.wave_ni x sc.wave_nj.
void steer_alloc_wave(const steer_ctrl& sc, wave_wgrid& wg);
// The depth, level and current arrays, the flow-to-wave table (width
// max(nmaxcells_node, 4)) and the work arrays, the smoothing's for
// getwave_smoothed_fields fields.
void steer_init_wave(const steer_ctrl& sc, const grid_geom& g, wave_wgrid& wg);

// The steering initialisation of a coupled run, after the wave model's first
// run: cache names, both records, the wave grid's size, origin, azimuth,
// cell sizes and centres, the depths (the wave model's own), and the bed
// method (a negative one becomes 1; with sediment off it becomes 0; with
// sediment on and a bed method of 1 or more depth0_wg keeps the start depth).
void steer_init(run_control& rc, steer_ctrl& sc, const grid_geom& g, float hdry, bool sed_on, wave_model& wm,
                wave_forcing& wf, wave_wgrid& wg);

// Releases the wave-grid geometry (xc_wg, yc_wg, dx_wg, dy_wg).
void steer_coef_free(wave_wgrid& wg);

// The wave grid as the interpolation builders take it.
wave_grid_frame steer_wave_frame(const steer_ctrl& sc, const wave_wgrid& wg);

}  // namespace qel
