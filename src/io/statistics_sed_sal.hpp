#pragma once
// Sediment and salinity statistics: sampled like the flow statistics at
// their group's interval inside its window and written once at its end.
// The net and gross transports are sums over the samples weighted by the
// interval and divided by the window's length; the residuals and the
// salinity are plain means of the samples. The wave group is set up and
// listed but never sampled.
#include "control/array1.hpp"
#include "io/kolf_writers.hpp"
#include "io/statistics_cards.hpp"

namespace qel {

// Fields read by the two groups; a null field counts as zero.
struct sed_stat_inputs {
    const grid_geom& grid;
    const vec1<float>* qtx = nullptr;  // total sediment transport (kg/m/s)
    const vec1<float>* qty = nullptr;
    const vec1<float>* rsconc = nullptr;  // normalised residual of the concentration equation
    float timesecs = 0.0f;
    float timehrs = 0.0f;
};

struct sal_stat_inputs {
    const grid_geom& grid;
    const vec1<float>* sal = nullptr;    // salinity (ppt)
    const vec1<float>* rssal = nullptr;  // normalised residual of the salinity equation
    float timesecs = 0.0f;
    float timehrs = 0.0f;
};

// The samples alone (true when taken), and the samples with the writing at
// the window's end.
bool sed_stat_sample(stat_ctl& sc, const sed_stat_inputs& in);
bool sal_stat_sample(stat_ctl& sc, const sal_stat_inputs& in);
void sed_stat(stat_ctl& sc, const sed_stat_inputs& in, const kolf_write_env& env);
void sal_stat(stat_ctl& sc, const sal_stat_inputs& in, const kolf_write_env& env);

// Weight of one sample in the net and gross transports: interval / window
// length (s); a window of no length gives the plain mean, 1/n.
float sed_window_weight(const stat_group& g);

}  // namespace qel
