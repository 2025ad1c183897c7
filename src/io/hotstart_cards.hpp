#pragma once
// Hot-start settings: whether the run starts from its own initial state
// ("cold start") or from an initial-condition file ("hot start"), and
// whether and when the model state is saved to a hot-start file, with the
// module's defaults, cards and summary. The initial-condition reader and
// hotstart_init fill the remaining fields once at set-up.
//
//   INITIAL_CONDITION_FILE  run1.h5          hot start from run1.h5 (NONE/DEFAULT...: cold)
//   INITIAL_CONDITION_TIME  6 hrs            time of the initial condition
//   INITIAL_CONDITION_DATE_TIME 2014-07-26 00:00:00
//   HOT_START_FILE          restart.h5       hot-start output file
//   HOT_START_TIME          12 hrs           one hot-start output time
//   HOT_START_INTERVAL      6                recurring output interval (hours, or a unit word)
#include <string>
#include <string_view>
#include <vector>

#include "control/card_place.hpp"

namespace qel {

class line_reader;

inline constexpr std::size_t hotstart_name_length = 200;

struct hotstart_ctl {
    bool cold_start = true;                        // false: the run starts from ic_file
    std::string ic_file = "Initial_Cond_File.h5";  // initial-condition file; "NONE" when switched off
    std::string ic_path = "Datasets/";             // folder of the datasets inside a model-data ic_file
    float ic_time = -999.0f;                       // time of the initial condition (h); set when > -1e-20
    double ic_reftime = 0.0;                       // reference time read with the datasets
    bool hs_on = false;                            // hot-start output requested
    bool hs_single = false;                        // the single output time is in force
    float hs_time = 0.0f;                          // single output time (h)
    bool hs_recurring = false;                     // the recurring interval is in force
    float hs_interval = 0.0f;                      // recurring output interval (h)
    std::string hs_file = "Hot_Start.h5";          // hot-start output file
    std::string hs_path = "Datasets/";             // folder of the datasets inside the hot-start file
    float last_out_time = -1.0f;  // last output time in the solution file of a restarted run (h)
    float restart_hrs = 0.0f;     // time at which a hot-started run begins (h)
    bool eta_read = false;        // read from the initial-condition file: water level,
    bool pres_read = false;       //   water pressure,
    bool vel_read = false;        //   current velocity,
    bool wet_read = false;        //   wet/dry states,
    bool flux_read = false;       //   face fluxes
    bool conc_missing = false;    // sediment concentrations were not in the file
    bool running_read = false;    // the running state of the run that wrote the file was restored
    bool bed_differs = false;     // the file was written over another bed than the grid's
    std::string flow_path;        // card file's folder, with its separator
    // INITIAL_CONDITION_DATE_TIME as a day number (single precision, as the
    // time is counted), -1 without the card: the time of the initial
    // condition is counted again from the run's start day once every card
    // is read (hotstart_settle), whatever the order of the date cards.
    float ic_date_day = -1.0f;
    card_place interval_card;  // HOT_START_INTERVAL, for the check against the time step
};

// Start values; the default hot-start file lies in the card file's folder
// `flow_path` (with its trailing separator).
void hotstart_defaults(hotstart_ctl& hs, std::string_view flow_path);

// Offered each card name of the card file (the card line was the last one
// read from `cards`); true when the name is a hot-start card. `start_day` is
// the day number of the run start in force when the card is read.
bool hotstart_cards(std::string_view name, line_reader& cards, hotstart_ctl& hs, double start_day);

// Once every card is read: the time of an initial-condition date counted from
// the run's start day `start_day`, and a recurring interval that is not a
// whole number of base time steps `dtime_base` (s) named in a warning.
void hotstart_settle(hotstart_ctl& hs, double start_day, double dtime_base);

// Writes the hot-start block of the settings summary to the screen and the
// diagnostic log: an empty line, "Cold Start" or "Hot Start", and the output
// time and interval when hot-start output is requested.
void hotstart_summary(const hotstart_ctl& hs);

// The summary lines, as hotstart_summary writes them.
std::vector<std::string> hotstart_summary_lines(const hotstart_ctl& hs);

}  // namespace qel
