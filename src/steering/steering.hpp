#pragma once
// Steering settings: the record steer_ctrl, its defaults and the steering
// cards of the flow card file.
//
// The steering cards are read before every other card: the input selection
// offers the first word of each line of the card file, up to END_PARAMETERS
// as for every card, to steering_cards,
// which reads the values of the steering cards and with them settles whether
// waves are part of the run and how (run mode 3, wave model in the same
// process; run mode 4, wave fields from datasets). The flow set-up's card
// chain later meets the same cards again and skips them through
// is_steering_card, its first member.
#include <string>
#include <string_view>
#include <vector>

#include "control/run_control.hpp"

namespace qel {

class line_reader;
struct flow_ctrl;

struct steer_ctrl {
    // ---- settings (cards) ----------------------------------------------------
    bool temporal_interp = true;  // blend the two steering levels linearly in time; else hold the older
    int nsmooth_stress = 1;       // smoothing passes of the wave forcing, 0..10
    int nsmooth_break = 3;        // ... of the breaking indicator
    int nsmooth_diss = 3;         // ... of the breaking dissipation
    int nsmooth_period = 4;       // ... of the wave period
    float extrap_flwav = 0.0f;    // flow-to-wave extrapolation distance (m)
    int extrap_flwav_set = 2;     // 1 given on a card, 2 not (a default from the grid is used)
    float extrap_wavfl = 0.0f;    // wave-to-flow extrapolation distance (m)
    int extrap_wavfl_set = 2;     // 1 given on a card, 2 not
    float brk_diss_min = 0.001f;  // stored dissipation above which a flow cell counts as breaking

    // Paths of the wave datasets inside the grid's model-data file (run mode 4).
    std::string dset_height;   // wave height
    std::string dset_period;   // wave period
    std::string dset_dir;      // wave direction (degrees)
    std::string dset_diss;     // wave dissipation
    std::string dset_rstress;  // radiation-stress (wave forcing) vector

    // ---- state ---------------------------------------------------------------
    int wave_rec = 0;          // wave record counter, raised before every wave run or dataset read
    double t_wave1 = 0.0;      // T1: simulation time of the older steering level (s)
    double t_wave2 = 0.0;      // T2: simulation time of the newer steering level (s)
    float tide_flow = 0.0f;    // mean boundary water level at the flow time of the last cycle (m)
    float tide_wave = 0.0f;    // mean boundary water level at T2 (m)
    std::string coef_file_flwav;  // flow-to-wave coefficient cache
    std::string coef_file_wavfl;  // wave-to-flow coefficient cache
    int wave_ni = 0, wave_nj = 0;  // wave grid size along i and j
    int wave_ncells = 0;           // wave_ni wave_nj
    double wave_x0 = 0.0, wave_y0 = 0.0;  // wave grid origin (m)
    float wave_azimuth = 0.0f;             // wave grid azimuth (deg)
    int steer_wave_index = 0;              // record index of the last wave-model run
    bool wave_dsets_ended = false;         // run mode 4: the wave datasets hold no further record

    // Warnings of the steering cards, read before the run's log begins:
    // written with the steering summary (steer_card_warnings).
    std::vector<std::vector<std::string>> card_warnings;
    // The bed method card as written and its place (empty: not given).
    std::string bed_card_line, bed_card_where;
};

// Start values of the steering settings and of the coupling fields of
// run_control: run mode 3, methods 3, 1, 1, steering interval not set,
// neither flow nor waves present, flow and wave folders blank.
void steer_default(run_control& rc, steer_ctrl& sc);

// Offered the card name (first word) of the line just read from the card
// file `cards`. For a steering card the card's values are read from that
// line and stored; any other name changes nothing. A steering card whose
// value is missing or unreadable ends the run with a message naming the
// card line and the file. The cards are read before the run's log begins:
// their warnings are kept in sc.card_warnings.
void steering_cards(std::string_view name, line_reader& cards, run_control& rc, steer_ctrl& sc);

// The steering intervals a run can mean, in hours: from 0 (the wave model at
// every flow step) to a million hours. A negative interval would run the
// steering times backwards, and a larger one leaves no finite time in
// seconds.
inline constexpr double max_steering_hours = 1.0e6;
bool steering_interval_ok(double hours);
// "must be from 0 to 1000000 hours", as the messages say it.
std::string steering_interval_range();

// True for every steering card name (all aliases) and for the version card
// "QEL_VERSION"; reads nothing.
bool is_steering_card(std::string_view name);

// True for a steering card that only a run with the wave model (a wave
// simulation file) or with wave datasets uses: every steering card but the
// wave simulation file's, the wave datasets' and the version card.
bool is_wave_model_card(std::string_view name);

// Writes the steering block of the settings summary to the console and the
// diagnostic log: the flow files (run mode 2 and above), the wave files
// (modes 1 and 3), the steering interval and the three flow-to-wave methods
// (mode 3), or the five wave datasets (mode 4).
void steering_summary(const run_control& rc, const steer_ctrl& sc);

// Writes the warnings the steering cards left (a method word that no rule of
// its card picks out), after the steering summary.
void steer_card_warnings(const steer_ctrl& sc);

// The bed passes to the wave grid only with sediment transport on: without
// it the run keeps the wave grid's own bed (method 0), which the summary
// then shows, and a bed method card other than NONE is named as not used.
void steer_settle_bed(run_control& rc, steer_ctrl& sc, bool sed_on);

// With the wave model run in the flow run (mode 3), a steering interval
// shorter than the flow step, zero included, runs the wave model at every
// flow step; this warns, saying how often it will run:
//   "The steering interval of <s> sec is shorter than the flow step of <dt> sec"
//   "  The wave model will run at every flow step: about <n> runs in <h> hrs"
//   "  Give STEERING_INTERVAL at least the flow step to run it less often"
void steer_check_interval(const run_control& rc, const flow_ctrl& fc);

}  // namespace qel
