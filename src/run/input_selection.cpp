#include "run/input_selection.hpp"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string_view>

#include "control/card_readers.hpp"
#include "control/fatal.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "steering/steering.hpp"

namespace qel {

namespace {

constexpr std::string_view usage_line =
    "Usage: qel case.qecards | case.sim | case.qecards case.sim [hours [wl vel bed]]";
constexpr int max_args = 6;

class input_selector {
public:
    input_selector(model& m, const std::vector<std::string>& args, console_io& con)
        : m_(m), rc_(m.run), args_(args), con_(con), n_(static_cast<int>(args.size())) {}

    void run() {
        // At most six arguments mean something; more would be dropped.
        if (n_ > max_args)
            fail({"ERROR: Too many arguments: " + std::to_string(n_) + " given, at most " +
                      std::to_string(max_args) + " are read",
                  std::string(usage_line)});
        // 1-2. The input files.
        if (n_ == 0) {
            const std::string name =
                ask_word({"Type name of QEL-Flow Card File or ", "QEL-Wave Sim File and Press <RETURN>"},
                         "name of the QEL-Flow Card File or QEL-Wave Sim File");
            treat_file(name);
        } else {
            treat_file(args_[0]);
            if (n_ >= 2) treat_file(args_[1]);
        }

        // 3. The other model's file, asked for when no argument was given.
        if (n_ == 0) ask_second_file();

        // 4. Run mode.
        if (rc_.wave_present && !rc_.flow_present && n_ <= 1) {
            rc_.run_mode = 1;
            rc_.flow_name = rc_.wave_name;
        } else if (rc_.wave_present && rc_.flow_present && n_ >= 2) {
            rc_.run_mode = 3;
        } else if (!rc_.wave_present && rc_.flow_present && n_ <= 1) {
            rc_.run_mode = 2;
        }
        // Every flow run needs its card file: refuse any other road to the
        // flow set-up.
        if (rc_.run_mode >= 2 && !card_taken_)
            fail({"ERROR: No QEL-Flow Card File (.qecards) given for a flow run"});

        // 5. Steering interval (seconds). One given is one a run can mean;
        // the default applies only where none was given.
        if (n_ >= 3)
            rc_.steering_interval = interval_seconds(arg_real(3, "steering interval in hours"),
                                                     "The steering interval in hours of argument 3");
        if (rc_.run_mode == 3 && rc_.steering_interval < 0.0f) {
            if (n_ == 0) {
                rc_.steering_interval =
                    interval_seconds(ask_real({"Type the steering interval", "in hours and Press <RETURN>"},
                                              "steering interval"),
                                     "The steering interval in hours");
            } else {
                rc_.steering_interval = 10800.0f;
            }
        }

        // 6. Flow-to-wave methods: a number of the command line must be one
        // of its method's (the menus below keep their answers to them).
        if (n_ >= 4) rc_.wse_method = arg_method(4, "water-level method", 3);
        if (n_ >= 5) rc_.vel_method = arg_method(5, "current method", 1);
        if (n_ >= 6) rc_.bed_method = arg_method(6, "bed method", 2);
        if (rc_.run_mode == 3 && n_ == 0) ask_methods();

        // 7. Names derived from the input files.
        derive_names();

        // A wave simulation file named by a steering card must be there, as
        // one named on the command line must.
        // It is reported as any file a card names, on the console and in
        // the log beside the card file, with the card and its line.
        if (rc_.run_mode == 3 && sim_from_card_ && !sim_given_) {
            const std::string sim = std::string(text_trimmed(rc_.wave_path)) + rc_.sim_file;
            std::error_code ec;
            if (!std::filesystem::exists(sim, ec)) {
                diag_restart_file();
                card_file_missing("Could not find wave simulation file: " + sim, sim_card_line_,
                                  sim_card_where_);
            }
            input_guard_add(sim, "wave simulation file");
        }

        // A steering card asks for waves; without a wave simulation file
        // (or wave datasets) the run has none, and the wave model would look
        // for files of its own that are not there.
        if (rc_.flow_present && rc_.run_mode != 4 && text_trimmed(rc_.sim_file).empty() &&
            !wave_card_.empty()) {
            diag_restart_file();
            diag_error("Steering card without a wave simulation file: " + wave_card_,
                       "  Card: " + wave_card_line_, wave_card_where_,
                       "  Name the wave model's .sim file with WAVE_SIM_FILE or on the command line");
        }
    }

private:
    // ---- console ----------------------------------------------------------------
    void say(std::string_view line) { con_.out << free_line(line) << '\n'; }

