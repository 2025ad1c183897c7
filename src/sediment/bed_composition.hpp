#pragma once
// Bed composition of graded sediment: the class limits derived from a
// median-diameter field, the class fractions of a bed layer from log-normal
// inputs, from percentile diameters or from fraction datasets, and the
// diameter of any percentile of the top layer.
//
// While the bed is set up, diameters are in mm (diam, diamlim and the
// datasets); sedpercentile works in metres on ln(diamlim). Fractions are
// written for the active cells 1..ncells, never below 1e-20, and sum to 1.
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/array1.hpp"
#include "control/team_region.hpp"

namespace qel {

struct grid_geom;

// Cells from which the per-cell loops of this file run in parallel.

// Limits of n >= 2 classes spaced evenly in ln d, whose geometric centres
// run from max(c, 0.05 mm) to e, where c is the 0.1 % diameter of a
// log-normal distribution about the smallest D50 of the active cells and e
// the 98 % diameter about the largest; sigma_g is the geometric standard
// deviation itself (> 1).
void class_limits_auto(int n, const vec1<float>& d50, int ncells, float sigma_g, vec1<float>& lim);

// Log-normal fractions per cell about ln D50 with log-spread s(i):
//   f_k = max(pdf(diam_k; ln D50, s) (lim_{k+1} - lim_k), 1e-20), normalised.
// A spread of 0 (equal percentiles) puts the whole cell into the class
// holding D50, the other classes at 1e-20.
// frac_lognormal: s = ln sigma_g for every cell.
// frac_d16_d50_d84: s = ln sqrt(D84/D16). frac_d35_d50_d90: s = 0.61 ln(D90/D35).
void frac_lognormal(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells, const vec1<float>& d50,
                    float sigma_g, mat1<float>& frac);
void frac_d16_d50_d84(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells, const vec1<float>& d16,
                      const vec1<float>& d50, const vec1<float>& d84, mat1<float>& frac);
void frac_d35_d50_d90(int n, const vec1<float>& diam, const vec1<float>& lim, int ncells, const vec1<float>& d35,
                      const vec1<float>& d50, const vec1<float>& d90, mat1<float>& frac);

// Fractions from percentile diameters: pairs (percent, field in mm) in
// increasing percent. The cumulative percent at a class limit is linear in
// diameter between the given ones, 0 below the first and 100 above the last;
// f_k = max((C_{k+1} - C_k)/100, 1e-10), normalised. A cell whose fractions
// sum below 0.8 ends the run naming the cell and the layer.
void frac_from_percentiles(int n, const vec1<float>& lim, int ncells,
                           const std::vector<std::pair<int, const vec1<float>*>>& pct, int layer,
                           mat1<float>& frac);

// The layer text of the fraction-dataset names: " (L) " for L <= 9, " (LL)"
// from 10 on. The class text "_KK" is the output's class_text.
std::string frac_layer_text(int layer);

// Reads the n class fractions of a layer from the datasets
// <path>_KK<layer text>, or, when that name cannot be read, <path>_KK;
// fatal naming the file and both paths when neither can. Then floored at
// 1e-20 and normalised per cell.
void frac_dataset_read(const grid_geom& g, int n, int layer, const std::string& file, const std::string& path,
                       mat1<float>& frac);

// Ends the run: a percentile dataset whose values cannot be read.
[[noreturn]] void percentile_ds_error(std::string_view file, std::string_view path);

// Diameter (m) of the percentile pct (0..100) of the top-layer fractions
// top(i, k), log-linear between the class limits; every active cell.
// Inline, so that the output writers' hook (filled in the run folder and
// also used by the flow step's debug dump) needs no link to this library.
inline void sedpercentile(int pct, int n, const vec1<float>& diamlim, const vec1<float>& lndiamlim, int ncells,
                          const mat1<float>& top, vec1<float>& result) {
    const float a = static_cast<float>(pct) / 100.0f;
    each_cell(1, ncells, work_kind::light_cells, [&](int i) {
        float r = diamlim(1);
        float w0 = 0.0f;
        for (int k = 1; k <= n; ++k) {
            const float w1 = w0 + top(i, k);
            // d = exp(th ln D_k + (1 - th) ln D_k+1), log-linear between the
            // limits of the class holding a
            if (w0 < a && a <= w1) {
                const float th = (w1 - a) / (w1 - w0);
                r = std::exp(th * lndiamlim(k) + (1.0f - th) * lndiamlim(k + 1));
            }
            w0 = w1;
        }
        if (a >= w0) r = diamlim(n + 1);
        if (pct <= 0) r = diamlim(1);
        result(i) = r;
    });
}

}  // namespace qel
