/*
 * Finds, for scattered targets, the wind-grid cell that contains each one and its four corner
 * weights, then uses these to evaluate wind fields at the targets. Both search routines check
 * their arrays, build one wind_cells object and walk the targets in order, since the window left
 * by one target decides which cell the next takes when several contain it. The results go into ij
 * and w, which are all that links the search to the evaluators, so the coefficients must be filled
 * first. The evaluators all pass through curv_target, which screens corner values and falls back
 * to a default.
 */
#include "numerics/interp_wind.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/bin_index.hpp"

namespace qel {

namespace {

// 1/2 |x1 (y2 - y3) + x2 (y3 - y1) + x3 (y1 - y2)|; the callers pass
// coordinates shifted by the smallest corner x and y of the wind cell, so that
// map coordinates of millions of metres keep the digits of the areas.
float area3(float x1, float y1, float x2, float y2, float x3, float y3) {
    return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
}

// Inclusive ranges of cell indices, not of data points, so the largest window is 1..ni-1 by
// 1..nj-1.
struct window {
    int i0, i1, j0, j1;
};

// The wind grid's cells, their areas and a bin index of their boxes.
class wind_cells {
public:
    // X and Y are held by reference, so the caller's arrays must outlive the object and stay
    // unchanged: parts reads them again and compares with areas stored here. Cell ids count from 1
    // while the vectors count from 0, hence id - 1 throughout.
    wind_cells(int ni, int nj, const mat1<float>& X, const mat1<float>& Y) : ni_(ni), nj_(nj), X_(X), Y_(Y) {
        const int nc = (ni - 1) * (nj - 1);
        area_.resize(static_cast<std::size_t>(nc));
        xmin_.resize(static_cast<std::size_t>(nc));
        ymin_.resize(static_cast<std::size_t>(nc));
        std::vector<bin_box> boxes(static_cast<std::size_t>(nc));
        for (int i = 1; i <= ni - 1; ++i)
            for (int j = 1; j <= nj - 1; ++j) {
                const int id = key(i, j);
                const auto u = static_cast<std::size_t>(id - 1);
                // The origin must be the same here and in parts, so that the cell area and the
                // four triangle areas compared with it are rounded on the same small coordinates.
                xmin_[u] = std::min({X(i, j), X(i + 1, j), X(i + 1, j + 1), X(i, j + 1)});
                ymin_[u] = std::min({Y(i, j), Y(i + 1, j), Y(i + 1, j + 1), Y(i, j + 1)});
                const float x0 = xmin_[u], y0 = ymin_[u];
                // S = area(c00, c10, c11) + area(c00, c11, c01)
                area_[u] = area3(X(i, j) - x0, Y(i, j) - y0, X(i + 1, j) - x0, Y(i + 1, j) - y0,
                                 X(i + 1, j + 1) - x0, Y(i + 1, j + 1) - y0) +
                           area3(X(i, j) - x0, Y(i, j) - y0, X(i + 1, j + 1) - x0, Y(i + 1, j + 1) - y0,
                                 X(i, j + 1) - x0, Y(i, j + 1) - y0);
                // All four corners enter the box because on a curvilinear grid no particular
                // corner need be the lowest or the highest.
                double xlo = X(i, j), xhi = xlo, ylo = Y(i, j), yhi = ylo;
                for (auto [a, b] : {std::pair{i + 1, j}, std::pair{i + 1, j + 1}, std::pair{i, j + 1}}) {
                    xlo = std::min<double>(xlo, X(a, b));
                    xhi = std::max<double>(xhi, X(a, b));
                    ylo = std::min<double>(ylo, Y(a, b));
                    yhi = std::max<double>(yhi, Y(a, b));
                }
                // widened for the area tolerance and single-precision rounding
                const double m = 0.05 * std::max(xhi - xlo, yhi - ylo) +
                                 1e-5 * (std::fabs(xlo) + std::fabs(xhi) + std::fabs(ylo) + std::fabs(yhi)) +
                                 1e-9;
                // A square cell from 0 to 1000 m each way gets m = 50 + 0.02, so its box runs from
                // about -50 to 1050. The search drops a cell by its box before testing areas, so a
                // tighter box could lose points that the area tolerance accepts.
                boxes[static_cast<std::size_t>(id - 1)] = {xlo - m, xhi + m, ylo - m, yhi + m};
            }
        bins_.build(boxes);
    }

