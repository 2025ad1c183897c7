#pragma once
// Steering settings: the record steer_ctrl, its defaults and the steering
// cards of the flow card file.
//
// The steering cards are read before every other card: the input selection
// offers the first word of each line of the card file to steering_cards,
// which reads the values of the steering cards and with them settles whether
// waves are part of the run and how (run mode 3, wave model in the same
// process; run mode 4, wave fields from datasets). The flow set-up's card
// chain later meets the same cards again and skips them through
// is_steering_card, its first member.
#include <string>
#include <string_view>

#include "control/run_control.hpp"

namespace qel {

class line_reader;

struct steer_ctrl {
    // Paths of the wave datasets inside the grid's model-data file (run mode 4).
    std::string dset_height;   // wave height
    std::string dset_period;   // wave period
    std::string dset_dir;      // wave direction (degrees)
    std::string dset_diss;     // wave dissipation
    std::string dset_rstress;  // radiation-stress (wave forcing) vector
};

// Start values of the steering settings and of the coupling fields of
// run_control: run mode 3, methods 3, 1, 1, steering interval not set,
// neither flow nor waves present, flow and wave folders blank.
void steer_default(run_control& rc, steer_ctrl& sc);

// Offered the card name (first word) of the line just read from the card
// file `cards`. For a steering card the card's values are read from that
// line and stored; any other name changes nothing. A steering card whose
// value is missing or unreadable ends the run with a message naming the
// card line and the file.
void steering_cards(std::string_view name, line_reader& cards, run_control& rc, steer_ctrl& sc);

// True for every steering card name (all aliases) and for the version card
// "QEL_VERSION"; reads nothing.
bool is_steering_card(std::string_view name);

}  // namespace qel
