#include "control/input_guard.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "control/card_readers.hpp"
#include "control/file_claims.hpp"
#include "control/own_files.hpp"
#include "control/line_reader.hpp"
#include "control/log_defer.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

struct input_file {
    std::string name;
    std::string what;
};

// A file the run will write, with the card that named it (empty when the
// name is the program's own).
struct output_file {
    std::string name;
    std::string what;
    std::vector<std::string> card;
    std::string kind;          // outputs of one kind may share a file
    bool writer_only = false;  // named by a writer that knows no more than the name
};

struct guard_state {
    std::mutex mutex;
    std::vector<input_file> inputs;
    std::vector<output_file> outputs;
    std::string fallback_log;  // the log before a DIAGNOSTIC_FILE card, empty when none
    std::string log_hint;      // how the user names another log (the default log only)
    std::string busy_hint;     // what the user does when another run writes the default log
    std::string log_claimed;   // the log whose claim the run holds
    std::string log_busy;      // a log another run holds (never written)
    bool log_final = false;    // the log's name can no longer change
    // the last answer of log_is_input, for the name and the inputs it was given for
    std::string asked_log;
    std::size_t asked_inputs = 0;
    bool asked_answer = false;
};

guard_state& state() {
    static guard_state s;
    return s;
}

// Counts the changes of the files known (inputs, outputs, the log).
std::atomic<unsigned long> known_files_changes{0};

std::optional<input_file> input_that_is(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& in : s.inputs)
        if (same_file(in.name, file)) return in;
    return std::nullopt;
}

// Whether the log would be written into an input (asked before every write
// to the log: the answer is kept until the log or the inputs change).
bool log_held_elsewhere(const std::string& log);

bool log_is_input(const std::string& log) {
    if (log_held_elsewhere(log)) return true;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (log == s.asked_log && s.inputs.size() == s.asked_inputs) return s.asked_answer;
    s.asked_log = log;
    s.asked_inputs = s.inputs.size();
    s.asked_answer = std::any_of(s.inputs.begin(), s.inputs.end(),
                                 [&](const input_file& in) { return same_file(in.name, log); });
    return s.asked_answer;
}

// The path a name is written to: its folders resolved, and a link followed
// to where it points also when nothing is there yet (a dangling link is
// written through to its target).
std::filesystem::path write_target(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec) return {};
    // (a loop of links ends the walk where the file system's own limit would)
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    p = fs::weakly_canonical(p, ec);
    return ec ? fs::path() : p;
}

// Two names of files that need not exist yet are one file when they are
// one on disk, or when their paths are one once the folders that exist are
// resolved (links included).
bool same_target(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    const std::string ta(text_trimmed(a)), tb(text_trimmed(b));
    if (ta.empty() || tb.empty()) return false;
    std::error_code ec;
    if (fs::exists(ta, ec) && fs::exists(tb, ec)) return same_file(ta, tb);
    const fs::path pa = write_target(ta);
    if (pa.empty()) return false;
    return pa == write_target(tb);
}

// An output of another kind than `what` written to `file`; outputs of one
// kind may share a file (the output groups of one model-data file), and the
// names of writers that know no more than the name count against inputs only.
std::optional<output_file> output_that_is(const std::string& file, std::string_view kind = {},
                                          bool writers_too = false) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& out : s.outputs)
        if ((writers_too || !out.writer_only) && out.kind != kind && same_target(out.name, file)) return out;
    return std::nullopt;
}

void remember_output(const std::string& file, std::string_view what, std::vector<std::string> card,
                     std::string_view kind, bool writer_only = false) {
    const std::string name(text_trimmed(file));
    if (name.empty()) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& out : s.outputs)
        if (out.name == name && out.what == what) return;
    s.outputs.push_back({name, std::string(what), std::move(card), std::string(kind), writer_only});
    ++known_files_changes;
}

[[noreturn]] void refuse_clash(const std::string& file, std::string_view what, const std::string& in_name,
                               const std::string& in_what, const std::vector<std::string>& card) {
    std::vector<std::string> lines{"The " + std::string(what) + " would overwrite an input of the run: " +
                                       std::string(text_trimmed(file)),
                                   "  It is the " + in_what + ": " + in_name};
    lines.insert(lines.end(), card.begin(), card.end());
    diag_error_lines(lines);
}

void log_away_from(const std::string& file);

