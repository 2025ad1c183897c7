// The wave forcing of a pass: the negative divergence of the radiation
// stress tensor, F = -(dSxx/dx + dSxy/dy, dSxy/dx + dSyy/dy), after an
// optional surface-roller correction of the stresses, capped near dry land
// and combined over the two passes of a record.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/team_region.hpp"
#include "wave/wave_march.hpp"

namespace qel {

void wave_setup(wave_solver_state& s, const wave_grid& g, const wave_options& o, int npass, forcing_work& w) {
    const int nI = s.ncols_i, nJ = s.ncells_col;
    assert(nI >= 3 && nJ >= 3);  // the set-up refuses smaller grids
    wave_fields& fl = s.fields;
    const wave_array<float>& d = g.depth_wl;
    auto dx = [&](int i) { return g.dx_c(i, 1); };
    auto dy = [&](int j) { return g.dy_c(j, 1); };
    // distance between the centres of the neighbours of cell i (j)
    auto Dx = [&](int i) { return (dx(i - 1) + dx(i + 1)) / 2.0f + dx(i); };
    auto Dy = [&](int j) { return (dy(j - 1) + dy(j + 1)) / 2.0f + dy(j); };
    for (auto* a :
         {&w.celerity, &w.roller, &w.dsxx_dx, &w.dsxy_dx, &w.dsxy_dy, &w.dsyy_dy, &w.save_x, &w.save_y})
        a->fit(nI, nJ);
    w.roller.fill(0.0f);

    // roller: R marched along i from the breaking dissipation,
    // d(R c cos)/dx = -d(R c sin)/dy - 0.025 r g R / c + 0.25 r D_b
    if (o.ibre >= 2 && o.iroll != 0) {
        const float r = static_cast<float>(o.iroll);
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) w.celerity(i, j) = std::sqrt(wave_grav * std::max(d(i, j), 0.01f));
        auto th = [&](int i, int j) { return fl.wave_dir(i, j) * deg2rad_f; };
        wave_array<float>& R = w.roller;
        const wave_array<float>& c = w.celerity;
        for (int I = 2; I <= nI; ++I) {
            for (int J = 2; J <= nJ - 1; ++J) {
                if (d(I - 1, J) < 0.01f || fl.march_height(I - 1, J) < 0.01f) continue;
                const float lateral = (std::sin(th(I - 1, J + 1)) * c(I - 1, J + 1) * R(I - 1, J + 1) -
                                       std::sin(th(I - 1, J - 1)) * c(I - 1, J - 1) * R(I - 1, J - 1)) /
                                      Dy(J);
                float src = -lateral - 0.025f * r * wave_grav * R(I - 1, J) / c(I - 1, J) +
                            0.25f * r * fl.break_diss(I, J);
                if (dx(I - 1) > 10.0f) {
                    if (fl.break_flag(I, J) == 0) src = std::max(src, -1.0e-7f);
                    if (fl.break_flag(I, J - 1) * fl.break_flag(I, J + 1) == 0) src = std::max(src, -1.0e-7f);
                }
                R(I, J) = (R(I - 1, J) * c(I - 1, J) * std::cos(th(I - 1, J)) + dx(I - 1) * src) /
                          std::max(0.5f, std::cos(th(I, J)) * c(I, J));
            }
            R(I, 1) = R(I, 2);
            R(I, nJ) = R(I, nJ - 1);
        }
        // the roller stress R (cos^2, sin cos, sin^2) turns with the grid as a tensor
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                const float t = th(i, j), cs = std::cos(t), sn = std::sin(t);
                fl.rs_xx(i, j) -= cs * cs * R(i, j);
                fl.rs_yy(i, j) -= sn * sn * R(i, j);
                fl.rs_xy(i, j) -= 0.5f * std::sin(2.0f * t) * R(i, j);
            }
    }

    const loop_work cells{static_cast<long>(nI) * nJ, work_kind::wave_bulk_values};

    // derivatives along i: one-sided of second order at the first and last columns
    each_cell(1, nJ, cells, [&](int j) {
        for (auto [f, df] : {std::pair{&fl.rs_xx, &w.dsxx_dx}, std::pair{&fl.rs_xy, &w.dsxy_dx}}) {
            const wave_array<float>& F = *f;
            wave_array<float>& D = *df;
            D(1, j) = (-3.0f * F(1, j) + 4.0f * F(2, j) - F(3, j)) / (dx(1) + dx(2));
            D(nI, j) = (3.0f * F(nI, j) - 4.0f * F(nI - 1, j) + F(nI - 2, j)) / (dx(nI - 1) + dx(nI));
            for (int i = 2; i <= nI - 1; ++i) D(i, j) = (F(i + 1, j) - F(i - 1, j)) / Dx(i);
        }
    });
    // derivatives along j; the edge rows repeat their inner neighbours
    each_cell(2, nJ - 1, cells, [&](int j) {
        for (int i = 1; i <= nI; ++i) {
            w.dsxy_dy(i, j) = (fl.rs_xy(i, j + 1) - fl.rs_xy(i, j - 1)) / Dy(j);
            w.dsyy_dy(i, j) = (fl.rs_yy(i, j + 1) - fl.rs_yy(i, j - 1)) / Dy(j);
        }
    });
    for (auto* D : {&w.dsxx_dx, &w.dsxy_dx, &w.dsxy_dy, &w.dsyy_dy})
        for (int i = 1; i <= nI; ++i) {
            (*D)(i, 1) = (*D)(i, 2);
            (*D)(i, nJ) = (*D)(i, nJ - 1);
        }

    if (npass == 2)
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                w.save_x(i, j) = fl.rs_grad_x(i, j);
                w.save_y(i, j) = fl.rs_grad_y(i, j);
            }

    // forcing, its magnitude capped at 5e-4 of the cell diagonal / dry neighbours
    each_cell(1, nJ, cells, [&](int j) {
        for (int i = 1; i <= nI; ++i) {
            if (d(i, j) < 0.01f) {
                fl.rs_grad_x(i, j) = fl.rs_grad_y(i, j) = 0.0f;
                continue;
            }
            float Fx = -w.dsxx_dx(i, j) - w.dsxy_dy(i, j);
            float Fy = -w.dsxy_dx(i, j) - w.dsyy_dy(i, j);
            const float L = std::sqrt(Fx * Fx + 1.0e-10f + Fy * Fy);
            const int im = std::max(i - 1, 1), ip = std::min(i + 1, nI);
            const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nJ);
            int v = (d(im, j) <= 0.0f) + (d(ip, j) <= 0.0f) + (d(i, jm) <= 0.0f) + (d(i, jp) <= 0.0f);
            if (v == 0)
                v = (d(im, jm) <= 0.0f) + (d(ip, jm) <= 0.0f) + (d(im, jp) <= 0.0f) + (d(ip, jp) <= 0.0f);
            if (v > 0) {
                const float wgt =
                    std::sqrt(dx(i) * dx(i) + dy(j) * dy(j)) * 5.0e-4f / static_cast<float>(v) / L;
                if (wgt < 1.0f) {
                    Fx *= wgt;
                    Fy *= wgt;
                }
            }
            fl.rs_grad_x(i, j) = Fx;
            fl.rs_grad_y(i, j) = Fy;
        }
    });

    if (npass == 1) {
        // the second pass computes on the grid turned by 180 degrees
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                w.save_x(i, j) = -fl.rs_grad_x(nI + 1 - i, nJ + 1 - j);
                w.save_y(i, j) = -fl.rs_grad_y(nI + 1 - i, nJ + 1 - j);
            }
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                fl.rs_grad_x(i, j) = w.save_x(i, j);
                fl.rs_grad_y(i, j) = w.save_y(i, j);
            }
    } else if (npass == 2) {
        for (int j = 1; j <= nJ; ++j)
            for (int i = 1; i <= nI; ++i) {
                fl.rs_grad_x(i, j) += w.save_x(i, j);
                fl.rs_grad_y(i, j) += w.save_y(i, j);
            }
    }
}

}  // namespace qel
