#pragma once
// What a coupled run (run mode 3) hands to the wave model before each wave
// run: the run counter, the flow time, the steering time the run is made
// for, the hot-start state, the output's reference time, the bed method and
// the steering interval, and the flow
// fields on the wave model's input grid (cell (i, j) of the depth file's
// grid; a value below -900 means no value). The caller fills it; the wave
// library does not reach into the flow model.
#include "wave/wave_array.hpp"

namespace qel {

struct wave_coupling {
    int wave_rec = 1;                 // wave run counter: 1 at the first run
    double time_secs = 0.0;           // flow time, s
    double steer_time = 0.0;          // steering time the run is made for (its output's time), s
    bool cold_start = true;           // the flow run did not start from a hot-start file
    double out_reftime = 0.0;         // reference time of the model-data output, day number
    int bed_method = 1;               // flow-to-wave bed method
    float steering_interval = -1.0f;  // s of flow time between wave runs
    wave_array<float> cpl_depth;      // bed depth, m
    wave_array<float> cpl_wl;         // water level, m
    wave_array<float> cpl_u;          // current along i, m/s
    wave_array<float> cpl_v;          // current along j, m/s
    // Records the runs before a hot start used, which the first run after it
    // passes over; -1: as many as whole steering intervals lie before the
    // flow time.
    int records_run = -1;
};

}  // namespace qel
