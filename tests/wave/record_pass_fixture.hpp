#pragma once
// Fixture of the record-pass tests: a wave model set up by hand with an
// input grid of given depths, its working grid of orientation 0, the
// solver's state and the driver's pass data, and an incident spectrum of
// given frequencies and 1-D shape.
#include <cmath>
#include <functional>
#include <vector>

#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"
#include "wave_fixture.hpp"

namespace qel::wavetest {

class record_pass_fixture : public wave_fixture {
protected:
    // An NI x NJ input grid of cells dx square, depth(I, J) deep, turned by
    // imod for the pass.
    void make_grid(int NI, int NJ, const std::function<float(int, int)>& depth, float dx = 10.0f,
                   int imod = 0) {
        wave_grid& g = wm_.grid;
        g.ni = NI;
        g.nj = NJ;
        g.dx = dx;
        g.depth_in.allocate(NI, NJ);
        g.eta_in.allocate(NI, NJ, 0.0f);
        g.dx_arr.allocate(NI, 1, dx);
        g.dy_arr.allocate(NJ, 1, dx);
        g.depth_min_col1 = 10000.0f;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                g.depth_in(I, J) = depth(I, J);
                if (I == 1) g.depth_min_col1 = std::min(g.depth_min_col1, g.depth_in(I, J));
            }
        g.depth_still = g.depth_in;
        g.depth_file = g.depth_in;
        g.eta_grid = g.eta_in;
        g.imod = imod;
        orient_working_grid(g, 0.0f);
        wave_solver_allocate(wm_.solver, NI, NJ, 53, 35, 0, 0);
        wave_pass_allocate(wm_);
        wave_solver_shape(wm_.solver, g.ni, g.nj);
        wave_pass_clear(wm_);
    }

    // A spectrum of the frequencies `f` (Hz) over nd direction bins whose
    // 1-D densities are `e` (m2/Hz per direction bin sum), all of it in
    // direction bin `bin` (0: spread evenly over every bin).
    void make_spectrum(const std::vector<float>& f, const std::vector<float>& e, int nd = 35, int bin = 18) {
        wave_spectrum_in& s = wm_.spc;
        if (s.bnd_weight.empty()) spectrum_allocate(s);
        s.nf = s.nfc = static_cast<int>(f.size());
        s.nd = s.ndc = nd;
        s.ndc1 = 1;
        s.freqs_rec.fill(0.0f);
        for (std::size_t k = 0; k < f.size(); ++k) {
            s.freqs[k + 1] = f[k];
            s.freqs_rec[k + 1] = f[k];
        }
        spectrum_direction_bins(s, 0);
        spectrum_bin_widths(s);
        s.spec.clear();
        for (std::size_t k = 0; k < e.size(); ++k) {
            const int fk = static_cast<int>(k) + 1;
            if (bin > 0) {
                s.spec(bin, fk) = e[k];
            } else {
                for (int m = 1; m <= nd; ++m) s.spec(m, fk) = e[k] / static_cast<float>(nd);
            }
        }
        s.hs0 = 4.0f * std::sqrt(spectrum_energy(s));
    }

    // The number after the label of the first console line that begins
    // with it (NaN when none).
    static float value_after(const std::vector<std::string>& lines, const std::string& label) {
        const std::string l = starting(lines, label);
        if (l.empty()) return std::nanf("");
        return std::stof(l.substr(label.size()));
    }
};

}  // namespace qel::wavetest