    // Writes the lines, waits for the user when someone can answer, and ends
    // the run. The diagnostic file is not named yet: the console only.
    [[noreturn]] void fail(const std::vector<std::string>& lines) {
        for (const auto& l : lines) say(l);
        if (con_.interactive) {
            say("Press any key to continue.");
            con_.out.flush();
            std::string answer;
            std::getline(con_.in, answer);
        }
        con_.out.flush();
        throw fatal(lines.empty() ? std::string("input selection failed") : lines.front());
    }

    // Writes the question and returns the answer's line once it holds a
    // value (empty lines are skipped). Without a terminal, or when the input
    // ends, the run ends instead.
    std::string ask_line(const std::vector<std::string>& question, const std::string& what) {
        if (!con_.interactive) {
            fail({"ERROR: The " + what +
                      " is not on the command line, and standard input is not a terminal to ask for it",
                  std::string(usage_line)});
        }
        for (const auto& l : question) say(l);
        con_.out.flush();
        std::string line;
        while (std::getline(con_.in, line)) {
            if (!text_trimmed(line).empty()) return line;
        }
        fail({"ERROR: No answer given for the " + what});
    }

    std::string ask_word(const std::vector<std::string>& question, const std::string& what) {
        const std::string line = ask_line(question, what);
        free_reader r(line);
        std::string word;
        if (r.read(word) != read_status::ok || r.values_read() < 1)
            fail({"ERROR: Could not read the " + what + " from the answer: " + line});
        return word;
    }

    template <class T>
    T ask_number(const std::vector<std::string>& question, const std::string& what) {
        const std::string line = ask_line(question, what);
        free_reader r(line);
        T value{};
        if (r.read(value) != read_status::ok || r.values_read() < 1)
            fail({"ERROR: Could not read the " + what + " from the answer: " + line});
        return value;
    }
    float ask_real(const std::vector<std::string>& q, const std::string& what) {
        return ask_number<float>(q, what);
    }
    int ask_int(const std::vector<std::string>& q, const std::string& what) {
        return ask_number<int>(q, what);
    }

    // ---- command-line numbers -----------------------------------------------
    template <class T>
    T arg_number(int position, const std::string& what) {
        const std::string& text = args_[static_cast<std::size_t>(position - 1)];
        free_reader r(text);
        T value{};
        if (r.read(value) != read_status::ok || r.values_read() < 1)
            fail({"ERROR: Could not read the " + what + " from argument " + std::to_string(position) + ": " +
                  text});
        return value;
    }
    float arg_real(int position, const std::string& what) { return arg_number<float>(position, what); }
    int arg_int(int position, const std::string& what) { return arg_number<int>(position, what); }

    // A flow-to-wave method of the command line: 0 to `last`.
    int arg_method(int position, const std::string& what, int last) {
        const int v = arg_int(position, what);
        if (v < 0 || v > last)
            fail({"ERROR: The " + what + " of argument " + std::to_string(position) + " must be from 0 to " +
                  std::to_string(last) + ": " + std::to_string(v)});
        return v;
    }

    // A steering interval in hours as seconds, refused outside what a run
    // can mean.
    float interval_seconds(float hours, const std::string& what) {
        if (!steering_interval_ok(hours))
            fail({"ERROR: " + what + " " + steering_interval_range() + ": " + free_number(hours)});
        return hours * 3600.0f;
    }

    // ---- input files ------------------------------------------------------------
    void require_exists(const std::string& name) {
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) fail({"ERROR: " + name + " does not exist"});
    }

