#pragma once
// A model set up in the test process from a card file, as the program sets
// it up before its first step (console output swallowed, no key waits); the
// diagnostic log goes back to QEL_DIAG.txt afterwards.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "control/messages.hpp"
#include "run/flow_setup.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "steering/steering.hpp"

namespace qel::runtest {

inline std::unique_ptr<model> set_up_from_cards(const std::string& card_file) {
    auto m = std::make_unique<model>();
    steer_default(m->run, m->steer);
    std::istringstream no_keys;
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    console_io con{no_keys, console, false};
    try {
        select_input_files(*m, {card_file}, con);
        flow_setup(*m);
    } catch (...) {
        std::cout.rdbuf(old);
        diag_set_file("QEL_DIAG.txt");
        throw;
    }
    std::cout.rdbuf(old);
    diag_set_file("QEL_DIAG.txt");
    return m;
}

}  // namespace qel::runtest
