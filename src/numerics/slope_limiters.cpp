/*
 * Scales cell gradients gx, gy down in place, using the values phi of a cell and of its
 * neighbours. The dispatchers turn a limiter number into a pass and a psi function, while the
 * named entry points take psi as a pointer; both end in the same three templates. Each template
 * opens one parallel region, walks the cells class by class, derives factors and multiplies them
 * into the gradient. phi is only read and a cell writes only its own gx and gy, so the loops need
 * not wait for one another, provided no cell stands in two classes.
 */
#include "numerics/slope_limiters.hpp"

#include <array>
#include <cmath>

#include "control/team_region.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

// ---- limiter functions ------------------------------------------------------

float psi_minmod(float r) {
    // A zero or negative r marks a local extremum; rp is then 0 and so is the result. The two
    // branches meet at r = 1 with the value 1. For r = 3, a = 1.5 and b = 0.5, so 0.5 is returned.
    const float rp = r > 0.0f ? r : 0.0f;
    const float a = 2.0f * rp / (1.0f + rp), b = 2.0f / (1.0f + rp);
    return a < b ? a : b;
}

// Gives the same value for r and 1/r, so it does not matter which side is the steeper: r = 3 gives
// 12/16 and r = 1/3 gives (4/3)/(16/9), both 0.75.
float psi_vanleer(float r) {
    const float rp = r > 0.0f ? r : 0.0f;
    return 4.0f * rp / ((1.0f + rp) * (1.0f + rp));
}

// Symmetric in r and 1/r as well (2 and 0.5 both give 0.8), with its maximum of 1 at r = 1.
float psi_vanalbada(float r) {
    const float rp = r > 0.0f ? r : 0.0f;
    return 2.0f * rp / (rp * rp + 1.0f);
}

// Flat at 1 between r = 1/3 and r = 3, where both branches reach 1 or more; outside it falls off,
// for example to 4/8 = 0.5 at r = 7.
float psi_muscl(float r) {
    const float rp = r > 0.0f ? r : 0.0f;
    float v = 4.0f * rp / (1.0f + rp);
    const float b = 4.0f / (1.0f + rp);
    if (b < v) v = b;
    return v < 1.0f ? v : 1.0f;
}

float psi_bj(float r) {
    const float v = r < 1.0f ? r : 1.0f;
    return v > 0.0f ? v : 0.0f;
}

// Smooth, but neither 0 at r = 0 (about 0.0005) nor 1 at r = 1 (about 0.75). It reaches 1 at r = 2
// and exceeds it beyond, so callers must cap it; the extremum and face-difference passes do so by
// taking the minimum with a factor that starts at 1.
float psi_venkat(float r) {
    const float v = (r * r + 2.0f * r + 0.001f) / (r * r + r + 2.001f);
    return v > 0.0f ? v : 0.0f;
}

