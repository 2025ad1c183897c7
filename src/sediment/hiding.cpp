/*
 * Computes varsigma one cell at a time: stage_of_form turns a form number into a stage, a function
 * of the cell index that reads the mixing-layer fractions or d50 and writes the factor of every
 * class. The named routines and hidexp_step run such a stage over the active cells at once, while
 * hidexp_stage hands it to the caller to run. A stage keeps references to sp and ss, so both must
 * outlive it. The class diameters must be set before a stage is built, since the Wu form uses them
 * at that moment.
 */
#include "sediment/hiding.hpp"

#include <cmath>
#include <vector>

#include "control/nan_minmax.hpp"
#include "sediment/cell_stage.hpp"
#include "sediment/sed_formulas.hpp"

namespace qel {

namespace {

// varsigma = max(min(xi, hidexp_max), hidexp_min): a NaN becomes hidexp_max
float bounded(const sed_params& sp, float xi) {
    // The lower limit is applied last, so it wins should the two limits ever cross.
    return max_bound(min_bound(xi, sp.hidexp_max), sp.hidexp_min);
}

// The factor f(diam(k), dm) of every class, dm the mean diameter of the
// cell's mixing layer.
template <class F>
sed_cell_stage against_mean_diameter(const sed_params& sp, sed_state& ss, F f) {
    return sed_stage_of([&sp, &ss, f](int i) {
        const mat1<float>& p = ss.pbk.front();
        // dm = sum_k d_k p_k (the fractions as they stand)
        float dm = 0.0f;
        // Diameters 0.2 and 0.4 at fractions 0.5 each give dm = 0.3. Nothing divides by the sum of
        // the fractions, so a sum of 0.9 lowers dm with it.
        for (int k = 1; k <= sp.nsed; ++k) dm += ss.diam(k) * p(i, k);
        for (int k = 1; k <= sp.nsed; ++k) ss.varsigma(i, k) = bounded(sp, f(ss.diam(k), dm));
    });
}

sed_cell_stage parker_stage(const sed_params& sp, sed_state& ss) {
    return sed_stage_of([&sp, &ss](int i) {
        for (int k = 1; k <= sp.nsed; ++k)
            ss.varsigma(i, k) = bounded(sp, hidexp_parker_f(ss.diam(k), ss.d50(i), sp.hidexp_coef));
    });
}

sed_cell_stage wu_stage(const sed_params& sp, sed_state& ss) {
    const int n = sp.nsed;
    // xi_k = (S_h / (dk S_e))^m, S_e = sum_j p_j/(dk + dj), S_h = sum_j p_j dj/(dk + dj):
    // the weights 1/(dk + dj) and dj/(dk + dj) depend on the classes alone
    std::vector<float> we(static_cast<std::size_t>(n * n)), wh(we.size());
    for (int k = 1; k <= n; ++k)
        for (int j = 1; j <= n; ++j) {
            // Row k holds the weights of class k against every j: with n = 3, k = 2 and j = 1 give
            // index 3.
            const std::size_t kj = static_cast<std::size_t>((k - 1) * n + j - 1);
            we[kj] = 1.0f / (ss.diam(k) + ss.diam(j));
            wh[kj] = ss.diam(j) / (ss.diam(k) + ss.diam(j));
        }
    // The tables move into the stage, which runs after this function has returned.
    return sed_stage_of([&sp, &ss, n, we = std::move(we), wh = std::move(wh)](int i) {
        const mat1<float>& p = ss.pbk.front();
        for (int k = 1; k <= n; ++k) {
            const float* e = &we[static_cast<std::size_t>((k - 1) * n)];
            const float* h = &wh[static_cast<std::size_t>((k - 1) * n)];
            float se = 0.0f, sh = 0.0f;
            for (int j = 1; j <= n; ++j) {
                se += p(i, j) * e[j - 1];
                sh += p(i, j) * h[j - 1];
            }
            // Diameters 1 and 3 at equal fractions give the fine class 0.625 / (1 * 0.375) = 1.67
            // and the coarse one 0.375 / (3 * 0.2083) = 0.6 before the exponent; a single class
            // gives 1.
            ss.varsigma(i, k) = bounded(sp, std::pow(sh / (ss.diam(k) * se), sp.hidexp_coef));
        }
    });
}

sed_cell_stage stage_of_form(int form, const sed_params& sp, sed_state& ss) {
    switch (form) {
        case 1:
            return against_mean_diameter(sp, ss,
                                         [](float dk, float dm) { return hidexp_egiazaroff_f(dk, dm); });
        case 2:
            return parker_stage(sp, ss);
        case 3:
            return wu_stage(sp, ss);
        case 4:
            return against_mean_diameter(sp, ss, [](float dk, float dm) { return hidexp_ashida_f(dk, dm); });
        case 5:
            return against_mean_diameter(sp, ss, [](float dk, float dm) { return hidexp_hayashi_f(dk, dm); });
        default:
            // Form numbers outside 1 to 5 end here; the 1 is written without applying hidexp_min
            // and hidexp_max.
            return sed_stage_of([&sp, &ss](int i) {
                for (int k = 1; k <= sp.nsed; ++k) ss.varsigma(i, k) = 1.0f;
            });
    }
}

}  // namespace

void hidexpegiazaroff(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, stage_of_form(1, sp, ss));
}

void hidexpparker(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, stage_of_form(2, sp, ss));
}

void hidexpwu(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, stage_of_form(3, sp, ss));
}

void hidexpashidamichiue(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, stage_of_form(4, sp, ss));
}

void hidexphayashi(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, stage_of_form(5, sp, ss));
}

sed_cell_stage hidexp_stage(const sed_params& sp, sed_state& ss) {
    return stage_of_form(sp.hidexp_form, sp, ss);
}

void hidexp_step(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    sed_run_stages(g.ncells, hidexp_stage(sp, ss));
}

}  // namespace qel