[[noreturn]] void refuse_two_outputs(const std::string& file, std::string_view what, const output_file& other,
                                     const std::vector<std::string>& card) {
    if (what == "diagnostic file" || other.what == "diagnostic file") log_away_from(file);
    std::vector<std::string> lines{
        "The " + std::string(what) +
            " would overwrite another output of the run: " + std::string(text_trimmed(file)),
        "  It is also the " + other.what + ": " + other.name};
    lines.insert(lines.end(), card.begin(), card.end());
    if (card.empty()) lines.insert(lines.end(), other.card.begin(), other.card.end());
    diag_error_lines(lines);
}

// The card that named the log, when one did.
std::vector<std::string> log_card() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& out : s.outputs)
        if (out.what == "diagnostic file") return out.card;
    return {};
}

// The error of a log named like another output goes to the log in force
// before the DIAGNOSTIC_FILE card when that is neither, else to the console
// only, so that nothing is written into the other output.
void log_away_from(const std::string& file) {
    std::string fallback;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        fallback = s.fallback_log;
    }
    if (!fallback.empty() && (input_that_is(fallback) || same_target(fallback, file))) fallback.clear();
    diag_set_file(fallback);
}

// The log is the input `name` (the `what` of the run): the error goes to the
// log in force before the DIAGNOSTIC_FILE card when that is no input, else
// to the console only, so that nothing is written into an input.
[[noreturn]] void refuse_log_input(const std::string& log, const std::string& name, std::string_view what) {
    const std::vector<std::string> card = log_card();
    std::string fallback, hint;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        fallback = s.fallback_log;
        hint = s.log_hint;
    }
    // a log named on the DIAGNOSTIC_FILE card, with the one before it to go back to
    const bool named_on_card = !fallback.empty();
    std::string to;
    if (named_on_card && !input_that_is(fallback)) to = fallback;
    diag_set_file(to);
    std::vector<std::string> lines{"The diagnostic file is an input of the run: " + log,
                                   "  It is also the " + std::string(what) + ": " + name};
    if (named_on_card) {
        lines.insert(lines.end(), card.begin(), card.end());
        lines.emplace_back("  Name another file on the DIAGNOSTIC_FILE card");
    } else if (!hint.empty()) {
        lines.push_back("  " + hint);
    }
    diag_error_lines(lines);
}

// No claim can be taken on `file` (the claim file of its folder cannot be
// used, the run may not write the folder, or a link on its way is one
// another user made): the run ends before it writes or removes anything,
// as when another run holds the file. The error goes to the console only
// while the log has not been begun (nothing has been written to it yet) or
// is not the run's, so that the log of the run before stays as it was.
[[noreturn]] void refuse_claim_fault(const std::string& file, std::string_view what,
                                     const claim_fault& fault) {
    bool log_held = false;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        log_held = !s.log_claimed.empty();
    }
    if (what == "diagnostic file" || !log_held || diag_log_deferred()) diag_set_file("");
    const std::string named = "the " + std::string(what) + ": " + std::string(text_trimmed(file));
    switch (fault.kind) {
        case claim_fault_kind::link:
            diag_error_lines(
                {"The " + std::string(what) +
                     " is reached through a link that another user made: " + std::string(text_trimmed(file)),
                 "  " + fault.cause,
                 "  A run writes through a link only when its own user or root made it, or when "
                 "the link's folder is its maker's alone",
                 "  " + fault.remedy});
        case claim_fault_kind::folder:
            diag_error_lines({"The run may not write the folder of its files: " + fault.claim_file,
                              "  " + fault.cause,
                              "  It writes there " + named +
                                  " (each file under a temporary name beside it, renamed over it)",
                              "  " + fault.remedy});
        case claim_fault_kind::claim_file:
            break;
    }
    diag_error_lines({"The run cannot claim the files it writes: " + fault.claim_file, "  " + fault.cause,
                      "  It holds the claims of the runs on the files of its folder (" + named +
                          "), so that no two runs write one file",
                      "  " + fault.remedy});
}

// Takes the claim on the log before the run writes into it: a log another
// run still writes is never written (the run's messages then go to the
// console only). The answer is kept for the log's name.
// Where the claim file of the log's folder cannot be used, *fault says why
// (the log is not written: no claim holds it).
claim_answer claim_log(const std::string& log, claim_fault* fault = nullptr) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (log == s.log_claimed) return claim_answer::taken;
        if (log == s.log_busy) return claim_answer::other_run;
    }
    claim_fault why;
    const claim_answer a = file_claim_take(log, &why);
    if (!why.claim_file.empty()) {
        if (fault != nullptr) *fault = why;
        return claim_answer::other_run;
    }
    {
        std::lock_guard lock(s.mutex);
        if (a == claim_answer::taken) {
            if (!s.log_claimed.empty()) file_claim_drop(s.log_claimed);
            s.log_claimed = log;
        } else if (a == claim_answer::other_run) {
            s.log_busy = log;
        }
    }
    // the run's own from now on, whatever a run stopped before made under its name
    if (a != claim_answer::other_run) temp_records_forget(log);
    return a;
}