namespace {

inline float fmin2(float a, float b) {  // a wins a tie; no NaN reaches here
    return b < a ? b : a;
}

// ---- ratio limiter ----------------------------------------------------------

// Limits gx, gy of cell i from the values on its four sides.
template <class Psi>
inline void ratio_limit(Psi psi, float pp, float pn, float pe, float ps, float pw, float rx, float ry,
                        float& gx, float& gy) {
    // r is the forward over the backward difference, corrected for spacing. With pw = 1, pp = 2,
    // pe = 5 and rx = 1, r is 3 and psi_vanleer scales gx by 0.75. A backward difference of 1e-10
    // or less cannot be divided by, and that derivative stays as it is.
    const float dx = pp - pw;
    if (std::fabs(dx) > 1.0e-10f) gx *= psi((pe - pp) / dx * rx);
    const float dy = pp - ps;
    if (std::fabs(dy) > 1.0e-10f) gy *= psi((pn - pp) / dy * ry);
}

// The factors depend on phi and the spacing ratios alone, not on the entering gradient, so a
// second call on the same gradient scales it again: 0.75 becomes 0.5625.
template <class Psi>
void limitslope_t(Psi psi, const grid_geom& g, const der_state& ds, const vec1<float>& phi, vec1<float>& gx,
                  vec1<float>& gy) {
    // The x array decides for both directions, so the two ratio arrays must be built together.
    const bool have_ratio = !ds.slope_ratio_x.empty();
    const int nreg = usable_regular_cells(g), njoint = usable_joint_cells(g);
    // A few divisions and limiter calls per cell in each limiter pass.
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
        team_for_nowait(1, nreg, [&](int m) {
            const int i = g.cells_regular(m);
            const float rx = have_ratio ? ds.slope_ratio_x(i) : 1.0f;
            const float ry = have_ratio ? ds.slope_ratio_y(i) : 1.0f;
            // With four faces the slots 1 to 4 are taken as north, east, south and west without
            // reading face_dir, so the grid must number the faces of such cells in that order.
            if (g.ncface(i) == 4) {
                ratio_limit(psi, phi(i), phi(g.cell2cell(1, i)), phi(g.cell2cell(2, i)),
                            phi(g.cell2cell(3, i)), phi(g.cell2cell(4, i)), rx, ry, gx(i), gy(i));
            } else {
                // A regular cell with a closed side: side values as at a joint cell.
                std::array<float, 5> b{phi(i), phi(i), phi(i), phi(i), phi(i)};
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int s = g.face_dir(k, i);
                    // Indexed by side code, slot 0 unused. A side without a face keeps the cell's
                    // own value and so has a zero difference: a closed east side gives r = 0, a
                    // closed west side leaves gx unscaled.
                    if (s >= 1 && s <= 4) b[s] = phi(g.cell2cell(k, i));
                }
                ratio_limit(psi, phi(i), b[1], b[2], b[3], b[4], rx, ry, gx(i), gy(i));
            }
        });
        team_for(1, njoint, [&](int m) {
            const int i = g.cells_joint(m);
            const float pp = phi(i);
            // Side values: the neighbour deviating most from the cell, the
            // first face winning a tie.
            std::array<float, 5> b{pp, pp, pp, pp, pp};
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int s = g.face_dir(k, i);
                // Codes outside 1 to 4 name no side and would index past b.
                if (s < 1 || s > 4) continue;
                const float pn = phi(g.cell2cell(k, i));
                if (std::fabs(pn - pp) > std::fabs(b[s] - pp)) b[s] = pn;
            }
            const float rx = have_ratio ? ds.slope_ratio_x(i) : 1.0f;
            const float ry = have_ratio ? ds.slope_ratio_y(i) : 1.0f;
            ratio_limit(psi, pp, b[1], b[2], b[3], b[4], rx, ry, gx(i), gy(i));
        });
    });
}

// ---- extremum limiter ---------------------------------------------------------

// Factor of the extrapolation d towards a face with bounds M, m of the cell.
template <class Psi>
inline void bj_face(Psi psi, float d, float pmax, float pmin, float pp, float& f) {
    // Compares the room left up to the bound with the extrapolated change. For pp = 2, pmax = 3
    // and d = 2 the ratio is 0.5, which psi_bj turns into a factor of 0.5. As pmax >= pp >= pmin,
    // the ratio is never negative. Changes within 1e-6 do not limit, which also keeps d away from
    // zero.
    if (d > 1.0e-6f) {
        f = fmin2(f, psi((pmax - pp) / d));
    } else if (d < -1.0e-6f) {
        f = fmin2(f, psi((pmin - pp) / d));
    }
}