    // One input file named on the command line or in the first answer: its
    // extension (letter case matters) says which model it belongs to.
    void treat_file(const std::string& name) {
        const path_parts p = split_path(name);
        const std::string ext = p.extension.substr(0, 10);
        if (ext == "qecards") {
            if (card_given_)
                fail({"ERROR: Two QEL-Flow Card Files given: " + card_given_name_ + " and " + name});
            card_given_ = true;
            card_given_name_ = name;
            take_card_file(name, p);
        } else if (ext == "sim") {
            if (sim_given_)
                fail({"ERROR: Two QEL-Wave Sim Files given: " + sim_given_name_ + " and " + name});
            sim_given_ = true;
            sim_given_name_ = name;
            require_exists(name);
            input_guard_add(name, "wave simulation file");
            take_sim_file(p);
        } else if (ext == "flp") {
            // The older flow input: recognised, but no reader for it is part
            // of the program, and the flow model cannot run without cards.
            require_exists(name);
            fail({"ERROR: The older QEL-Flow input (.flp) is not supported: " + name,
                  "Give the QEL-Flow Card File (.qecards) instead."});
        } else {
            // A folder or pipe of that name is there, but is no input file.
            const std::string kind = not_regular_kind(name);
            if (!kind.empty())
                fail({"ERROR: The input file is not a regular file: " + name, "It is " + kind});
            // A file that is there is named for its extension, not as missing.
            std::error_code ec;
            if (std::filesystem::exists(name, ec))
                fail(
                    {"ERROR: The input file is neither a QEL-Flow Card File nor a QEL-Wave Sim File: " + name,
                     p.extension.empty() ? "Its name has no extension"
                                         : "Its extension is \"" + p.extension + "\"",
                     "Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim), the extension "
                     "in lower case"});
            fail({"ERROR: File not found: " + name,
                  "Give a QEL-Flow Card File (.qecards) or a QEL-Wave Sim File (.sim)"});
        }
    }

    void take_sim_file(const path_parts& p) {
        rc_.wave_name = std::string(text_trimmed(p.base));
        rc_.sim_file = rc_.wave_name + ".sim";
        rc_.wave_path = p.folder;
        rc_.wave_present = true;
        rc_.run_mode = 3;
    }

    // The flow card file: its names, then the steering cards it holds.
    void take_card_file(const std::string& name, const path_parts& p) {
        require_exists(name);
        card_taken_ = true;
        input_guard_add(name, "card file");
        rc_.flow_name = std::string(text_trimmed(p.base));
        rc_.card_file = p.extension.empty() ? rc_.flow_name : rc_.flow_name + "." + p.extension;
        rc_.flow_path = p.folder;
        rc_.flow_present = true;
        // A steering card that cannot be read is reported in the log beside
        // the card file, where this run's log will be.
        diag_set_file(rc_.flow_path + "QEL_DIAG.txt");
        refuse_unreadable(name);
        const std::string sim_before = rc_.sim_file;
        scan_steering_cards(name);
        sim_from_card_ = rc_.sim_file != sim_before;
    }

