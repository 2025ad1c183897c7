#pragma once
// The two interpolation tables between the flow grid and the wave grid,
// kept across runs in cache files, and the transfers that apply them.
//
// The flow-to-wave table (wave_wgrid::coef_flwav) is cached in
// "Intpcoef_flwav.bin" beside the card file, the wave-to-flow table
// (wave_forcing::coef_wavfl) in "Intpcoef_wavfl.bin" beside the wave
// simulation file. Both are sequential binary records, little-endian, each
// framed by its payload length:
//   flow-to-wave                          wave-to-flow
//   1  format number 7                    1  format number 6
//   2  grid modification number           2  grid modification number
//   3  ncells, ncells_total, ni, nj       3  ncells, ncells_total, ni, nj
//   4  extrapolation distance (m)         4  extrapolation distance (m)
//   5  table width nmaxcells_node         per flow cell k = 1..ncells_total:
//   per wave cell, i outer, j inner:         a  i, j
//      a  count n                            b  four weights
//      b  max(n, 1) flow cells
//      c  max(n, 1) weights
//   last  fingerprint                     last  fingerprint
// The fingerprint holds the wave grid's origin (two doubles), azimuth and
// cell sizes along i and j (reals), the flow grid's origin (two doubles),
// angle (real) and the 64-bit checksum of its cell centres: a grid moved or
// turned without changing its counts gets a new table.
//
// A cache is used only when every record reads with its expected length,
// the header matches this run (the distance within 0.001 m flow-to-wave and
// 1e-4 m wave-to-flow), every count and index lies inside the tables and the
// grids, and the fingerprint is this run's; otherwise the table is built
// again and the cache replaced (written to a temporary name, then renamed).
// A cache that cannot be written gives a warning; the run goes on with the
// table in memory.
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <span>

#include "control/array1.hpp"
#include "control/team_region.hpp"
#include "grid/grid_geom.hpp"
#include "steering/steer_records.hpp"

namespace qel {

// Fills wg.coef_flwav and wg.flow_covers (the wave cells a flow cell
// covers). Without a distance card the distance is 2 sqrt(mean cell area).
// Progress of a build goes to `out`.
void intpcoef_flwav_init(steer_ctrl& sc, const grid_geom& g, wave_wgrid& wg, std::ostream& out = std::cout);
// Fills wf.coef_wavfl. Without a distance card the distance is twice the
// largest wave cell size.
void intpcoef_wavfl_init(steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg, wave_forcing& wf,
                         std::ostream& out = std::cout);

// A flow-grid field (ncells_total) to the wave grid through the flow-to-wave
// table: wet cells (iwet 1) are the sources, -999 where none counts, the
// extrapolation rule `mode` (0 keep, 1 w v, 2 blend by w, 3 v).
void flow2wave_scal(const wave_wgrid& wg, const vec1<int>& iwet, const vec1<float>& flow, mat1<float>& wave,
                    int mode);
void flow2wave_vec(const wave_wgrid& wg, const vec1<int>& iwet, const vec1<float>& fx, const vec1<float>& fy,
                   mat1<float>& wx, mat1<float>& wy, int mode);
// A wave-grid field to every flow cell through the wave-to-flow table, all
// wave cells counting, extrapolated cells by the taper weight times the edge
// value.
void wave2flow_scal(const wave_forcing& wf, const wave_wgrid& wg, const mat1<float>& wave, vec1<float>& flow);
// The same for a vector pair, component by component.
void wave2flow_vec(const wave_forcing& wf, const wave_wgrid& wg, const mat1<float>& wx, const mat1<float>& wy,
                   vec1<float>& fx, vec1<float>& fy);

// NV wave-grid fields of one shape to the flow cells in one pass over the
// wave-to-flow table, each as wave2flow_scal gives it (every wave cell
// counts: the table's weights are used as they stand); then after(c) for
// every flow cell c of the table, whether the table gave it a value or left
// it alone, on the thread that wrote it.
template <int NV, class After>
void wave2flow_fields(const wave_forcing& wf, const mat1<float>* const (&wave)[NV],
                      vec1<float>* const (&flow)[NV], After&& after) {
    constexpr float missing = -999.0f;
    const intp_coef_ij& set = wf.coef_wavfl;
    const int nt = set.ntarget;
    const int ni = static_cast<int>(wave[0]->size1()), nj = static_cast<int>(wave[0]->size2());
    const int* ij = set.intp_ij.data();
    const float* wt = set.intp_wt.data();
    const float* val[NV];
    float* out[NV];
    for (int q = 0; q < NV; ++q) {
        val[q] = wave[q]->data();
        out[q] = flow[q]->data();
    }
    // each thread works on its own copy of the field pointers (val, out),
    // kept in registers
    each_cell(1, nt, work_kind::heavy_cells, [&, val, out](int c) {
        const std::size_t k = static_cast<std::size_t>(c - 1);
        const int i = ij[2 * k], j = ij[2 * k + 1];
        if (i >= 1 && j >= 1) {
            // phi = sum w_m phi_m / sum w_m over the corners (i, j),
            // (i', j), (i', j'), (i, j') with i' = min(i+1, ni), j' = min(j+1, nj)
            const std::ptrdiff_t a0 = (i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ni;
            const std::ptrdiff_t di = i < ni ? 1 : 0, dj = j < nj ? ni : 0;
            const std::ptrdiff_t at[4] = {a0, a0 + di, a0 + di + dj, a0 + dj};
            const float* w = wt + 4 * k;
            const float e = ((w[0] + w[1]) + w[2]) + w[3];
            float f[NV];
#pragma GCC unroll 8
            for (int q = 0; q < NV; ++q) {
                const float* v = val[q];
                f[q] = (((0.0f + w[0] * v[at[0]]) + w[1] * v[at[1]]) + w[2] * v[at[2]]) + w[3] * v[at[3]];
            }
#pragma GCC unroll 8
            for (int q = 0; q < NV; ++q) out[q][k] = e > 1e-6f ? f[q] / e : missing;
        } else if (i <= -1 && j <= -1) {
            // beyond the wave grid: the taper weight times the edge cell's value
            const std::ptrdiff_t at = (-i - 1) + static_cast<std::ptrdiff_t>(-j - 1) * ni;
            const float w = wt[4 * k];
#pragma GCC unroll 8
            for (int q = 0; q < NV; ++q) out[q][k] = w * val[q][at];
        }
        after(c);
    });
}

}  // namespace qel