bool log_held_elsewhere(const std::string& log) {
    return !text_trimmed(log).empty() && claim_log(log) == claim_answer::other_run;
}

// Another run still going writes the file: the run ends before it writes
// anything. The error of the log goes to the console only, and so does any
// other such error while the run does not hold its log yet: taking the log
// then, only to say that the run stops, could keep the log from the run
// that holds the file (two runs of one folder would each stop the other).
[[noreturn]] void refuse_in_use(const std::string& file, std::string_view what,
                                const std::vector<std::string>& card) {
    const bool log = what == "diagnostic file";
    std::string hint;
    bool log_held = false;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (log) hint = s.busy_hint;
        log_held = !s.log_claimed.empty();
    }
    if (log || !log_held) diag_set_file("");
    std::vector<std::string> lines{
        "The " + std::string(what) + " is in use by another run: " + std::string(text_trimmed(file)),
        log ? "  A run still going writes its log into it"
            : "  A run still going writes it (a card or simulation file run twice in one folder writes the "
              "same files)"};
    lines.insert(lines.end(), card.begin(), card.end());
    if (log && !card.empty())
        lines.emplace_back("  Name another file on the DIAGNOSTIC_FILE card");
    else if (log && !hint.empty())
        lines.push_back("  " + hint);
    diag_error_lines(lines);
}

// Claims an output of the run before anything is written to it.
void claim_output(const std::string& file, std::string_view what, const std::vector<std::string>& card) {
    const std::string name(text_trimmed(file));
    if (name.empty()) return;
    if (what == "diagnostic file") {
        claim_fault fault;
        if (claim_log(name, &fault) == claim_answer::other_run) {
            if (!fault.claim_file.empty()) refuse_claim_fault(name, what, fault);
            refuse_in_use(name, what, card);
        }
        return;
    }
    {
        // an output is claimed once and held to the end of the run
        auto& s = state();
        std::lock_guard lock(s.mutex);
        for (const auto& out : s.outputs)
            if (out.name == name) return;
    }
    claim_fault fault;
    if (file_claim_take(name, &fault) == claim_answer::other_run) refuse_in_use(name, what, card);
    if (!fault.claim_file.empty()) refuse_claim_fault(name, what, fault);
    temp_records_forget(name);
}

}  // namespace

std::vector<std::string> card_naming(const line_reader& cards) {
    return {"  Card: " + std::string(text_trimmed(cards.line())), card_location(cards)};
}

bool same_file(const std::string& a, const std::string& b) {
    const std::string ta(text_trimmed(a)), tb(text_trimmed(b));
    if (ta.empty() || tb.empty()) return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(ta, tb, ec);
    return !ec && same;
}

std::string not_regular_kind(const std::string& file) {
    namespace fs = std::filesystem;
    const std::string name(text_trimmed(file));
    if (name.empty()) return {};
    std::error_code ec;
    const fs::file_status st = fs::status(name, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return {};
    if (fs::is_directory(st)) return "a folder";
    if (fs::is_fifo(st)) return "a named pipe";
    if (fs::is_block_file(st) || fs::is_character_file(st)) return "a device";
    if (fs::is_socket(st)) return "a socket";
    return "not a regular file";
}

void refuse_not_regular(const std::string& file, std::string_view what) {
    if (const std::string kind = not_regular_kind(file); !kind.empty())
        diag_error("The " + std::string(what) + " is not a regular file: " + std::string(text_trimmed(file)),
                   "  It is " + kind);
}

void input_guard_add(const std::string& file, std::string_view what) {
    const std::string name(text_trimmed(file));
    if (name.empty()) return;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // A file read again (every wave run of a coupled run, a dataset
        // read every step) was checked when it was first read.
        const bool known = std::any_of(s.inputs.begin(), s.inputs.end(), [&](const input_file& in) {
            return in.name == name && in.what == what;
        });
        if (known) return;
        s.inputs.push_back({name, std::string(what)});
        ++known_files_changes;
    }
    // An output named before this input was known (the order of the cards
    // and of the modules' set-up decides which comes first).
    if (const auto out = output_that_is(name, {}, true)) {
        if (out->what == "diagnostic file") refuse_log_input(out->name, name, what);
        refuse_clash(out->name, out->what, name, std::string(what), out->card);
    }
    // The log in force, once it is the run's for good (until then nothing
    // has been written to it, and the check is made when it is).
    bool final = false;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        final = s.log_final;
    }
    const std::string log = diag_file();
    if (final && same_file(log, name)) refuse_log_input(log, name, what);
}