    // A card file that is no text (empty, binary, UTF-16, old Mac line ends)
    // would be read as junk card names.
    void refuse_unreadable(const std::string& name) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(name, ec))
            fail({"ERROR: The QEL-Flow Card File is not a regular file: " + name});
        const std::string problem = text_file_problem(name);
        if (!problem.empty())
            fail({"ERROR: The QEL-Flow Card File holds no readable cards: " + name, "  " + problem});
    }

    // Offers the first word of every line of the card file to the steering
    // cards, so that a steering card is found wherever it stands among the
    // cards. The scan stops at END_PARAMETERS, which ends the cards for every
    // reader, at the end of the file, or at a line whose first word cannot
    // be read.
    void scan_steering_cards(const std::string& name) {
        try {
            line_reader cards(name);
            while (cards.next()) {
                free_reader r(cards.line());
                std::string card;
                const read_status st = r.read(card);
                if (st == read_status::end_of_file) continue;  // an empty line
                if (st == read_status::bad_data) break;
                if (card == "END_PARAMETERS") break;
                const std::string sim_before = rc_.wave_path + rc_.sim_file;
                const std::string line(text_trimmed(cards.line()));
                const std::string where = card_location(cards);
                if (wave_card_.empty() && is_wave_model_card(card)) {
                    wave_card_ = card;
                    wave_card_line_ = line;
                    wave_card_where_ = where;
                }
                steering_cards(card, cards, rc_, m_.steer);
                if (rc_.wave_path + rc_.sim_file != sim_before) {
                    sim_card_line_ = line;
                    sim_card_where_ = where;
                }
            }
        } catch (const io_error& e) {
            fail({"ERROR: Could not read " + name, std::string(e.detail())});
        }
    }

    // The second question of a run started without arguments: the other
    // model's file, or 0 or none for none.
    void ask_second_file() {
        if (rc_.flow_present && !rc_.wave_present) {
            const std::string answer =
                ask_word({"Type name of QEL-Wave Sim File", "or type 0 for none and Press <RETURN>"},
                         "name of the QEL-Wave Sim File");
            if (is_none(answer)) return;
            require_exists(answer);
            take_sim_file(split_path(answer));
        } else if (rc_.wave_present && !rc_.flow_present) {
            const std::string answer =
                ask_word({"Type name of QEL-Flow Card File", "or type 0 for none and Press <RETURN>"},
                         "name of the QEL-Flow Card File");
            if (is_none(answer)) return;
            take_card_file(answer, split_path(answer));
        }
    }

    static bool is_none(const std::string& answer) {
        return answer.starts_with('0') || answer.starts_with("none");
    }

    // The three flow-to-wave menus; each answer is kept to its range.
    void ask_methods() {
        rc_.wse_method = std::clamp(
            ask_int({"Select the method for estimating the wave ",
                     "water levels from below and Press <RETURN>", "  0 - wse(wave_time,wave_grid)=0.0",
                     "  1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)",
                     "  2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)",
                     "  3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) ",
                     "        +tide(wave_time)-tide(flow_time)"},
                    "water-level method"),
            0, 3);
        rc_.vel_method = std::clamp(
            ask_int({"Select the method for estimating the wave ",
                     "current velocities from below and Press <RETURN>", "  0 - vel(wave_time,wave_grid)=0.0",
                     "  1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)"},
                    "current method"),
            0, 1);
        rc_.bed_method = std::clamp(
            ask_int({"Select the method for estimating the wave ",
                     "bed elevations from below and Press <RETURN>", "  0 - zb(wave_grid)=zb(wave_grid)",
                     "  1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)"},
                    "bed method"),
            0, 1);
    }

    // ---- derived names ------------------------------------------------------------
    void derive_names() {
        if (text_trimmed(rc_.wave_path).empty() && !text_trimmed(rc_.flow_path).empty())
            rc_.wave_path = rc_.flow_path;

        // The log lies beside the card file (a card file named without a
        // folder has its log in the working folder, wherever the wave files
        // are); a wave-only run has it beside the simulation file.
        rc_.diag_file = "QEL_DIAG.txt";
        rc_.diag_unit = 9;
        if (rc_.flow_present) {
            rc_.diag_file = std::string(text_trimmed(rc_.flow_path)) + "QEL_DIAG.txt";
        } else if (rc_.wave_present && !text_trimmed(rc_.wave_path).empty()) {
            rc_.diag_file = std::string(text_trimmed(rc_.wave_path)) + "QEL_DIAG.txt";
        }
        diag_set_file(rc_.diag_file);
        if (rc_.run_mode < 2) return;

        const std::string path(text_trimmed(rc_.flow_path));
        const std::string name(text_trimmed(rc_.flow_name));
        rc_.card_file = path + std::string(text_trimmed(rc_.card_file));
        m_.grid.grid_file = path + name + "_grid.h5";
        rc_.mp_file = path + name + "_mp.h5";
        m_.grid.tel_file = path + name + ".tel";
    }

    model& m_;
    run_control& rc_;
    const std::vector<std::string>& args_;
    console_io& con_;
    int n_;
    bool card_given_ = false, sim_given_ = false;  // named on the command line or in the first answer
    bool card_taken_ = false;                      // a flow card file is part of the run
    bool sim_from_card_ = false;                   // a steering card named the wave simulation file
    std::string card_given_name_, sim_given_name_;
    std::string sim_card_line_, sim_card_where_;  // the card that named the wave simulation file
    // The first steering card that only a run with waves uses.
    std::string wave_card_, wave_card_line_, wave_card_where_;
};

}  // namespace

void select_input_files(model& m, const std::vector<std::string>& args, console_io& con) {
    input_selector(m, args, con).run();
}

bool usage_asked(const std::vector<std::string>& args, std::ostream& out) {
    const bool asked = std::any_of(args.begin(), args.end(),
                                   [](const std::string& a) { return a == "--help" || a == "-h"; });
    if (asked) out << free_line(usage_line) << '\n' << std::flush;
    return asked;
}

}  // namespace qel
