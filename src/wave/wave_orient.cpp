/*
 * Fits a record's wind, incident spectrum and grid to a solver that marches along increasing i,
 * whichever way the wind blows. orient_by_wind picks g.imod from the folded wind direction,
 * restates that direction on the new axes and shifts or clears the spectrum. orient_working_grid
 * reads g.imod, so it must run after the choice; it rebuilds the working depths, cell codes and
 * cell sizes from the input arrays, which stay unchanged. orient_restore puts back ni and nj
 * alone.
 */
#include "wave/wave_orient.hpp"

#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "wave/spectrum_points.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {


}  // namespace

std::string orient_line(int imod) {
    switch (imod) {
        case 1:
            return "*** Set Local Lower-Right Corner as Origin";
        case 2:
            return "*** Set Local Upper-Right Corner as Origin";
        case 3:
            return "*** Set Local Upper-Left Corner as Origin";
        default:
            return "*** Set Local Lower-Left Corner as Origin";
    }
}

float orient_edge_depth(const wave_grid& g, int edge) {
    const int ni = g.depth_in.n1(), nj = g.depth_in.n2();
    double sum = 0.0;
    int n = 0;
    const auto add = [&](float d) {
        if (d > 0.0f) {
            sum += d;
            ++n;
        }
    };
    if (edge == 0) {
        for (int J = 1; J <= nj; ++J) add(g.depth_in(1, J));
    } else {
        const int J = edge == 1 ? 1 : nj;
        for (int I = 1; I <= ni; ++I) add(g.depth_in(I, J));
    }
    // The fallback keeps the mean above zero, which orient_by_wind needs when it divides by the
    // edge 0 depth.
    return n > 0 ? static_cast<float>(sum / n) : 10.0f;
}

void orient_turn_spectrum(int imod, float a, wave_spectrum_in& s) {
    // A quarter turn is half the bins of the half plane; after a merge of the
    // bins that is half the merged bins.
    const int nb = s.fast_mode == 2 ? s.ndc : s.nd;
    // With 35 bins h is 18: for imod 1 bins 19 to 35 move to 1 to 17, and bin 18, left without a
    // partner, is emptied. With 36 bins h is 18 too, and bin 36 also moves to 18. The receiving
    // bins lose their old energy, whose directions leave the half plane in the turn.
    const int h = (nb + 1) / 2;
    const bool even = 2 * h == s.ndc;
    for (int k = 1; k <= s.nfc; ++k) {
        if (imod == 1) {
            // turn by -90 deg: bin m + h moves to m
            for (int m = 1; m <= h - 1; ++m) {
                s.spec(m, k) = a * s.spec(m + h, k);
                s.spec(m + h, k) = 0.0f;
            }
            if (even) {
                s.spec(h, k) = a * s.spec(s.ndc, k);
                s.spec(s.ndc, k) = 0.0f;
            } else {
                s.spec(h, k) = 0.0f;
            }
        } else {
            // turn by +90 deg: bin m moves to m + h
            for (int m = s.ndc1; m <= h - 1; ++m) {
                s.spec(m + h, k) = a * s.spec(m, k);
                s.spec(m, k) = 0.0f;
            }
            if (even) {
                s.spec(s.ndc, k) = a * s.spec(h, k);
                s.spec(h, k) = 0.0f;
            } else {
                s.spec(h, k) = 0.0f;
            }
        }
    }
    // Energy check: E = dtheta sum S df
    s.hs0 = 4.0f * std::sqrt(spectrum_energy(s));
    wave_print({wave_line("Original 4*sqrt(E) =", s.hs0, "m")});
    // The principal direction follows the turned spectrum.
    if (s.hs0 >= 0.005f) s.main_dir_rad = s.theta[static_cast<std::size_t>(spectrum_main_bin(s))];
}

