#include "wave/wave_options.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <variant>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/run_threads.hpp"
#include "control/text_utils.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_option_values.hpp"

namespace qel {

namespace {

using option_field = std::variant<int wave_options::*, float wave_options::*>;

struct option_entry {
    const char* name;     // name in messages
    const char* keyword;  // keyword of the keyword form
    option_field field;
};

// The 25 options in positional order.
const option_entry option_table[25] = {
    {"iprp", "!iprp", &wave_options::iprp},    {"icur", "!icur", &wave_options::icur},
    {"ibre", "!ibre", &wave_options::ibre},    {"irs", "!irs", &wave_options::irs},
    {"kout", "!kout", &wave_options::kout},    {"ibnd", "!ibnd", &wave_options::ibnd},
    {"iwet", "!iwet", &wave_options::iwet},    {"ibf", "!ibf", &wave_options::ibf},
    {"iark", "!iark", &wave_options::iark},    {"iarkr", "!iarkr", &wave_options::iarkr},
    {"akap", "!akap", &wave_options::akap},    {"bf", "!bf", &wave_options::bf},
    {"ark", "!ark", &wave_options::ark},       {"arkr", "!arkr", &wave_options::arkr},
    {"iwvb", "!iwvb", &wave_options::iwvb},    {"nonln", "!nonln", &wave_options::nonln},
    {"igrav", "!igrav", &wave_options::igrav}, {"irunup", "!irunu", &wave_options::irunup},
    {"imud", "!imud", &wave_options::imud},    {"iwnd", "!iwnd", &wave_options::iwnd},
    {"isolv", "!isolv", &wave_options::isolv}, {"ikolf", "!ikolf", &wave_options::ikolf},
    {"iproc", "!iproc", &wave_options::iproc}, {"iview", "!iview", &wave_options::iview},
    {"iroll", "!iroll", &wave_options::iroll},
};

constexpr int kw_free = -1;   // "!free": the line is skipped
constexpr int kw_inest = -2;  // "!inest": number of nest points

// Keywords in the order they are tried at each column: "!free", options 1
// to 5, "!inest", options 6 to 25.
struct keyword_try {
    std::string_view keyword;
    int option;  // index into option_table, or kw_free / kw_inest
};

std::vector<keyword_try> keyword_order() {
    std::vector<keyword_try> k{{"!free", kw_free}};
    for (int n = 0; n < 5; ++n) k.push_back({option_table[n].keyword, n});
    k.push_back({"!inest", kw_inest});
    for (int n = 5; n < 25; ++n) k.push_back({option_table[n].keyword, n});
    return k;
}

std::string cut(const std::string& line, std::size_t n) {
    return line.size() > n ? line.substr(0, n) : line;
}

bool blank(std::string_view s) {
    return s.find_first_not_of(" \t") == std::string_view::npos;
}

[[noreturn]] void options_error(const std::string& file, long line, const std::string& what) {
    diag_error("Options file " + file + ", line " + std::to_string(line) + ": " + what);
}

// A count of nest points below 0 asks for no list and for a nest file
// without its header: no point's spectrum would be written.
[[noreturn]] void nest_count_below_zero(const std::string& file, long line, int inest) {
    options_error(file, line,
                  "the number of nest points inest must not be negative: " + std::to_string(inest));
}

// Reads one option's value as the first item of `r`; true when read.
bool read_option(free_reader& r, wave_options& o, int n) {
    return std::visit([&](auto field) { return r.read(o.*field) == read_status::ok && !r.ended_by_slash(); },
                      option_table[n].field);
}

// An empty value (nothing between two commas, or a comma first) is taken
// by the free-form rules as no value at all: the option would keep its
// default, unseen. `before` is the count of values read before the read.
void empty_value_check(const free_reader& r, int before, const std::string& file, long line,
                       const std::string& what) {
    if (r.values_read() != before) return;
    diag_error("Options file " + file + ", line " + std::to_string(line) + ": the value of " + what +
                   " is empty (nothing stands between two commas, or before the first)",
               "  Write each value; a positional line may end with \" /\" to keep the defaults of the "
               "options after it");
}

std::string option_text(const wave_options& o, int n) {
    return std::visit([&](auto field) { return free_number(o.*field); }, option_table[n].field);
}

int option_index(std::string_view name) {
    for (int n = 0; n < 25; ++n)
        if (name == option_table[n].name) return n;
    return -1;
}

std::string place_text(const std::string& file, long line) {
    return "  Line " + std::to_string(line) + " of " + file;
}

// The options in their positional order, for messages.
std::string option_names() {
    std::string list;
    for (const auto& e : option_table) list += (list.empty() ? "" : " ") + std::string(e.name);
    return list;
}

// The keywords of the keyword form, for messages.
std::string keyword_names() {
    std::string list = "!free";
    for (int n = 0; n < 25; ++n) {
        list += " " + std::string(option_table[n].keyword);
        if (n == 4) list += " !inest";
    }
    return list;
}

// The text a list of cell pairs leaves on its last line: nothing, or a
// remark that begins with "!".
void pairs_end_clean(const free_reader& r, const std::string& file, long line, int count, const char* what) {
    const std::string_view rest = r.rest_of_line();
    if (rest.empty() || rest.front() == '!') return;
    options_error(file, line,
                  "\"" + std::string(rest) + "\" is left over after the " + std::to_string(count) + " " +
                      what + " (one pair i j each)");
}

// Reads `count` cell pairs i j from `in`, across as many lines as they take
// (`per_line`: each pair starts on a new line).
void read_pairs(line_reader& in, int count, bool per_line, const char* what,
                std::vector<wave_cell_ref>& out) {
    out.clear();
    if (count > wave_list_max)
        diag_error("Options file " + in.name() + ": " + std::to_string(count) + " " + what +
                   " asked for; at most " + std::to_string(wave_list_max) + " are allowed");
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    free_reader shared(in);
    for (int k = 1; k <= count; ++k) {
        wave_cell_ref c;
        read_status st;
        long line;
        if (per_line) {
            free_reader r(in);
            st = r.read(c.i, c.j);
            line = r.line_number();
            if (st != read_status::ok || r.values_read() < 2)
                options_error(in.name(), line ? line : in.line_number(),
                              "expected the cell pair i j of " + std::string(what) + " " + std::to_string(k) +
                                  " of " + std::to_string(count) +
                                  (st == read_status::bad_data ? ", found \"" + r.bad_text() + "\""
                                                               : ", found the end of the file"));
            const std::string_view rest = r.rest_of_line();
            if (!rest.empty() && rest.front() != '!')
                options_error(in.name(), line,
                              "\"" + std::string(rest) + "\" is left over after the cell pair i j of " +
                                  std::string(what) + " " + std::to_string(k) + " of " +
                                  std::to_string(count) + " (one pair per line)");
        } else {
            st = shared.read(c.i, c.j);
            line = shared.line_number();
            if (st != read_status::ok || shared.ended_by_slash())
                options_error(in.name(), line ? line : in.line_number(),
                              "expected the cell pair i j of " + std::string(what) + " " + std::to_string(k) +
                                  " of " + std::to_string(count) +
                                  (st == read_status::bad_data ? ", found \"" + shared.bad_text() + "\""
                                                               : ", found the end of the file"));
        }
        c.line = line;
        out.push_back(c);
    }
    if (!per_line && count > 0) pairs_end_clean(shared, in.name(), shared.line_number(), count, what);
}

// After a list in the keyword form: lines blank in their first 10 columns
// are skipped (at most 80); false when the file ended.
bool skip_blank_lines(line_reader& in) {
    for (int k = 0; k < 80; ++k) {
        if (!in.next()) return false;
        if (!blank(cut(in.line(), 10))) {
            in.backspace();
            return true;
        }
    }
    return true;
}

// The "!word" of a keyword line whose keyword is none of the form's; empty
// when the line holds no "!" followed by a letter.
std::string unknown_keyword(std::string_view text) {
    for (std::size_t k = text.find('!'); k != std::string_view::npos; k = text.find('!', k + 1)) {
        if (k + 1 >= text.size() || text[k + 1] == ' ' || text[k + 1] == '\t') continue;
        const std::size_t end = text.find_first_of(" \t", k);
        return std::string(text.substr(k, end == std::string_view::npos ? end : end - k));
    }
    return {};
}

void read_keyword_form(line_reader& in, wave_options& o) {
    static const std::vector<keyword_try> order = keyword_order();
    in.backspace();
    for (int lines = 0; lines < 500; ++lines) {
        if (!in.next()) return;
        const std::string text = cut(in.line(), 80);
        const keyword_try* found = nullptr;
        for (std::size_t col = 0; col < 75 && col < text.size() && !found; ++col) {
            for (const auto& k : order) {
                if (text.compare(col, k.keyword.size(), k.keyword) != 0) continue;
                const std::size_t after = col + k.keyword.size();
                if ((k.keyword == "!iark" || k.keyword == "!ark") && after < text.size() &&
                    text[after] == 'r')
                    continue;
                found = &k;
                break;
            }
        }
        if (!found) {
            if (blank(text)) continue;
            const long line = in.line_number();
            // A keyword the form does not know (a misspelt "!akr"): the
            // line is passed over and the reading goes on.
            if (const std::string word = unknown_keyword(text); !word.empty()) {
                diag_warning("Keyword " + word + " of options file " + in.name() +
                                 " not recognised; the line is ignored",
                             "  Keywords: " + keyword_names(), place_text(in.name(), line));
                continue;
            }
            // A line without a keyword ends the options; what follows is
            // not read.
            const std::string title = "Options file " + in.name() + ", line " + std::to_string(line) +
                                      ": the line holds no keyword; the options end on the line before";
            const std::string shown =
                "  Line " + std::to_string(line) + ": " + std::string(text_trimmed(text));
            const std::string unread =
                "  It and the lines after it are not read (each option line is \"value !keyword\")";
            if (line == 1) {
                diag_warning(title, shown, unread,
                             "  A \"!\" in columns 1 to 80 of line 1 makes the file one of the keyword form: "
                             "a remark after the 25 positional options begins after column 80");
            } else {
                diag_warning(title, shown, unread);
            }
            in.backspace();
            return;
        }
        if (found->option == kw_free) continue;

        const long line = in.line_number();
        free_reader r(text);
        const bool ok = found->option == kw_inest
                            ? (r.read(o.inest) == read_status::ok && !r.ended_by_slash())
                            : read_option(r, o, found->option);
        if (ok) empty_value_check(r, 0, in.name(), line, std::string(found->keyword));
        if (!ok) {
            const bool real = found->option >= 0 && std::holds_alternative<float wave_options::*>(
                                                        option_table[found->option].field);
            options_error(in.name(), line,
                          "expected " + std::string(real ? "a number" : "an integer") + " before " +
                              std::string(found->keyword) + ", found \"" +
                              (r.status() == read_status::bad_data ? r.bad_text() : std::string()) + "\"");
        }
        // The value is followed by its keyword: anything between the two
        // would be a value the line does not use.
        if (const std::string_view rest = r.rest_of_line(); !rest.starts_with('!'))
            options_error(
                in.name(), line,
                "\"" + std::string(text_trimmed(rest.substr(0, rest.find('!')))) +
                    "\" stands between the value " +
                    (found->option == kw_inest ? free_number(o.inest) : option_text(o, found->option)) +
                    " and its keyword " + std::string(found->keyword) + " (one value per line)");
        if (found->option >= 0)
            o.given_at[static_cast<std::size_t>(found->option)] = place_text(in.name(), line);
        if (found->option == 4 && o.kout != 0) {
            read_pairs(in, wave_observation_count(o), false, "observation cells", o.obs_cells);
            if (!skip_blank_lines(in)) return;
        } else if (found->option == kw_inest && o.inest < 0) {
            nest_count_below_zero(in.name(), line, o.inest);
        } else if (found->option == kw_inest && o.inest > 0) {
            read_pairs(in, o.inest, false, "nest points", o.nest_points);
            if (!skip_blank_lines(in)) return;
        }
    }
}

// The positional form's first line: the 25 options in their order, up to a
// remark ("!"). A value that is not a number, a line of more or fewer values
// (each would shift the options after it) end the run; fewer are taken when
// a "/" ends the line, the others keeping their defaults.
void read_positional(const std::string& first, const std::string& file, long line, wave_options& o) {
    free_reader r(first);
    int n = 0;
    for (; n < 25; ++n) {
        const int before = r.values_read();
        if (!read_option(r, o, n)) break;
        empty_value_check(r, before, file, line,
                          "option " + std::to_string(n + 1) + " (" + option_table[n].name + ")");
    }
    const bool remark = r.status() == read_status::bad_data && r.bad_text().starts_with('!');
    if (n < 25 && r.status() == read_status::bad_data && !remark) {
        const bool real = std::holds_alternative<float wave_options::*>(option_table[n].field);
        options_error(file, line,
                      "expected " + std::string(real ? "a number" : "an integer") + " for option " +
                          std::to_string(n + 1) + " (" + option_table[n].name + "), found \"" + r.bad_text() +
                          "\"");
    }
    const std::string order = "  The options in their order: " + option_names();
    if (n < 25 && !r.ended_by_slash())
        diag_error("Options file " + file + ", line " + std::to_string(line) +
                       ": the positional form takes 25 " + "options, the line holds " + std::to_string(n),
                   order,
                   "  End the line with \" /\" to give the first " + std::to_string(n) +
                       " only, the others keeping their defaults");
    if (n == 25) {
        // What follows the 25th option: nothing, a remark or a "/".
        const std::string_view rest = r.rest_of_line();
        if (!rest.empty() && rest.front() != '!' && rest.front() != '/') {
            free_reader extra(rest);
            int more = 0;
            for (std::string word; extra.read(word) == read_status::ok && !extra.ended_by_slash();) {
                if (word.starts_with('!')) break;
                ++more;
            }
            if (more > 0)
                diag_error("Options file " + file + ", line " + std::to_string(line) +
                               ": the positional form takes 25 options, the line holds " +
                               std::to_string(25 + more),
                           order, "  Left over after iroll: \"" + std::string(rest) + "\"");
        }
    }
    for (int k = 0; k < n; ++k) o.given_at[static_cast<std::size_t>(k)] = place_text(file, line);
}

// The override file "std.dat" of the working folder: options 7 to 25 as
// far as its line goes, kout when all 25 are there, and a proposed ibre.
int apply_std_dat(wave_options& o) {
    const std::string name = "std.dat";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return 0;
    std::string line;
    try {
        line_reader in(name);
        if (!in.next())
            diag_error("The option override file " + name +
                       " in the working folder is empty: expected a line of 25 option values");
        line = cut(in.line(), 150);
    } catch (const io_error& e) {
        diag_error("Could not read the option override file " + name, std::string(e.detail()));
    }
    wave_options t = o;
    free_reader r(line);
    int n = 0;
    for (; n < 25; ++n) {
        const int before = r.values_read();
        if (!read_option(r, t, n)) break;
        empty_value_check(r, before, name, 1,
                          "option " + std::to_string(n + 1) + " (" + option_table[n].name + ")");
    }
    // A value that is no number would end the line there: the options after
    // it would keep the options file's values without a word.
    if (n < 25 && r.status() == read_status::bad_data && !r.bad_text().starts_with('!')) {
        const bool real = std::holds_alternative<float wave_options::*>(option_table[n].field);
        diag_error("The option override file " + name + " in the working folder, line 1: expected " +
                       (real ? "a number" : "an integer") + " for option " + std::to_string(n + 1) + " (" +
                       option_table[n].name + "), found \"" + r.bad_text() + "\"",
                   "  Line 1: " + std::string(text_trimmed(line)),
                   "  The options in their order: " + option_names());
    }

    std::string replaced;
    const auto take = [&](int k) {
        std::visit([&](auto field) { o.*field = t.*field; }, option_table[k].field);
        replaced += " " + std::string(option_table[k].name) + "=" + option_text(o, k);
        o.given_at[static_cast<std::size_t>(k)] =
            place_text(name, 1) + ", the override file of the working folder";
    };
    if (n == 25) take(4);
    for (int k = 6; k < n; ++k) take(k);
    wave_print_logged({"*** std.dat in the working folder replaces options:" +
                       (replaced.empty() ? std::string(" none") : replaced) + " ***"});
    return n >= 3 ? t.ibre : 0;
}

}  // namespace

void wave_options_read(line_reader& in, const std::string& sim_name, int run_mode, wave_options& o) {
    const bool coupled = run_mode == 3;
    o = wave_options{};
    o.opts_name = in.name();

    try {
        // Positional or keyword form, by a "!" in columns 1 to 80 of line 1.
        // A file without a line gives no option: every one would keep its
        // default without a word.
        if (!in.next())
            diag_error(
                "Options file " + in.name() + " is empty",
                "  Line 1 holds the 25 options in their order (" + option_names() + "),",
                "  or fewer ended by \" /\"; or the file is of the keyword form, one \"value !name\" a line");
        {
            const std::string first = cut(in.line(), 150);
            if (cut(first, 80).find('!') != std::string::npos) {
                o.keyword_form = true;
                read_keyword_form(in, o);
            } else {
                read_positional(first, in.name(), in.line_number(), o);
            }
        }
    } catch (const io_error& e) {
        diag_error("Could not read the options file " + in.name(), std::string(e.detail()));
    }

    const int ibre_proposed = apply_std_dat(o);
    wave_option_values_check(o);
    for (int n = 0; n < 25; ++n) o.given_text[static_cast<std::size_t>(n)] = option_text(o, n);

    // Threads of the column solver; a coupled run keeps the flow model's.
    // A wave-only run takes iproc threads, one thread when iproc is 1.
    if (o.iproc == 0) o.iproc = 1;
    if (o.isolv != 0) o.iproc = 1;
    const int max_threads = run_threads();
    if (o.iproc > 1 && max_threads > 1) o.iproc = std::min(o.iproc, max_threads);
    if (!coupled) set_run_threads(o.iproc);

    if (ibre_proposed > o.ibre) {
        wave_print({wave_line("*** Reset dissipation index to", ibre_proposed, " ***")});
        wave_option_reset(o, "ibre",
                          "ibre " + std::to_string(o.ibre) + " is raised to the dissipation index " +
                              std::to_string(ibre_proposed) + " of std.dat in the working folder",
                          std::to_string(ibre_proposed));
        o.ibre = ibre_proposed;
    }

    // Coefficients above their limits are cut to them (the console lines
    // are the model's own; the warning gives the value given and the one
    // used).
    const auto above = [&](const char* name, float& v, float limit, const char* line,
                           const std::string& used) {
        if (!(v > limit)) return;
        wave_print_coupled({line}, coupled);
        wave_option_reset(
            o, name,
            std::string(name) + " " + free_number(v) + " is above its limit of " + free_number(limit), used);
        v = limit;
    };
    above("akap", o.akap, 4.0f, "*** diffraction coef akap > 4, reset to 4 ***", free_number(4.0f));
    // With ibf 0 the coefficient given is not used: every cell keeps the
    // least coefficient of the friction field.
    const std::string no_friction =
        free_number(wave_friction_floor) +
        ", the least friction coefficient, which acts in every cell (ibf 0 gives no other)";
    const bool bf_cut = o.bf > 1.0f;
    above("bf", o.bf, 1.0f, "*** bed friction index bf > 3, reset to 1 ***",
          o.ibf == 0 ? no_friction : free_number(1.0f));
    if (o.ibf == 0) {
        if (o.bf != 0.0f && !bf_cut)
            wave_option_reset(o, "bf", "bf " + free_number(o.bf) + " is not used", no_friction);
        o.bf = 0.0f;
    }
    // A reflection coefficient is the ratio of the reflected to the incident
    // height: one below 0 belongs to no wall (one above 1 is cut, below).
    for (const auto& [name, v] : {std::pair{"ark", o.ark}, std::pair{"arkr", o.arkr}})
        if (v < 0.0f)
            diag_error(
                "Wave option " + std::string(name) + " " + free_number(v) + " is below 0",
                "  A reflection coefficient is the ratio of the reflected to the incident height, 0 to 1",
                wave_option_place(o, name));
    above("ark", o.ark, 1.0f, "*** norm reflect index ark > 1, reset to 1 ***", free_number(1.0f));
    above("arkr", o.arkr, 1.0f, "*** sea reflect index arkr > 1, reset to 1 ***", free_number(1.0f));

    // A simulation file named like "...1swsteer.sim" belongs to a file-based
    // steering cycle: no model-data output.
    // The name up to its first two blanks, blank-padded to 12 characters:
    // "swsteer" in the seven characters ending four before its end.
    std::string name = sim_name.substr(0, sim_name.find("  "));
    if (name.size() < 12) name.resize(12, ' ');
    if (name.compare(name.size() - 11, 7, "swsteer") == 0) o.ikolf = 0;
}

void wave_cell_lists_read(line_reader& in, int ni, int nj, wave_options& o) {
    const int nobs = std::abs(o.kout);
    if (!o.keyword_form) {
        try {
            read_pairs(in, nobs, true, "observation cells", o.obs_cells);
            free_reader r(in);
            o.inest = 0;
            const read_status st = r.read(o.inest);
            if (st == read_status::bad_data)
                options_error(in.name(), r.line_number(),
                              "expected the number of nest points, found \"" + r.bad_text() + "\"");
            if (o.inest < 0) nest_count_below_zero(in.name(), r.line_number(), o.inest);
            if (o.inest > 0) read_pairs(in, o.inest, true, "nest points", o.nest_points);
        } catch (const io_error& e) {
            diag_error("Could not read the options file " + in.name(), std::string(e.detail()));
        }
    } else {
        // "std.dat" may have changed kout after the keyword form's list was read.
        if (nobs > static_cast<int>(o.obs_cells.size()))
            diag_error("std.dat sets kout = " + std::to_string(o.kout) + " but the options file " +
                       o.opts_name + " lists " + std::to_string(o.obs_cells.size()) + " observation cells");
        o.obs_cells.resize(static_cast<std::size_t>(nobs));
    }

    const auto check = [&](const std::vector<wave_cell_ref>& cells, const char* what) {
        for (const auto& c : cells)
            if (c.i < 1 || c.i > ni || c.j < 1 || c.j > nj)
                options_error(o.opts_name, c.line,
                              std::string(what) + " (" + std::to_string(c.i) + ", " + std::to_string(c.j) +
                                  ") lies outside the grid of " + std::to_string(ni) + " x " +
                                  std::to_string(nj) + " cells");
    };
    check(o.obs_cells, "observation cell");
    check(o.nest_points, "nest point");
}

std::string wave_option_place(const wave_options& o, std::string_view name) {
    const int n = option_index(name);
    if (n < 0 || o.given_at[static_cast<std::size_t>(n)].empty())
        return "  Not given in the options file " + o.opts_name + ": its default";
    return o.given_at[static_cast<std::size_t>(n)];
}

void wave_option_reset(const wave_options& o, std::string_view name, const std::string& what,
                       const std::string& used) {
    diag_warning("Wave option " + what, "  Using " + used, wave_option_place(o, name));
}

std::vector<std::string> wave_options_echo(const wave_options& o, bool log_form) {
    const auto i3 = [](int v) { return format_i(v, 3) + "     "; };
    std::string l2 = i3(o.iprp) + i3(o.icur) + i3(o.ibre);
    if (log_form) {
        l2 += i3(o.irs) + i3(o.kout);
    } else {
        l2 += format_i(o.irs, 3) + "   " + format_i(o.kout, 5) + "     ";
    }
    l2 += i3(o.ibnd) + i3(o.iwet) + i3(o.ibf) + i3(o.iark) + i3(o.iarkr);
    const auto f7 = [](float v) { return format_f(v, 7, 4) + " "; };
    const std::string l5 = f7(o.akap) + f7(o.bf) + f7(o.ark) + f7(o.arkr) + i3(o.iwvb) + i3(o.nonln) +
                           i3(o.igrav) + i3(o.irunup) + i3(o.imud) + i3(o.iwnd);
    const std::string l8 = i3(o.isolv) + i3(o.ikolf) + i3(o.iproc) + i3(o.iview) + i3(o.iroll);
    std::vector<std::string> t{
        "iprp    icur    ibk     irs    kout     ibnd     iwet    ibf     iark    iarkr",
        std::string(text_trimmed(l2)),
        "",
        "akap    bf      ark     arkr   iwvbk    nonln    igrav   irunup  imud    iwnd",
        std::string(text_trimmed(l5)),
        "",
        "isolv   ikolf   iproc   iview   iroll",
        std::string(text_trimmed(l8)),
        ""};
    // The options the model changed, as the file gave them.
    std::string given;
    for (int n = 0; n < 25; ++n) {
        const std::string& g = o.given_text[static_cast<std::size_t>(n)];
        if (o.given_at[static_cast<std::size_t>(n)].empty() || g.empty() || g == option_text(o, n)) continue;
        given += (given.empty() ? "" : ", ") + std::string(option_table[n].name) + " " + g;
    }
    if (!given.empty()) t.insert(t.end() - 1, "Given in the options file: " + given);
    return t;
}

}  // namespace qel
