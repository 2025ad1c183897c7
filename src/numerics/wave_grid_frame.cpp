/*
 * Places the wave grid's cells on the map. Cell sizes are summed into centre distances kept in the
 * frame, and a cell is mapped by passing its two distances to the same rotation and shift that
 * serves free points. The centres must therefore be filled before any cell is mapped.
 */
#include "numerics/wave_grid_frame.hpp"

#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"

namespace qel {

void wave_frame_centres(wave_grid_frame& w) {
    w.xc.assign(static_cast<std::size_t>(w.ni), 0.0f);
    w.yc.assign(static_cast<std::size_t>(w.nj), 0.0f);
    // Each centre builds on the one before, so i must ascend: sizes 2 and 4 give centres 1 and 1 +
    // 3 = 4.
    for (int i = 1; i <= w.ni; ++i)
        w.xc(i) = i == 1 ? 0.5f * w.dx(1) : w.xc(i - 1) + 0.5f * (w.dx(i - 1) + w.dx(i));
    for (int j = 1; j <= w.nj; ++j)
        w.yc(j) = j == 1 ? 0.5f * w.dy(1) : w.yc(j - 1) + 0.5f * (w.dy(j - 1) + w.dy(j));
}

void wave_cell_map(const wave_grid_frame& w, int i, int j, double& xm, double& ym) {
    wave_point_map(w, w.xc(i), w.yc(j), xm, ym);
}

void wave_point_map(const wave_grid_frame& w, double xl, double yl, double& xm, double& ym) {
    // At azimuth 90 the point (3, 0) lands at about (x0, y0 + 3).
    const double a = static_cast<double>(w.azimuth) * deg2rad_interp_d;
    const double ca = std::cos(a), sa = std::sin(a);
    // (xm, ym) = origin + xl (cos a, sin a) + yl (-sin a, cos a)
    xm = w.x0 + xl * ca - yl * sa;
    ym = w.y0 + xl * sa + yl * ca;
}

void wave_frame_check(const wave_grid_frame& w, const char* routine) {
    const std::string who = std::string("  in ") + routine;
    if (w.ni < 1 || w.nj < 1)
        diag_error("Wave grid has no cells", who, free_line("  ni =", w.ni, ", nj =", w.nj));
    auto sized = [](const vec1<float>& a, int n) { return a.size() >= static_cast<std::size_t>(n); };
    // Comes before the loops below, which index the centres up to ni and nj.
    if (!sized(w.xc, w.ni) || !sized(w.dx, w.ni) || !sized(w.yc, w.nj) || !sized(w.dy, w.nj))
        diag_error("Wave grid cell sizes or centres missing", who, free_line("  ni =", w.ni, ", nj =", w.nj));
    // The negated comparison also rejects NaN centres, which a plain <= would let through.
    for (int i = 2; i <= w.ni; ++i)
        if (!(w.xc(i) > w.xc(i - 1)))
            diag_error("Wave grid cell centres not increasing along i", who,
                       free_line("  i =", i, ", xc(i-1) =", w.xc(i - 1), ", xc(i) =", w.xc(i)));
    for (int j = 2; j <= w.nj; ++j)
        if (!(w.yc(j) > w.yc(j - 1)))
            diag_error("Wave grid cell centres not increasing along j", who,
                       free_line("  j =", j, ", yc(j-1) =", w.yc(j - 1), ", yc(j) =", w.yc(j)));
}

}  // namespace qel