    // Ids run with j fastest, and cell is the exact inverse. With nj = 4, cell (2, 3) has id 1 * 3
    // + 3 = 6, and back again i = 5 / 3 + 1 = 2, j = 5 % 3 + 1 = 3.
    int key(int i, int j) const { return (i - 1) * (nj_ - 1) + j; }
    void cell(int id, int& i, int& j) const {
        i = (id - 1) / (nj_ - 1) + 1;
        j = (id - 1) % (nj_ - 1) + 1;
    }
    window whole() const { return {1, ni_ - 1, 1, nj_ - 1}; }

    // Areas of the four triangles P forms with the cell's sides.
    void parts(int i, int j, float px, float py, float a[4]) const {
        const auto u = static_cast<std::size_t>(key(i, j) - 1);
        const float x0 = xmin_[u], y0 = ymin_[u];
        auto X = [&](int p, int q) { return X_(p, q) - x0; };
        auto Y = [&](int p, int q) { return Y_(p, q) - y0; };
        px -= x0;
        py -= y0;
        // The sides are taken in turn round the cell: c00-c10, c10-c11, c11-c01, c01-c00. For a
        // point inside a convex cell the four areas add up to the cell's area, outside they add up
        // to more; weights relies on this order too.
        a[0] = area3(px, py, X(i, j), Y(i, j), X(i + 1, j), Y(i + 1, j));
        a[1] = area3(px, py, X(i + 1, j), Y(i + 1, j), X(i + 1, j + 1), Y(i + 1, j + 1));
        a[2] = area3(px, py, X(i + 1, j + 1), Y(i + 1, j + 1), X(i, j + 1), Y(i, j + 1));
        a[3] = area3(px, py, X(i, j + 1), Y(i, j + 1), X(i, j), Y(i, j));
    }

    // The cell a widening search from window w0 would take: the first (i
    // outer, j inner) containing cell of the smallest widened window holding
    // one. levels: widenings needed (-1 when no cell holds the point).
    template <class Inside>
    bool search(const window& w0, float px, float py, Inside&& inside, int& ib, int& jb, int& levels) const {
        // The value -1 also marks that no cell has been accepted yet, so ib and jb keep the
        // caller's values when the search fails.
        levels = -1;
        for (int id : bins_.candidates(px, py)) {
            if (!bins_.box(id).contains(px, py)) continue;
            int i, j;
            cell(id, i, j);
            float a[4];
            parts(i, j, px, py, a);
            if (!inside(a[0] + a[1] + a[2] + a[3], area_[static_cast<std::size_t>(id - 1)])) continue;
            // Number of one-cell widenings before the window reaches this cell, 0 if it is already
            // inside. For window 4..6 by 4..6 and cell (8, 3) the distances are 2 in i and 1 in j,
            // so lev = 2.
            const int lev = std::max({0, w0.i0 - i, i - w0.i1, w0.j0 - j, j - w0.j1});
            // A point on a shared edge can pass for several cells. Ranking by level, then i, then
            // j makes the choice independent of the order in which the bins list the candidates.
            if (levels < 0 || lev < levels || (lev == levels && (i < ib || (i == ib && j < jb)))) {
                levels = lev;
                ib = i;
                jb = j;
            }
        }
        return levels >= 0;
    }

    // Weights of the corners (i, j), (i+1, j), (i, j+1), (i+1, j+1) at P.
    void weights(int i, int j, float px, float py, float* w) const {
        float a[4];
        parts(i, j, px, py, a);
        // xi from the edge c01-c00 towards c10-c11, eta from c00-c10 towards c11-c01
        const float xi = a[3] / (a[1] + a[3]);
        // On a unit cell with P = (0.25, 0.5) the areas are 0.25, 0.375, 0.25, 0.125, so xi =
        // 0.125 / 0.5 = 0.25 and eta = 0.5. The weights become 0.375, 0.125, 0.375, 0.125. They
        // add up to 1 by construction, and w must point to four consecutive floats.
        const float eta = a[0] / (a[0] + a[2]);
        w[0] = (1.0f - eta) * (1.0f - xi);
        w[1] = (1.0f - eta) * xi;
        w[2] = eta * (1.0f - xi);
        w[3] = eta * xi;
    }

