#pragma once
// A model set up from its card file in the test process and stepped to the
// end of its run as the flow driver steps it (no outputs, no hot starts),
// for tests that look at the state between the parts of a step.
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "model_setup.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/salinity_step.hpp"
#include "run/sediment_step.hpp"
#include "run/time_step_control.hpp"

namespace qel::runtest {

// Sets the run of `card_file` up in the folder `dir` and takes its steps to
// its end, the console caught: `after_flow` sees the model after every flow
// step (the sediment step moves the bed under the water after it), `each`
// every completed step before the levels move on. The working folder is
// restored; returns the model as the run left it.
template <class AfterFlow, class Each>
std::unique_ptr<model> run_steps(const std::filesystem::path& dir, const std::string& card_file,
                                 AfterFlow after_flow, Each each) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    std::unique_ptr<model> mp;
    try {
        mp = set_up_from_cards(card_file);
        model& m = *mp;
        while (run_goes_on(m.ctrl)) {
            time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
            flow_imp(m);
            after_flow(m);
            if (m.sed.sed_on) sediment_step(m);
            if (m.sal.calc_sal) salinity_step(m);
            each(m);
            flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
        }
    } catch (...) {
        std::cout.rdbuf(old);
        std::filesystem::current_path(here);
        throw;
    }
    std::cout.rdbuf(old);
    std::filesystem::current_path(here);
    return mp;
}

}  // namespace qel::runtest