int orient_by_wind(wave_grid& g, wave_spectrum_in& s) {
    float th = s.wind_dir;
    // One step is enough for directions from -540 to 540 deg.
    if (th > 180.0f) th -= 360.0f;
    if (th < -180.0f) th += 360.0f;
    s.wind_dir = th;
    const float d0 = orient_edge_depth(g, 0);
    // Orientation 2 is what remains when no sector below matches, so exactly 45 deg gives 0 while
    // exactly 135 deg gives 2.
    int imod = 2;
    if (std::fabs(th) <= 45.0f) {
        imod = 0;
    } else if (std::fabs(th - 90.0f) < 45.0f) {
        imod = 1;
    } else if (std::fabs(th + 90.0f) < 45.0f) {
        imod = 3;
    }
    g.imod = imod;
    wave_print({orient_line(imod)});
    if (imod == 1 || imod == 3) {
        // The wind is restated relative to the new i axis: 100 deg under imod 1 becomes 10 deg.
        s.wind_dir = imod == 1 ? th - 90.0f : th + 90.0f;
        const float d1 = orient_edge_depth(g, imod);
        // The factor scales energy, so heights change by its square root, and it never raises
        // them: edge means of 4 m and 16 m give 0.5.
        const float a = std::min(1.0f, std::sqrt(d1 / d0));
        orient_turn_spectrum(imod, a, s);
    } else if (imod == 2) {
        // Either sign ends within 45 deg of the new axis: -170 becomes 190 and then 10, while 170
        // becomes -10.
        if (th < 0.0f) th += 360.0f;
        s.wind_dir = th - 180.0f;
        s.spec.clear();
        s.hs0 = 0.0f;
        wave_print({wave_line("Original 4*sqrt(E) =", 0.0f, "m")});
    }
    return imod;
}

void orient_working_grid(wave_grid& g, float water_level, bool mark_land) {
    const int NI = g.depth_in.n1(), NJ = g.depth_in.n2();
    const int imod = g.imod;
    const bool odd = imod == 1 || imod == 3;
    const int ni = odd ? NJ : NI, nj = odd ? NI : NJ;
    const std::size_t cells = static_cast<std::size_t>(NI) * static_cast<std::size_t>(NJ);
    if (g.depth_wl.size() != cells) g.depth_wl.allocate(ni, nj);
    if (g.cell_type.size() != cells) g.cell_type.allocate(ni, nj);
    g.depth_wl.reshape(ni, nj);
    g.cell_type.reshape(ni, nj);
    const int nmax = std::max(NI, NJ);
    // Room is made for the longer side because ni and nj trade places under an odd imod.
    if (g.dx_c.n1() * g.dx_c.n2() < nmax) g.dx_c.allocate(nmax, 1);
    if (g.dy_c.n1() * g.dy_c.n2() < nmax) g.dy_c.allocate(nmax, 1);
    g.dx_c.reshape(ni, 1);
    g.dy_c.reshape(nj, 1);

    // depth_wl(i, j) = depth(I, J) + water level, on the turned grid
    each_cell(1, NJ, loop_work{static_cast<long>(cells), work_kind::wave_cells}, [&](int J) {
        // orient_cell is one-to-one, so no two values of J write the same working cell.
        for (int I = 1; I <= NI; ++I) {
            int i = 0, j = 0;
            orient_cell(imod, NI, NJ, I, J, i, j);
            float d = g.depth_in(I, J) + water_level;
            // Levels between -0.01 and 0 m keep their value; a level of -0.5 m becomes the land
            // mark.
            if (mark_land && d <= -0.01f) d = -2.0002f;  // dry land
            g.depth_wl(i, j) = d;
            g.cell_type(i, j) = 1;
        }
    });
    // Sizes follow the input axis that i now runs along, reversed where orient_cell counts
    // backwards.
    for (int i = 1; i <= ni; ++i) {
        switch (imod) {
            case 1:
                g.dx_c(i, 1) = g.dy_arr(i, 1);
                break;
            case 2:
                g.dx_c(i, 1) = g.dx_arr(NI + 1 - i, 1);
                break;
            case 3:
                g.dx_c(i, 1) = g.dy_arr(NJ + 1 - i, 1);
                break;
            default:
                g.dx_c(i, 1) = g.dx_arr(i, 1);
                break;
        }
    }
    for (int j = 1; j <= nj; ++j) {
        switch (imod) {
            case 1:
                g.dy_c(j, 1) = g.dx_arr(NI + 1 - j, 1);
                break;
            case 2:
                g.dy_c(j, 1) = g.dy_arr(NJ + 1 - j, 1);
                break;
            case 3:
                g.dy_c(j, 1) = g.dx_arr(j, 1);
                break;
            default:
                g.dy_c(j, 1) = g.dy_arr(j, 1);
                break;
        }
    }
    g.ni = ni;
    g.nj = nj;
}

// The working arrays keep their turned shape and g.imod its value; the caller resets imod itself.
void orient_restore(wave_grid& g) {
    g.ni = g.depth_in.n1();
    g.nj = g.depth_in.n2();
}

}  // namespace qel