// Bounds are gathered over the faces first and tested in a second loop, because a face needs the
// extremes of all neighbours, not just its own.
template <class Psi>
void bjlim_t(Psi psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy) {
    const int nreg = usable_regular_cells(g), njoint = usable_joint_cells(g), npoly = g.ncells_poly;
    // Joint and polygon cells: all faces, one factor for both derivatives.
    auto all_faces = [&](int i) {
        const float pp = phi(i);
        // Starting from the cell's own value makes a local maximum give pmax = pp, hence a ratio
        // of 0 for every rising face.
        float pmax = pp, pmin = pp;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const float pn = phi(g.cell2cell(k, i));
            if (pn > pmax) pmax = pn;
            if (pn < pmin) pmin = pn;
        }
        float f = 1.0f;
        for (int k = 1; k <= g.ncface(i); ++k)
            bj_face(psi, gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i), pmax, pmin, pp, f);
        // Applied only after the last face, so that every face is tested with the unlimited
        // gradient. The common factor shortens the gradient without turning it.
        gx(i) *= f;
        gy(i) *= f;
    };
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
        team_for_nowait(1, nreg, [&](int m) {
            const int i = g.cells_regular(m);
            const float pp = phi(i);
            // Each direction against the neighbours across its own faces.
            for (int axis = 0; axis < 2; ++axis) {
                float pmax = pp, pmin = pp;
                int nf = 0;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int s = g.face_dir(k, i);
                    // Axis 0 takes the east and west faces, axis 1 all the others; the loop below
                    // must filter in the same way, or the bounds would belong to other faces.
                    if ((s == side_east || s == side_west) != (axis == 0)) continue;
                    const float pn = phi(g.cell2cell(k, i));
                    if (pn > pmax) pmax = pn;
                    if (pn < pmin) pmin = pn;
                    ++nf;
                }
                // Without a face on this axis there is nothing to compare with, and the derivative
                // stays.
                if (nf == 0) continue;
                float& gc = axis == 0 ? gx(i) : gy(i);
                float f = 1.0f;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int s = g.face_dir(k, i);
                    if ((s == side_east || s == side_west) != (axis == 0)) continue;
                    bj_face(psi, gc * (axis == 0 ? g.rx(k, i) : g.ry(k, i)), pmax, pmin, pp, f);
                }
                gc *= f;
            }
        });
        team_for_nowait(1, njoint, [&](int m) { all_faces(g.cells_joint(m)); });
        team_for(1, npoly, [&](int i) { all_faces(i); });
    });
}

// ---- face-difference limiter ---------------------------------------------------

// Overshoot test: the face limits only where the extrapolation d goes beyond
// the difference to the neighbour.
template <class Psi>
inline void lcd_overshoot(Psi psi, float d, float diff, float& f) {
    // One of dp and dm is always 0, so d > dp implies d > 0 and d < dm implies d < 0, and neither
    // division meets a zero. With diff = 1, d = 2 gives the ratio 0.5 while d = 0.5 does not
    // limit. An extrapolation of opposite sign to diff gives the ratio 0.
    const float dp = diff > 0.0f ? diff : 0.0f, dm = diff < 0.0f ? diff : 0.0f;
    if (d > dp) {
        f = fmin2(f, psi(dp / d));
    } else if (d < dm) {
        f = fmin2(f, psi(dm / d));
    }
}

// Joint cells use a threshold test (any extrapolation beyond 1e-6 limits)
// unless joint_overshoot is set, as in the vector form.
template <class Psi>
void lcdlim_t(Psi psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy,
              bool joint_overshoot = false) {
    const int nreg = usable_regular_cells(g), njoint = usable_joint_cells(g), npoly = g.ncells_poly;
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
        team_for_nowait(1, nreg, [&](int m) {
            const int i = g.cells_regular(m);
            const float pp = phi(i);
            // On regular cells x and y are limited separately, each by the faces across its own
            // direction.
            float fx = 1.0f, fy = 1.0f;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int s = g.face_dir(k, i);
                const float diff = phi(g.cell2cell(k, i)) - pp;
                if (s == side_east || s == side_west) {
                    lcd_overshoot(psi, gx(i) * g.rx(k, i), diff, fx);
                } else {
                    lcd_overshoot(psi, gy(i) * g.ry(k, i), diff, fy);
                }
            }
            gx(i) *= fx;
            gy(i) *= fy;
        });
        team_for_nowait(1, njoint, [&](int m) {
            const int i = g.cells_joint(m);
            const float pp = phi(i);
            float f = 1.0f;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const float diff = phi(g.cell2cell(k, i)) - pp;
                const float dp = diff > 0.0f ? diff : 0.0f, dm = diff < 0.0f ? diff : 0.0f;
                const float d = gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i);
                // The two tests part mainly under psi_venkat: for d = diff = 1 the overshoot test
                // leaves f alone, while the threshold test takes psi(1), about 0.75. Under psi_bj
                // they agree for any d beyond 1e-6.
                if (joint_overshoot) {
                    lcd_overshoot(psi, d, diff, f);
                } else if (d > 1.0e-6f) {
                    f = fmin2(f, psi(dp / d));
                } else if (d < -1.0e-6f) {
                    f = fmin2(f, psi(dm / d));
                }
            }
            gx(i) *= f;
            gy(i) *= f;
        });
        // Polygon cells are addressed directly as cells 1..npoly, not through an index list, and
        // always use the overshoot test.
        team_for(1, npoly, [&](int i) {
            const float pp = phi(i);
            float f = 1.0f;
            for (int k = 1; k <= g.ncface(i); ++k)
                lcd_overshoot(psi, gx(i) * g.rx(k, i) + gy(i) * g.ry(k, i), phi(g.cell2cell(k, i)) - pp, f);
            gx(i) *= f;
            gy(i) *= f;
        });
    });
}

}  // namespace