bool input_guard_is_input(const std::string& file) {
    return input_that_is(file).has_value();
}

bool input_guard_in_use(const std::string& file) {
    if (input_that_is(file)) return true;
    if (same_target(diag_file(), file)) return true;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.outputs.begin(), s.outputs.end(),
                       [&](const output_file& out) { return same_target(out.name, file); });
}

void input_guard_check_output(const std::string& file, std::string_view what, const line_reader* cards) {
    input_guard_check_output(file, what, cards ? card_naming(*cards) : std::vector<std::string>{});
}

void input_guard_check_output(const std::string& file, std::string_view what,
                              const std::vector<std::string>& card, std::string_view kind) {
    if (const auto in = input_that_is(file)) refuse_clash(file, what, in->name, in->what, card);
    const std::string_view k = kind.empty() ? what : kind;
    if (const auto out = output_that_is(file, k)) refuse_two_outputs(file, what, *out, card);
    claim_output(file, what, card);
    remember_output(file, what, card, k);
}

bool input_guard_claim_shared(const std::string& file, std::string_view what) {
    const std::string name(text_trimmed(file));
    claim_fault fault;
    // (a claim file that cannot be used ends the run below, as for any output)
    if (!name.empty() && file_claim_take(name, &fault) == claim_answer::other_run && fault.claim_file.empty())
        return false;
    input_guard_check_output(file, what, std::vector<std::string>{});
    return true;
}

void input_guard_check_written(const std::string& file, std::string_view what) {
    if (const auto in = input_that_is(file)) refuse_clash(file, what, in->name, in->what, {});
    claim_output(file, what, {});
    remember_output(file, what, {}, what, true);
}

void input_guard_set_log(const std::string& file, const line_reader* cards) {
    {
        // A later DIAGNOSTIC_FILE card replaces the log of an earlier one.
        auto& s = state();
        std::lock_guard lock(s.mutex);
        std::erase_if(s.outputs, [](const output_file& out) { return out.what == "diagnostic file"; });
        ++known_files_changes;
    }
    input_guard_check_output(file, "diagnostic file", cards);
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.fallback_log.empty()) s.fallback_log = diag_file();
    }
    diag_set_file(file);
}

void input_guard_log_hint(std::string_view hint, std::string_view busy_hint) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.log_hint = std::string(hint);
    s.busy_hint = std::string(busy_hint);
}

void input_guard_log_claim() {
    const std::string log = diag_file();
    if (text_trimmed(log).empty()) return;
    claim_fault fault;
    if (claim_log(log, &fault) == claim_answer::other_run) {
        if (!fault.claim_file.empty()) refuse_claim_fault(log, "diagnostic file", fault);
        refuse_in_use(log, "diagnostic file", log_card());
    }
}

void input_guard_check_folder(const std::string& file, std::string_view what) {
    const std::string name(text_trimmed(file));
    if (name.empty()) return;
    claim_fault fault;
    if (file_claims_folder_check(name, &fault) != claim_answer::taken && !fault.claim_file.empty())
        refuse_claim_fault(name, what, fault);
}

void input_guard_log_final() {
    const std::string log = diag_file();
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.log_final = true;
    }
    if (text_trimmed(log).empty()) return;
    input_guard_log_claim();
    if (const auto in = input_that_is(log)) refuse_log_input(log, in->name, in->what);
    if (const auto out = output_that_is(log, "diagnostic file"))
        refuse_two_outputs(log, "diagnostic file", *out, log_card());
    remember_output(log, "diagnostic file", log_card(), "diagnostic file");
}

unsigned long input_guard_changes() {
    return known_files_changes.load();
}

void input_guard_clear() {
    ++known_files_changes;
    file_claims_drop_all();
    own_files_clear();
    diag_set_log_guard(&log_is_input);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.asked_log.clear();
    s.asked_inputs = 0;
    s.inputs.clear();
    s.outputs.clear();
    s.fallback_log.clear();
    s.log_hint.clear();
    s.busy_hint.clear();
    s.log_claimed.clear();
    s.log_busy.clear();
    s.log_final = false;
}

}  // namespace qel
