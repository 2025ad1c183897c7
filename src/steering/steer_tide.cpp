#include "steering/steer_tide.hpp"

#include <array>
#include <span>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/lagrange.hpp"

namespace qel {

namespace {

// The middle cell of a string; its first cell when it has one.
int middle(int nbcells) { return nbcells / 2 < 1 ? 1 : nbcells / 2; }

// Lagrange fit of a curve at th (hours) from a copy of its search index:
// the weights and the first point, or m < 0 without points.
struct curve_fit {
    std::array<float, 4> w{};
    int m = -1;
    int s = 1;
};

curve_fit fit(const vec1<float>& times, int n, float th, int torder, int start) {
    curve_fit f;
    if (n < 1) return f;
    f.s = start < 1 ? 1 : start;
    const int p = torder > 0 ? (torder < 2 ? torder : 2) : 1;  // at most three points
    f.m = plagr_fit(std::span<const float>(times.data(), static_cast<std::size_t>(n)), th, f.w, p, f.s);
    return f;
}

}  // namespace

float steer_tide_level(double time, const flow_ctrl& fc, const bnd_state& bs) {
    const float th = static_cast<float>(time / 3600.0);
    const float r = fc.ramp;
    double S = 0.0;
    int N = 0;
    // c = r L + (1 - r) start
    const auto add = [&](float L, float start) {
        S += static_cast<double>(r * L + (1.0f - r) * start);
        ++N;
    };
    // tidal constituents and tidal databases: the boundary update's own sum
    const auto harmonic = [&](const auto& b) {
        if (b.nbcells < 1) return;
        const int m = middle(b.nbcells);
        add(bnd_harmonic_level(b, m, th, fc.start_hrs_of_year), b.wse0(m));
    };
    // nested boundaries: their present level
    const auto nested = [&](const auto& b) {
        if (b.nbcells < 1) return;
        const int m = middle(b.nbcells);
        add(b.wsebnd(m), b.wse0(m));
    };
    // single water level: its constant or curve
    const auto single = [&](const bnd_wse& b) {
        if (b.nbcells < 1) return;
        const int m = middle(b.nbcells);
        float L = b.wseconst;
        if (b.ncurve >= 1) {
            const curve_fit f = fit(b.ctimes, b.ncurve, th, b.torder, b.icurve);
            L = 0.0f;
            for (int j = 0; j <= f.m; ++j) L += f.w[static_cast<std::size_t>(j)] * b.cvalues(f.s + j);
        }
        add(L + b.wseoff, b.wse0(m));
    };
    // water level per cell: the middle cell's curve
    const auto per_cell_curve = [&](const auto& b) {
        if (b.nbcells < 1) return;
        const int m = middle(b.nbcells);
        const curve_fit f = fit(b.ctimes, b.ncurve, th, b.torder, b.icurve);
        float L = 0.0f;
        for (int j = 0; j <= f.m; ++j) L += f.w[static_cast<std::size_t>(j)] * b.cvalues(f.s + j, m);
        add(L, b.wse0(m));
    };
    bnd_each_level_string(bs, bnd_overload{
                                  [&](const bnd_tide& b) { harmonic(b); },
                                  [&](const bnd_wse& b) { single(b); },
                                  [&](const bnd_mwse& b) { per_cell_curve(b); },
                                  [&](const bnd_mwsevel& b) { per_cell_curve(b); },
                                  [&](const bnd_nestwse& b) { nested(b); },
                                  [&](const bnd_nestwsevel& b) { nested(b); },
                                  [&](const bnd_tdbwse& b) { harmonic(b); },
                                  [&](const bnd_tdbwsevel& b) { harmonic(b); },
                              });
    return static_cast<float>(S / static_cast<double>(N > 0 ? N : 1));
}

}  // namespace qel
