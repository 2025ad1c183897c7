/*
 * Turns grain-size input into the class fractions frac(i, k) of a bed layer, and derives class
 * limits from a median-diameter field. The three log-normal variants differ only in the spread
 * they hand to one shared per-cell routine; the other two routes difference a cumulative curve
 * through given percentiles, or read one dataset per class. Each route floors the shares at a tiny
 * positive value before dividing by their sum, so no class is exactly empty. Except for the
 * dataset route, the class limits must be filled before fractions are asked for.
 */
#include "sediment/bed_composition.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/math_functions.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "grid/cell_value_check.hpp"
#include "grid/grid_geom.hpp"
#include "io/global_kolf_output.hpp"
#include "io/kolf_dataset_readers.hpp"

namespace qel {

namespace {

// Far below single-precision rounding of 1, so it does not disturb a sum of shares, yet it keeps a
// later division by a fraction, as in bedchangesort, finite.
constexpr float frac_floor = 1.0e-20f;

// f_k / sum f over the classes of one cell.
void normalise_cell(int n, int i, mat1<float>& frac) {
    // The sum must be positive; callers floor the fractions first, which guarantees it even for a
    // cell whose shares all vanish.
    float s = 0.0f;
    for (int k = 1; k <= n; ++k) s += frac(i, k);
    for (int k = 1; k <= n; ++k) frac(i, k) /= s;
}

// What the log-normal fractions of a class take from the class alone:
// ln d_k, and the width of the class over d_k sqrt(2 pi).
struct lognormal_classes {
    // Zero-based, so class k sits at k - 1. Built once per call, which keeps the logarithms of the
    // classes out of the cell loop.
    std::vector<float> lnd, w;
    lognormal_classes(int n, const vec1<float>& diam, const vec1<float>& lim) {
        for (int k = 1; k <= n; ++k) {
            lnd.push_back(std::log(diam(k)));
            w.push_back((lim(k + 1) - lim(k)) / (diam(k) * sqrt_two_pi_f));
        }
    }
};

// The log-normal fractions of one cell about mu = ln D50 with spread s.
void lognormal_cell(int n, const lognormal_classes& lc, const vec1<float>& lim, int i, float d50, float s,
                    mat1<float>& frac) {
    // Written as a negated test so that a NaN spread also lands here, as does a negative one; the
    // density below divides by s.
    if (!(s > 0.0f)) {
        // Equal percentiles: the whole cell in the class holding D50.
        int kd = n;
        // A D50 equal to a limit belongs to the class above it: with limits 0.1, 0.2, 0.4, a D50
        // of 0.2 gives class 2. Below the first limit it falls to class 1, and from the last limit
        // on kd keeps its start value n.
        for (int k = 1; k <= n; ++k) {
            if (d50 < lim(k + 1)) {
                kd = k;
                break;
            }
        }
        for (int k = 1; k <= n; ++k) frac(i, k) = k == kd ? 1.0f : frac_floor;
        normalise_cell(n, i, frac);
        return;
    }
    const float mu = std::log(d50);
    // f_k = pdf(d_k; mu, s) (D_{k+1} - D_k), pdf = exp(-z^2/2) / (d_k s sqrt(2 pi)), z = (ln d_k - mu) / s
    for (int k = 1; k <= n; ++k) {
        const float z = (lc.lnd[static_cast<std::size_t>(k - 1)] - mu) / s;
        // The density is sampled at the class diameter, not integrated, so the shares sum only
        // roughly to 1 until normalised. Far from the median the exponential underflows to 0 and
        // the floor takes over.
        frac(i, k) =
            std::max(std::exp(-0.5f * z * z) / s * lc.w[static_cast<std::size_t>(k - 1)], frac_floor);
    }
    normalise_cell(n, i, frac);
}

// Spread is called with the cell number inside the parallel loop. Each call writes row i of frac
// alone and only reads the class table, so cells do not depend on each other.
template <class Spread>
void frac_lognormal_cells(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells,
                          const vec1<float>& d50, Spread spread, mat1<float>& frac) {
    const lognormal_classes lc(n, diam, lim);
    each_cell(1, ncells, work_kind::light_cells,
              [&](int i) { lognormal_cell(n, lc, lim, i, d50(i), spread(i), frac); });
}

}  // namespace

void class_limits_auto(int n, const vec1<float>& d50, int ncells, float sigma_g, vec1<float>& lim) {
    float dmin = 1000.0f, dmax = -1000.0f;
    for (int i = 1; i <= ncells; ++i) {
        dmin = std::min(dmin, d50(i));
        dmax = std::max(dmax, d50(i));
    }
    const float ls = std::log(sigma_g);
    const float c = lognormal_percentile(0.001f, std::log(dmin), ls);
    const float e = lognormal_percentile(0.98f, std::log(dmax), ls);
    const float a = std::log(std::max(c, 0.05f));
    // Example: n = 3, a = ln 0.1 and e = 1.6 give delta = ln 4 and limits 0.05, 0.2, 0.8, 3.2,
    // whose geometric centres are 0.1, 0.4, 1.6. With n = 1 the divisor would be 0.
    const float delta = (std::log(e) - a) / static_cast<float>(n - 1);
    lim.resize(static_cast<std::size_t>(n + 1));
    // ln D_j = a + (j - 1.5) delta: class centres from a to ln e
    for (int j = 1; j <= n + 1; ++j) lim(j) = std::exp(a + (static_cast<float>(j) - 1.5f) * delta);
}

void frac_lognormal(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells,
                    const vec1<float>& d50, float sigma_g, mat1<float>& frac) {
    const float s = std::log(sigma_g);
    frac_lognormal_cells(
        n, diam, lim, ncells, d50, [s](int) { return s; }, frac);
}

// In a log-normal distribution D16 and D84 lie about one standard deviation either side of the
// median, hence half the log of their ratio: 0.1 and 0.4 give s = 0.69.
void frac_d16_d50_d84(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells,
                      const vec1<float>& d16, const vec1<float>& d50, const vec1<float>& d84,
                      mat1<float>& frac) {
    // s = ln sqrt(D84/D16)
    frac_lognormal_cells(
        n, diam, lim, ncells, d50, [&](int i) { return 0.5f * std::log(d84(i) / d16(i)); }, frac);
}

// D35 and D90 of a log-normal distribution are about 1.67 standard deviations apart, and the
// factor is close to the inverse of that.
void frac_d35_d50_d90(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells,
                      const vec1<float>& d35, const vec1<float>& d50, const vec1<float>& d90,
                      mat1<float>& frac) {
    // s = ln (D90/D35)^0.61
    frac_lognormal_cells(
        n, diam, lim, ncells, d50, [&](int i) { return 0.61f * std::log(d90(i) / d35(i)); }, frac);
}

void frac_from_percentiles(int n, const vec1<float>& lim, int ncells,
                           const std::vector<std::pair<int, const vec1<float>*>>& pct, int layer,
                           mat1<float>& frac) {
    const int m = static_cast<int>(pct.size());
    // The cumulative curve runs between two given percentiles at least.
    if (m < 2)
        diag_error("Bed layer " + std::to_string(layer) +
                       ": the composition PERCENTILES needs two percentile "
                       "datasets or more",
                   "  Given: " + std::to_string(m));
    // One buffer serves all cells because the loop is serial; a parallel loop would need one per
    // thread. Limit b is stored at b - 1.
    std::vector<float> cum(static_cast<std::size_t>(n + 1));
    for (int i = 1; i <= ncells; ++i) {
        const auto D = [&](int j) { return (*pct[static_cast<std::size_t>(j - 1)].second)(i); };
        const auto P = [&](int j) { return static_cast<float>(pct[static_cast<std::size_t>(j - 1)].first); };
        std::fill(cum.begin(), cum.end(), 0.0f);
        // Not reset between limits: limits and given diameters both increase, so the bracket only
        // moves forward.
        int j = 1;
        for (int b = 1; b <= n + 1; ++b) {
            const float v = lim(b);
            if (v <= D(1)) continue;  // 0 up to the first given diameter
            // All later limits are larger still, so the rest of the curve is filled at once.
            if (v > D(m)) {
                for (int bb = b; bb <= n + 1; ++bb) cum[static_cast<std::size_t>(bb - 1)] = 100.0f;
                break;
            }
            while (j < m && !(D(j) < v && v <= D(j + 1))) ++j;
            if (j >= m) continue;
            // C_b linear in diameter between (D_j, P_j) and (D_j+1, P_j+1)
            const float th = std::min(std::max((v - D(j)) / (D(j + 1) - D(j)), 0.0f), 1.0f);
            // With 0.2 mm at 16 % and 0.6 mm at 50 %, a limit of 0.3 gives th = 0.25 and 24.5 %.
            // The curve jumps from 0 to P(1) at the first diameter, so the finer material goes to
            // the class containing that diameter.
            cum[static_cast<std::size_t>(b - 1)] = (1.0f - th) * P(j) + th * P(j + 1);
        }
        float s = 0.0f;
        for (int k = 1; k <= n; ++k) {
            frac(i, k) = std::max(
                (cum[static_cast<std::size_t>(k)] - cum[static_cast<std::size_t>(k - 1)]) / 100.0f, 1.0e-10f);
            s += frac(i, k);
        }
        // The differences telescope, so s is the part of the curve the classes cover: limits
        // reaching from 15 % to 90 % give 0.75 and stop the run.
        if (s < 0.8f) {
            diag_error("Sum of fractions is less than 0.8", free_line("Cell i=", i, ", Bed Layer j=", layer));
        }
        for (int k = 1; k <= n; ++k) frac(i, k) /= s;
    }
}

std::string frac_layer_text(int layer) {
    // Room for any int: sign, ten digits, brackets, two blanks and the terminator make 16.
    char buf[16];
    if (layer <= 9)
        std::snprintf(buf, sizeof buf, " (%d) ", layer);
    else
        std::snprintf(buf, sizeof buf, " (%d)", layer);
    return buf;
}

void frac_dataset_read(const grid_geom& g, int n, int layer, const std::string& file, const std::string& path,
                       mat1<float>& frac) {
    // Trailing blanks go first because the class and layer texts are appended directly to the
    // path.
    std::string base = path;
    while (!base.empty() && base.back() == ' ') base.pop_back();
    vec1<float> w(static_cast<std::size_t>(g.ncells_total), 0.0f);
    for (int k = 1; k <= n; ++k) {
        const std::string first = base + class_text(k) + frac_layer_text(layer);
        // This name carries no layer, so one dataset can serve several layers.
        const std::string second = base + class_text(k);
        int status = 0;
        read_kolf_scal(g, file, first, w, status, "BED_FRACTIONAL_COMPOSITION_DATASET");
        // Kept before the second read overwrites status, so that the value check names the dataset
        // really used.
        const bool under_first = status == 0;
        if (status != 0) read_kolf_scal(g, file, second, w, status, "BED_FRACTIONAL_COMPOSITION_DATASET");
        if (status != 0) {
            diag_error("Could not read bed fraction dataset", "  File: " + file, "  Path: " + first,
                       "  Path: " + second);
        }
        // A fraction of a class is a share of the bed: not negative (the
        // shares are scaled to sum 1 below).
        check_cell_values(g, w, file, under_first ? first : second, "bed fraction",
                          card_range::at_least(0.0));
        // Copied out at once, as w is reused for the next class.
        for (int i = 1; i <= g.ncells; ++i) frac(i, k) = w(i);
    }
    // The fractions of a cell are its shares of the bed: a cell with none
    // has no bed to take them from; sums other than 1 are scaled to 1.
    int off = 0, worst_cell = 0;
    float worst = 1.0f;
    for (int i = 1; i <= g.ncells; ++i) {
        float s = 0.0f;
        for (int k = 1; k <= n; ++k) s += frac(i, k);
        // Messages give the cell's number from cell_id, or the index i where that array is too
        // short.
        const int id = static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i;
        // Has to precede the flooring, after which an empty cell would pass as equal shares of
        // every class. The negated test also stops on a NaN sum.
        if (!(s > 0.0f))
            diag_error("Bed fractions of a cell are all 0: cell " + std::to_string(id), "  File: " + file,
                       "  Path: " + base, "  Bed layer: " + std::to_string(layer));
        // The tolerance decides only what is reported; every cell is normalised below.
        if (std::fabs(s - 1.0f) > 1.0e-3f) {
            ++off;
            if (std::fabs(s - 1.0f) > std::fabs(worst - 1.0f)) {
                worst = s;
                worst_cell = id;
            }
        }
    }
    if (off > 0)
        diag_warning(
            "Bed fractions that do not sum to 1 are scaled to 1: " + std::to_string(off) + " cells",
            "  File: " + file, "  Path: " + base + ", bed layer " + std::to_string(layer),
            "  Sum furthest from 1: " + free_number(worst) + " in cell " + std::to_string(worst_cell));
    // f_k = max(f_k, 1e-20) / sum
    for (int i = 1; i <= g.ncells; ++i) {
        // Shares 0.5, 0.3 and 0 sum to 0.8 and become 0.625, 0.375 and about 1.25e-20.
        for (int k = 1; k <= n; ++k) frac(i, k) = std::max(frac(i, k), frac_floor);
        normalise_cell(n, i, frac);
    }
}

void percentile_ds_error(std::string_view file, std::string_view path) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return std::string(s);
    };
    diag_error("Could not find percentile dataset ", "       File: " + trim(file),
               "       Path: " + trim(path), "Check input files and restart");
}

}  // namespace qel
