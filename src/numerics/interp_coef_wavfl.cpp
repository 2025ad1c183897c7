#include "numerics/interp_coef_wavfl.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/interp_areas.hpp"
#include "numerics/interp_build_order.hpp"

namespace qel {

namespace {

float wave_distance(float xw, float yw, float xc, float yc) {
    const float dx = xw - xc, dy = yw - yc;
    return std::sqrt(dx * dx + 1e-15f + dy * dy);
}

// Position p (1-based) of the first centre >= v; n + 1 when none.
int first_not_below(const vec1<float>& c, int n, float v) {
    return static_cast<int>(std::lower_bound(c.begin(), c.begin() + n, v) - c.begin()) + 1;
}
// Position of the first centre > v; n + 1 when none.
int first_above(const vec1<float>& c, int n, float v) {
    return static_cast<int>(std::upper_bound(c.begin(), c.begin() + n, v) - c.begin()) + 1;
}

// Lowest i in 1..n-1 with c(i) <= v <= c(i+1); 0 when none.
int first_box(const vec1<float>& c, int n, float v) {
    if (n < 2) return 0;
    const int lo = std::max(1, first_not_below(c, n, v) - 1);  // c(i+1) >= v from here on
    const int hi = std::min(n - 1, first_above(c, n, v) - 1);  // c(i) <= v up to here
    return lo <= hi ? lo : 0;
}

// The nearest centre of one line of wave cells to the coordinate v along it:
// the lowest index among those at the smallest distance d(m), looked for
// around the binary-search position.
template <class Dist>
int line_nearest(const vec1<float>& c, int n, float v, Dist&& d, float& best) {
    const int p = first_not_below(c, n, v);
    int kbest = 0;
    best = 0.0f;
    for (int m = std::max(1, p - 2); m <= std::min(n, p + 1); ++m) {
        const float dm = d(m);
        if (kbest == 0 || dm < best) {
            best = dm;
            kbest = m;
        }
    }
    return kbest;
}

struct wave_locator {
    const wave_grid_frame& w;

