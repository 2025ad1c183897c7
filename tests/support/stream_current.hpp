#pragma once
// Cell velocities of a current given by its transport stream function, for
// the test and benchmark basins that set their face fluxes from the same
// function.
#include <cmath>
#include <functional>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"

namespace qel::testcurrent {

// (u, v) = (dpsi/dy, -dpsi/dx) / h by central differences of half-width d
// (m), and the speed uv, at every active cell.
inline void stream_velocities(const grid_geom& g, const std::function<double(double, double)>& psi,
                              flow_state& fs, double d = 0.01) {
    for (int i = 1; i <= g.ncells; ++i) {
        const double x = g.x(i), y = g.y(i), h = fs.h(i);
        const double u = (psi(x, y + d) - psi(x, y - d)) / (2.0 * d * h);
        const double v = -(psi(x + d, y) - psi(x - d, y)) / (2.0 * d * h);
        fs.u(i) = static_cast<float>(u);
        fs.v(i) = static_cast<float>(v);
        fs.uv(i) = static_cast<float>(std::hypot(u, v));
    }
}

}  // namespace qel::testcurrent