    // Clamped at the grid border, so one side can stop growing while the others go on.
    window widened(const window& w, int levels) const {
        return {std::max(w.i0 - levels, 1), std::min(w.i1 + levels, ni_ - 1), std::max(w.j0 - levels, 1),
                std::min(w.j1 + levels, nj_ - 1)};
    }
    // Widenings until widened returns the whole grid, set by the side with most left to cover.
    // With 10 by 8 cells and window 3..5 by 4..6 the sides lack 2, 5, 3 and 2 cells, giving 5.
    int levels_to_whole(const window& w) const {
        return std::max({0, w.i0 - 1, ni_ - 1 - w.i1, w.j0 - 1, nj_ - 1 - w.j1});
    }
    window around(int i, int j) const {
        return {std::max(i - 1, 1), std::min(i + 1, ni_ - 1), std::max(j - 1, 1), std::min(j + 1, nj_ - 1)};
    }

private:
    // Counts of data points; there is one cell fewer each way.
    int ni_, nj_;
    const mat1<float>& X_;
    const mat1<float>& Y_;
    // One entry per cell, at position key(i, j) - 1.
    std::vector<float> area_, xmin_, ymin_;
    box_bins bins_;
};

// Arrays larger than needed pass, since only minimum sizes are tested. Two points each way are the
// least that form a cell; with nj = 1, cell would divide by nj - 1 = 0.
void check_wind_arrays(int ni, int nj, const mat1<float>& X, const mat1<float>& Y, int ndim,
                       const vec1<float>& xc, const vec1<float>& yc, const mat1<int>& ij,
                       const mat1<float>& w, const char* routine) {
    const std::string who = std::string("  in ") + routine;
    if (ni < 2 || nj < 2)
        diag_error("Wind grid needs at least two points each way", who,
                   free_line("  ni =", ni, ", nj =", nj));
    const auto sz = [](int a) { return static_cast<std::size_t>(a); };
    if (X.size1() < sz(ni) || X.size2() < sz(nj) || Y.size1() < sz(ni) || Y.size2() < sz(nj))
        diag_error("Wind grid coordinates missing", who, free_line("  ni =", ni, ", nj =", nj));
    // The sign of ndim is tested before the casts, because a negative count would turn into a huge
    // unsigned size.
    if (ndim < 0 || xc.size() < sz(ndim) || yc.size() < sz(ndim) || ij.size1() < 2 || ij.size2() < sz(ndim) ||
        w.size1() < 4 || w.size2() < sz(ndim))
        diag_error("Wind interpolation arrays shorter than their count", who, free_line("  ndim =", ndim));
}

}  // namespace

void interp_coef_wind2flow(int ni, int nj, const mat1<float>& X, const mat1<float>& Y, int ndim, int n,
                           const vec1<float>& xc, const vec1<float>& yc, mat1<int>& ij, mat1<float>& w,
                           std::vector<int>* outside) {
    check_wind_arrays(ni, nj, X, Y, ndim, xc, yc, ij, w, "interp_coef_wind2flow");
    if (n > ndim)
        diag_error("Wind interpolation targets beyond the arrays", free_line("  n =", n, ", ndim =", ndim));
    const wind_cells cells(ni, nj, X, Y);

    // data points of the nearest-point fall-back: i <= ni-1, j <= nj-1, numbered i outer, j inner
    std::vector<float> px(static_cast<std::size_t>((ni - 1) * (nj - 1))), py(px.size());
    // Leaving out the last row and column gives the points the same numbering as the cells, so the
    // id of a nearest point converts directly into a valid cell index.
    for (int i = 1; i <= ni - 1; ++i)
        for (int j = 1; j <= nj - 1; ++j) {
            px[static_cast<std::size_t>(cells.key(i, j) - 1)] = X(i, j);
            py[static_cast<std::size_t>(cells.key(i, j) - 1)] = Y(i, j);
        }
    point_bins points;
    points.build_all(px, py);

    // The strict comparison means that a cell of zero area never passes, whatever the point.
    auto inside = [](float sum, float s) { return sum < 1.001f * s; };
    // With the whole grid as window every cell has level 0, so the first target takes the
    // containing cell lowest in i, then j.
    window win = cells.whole();
    for (int k = 1; k <= n; ++k) {
        const float x = xc(k), y = yc(k);
        int i = 0, j = 0, levels = -1;
        if (cells.search(win, x, y, inside, i, j, levels)) {
            ij(1, k) = i;
            ij(2, k) = j;
            cells.weights(i, j, x, y, &w(1, k));
            win = cells.around(i, j);
            continue;
        }
        if (outside != nullptr)
            outside->push_back(k);
        else
            diag_warning("No wind grid cell found for: ", free_line("  Cell=", k, ", x=", x, "m, y=", y, "m"),
                         "  Using nearest neighbor");
        float d = 1e20f;
        const int id = points.nearest(
            x, y,
            [&](int q) {
                const float dx = x - px[static_cast<std::size_t>(q - 1)],
                            dy = y - py[static_cast<std::size_t>(q - 1)];
                return std::sqrt(dx * dx + 1e-20f + dy * dy);
            },
            d);
        if (id > 0) {
            cells.cell(id, i, j);
            ij(1, k) = i;
            ij(2, k) = j;
            // Data point (i, j) is the first corner of cell (i, j), so weight 1 there reproduces
            // its value. The other three weights are not written and rely on the zeros set by the
            // caller.
            w(1, k) = 1.0f;
        }
        // A target outside the grid gives no useful neighbourhood, so the next one starts without
        // a preferred window.
        win = cells.whole();
    }
}

void wind_cell_search(int ni, int nj, const mat1<float>& X, const mat1<float>& Y, int ndim, double x0,
                      double y0, float theta, const vec1<float>& xc, const vec1<float>& yc, int m,
                      const vec1<int>& list, mat1<int>& ij, mat1<float>& w) {
    check_wind_arrays(ni, nj, X, Y, ndim, xc, yc, ij, w, "wind_cell_search");
    if (m < 0 || list.size() < static_cast<std::size_t>(m))
        diag_error("Wind search list shorter than its count", free_line("  m =", m));
    // The entries are checked before the loop below uses them as indices into xc, yc, ij and w.
    for (int q = 1; q <= m; ++q)
        if (list(q) < 1 || list(q) > ndim)
            diag_error("Wind search target outside the arrays",
                       free_line("  entry", q, ": target", list(q), ", ndim =", ndim));
    const wind_cells cells(ni, nj, X, Y);
    const double th = static_cast<double>(theta) * deg2rad_interp_d;
    // The rotation is done in double and only the final map position is rounded to float, as the
    // search works in single precision.
    const double ct = std::cos(th), st = std::sin(th);
    // The sum may miss the area by less than 0.1 percent either way: for an area of 1000000, a sum
    // of 1000500 passes and 1001500 does not.
    auto inside = [](float sum, float s) { return std::fabs(sum - s) < 0.001f * s; };
    window win = cells.whole();
    for (int q = 1; q <= m; ++q) {
        const int k = list(q);
        // map position: X = x0 + xc cos t - yc sin t, Y = y0 + xc sin t + yc cos t
        const float x = static_cast<float>(x0 + xc(k) * ct - yc(k) * st);
        const float y = static_cast<float>(y0 + xc(k) * st + yc(k) * ct);
        int i = 0, j = 0, levels = -1;
        const bool found = cells.search(win, x, y, inside, i, j, levels);
        // The search has already finished here; the loop only replays the windows a stepwise
        // widening would have tried. Without a hit it reports every step up to the whole grid.
        const int widenings = found ? levels : cells.levels_to_whole(win);
        for (int l = 1; l <= widenings; ++l) {
            const window e = cells.widened(win, l);
            diag_message(free_line("  Expanding search: ", e.i0, e.i1, e.j0, e.j1));
        }
        if (found) {
            ij(1, k) = i;
            ij(2, k) = j;
            cells.weights(i, j, x, y, &w(1, k));
            win = cells.around(i, j);
        } else {
            // ij and w of this target are left as they were, so zeros set beforehand still mark it
            // as having no cell.
            diag_message(free_line("  No wind grid cell found for QEL cell i,x,y = ", k, x, y));
            win = cells.whole();
        }
    }
}

namespace {

// both ends of the valid range included
inline bool counts(float v, const curv_validity& c) {
    // A NaN fails these comparisons and so does not count as valid.
    return std::fabs(v - c.u0) > 0.001f && v >= c.lo && v <= c.hi;
}

// Target k of NV components.
// The departures from ref where Departure is true.
template <int NV, bool Departure = false>
inline void curv_target(int k, const mat1<int>& ij, const mat1<float>& w, const curv_validity& c,
                        const mat1<float>* const* f, vec1<float>* const* out, float ref = 0.0f) {
    const int i = ij(1, k), j = ij(2, k);
    const float d0 = Departure ? c.d0 - ref : c.d0;
    // A zero in either index means that no cell is stored; returning here also keeps index 0 from
    // reaching the field.
    if (i * j == 0) {
        for (int q = 0; q < NV; ++q) (*out[q])(k) = d0;
        return;
    }
    // corners in the order of the weights: (i, j), (i+1, j), (i, j+1), (i+1, j+1)
    const int ci[4] = {i, i + 1, i, i + 1}, cj[4] = {j, j, j + 1, j + 1};
    float wsum = 0.0f;
    float s[NV] = {};
    for (int m = 0; m < 4; ++m) {
        // A corner counts only if it is valid in every component, so u and v of a vector are
        // averaged over the same corners with the same weights.
        bool ok = true;
        for (int q = 0; q < NV; ++q) ok = ok && counts((*f[q])(ci[m], cj[m]), c);
        if (!ok) continue;
        const float wm = w(m + 1, k);
        wsum += wm;
        for (int q = 0; q < NV; ++q) {
            const float v = (*f[q])(ci[m], cj[m]);
            s[q] += wm * (Departure ? v - ref : v);
        }
    }
    // With weights 0.375, 0.125, 0.375, 0.125, the first corner invalid and the others 4, 8, 4,
    // the sum is 4.0 over wsum 0.625, giving 6.4. The threshold covers targets whose only valid
    // corners have no weight, such as a nearest-point target whose single weighted corner is
    // invalid.
    for (int q = 0; q < NV; ++q) (*out[q])(k) = wsum > 1e-6f ? s[q] / wsum : d0;
}

template <int NV>
void curv_all(int n, const mat1<int>& ij, const mat1<float>& w, const curv_validity& c,
              const mat1<float>* const* f, vec1<float>* const* out) {
    // Each target writes only its own element of the outputs, so the targets do not depend on each
    // other's order.
    each_cell(1, n, work_kind::heavy_cells, [&](int k) { curv_target<NV>(k, ij, w, c, f, out); });
}

}  // namespace

void interp_scal_curv2tel(int /*ni*/, int /*nj*/, int /*ndim*/, int n, const mat1<int>& ij,
                          const mat1<float>& w, const curv_validity& v, const mat1<float>& field,
                          vec1<float>& out) {
    const mat1<float>* f[1] = {&field};
    vec1<float>* o[1] = {&out};
    curv_all<1>(n, ij, w, v, f, o);
}

void interp_scal_curv2tel_departure(int n, const mat1<int>& ij, const mat1<float>& w, const curv_validity& v,
                                    const mat1<float>& field, float ref, vec1<float>& out) {
    const mat1<float>* f[1] = {&field};
    vec1<float>* o[1] = {&out};
    // Calls curv_target directly because curv_all has no way to pass ref on.
    each_cell(1, n, work_kind::heavy_cells, [&](int k) { curv_target<1, true>(k, ij, w, v, f, o, ref); });
}

void interp_vec_curv2tel(int /*ni*/, int /*nj*/, int /*ndim*/, int n, const mat1<int>& ij,
                         const mat1<float>& w, const curv_validity& v, const mat1<float>& field1,
                         vec1<float>& out1, const mat1<float>& field2, vec1<float>& out2) {
    // Both fields go through one call so that a corner invalid in one is dropped from both; two
    // scalar calls could mix different corners.
    const mat1<float>* f[2] = {&field1, &field2};
    vec1<float>* o[2] = {&out1, &out2};
    curv_all<2>(n, ij, w, v, f, o);
}

void interp_curv2pts(int ni, int nj, int n, const mat1<int>& ij, const mat1<float>& w, const curv_validity& v,
                     const mat1<float>& field1, vec1<float>& out1, const mat1<float>* field2,
                     vec1<float>* out2) {
    // If only one of the two optional pointers is given, it is ignored and the scalar form runs.
    if (field2 != nullptr && out2 != nullptr)
        interp_vec_curv2tel(ni, nj, n, n, ij, w, v, field1, out1, *field2, *out2);
    else
        interp_scal_curv2tel(ni, nj, n, n, ij, w, v, field1, out1);
}

int wind_coef_first_bad(int ni, int nj, int n, const mat1<int>& ij) {
    for (int k = 1; k <= n; ++k) {
        const int i = ij(1, k), j = ij(2, k);
        // The same test as in curv_target, which never reads the field for such an entry.
        if (i * j == 0) continue;
        // The upper limit is ni - 1 because the evaluators also read corner i + 1: with ni = 10, i
        // = 10 would reach for point 11.
        if (i < 1 || i > ni - 1 || j < 1 || j > nj - 1) return k;
    }
    return 0;
}

}  // namespace qel
