#pragma once
// Sediment and salinity statistics: sampled like the flow statistics at
// their group's interval inside its window and written once at its end.
// The net and gross transports, the residuals and the salinity are the
// means of the window's samples; the largest transport is the largest
// magnitude sampled, with the transport vector of that sample.
#include "control/array1.hpp"
#include "io/kolf_writers.hpp"
#include "io/statistics_cards.hpp"

namespace qel {

// Fields read by the two groups; a null field counts as zero. Both count
// the samples at which each cell holds water (wet flags and level of the
// flow; without them every cell counts as wet): on a mesh a node's
// statistic is the mean over its cells that held water at one sample at
// least.
struct sed_stat_inputs {
    const grid_geom& grid;
    const vec1<float>* qtx = nullptr;  // total sediment transport (kg/m/s)
    const vec1<float>* qty = nullptr;
    const vec1<float>* rsconc = nullptr;  // normalised residual of the concentration equation
    float timesecs = 0.0f;
    float timehrs = 0.0f;
    double reach = 0.0;  // how far ahead of the step a sampling time counts as reached (s)
    const vec1<int>* iwet = nullptr;   // wet flags of the flow
    const vec1<float>* eta = nullptr;  // water level of the flow (the dry marker where a cell dried)
};

struct sal_stat_inputs {
    const grid_geom& grid;
    const vec1<float>* sal = nullptr;    // salinity (ppt)
    const vec1<float>* rssal = nullptr;  // normalised residual of the salinity equation
    float timesecs = 0.0f;
    float timehrs = 0.0f;
    double reach = 0.0;  // how far ahead of the step a sampling time counts as reached (s)
    const vec1<int>* iwet = nullptr;   // wet flags of the flow
    const vec1<float>* eta = nullptr;  // water level of the flow
};

// The samples alone (true when taken), and the samples with the writing at
// the window's end.
bool sed_stat_sample(stat_ctl& sc, const sed_stat_inputs& in);
bool sal_stat_sample(stat_ctl& sc, const sal_stat_inputs& in);
void sed_stat(stat_ctl& sc, const sed_stat_inputs& in, const kolf_write_env& env);
void sal_stat(stat_ctl& sc, const sal_stat_inputs& in, const kolf_write_env& env);

}  // namespace qel
