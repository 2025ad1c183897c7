#include "control/input_guard.hpp"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "control/card_readers.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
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
};

struct guard_state {
    std::mutex mutex;
    std::vector<input_file> inputs;
    std::vector<output_file> outputs;
    std::string fallback_log;  // the log before a DIAGNOSTIC_FILE card, empty when none
};

guard_state& state() {
    static guard_state s;
    return s;
}

std::optional<input_file> input_that_is(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& in : s.inputs)
        if (same_file(in.name, file)) return in;
    return std::nullopt;
}

std::optional<output_file> output_that_is(const std::string& file) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& out : s.outputs)
        if (same_file(out.name, file)) return out;
    return std::nullopt;
}

void remember_output(const std::string& file, std::string_view what, std::vector<std::string> card) {
    const std::string name(text_trimmed(file));
    if (name.empty()) return;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& out : s.outputs)
        if (out.name == name && out.what == what) return;
    s.outputs.push_back({name, std::string(what), std::move(card)});
}

[[noreturn]] void refuse_clash(const std::string& file, std::string_view what, const std::string& in_name,
                               const std::string& in_what, const std::vector<std::string>& card) {
    std::vector<std::string> lines{"The " + std::string(what) + " would overwrite an input of the run: " +
                                       std::string(text_trimmed(file)),
                                   "  It is the " + in_what + ": " + in_name};
    lines.insert(lines.end(), card.begin(), card.end());
    diag_error_lines(lines);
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
    }
    // An output named before this input was known (the order of the cards
    // and of the modules' set-up decides which comes first).
    if (const auto out = output_that_is(name); out && out->what != "diagnostic file")
        refuse_clash(out->name, out->what, name, std::string(what), out->card);
    const std::string log = diag_file();
    if (!same_file(log, name)) return;
    // The error must not be appended to the input itself.
    const std::string fallback = state().fallback_log;
    diag_set_file(!fallback.empty() && !same_file(fallback, name) ? fallback : std::string("QEL_DIAG.txt"));
    if (same_file(diag_file(), name)) diag_set_file(name + ".QEL_DIAG.txt");
    diag_error("The diagnostic file is an input of the run: " + log,
               "  It is also the " + std::string(what) + ": " + name,
               "  Name another file on the DIAGNOSTIC_FILE card");
}

void input_guard_check_output(const std::string& file, std::string_view what, const line_reader* cards) {
    input_guard_check_output(file, what, cards ? card_naming(*cards) : std::vector<std::string>{});
}

void input_guard_check_output(const std::string& file, std::string_view what,
                              const std::vector<std::string>& card) {
    if (const auto in = input_that_is(file)) refuse_clash(file, what, in->name, in->what, card);
    remember_output(file, what, card);
}

void input_guard_set_log(const std::string& file, const line_reader* cards) {
    input_guard_check_output(file, "diagnostic file", cards);
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.fallback_log.empty()) s.fallback_log = diag_file();
    }
    diag_set_file(file);
}

void input_guard_clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.inputs.clear();
    s.outputs.clear();
    s.fallback_log.clear();
}

}  // namespace qel