// A limiter function as a type of its own, so that the limiter loops call it
// inline instead of through a pointer.
template <psi_fn F>
struct inline_psi {
    float operator()(float r) const { return F(r); }
};

void limitslope(psi_fn psi, const grid_geom& g, const der_state& ds, const vec1<float>& phi, vec1<float>& gx,
                vec1<float>& gy) {
    limitslope_t(psi, g, ds, phi, gx, gy);
}
void bjlim(psi_fn psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy) {
    bjlim_t(psi, g, phi, gx, gy);
}
void lcdlim(psi_fn psi, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy) {
    lcdlim_t(psi, g, phi, gx, gy);
}

void limitslopevec(psi_fn psi, const grid_geom& g, const der_state& ds, const vec1<float>& u,
                   const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    limitslope_t(psi, g, ds, u, ux, uy);
    limitslope_t(psi, g, ds, v, vx, vy);
}
void bjlimvec(psi_fn psi, const grid_geom& g, const vec1<float>& u, const vec1<float>& v, vec1<float>& ux,
              vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    bjlim_t(psi, g, u, ux, uy);
    bjlim_t(psi, g, v, vx, vy);
}
void lcdlimvec(psi_fn psi, const grid_geom& g, const vec1<float>& u, const vec1<float>& v, vec1<float>& ux,
               vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    // The set flag selects the overshoot test on joint cells, so under psi_venkat their factors
    // can differ from those of lcdlim.
    lcdlim_t(psi, g, u, ux, uy, true);
    lcdlim_t(psi, g, v, vx, vy, true);
}

void der_limit_dispatch(const grid_geom& g, const der_state& ds, const vec1<float>& phi, int limiter,
                        vec1<float>& gx, vec1<float>& gy) {
    // The psi functions go in as types here and as pointers in the vector dispatcher; a new
    // limiter needs a case in each switch that is to offer it.
    switch (limiter) {
        case limiter_minmod:
            limitslope_t(inline_psi<psi_minmod>(), g, ds, phi, gx, gy);
            break;
        case limiter_vanleer:
            limitslope_t(inline_psi<psi_vanleer>(), g, ds, phi, gx, gy);
            break;
        case limiter_vanalbada:
            limitslope_t(inline_psi<psi_vanalbada>(), g, ds, phi, gx, gy);
            break;
        case limiter_muscl:
            limitslope_t(inline_psi<psi_muscl>(), g, ds, phi, gx, gy);
            break;
        case limiter_bj:
            bjlim_t(inline_psi<psi_bj>(), g, phi, gx, gy);
            break;
        case limiter_bjv:
            bjlim_t(inline_psi<psi_venkat>(), g, phi, gx, gy);
            break;
        case limiter_lcd:
            lcdlim_t(inline_psi<psi_bj>(), g, phi, gx, gy);
            break;
        case limiter_lcdv:
            lcdlim_t(inline_psi<psi_venkat>(), g, phi, gx, gy);
            break;
        default:
            break;
    }
}

void der_limitvec_dispatch(const grid_geom& g, const der_state& ds, const vec1<float>& u,
                           const vec1<float>& v, int limiter, vec1<float>& ux, vec1<float>& uy,
                           vec1<float>& vx, vec1<float>& vy) {
    switch (limiter) {
        case limiter_minmod:
            limitslopevec(psi_minmod, g, ds, u, v, ux, uy, vx, vy);
            break;
        case limiter_vanleer:
            limitslopevec(psi_vanleer, g, ds, u, v, ux, uy, vx, vy);
            break;
        case limiter_vanalbada:
            limitslopevec(psi_vanalbada, g, ds, u, v, ux, uy, vx, vy);
            break;
        case limiter_muscl:
            limitslopevec(psi_muscl, g, ds, u, v, ux, uy, vx, vy);
            break;
        case limiter_bj:
            bjlimvec(psi_bj, g, u, v, ux, uy, vx, vy);
            break;
        case limiter_bjv:
            bjlimvec(psi_venkat, g, u, v, ux, uy, vx, vy);
            break;
        default:
            break;
    }
}

}  // namespace qel
