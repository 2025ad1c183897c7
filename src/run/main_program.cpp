#include "run/main_program.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "control/fatal.hpp"
#include "control/file_claims.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/log_defer.hpp"
#include "control/messages.hpp"
#include "control/stop_signal.hpp"
#include "control/temp_names.hpp"
#include "kolf/kolf_files.hpp"
#include "run/banner.hpp"
#include "run/flow_run.hpp"
#include "run/input_selection.hpp"
#include "run/model.hpp"
#include "run/wave_model_handover.hpp"
#include "steering/steering.hpp"
#include "wave/sim_files.hpp"

namespace qel {

namespace {

// The wave-only run: the log is held open while the wave model runs, so that
// its messages go into it without reopening it each time. The console shows
// the start of the wave run, its set-up and its end; as in a coupled run, the
// lines of its records (the option table, the record and the column lines)
// go to the log only, or to the console as well in debug mode.
void run_wave_only(model& m) {
    log_run_start(m.run);
    m.run.steering_interval = 3.0f;
    m.ctrl.timesecs = 0.0f;
    m.ctrl.timesecs_dbl = 0.0;
    diag_message("*** Starting QEL-Wave run ***", " ");
    {
        diag_file_held held;
        wave_model_run_alone(m, !m.run.debug_mode);
        held.release();
    }
    // The run ends at the first record header that is not there: the record
    // that failed was counted.
    const int records = std::max(m.wave.state.itms - 1, 0);
    if (records > 0) {
        diag_message(" ", "*** QEL-Wave run succesful ***",
                     "  Spectrum records run: " + std::to_string(records));
    } else {
        // A run that computed nothing ends as a failed run: the outputs of
        // an earlier run in the folder are not taken for its own.
        std::vector<std::string> l{"The wave model found no spectrum record: no wave field was computed",
                                   "  Spectrum file: " + wave_record_file(m.wave)};
        const int passed = m.wave.cycles.nest_cycle;
        if (m.wave.opts.ibnd >= 1 && passed > 0)
            l.push_back("  The steering-cycle counter file nest1.dat held " + std::to_string(passed) +
                        ": the run passed over the records of the cycles before it, and the file holds no "
                        "further record (delete nest1.dat to start the series again)");
        l.push_back("  The outputs of an earlier run in this folder are left as they were");
        diag_error_lines(l);
    }
    log_run_end(m.run, m.ctrl.time_end);
}

// A failure no reader caught, written as diag_error writes its messages.
void report_escaped(const std::string& first, const std::string& second) {
    try {
        if (second.empty()) diag_error(first);
        diag_error(first, second);
    } catch (const fatal&) {
    }
    std::cout.flush();
}

}  // namespace

namespace {

// The claims on the files of the run are given back however the run ends.
struct run_claims {
    run_claims() {
        file_claims_on();
        temp_records_on();
    }
    ~run_claims() {
        temp_records_close();
        temp_records_on(false);
        file_claims_drop_all();
        file_claims_on(false);
    }
    run_claims(const run_claims&) = delete;
    run_claims& operator=(const run_claims&) = delete;
};

}  // namespace

int main_program(int argc, char** argv) {
    ko_library_start();
    // Every file the run writes is claimed before it is written: a run that
    // would write a file another run still writes ends at its set-up.
    const run_claims claims;
    try {
        // The model's records are large once the grid is read; they live on
        // the heap for the whole run.
        auto m = std::make_unique<model>();
        input_guard_clear();
        stop_signals_install();
        // A run shares the machine: its flow steps use no more threads than
        // the cores other programs leave free.
        m->imp.cores.on = true;
        run_control& rc = m->run;
        rc.version = 4.1f;
        rc.revision = 46;
        rc.release_flag = true;
        rc.version_date = "07/25/2014";

        steer_default(rc, m->steer);

        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        // Asked how to start it, the program says so and does nothing else.
        errno = 0;
        if (usage_asked(args, std::cout)) {
            // a usage that could not be written (a full disk, a closed
            // console) is no answer given
            const int e = errno;
            ko_library_end();
            if (std::cout.flush()) return 0;
            std::cerr << "ERROR: Could not write the usage to the console"
                      << (e != 0 ? ": " + std::error_code(e, std::generic_category()).message()
                                 : std::string())
                      << '\n';
            std::cerr.flush();
            return 1;
        }
        console_io con{std::cin, std::cout, ::isatty(STDIN_FILENO) != 0};
        select_input_files(*m, args, con);
        // Nothing is written to a file until every input of the run is
        // known: a flow run's log may be named by its cards, and the names of
        // the wave model's files (inputs and outputs) are read from its
        // simulation file first.
        diag_defer_log();
        print_banner(rc);
        input_guard_log_hint(
            rc.run_mode == 1 ? "A wave-only run writes its log QEL_DIAG.txt beside its simulation file: "
                               "give that input another name"
                             : "Name another log on the DIAGNOSTIC_FILE card, or give that input another "
                               "name",
            rc.run_mode == 1 ? "A wave-only run writes its log QEL_DIAG.txt beside its simulation file: "
                               "start the second run in a folder of its own"
                             : "Give each run in one folder its own log on the DIAGNOSTIC_FILE card");
        sim_guard_early(rc);

        if (rc.run_mode == 1) {
            input_guard_log_final();
            diag_write_deferred_log();
            run_wave_only(*m);
        } else {
            flow_run(*m);
        }
        ko_library_end();
        std::cout.flush();
        return 0;
    } catch (const fatal&) {
        // The message has been written by whoever ended the run.
        std::cout.flush();
        return 1;
    } catch (const io_error& e) {
        // A reader that let its failure through still reports it as the
        // others do: on the console and in the log, naming the file.
        report_escaped("Could not read file: " + e.file(), "  " + e.detail());
        return 1;
    } catch (const std::exception& e) {
        report_escaped(e.what(), "");
        return 1;
    }
}

}  // namespace qel
