#pragma once
// A small computational grid with the wave solver's state for the kernel
// tests: ncols x ncells cells of uniform depth, square cells, nd direction
// bins over the half plane and nf frequency bins.
#include <cmath>

#include "wave/wave_array.hpp"
#include "wave/wave_number.hpp"
#include "wave/wave_solver_state.hpp"

namespace qel::wavetest {

// nd direction bins of 180/(nd+1) degrees over the half plane, centred on
// the i axis: theta_k = k dth - pi/2.
inline void half_plane_directions(wave_solver_state& s, int nd) {
    s.dir_first = 1;
    s.dir_last = nd;
    s.dth = 3.14159265f / static_cast<float>(nd + 1);
    for (int k = 1; k <= nd; ++k) {
        s.dir_angle[k] = static_cast<float>(k) * s.dth - 3.14159265f / 2.0f;
        s.dir_cos[k] = std::cos(s.dir_angle[k]);
        s.dir_sin[k] = std::sin(s.dir_angle[k]);
    }
}

struct solver_case {
    wave_solver_state s;
    wave_array<float> depth_wl, dx_c, dy_c;
    wave_array<int> cell_type;
    float depth_max = 0.0f;

    solver_case(int ncols, int ncells, int nf, int nd, float depth, float dx = 10.0f) {
        wave_solver_allocate(s, ncols, ncells, nf, nd, 4, 2);
        depth_wl.allocate(ncols, ncells, depth);
        dx_c.allocate(ncols, 1, dx);
        dy_c.allocate(ncells, 1, dx);
        cell_type.allocate(ncols, ncells, 1);
        depth_max = depth;
        s.node_depth.fill(depth);
        half_plane_directions(s, nd);
        for (int f = 1; f <= nf; ++f) {
            s.freq_bin[f] = 0.05f + 0.02f * static_cast<float>(f);
            s.freq_width[f] = 0.02f;
        }
        s.peak_period = 8.0f;
        s.deep_wlen = 1.56f * (8.0f / 1.05f) * (8.0f / 1.05f);
        s.fields.wave_period.fill(8.0f);
        s.step_dx = dx;
    }
    wave_comp_grid grid() { return wave_comp_grid{depth_wl, dx_c, dy_c, cell_type, depth_max}; }
};

}  // namespace qel::wavetest
