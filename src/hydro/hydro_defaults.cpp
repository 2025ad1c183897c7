#include "hydro/hydro_defaults.hpp"

#include <utility>

namespace qel {

void hydro_default(hydro_params& hp, flow_ctrl& fc) {
    hp = hydro_params{};

    // The default values are the member initialisers of the records; the
    // fields that other routines own keep their values.
    flow_ctrl fresh;
    fresh.dtime = fc.dtime;
    fresh.dtime_prev = fc.dtime_prev;
    fresh.dtime_base = fc.dtime_base;
    fresh.dtime_dbl = fc.dtime_dbl;
    fresh.isolver = fc.isolver;
    fresh.start_date = fc.start_date;
    fresh.start_jday = fc.start_jday;
    fresh.start_jhrs = fc.start_jhrs;
    fresh.start_hrs_of_year = fc.start_hrs_of_year;
    fresh.run_duration = fc.run_duration;
    fresh.time_end = fc.time_end;
    fresh.ramp_duration = fc.ramp_duration;
    fc = std::move(fresh);
}

}  // namespace qel