    // Fills the entry of one flow cell at (xw, yw) in wave-grid coordinates.
    void entry(float xw, float yw, float D, int ij[2], float wt[4]) const {
        const int ni = w.ni, nj = w.nj;
        wt[0] = wt[1] = wt[2] = wt[3] = 0.0f;
        // matching wave cell: the first (i, j) within 1 mm
        {
            const int i0 = first_not_below(w.xc, ni, xw - 0.0011f);
            const int i1 = first_above(w.xc, ni, xw + 0.0011f) - 1;
            const int j0 = first_not_below(w.yc, nj, yw - 0.0011f);
            const int j1 = first_above(w.yc, nj, yw + 0.0011f) - 1;
            for (int i = std::max(i0 - 1, 1); i <= std::min(i1 + 1, ni); ++i)
                for (int j = std::max(j0 - 1, 1); j <= std::min(j1 + 1, nj); ++j)
                    if (wave_distance(xw, yw, w.xc(i), w.yc(j)) < 0.001f) {
                        ij[0] = i;
                        ij[1] = j;
                        wt[0] = 1.0f;
                        return;
                    }
        }
        // bilinear box of four centres
        {
            const int i = first_box(w.xc, ni, xw), j = first_box(w.yc, nj, yw);
            if (i > 0 && j > 0) {
                float s = (xw - w.xc(i)) / (w.xc(i + 1) - w.xc(i));
                float t = (yw - w.yc(j)) / (w.yc(j + 1) - w.yc(j));
                s = std::fmin(std::fmax(s, 0.0f), 1.0f);
                t = std::fmin(std::fmax(t, 0.0f), 1.0f);
                ij[0] = i;
                ij[1] = j;
                wt[0] = (1.0f - s) * (1.0f - t);
                wt[1] = s * (1.0f - t);
                wt[2] = s * t;
                wt[3] = (1.0f - s) * t;
                return;
            }
        }
        // containing wave cell: 2|xw - xc(i)| <= dx(i), 2|yw - yc(j)| <= dy(j)
        {
            const int pi = first_not_below(w.xc, ni, xw), pj = first_not_below(w.yc, nj, yw);
            int ic = 0, jc = 0;
            for (int i = std::max(1, pi - 2); i <= std::min(ni, pi + 1) && ic == 0; ++i)
                if (2.0f * std::fabs(xw - w.xc(i)) <= w.dx(i)) ic = i;
            for (int j = std::max(1, pj - 2); j <= std::min(nj, pj + 1) && jc == 0; ++j)
                if (2.0f * std::fabs(yw - w.yc(j)) <= w.dy(j)) jc = j;
            if (ic > 0 && jc > 0) {
                ij[0] = ic;
                ij[1] = jc;
                wt[0] = 1.0f;
                return;
            }
        }
        // nearest edge cell, in the order column 1, column ni, then rows 1 and
        // nj column by column; a candidate replaces another only when nearer
        float L = 1e25f;
        int bi = 0, bj = 0;
        auto offer = [&](float d, int i, int j) {
            if (d < L) {
                L = d;
                bi = i;
                bj = j;
            }
        };
        for (int col : {1, ni}) {
            float d;
            const int j = line_nearest(
                w.yc, nj, yw, [&](int m) { return wave_distance(xw, yw, w.xc(col), w.yc(m)); }, d);
            offer(d, col, j);
        }
        // Rows: the best of row 1 and of row nj; when both are equally near
        // the one visited first (lower i, row 1 before row nj) wins.
        float d1, d2;
        const int i1 = line_nearest(
            w.xc, ni, xw, [&](int m) { return wave_distance(xw, yw, w.xc(m), w.yc(1)); }, d1);
        const int i2 = line_nearest(
            w.xc, ni, xw, [&](int m) { return wave_distance(xw, yw, w.xc(m), w.yc(nj)); }, d2);
        if (d2 < d1 || (d2 == d1 && i2 < i1))
            offer(d2, i2, nj);
        else
            offer(d1, i1, 1);
        ij[0] = -bi;
        ij[1] = -bj;
        wt[0] = cos_taper(L, D);
    }
};

void check_counts(const wave_grid_frame& w, int ncount, int ndim, const vec1<float>& x, const vec1<float>& y,
                  float D, const char* routine) {
    wave_frame_check(w, routine);
    check_extrap_distance(D, routine);
    if (ncount < 0 || ncount > ndim || x.size() < static_cast<std::size_t>(ndim) ||
        y.size() < static_cast<std::size_t>(ndim))
        diag_error("Flow cell count outside the coordinate arrays", std::string("  in ") + routine,
                   free_line("  ncount =", ncount, ", ndim =", ndim,
                             ", cells given =", static_cast<long long>(x.size())));
}

// xw, yw of cells 1..ndim, then the entries of cells 1..ncount, in blocks
// between two progress lines.
template <class ToMap>
void build(const wave_grid_frame& w, int ncount, int ndim, ToMap&& to_map, float D, intp_coef_ij& set,
           std::ostream& out, int every, bool closing) {
    if (set.ntarget != ndim) set.allocate(ndim);
    const double a = static_cast<double>(w.azimuth) * deg2rad_interp_d;
    const double ca = std::cos(a), sa = std::sin(a);
    std::vector<float> xw(static_cast<std::size_t>(ndim) + 1), yw(static_cast<std::size_t>(ndim) + 1);
    each_cell(1, ndim, work_kind::table_searches, [&](int c) {
        double xm, ym;
        to_map(c, xm, ym);
        // wave-grid coordinates: xw = dx cos a + dy sin a, yw = -dx sin a + dy cos a
        const double dx = xm - w.x0, dy = ym - w.y0;
        xw[static_cast<std::size_t>(c)] = static_cast<float>(dx * ca + dy * sa);
        yw[static_cast<std::size_t>(c)] = static_cast<float>(-dx * sa + dy * ca);
        set.intp_ij(1, c) = 0;
        set.intp_ij(2, c) = 0;
        for (int k = 1; k <= 4; ++k) set.intp_wt(k, c) = 0.0f;
    });
    const wave_locator loc{w};
    auto fill = [&](long long k, bool) {
        const int c = static_cast<int>(k);
        int ij[2];
        float wt[4];
        loc.entry(xw[static_cast<std::size_t>(c)], yw[static_cast<std::size_t>(c)], D, ij, wt);
        set.intp_ij(1, c) = ij[0];
        set.intp_ij(2, c) = ij[1];
        for (int q = 0; q < 4; ++q) set.intp_wt(q + 1, c) = wt[q];
        return true;
    };
    detail::build_in_order(ncount, every, fill, [&](long long c) {
        out << "  Percent complete: " << format_f(100.0 * static_cast<double>(c) / ncount, 6, 2) << '\n';
    });
    if (closing) out << "  Percent complete: " << format_f(100.0, 6, 2) << '\n';
    out.flush();
}

}  // namespace

void interp_coef_cart2tel(const wave_grid_frame& w, int ncount, int ndim, std::array<double, 2> origin,
                          float grid_angle, const vec1<float>& x, const vec1<float>& y, float D,
                          intp_coef_ij& set, std::ostream& out) {
    check_counts(w, ncount, ndim, x, y, D, "interp_coef_cart2tel");
    const double g = static_cast<double>(grid_angle) * deg2rad_interp_d;
    const double cg = std::cos(g), sg = std::sin(g);
    // grid frame to map: xm = x0f + x cos g - y sin g, ym = y0f + x sin g + y cos g
    auto to_map = [&](int c, double& xm, double& ym) {
        xm = origin[0] + x(c) * cg - y(c) * sg;
        ym = origin[1] + x(c) * sg + y(c) * cg;
    };
    build(w, ncount, ndim, to_map, D, set, out, 10000, true);
}

void interp_coef_cart2poly(const wave_grid_frame& w, int ncount, int ndim, const vec1<float>& x,
                           const vec1<float>& y, float D, intp_coef_ij& set, std::ostream& out) {
    check_counts(w, ncount, ndim, x, y, D, "interp_coef_cart2poly");
    auto to_map = [&](int c, double& xm, double& ym) {
        xm = x(c);
        ym = y(c);
    };
    build(w, ncount, ndim, to_map, D, set, out, 2000, false);
}

}  // namespace qel
