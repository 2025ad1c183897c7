#pragma once
// A grid for the wave march prepared the way the driver prepares it: the
// working depth by column (and row), corner depths, cell codes (2 at the
// lateral edges, 1 inside, 0 dry), cell sizes, direction bins over the
// half plane, frequency bins and a boundary spectrum. No wind, friction or
// mud unless a test sets them.
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "control/messages.hpp"
#include "solver_fixture.hpp"
#include "support/test_files.hpp"
#include "wave/boundary_spectrum.hpp"
#include "wave/wave_march.hpp"
#include "wave/wave_number.hpp"

namespace qel::wavetest {

struct march_case {
    wave_solver_state s;
    wave_grid g;
    wave_options o;
    march_record r;
    march_work w;
    forcing_work fw;
    int nI, nJ, nf, nd;
    std::vector<float> spec;  // (f, k) energy per bin, f fastest over k: spec[(f-1) 50 + k-1]

    // nI x nJ cells of dx x dy, nf frequency bins (0.1 Hz in bin fpk,
    // 0.01 Hz apart), nd direction bins of 180/(nd+1) degrees.
    march_case(int ni, int nj, float dx, float dy, int nf_ = 1, int nd_ = 35, int fpk = 1)
        : nI(ni),
          nJ(nj),
          nf(nf_),
          nd(nd_),
          spec(static_cast<std::size_t>(wave_bins_max) * wave_bins_max, 0.0f) {
        wave_solver_allocate(s, ni, nj, nf, nd, 200, 4);
        g.depth_wl.allocate(ni, nj, 10.0f);
        g.dx_c.allocate(ni, 1, dx);
        g.dy_c.allocate(nj, 1, dy);
        g.cell_type.allocate(ni, nj, 1);
        g.dx = dx;
        g.ni = ni;
        g.nj = nj;
        half_plane_directions(s, nd);
        for (int f = 1; f <= nf; ++f) {
            s.freq_bin[f] = 0.1f + 0.01f * static_cast<float>(f - fpk);
            s.freq_width[f] = 0.01f;
        }
        s.peak_bin = fpk;
        s.peak_period = 1.0f / s.freq_bin[fpk];
        s.deep_wlen = 1.56f * (s.peak_period / 1.05f) * (s.peak_period / 1.05f);
        std::fill(s.bnd_weight.begin(), s.bnd_weight.end(), 1.0f);
        std::fill(s.col_min_depth.begin(), s.col_min_depth.end(), 999.0f);
        std::fill(s.col_depthvar.begin(), s.col_depthvar.end(), 1);
        o.isolv = 0;
        o.akap = 0.0f;
        o.irs = 1;
        o.ibre = 2;
        o.iwvb = 2;
    }

    // Working depth of cell (i, j) by h(i, j); dry cells (<= 0) coded 0 and
    // marked -2.0002 as the driver marks land at -0.01 m or less.
    void depths(const std::function<float(int, int)>& h) {
        float dmax = 0.0f;
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                float d = h(i, j);
                if (d <= -0.01f) d = -2.0002f;
                g.depth_wl(i, j) = d;
                dmax = std::max(dmax, d);
            }
        g.depth_max = dmax;
        // corners as the driver sets them: the mean of the cells around a
        // corner (dry cells with their marker depth), at least 0.01 inside;
        // the edge lines from the two cells beside them
        auto d = [&](int i, int j) { return g.depth_wl(i, j); };
        for (int j = 1; j <= nJ + 1; ++j)
            for (int i = 1; i <= nI + 1; ++i) {
                const int i0 = std::max(i - 1, 1), i1 = std::min(i, nI), j0 = std::max(j - 1, 1),
                          j1 = std::min(j, nJ);
                const float v = 0.25f * (d(i0, j0) + d(i1, j0) + d(i0, j1) + d(i1, j1));
                s.node_depth(i, j) = (j == 1 || j == nJ + 1) ? v : std::max(0.01f, v);
            }
        for (int i = 1; i <= nI; ++i) {
            float dmin = 999.0f;
            for (int j = 1; j <= nJ; ++j) {
                const bool wet = g.depth_wl(i, j) > 0.0f;
                g.cell_type(i, j) = !wet ? 0 : (j == 1 || j == nJ) ? 2 : 1;
                dmin = std::min(dmin, g.depth_wl(i, j));
            }
            s.col_min_depth[i] = dmin;
        }
    }
    // A narrow spectrum: all of m0 = (hs/4)^2 in frequency bin fpk and the
    // direction bin nearest to theta (degrees from the i axis).
    int narrow(float hs, float theta_deg) {
        std::fill(spec.begin(), spec.end(), 0.0f);
        const int k =
            static_cast<int>(std::lround((theta_deg * 3.14159265f / 180.0f + 3.14159265f / 2.0f) / s.dth));
        spec[static_cast<std::size_t>(k - 1) * wave_bins_max + (s.peak_bin - 1)] = (hs / 4.0f) * (hs / 4.0f);
        s.hs_in = hs;
        s.peak_dir = s.dir_angle[k];
        for (int j = 1; j <= nJ; ++j) s.inc_height[j] = hs;
        return k;
    }
    // The boundary column, the march and, when irs >= 1, the forcing.
    void run(int open_cols = 1) {
        std::vector<float> sp(static_cast<std::size_t>(wave_bins_max) * wave_bins_max);
        // wave_bnd_spectrum reads spec_in[(f-1) ld + (k-1)]
        for (int f = 1; f <= nf; ++f)
            for (int k = 1; k <= nd; ++k)
                sp[static_cast<std::size_t>(f - 1) * wave_bins_max + (k - 1)] =
                    spec[static_cast<std::size_t>(k - 1) * wave_bins_max + (f - 1)];
        wave_bnd_spectrum(s, o.ibnd, g.dx_c(1, 1), sp.data(), wave_bins_max);
        // The column lines go to a log of the case's own; the log of the tests
        // is named again after the march, since the case's folder goes with it.
        const std::string tests_log = diag_file();
        diag_set_file(logdir->file("QEL_DIAG.txt"));
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        wave_propagate(s, g, o, r, w, open_cols);
        if (o.irs >= 1) wave_setup(s, g, o, r.npass, fw);
        std::cout.rdbuf(old);
        diag_set_file(tests_log);
        console = sink.str();
    }
    std::string console;
    std::shared_ptr<testfiles::temp_dir> logdir = std::make_shared<testfiles::temp_dir>("qel_march");
    float hs(int i, int j) const { return s.fields.march_height(i, j); }
};

// The column routines' view of a case's grid.
inline wave_comp_grid wavetest_grid(march_case& c) {
    return wave_comp_grid{c.g.depth_wl, c.g.dx_c, c.g.dy_c, c.g.cell_type, c.g.depth_max};
}

// Linear dispersion without current: wave number and group speed.
inline float wavenumber(float h, float T) {
    return wavenumber_still(h, 6.2831853f / T).k;
}
inline float group_speed(float h, float T) {
    return wavenumber_still(h, 6.2831853f / T).cg;
}

}  // namespace qel::wavetest
