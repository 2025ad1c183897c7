#include "wave/sim_files.hpp"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// The keywords in the order they are tried; the first whose letters begin
// the keyword field wins (so "SPEC2" comes before "SPEC", and "SURF" is "SUR").
struct keyword_field {
    std::string_view word;
    std::string sim_files::*field;
};

const keyword_field keywords[] = {
    {"OPTS", &sim_files::opts_file},   {"DEP", &sim_files::dep_file},     {"CURR", &sim_files::curr_file},
    {"SPEC2", &sim_files::spec2_file}, {"SPEC", &sim_files::spec_file},   {"WAVE", &sim_files::wave_file},
    {"OBSE", &sim_files::obse_file},   {"SELHT", &sim_files::selht_file}, {"NEST", &sim_files::nest_file},
    {"BREAK", &sim_files::break_file}, {"RADS", &sim_files::rads_file},   {"STRUC", &sim_files::struc_file},
    {"SUR", &sim_files::eta_file},     {"ETA", &sim_files::eta_file},     {"MUD", &sim_files::mud_file},
    {"FRIC", &sim_files::fric_file},   {"FREF", &sim_files::fref_file},   {"BREF", &sim_files::bref_file},
    {"WIND", &sim_files::wind_file},   {"KOLF", &sim_files::kolf_file},
};

// The names taken from the folder of the simulation file (all but the
// model-data output, which is built by rule, and the setup output).
std::string sim_files::*const rerooted[] = {
    &sim_files::opts_file,  &sim_files::dep_file,   &sim_files::curr_file, &sim_files::spec_file,
    &sim_files::wave_file,  &sim_files::obse_file,  &sim_files::nest_file, &sim_files::break_file,
    &sim_files::rads_file,  &sim_files::struc_file, &sim_files::mud_file,  &sim_files::fric_file,
    &sim_files::fref_file,  &sim_files::bref_file,  &sim_files::wind_file, &sim_files::spec2_file,
    &sim_files::selht_file, &sim_files::eta_file,
};

// Position just after the separator that ends a name's folder: the last '/',
// or the last '\' when there is no '/'; 0 when there is neither.
std::size_t folder_end(std::string_view name) {
    auto k = name.rfind('/');
    if (k == std::string_view::npos) k = name.rfind('\\');
    return k == std::string_view::npos ? 0 : k + 1;
}

std::string name_after_folder(std::string_view name) {
    return std::string(name.substr(folder_end(name)));
}

// The files the wave model reads and those it writes, with their keywords.
const keyword_field sim_inputs[] = {
    {"OPTS", &sim_files::opts_file}, {"DEP", &sim_files::dep_file},     {"CURR", &sim_files::curr_file},
    {"SPEC", &sim_files::spec_file}, {"SPEC2", &sim_files::spec2_file}, {"STRUC", &sim_files::struc_file},
    {"ETA", &sim_files::eta_file},   {"MUD", &sim_files::mud_file},     {"FRIC", &sim_files::fric_file},
    {"FREF", &sim_files::fref_file}, {"BREF", &sim_files::bref_file},   {"WIND", &sim_files::wind_file},
};

const keyword_field sim_outputs[] = {
    {"WAVE", &sim_files::wave_file}, {"SELHT", &sim_files::selht_file}, {"OBSE", &sim_files::obse_file},
    {"NEST", &sim_files::nest_file}, {"BREAK", &sim_files::break_file}, {"RADS", &sim_files::rads_file},
    {"KOLF", &sim_files::kolf_file}, {"setup", &sim_files::setup_file},
};

// The wave model's own files of the working folder, written under fixed
// names: what each is, and what the user is told when one is an input.
struct fixed_output {
    std::string_view name, what, why;
};

constexpr std::string_view counter_why =
    "  The wave model keeps the steering-cycle count in wind1.dat, wave1.dat and nest1.dat of the working "
    "folder: give the input another name";
constexpr std::string_view written_why =
    "  The wave model writes total.wav, swell.wav, sea.wav, wav.spc, nst.dat and wave.pts in the working "
    "folder: give the input another name";

const fixed_output fixed_outputs[] = {
    {"wind1.dat", "wave steering-cycle counter file of the working folder", counter_why},
    {"wave1.dat", "wave steering-cycle counter file of the working folder", counter_why},
    {"nest1.dat", "wave steering-cycle counter file of the working folder", counter_why},
    {"total.wav", "wave total-sea partition file of the working folder", written_why},
    {"swell.wav", "wave swell partition file of the working folder", written_why},
    {"sea.wav", "wave sea partition file of the working folder", written_why},
    {"wav.spc", "wave second-pass spectra file of the working folder", written_why},
    {"nst.dat", "wave nesting spectra file of the working folder", written_why},
    {"wave.pts", "wave grid-point output of the working folder", written_why},
};

// The KOLF line's name gives the model-data file its name (<name>_out.h5),
// so the name itself is never written: a name that is a folder (".", "..",
// or a folder of the simulation file's folder) names no file. Why it cannot
// be written; empty when it can.
std::string kolf_name_folder(const std::string& sim_name, const std::string& as_written) {
    const std::string part = name_after_folder(as_written);
    if (part == "." || part == "..") return "  The name " + as_written + " is a folder, not a file";
    const std::string in_folder =
        std::string(std::string_view(sim_name).substr(0, folder_end(sim_name))) + part;
    if (not_regular_kind(in_folder) == "a folder")
        return "  " + in_folder + " is a folder: the model-data output is named after a file (<name>_out.h5)";
    return {};
}

// An output named on a keyword line must name a file the run can write: a
// name that ends with a folder separator (or is blank) names none, and a
// folder or other non-file in its place cannot be replaced. Judged before
// anything is written, so that no output of the run is written first.
void judge_output_names(const std::string& sim_name, const sim_files& files) {
    for (const auto& out : sim_outputs) {
        const long line = files.line_of(out.word);
        if (line <= 0) continue;
        const auto given = files.names.find(out.word);
        const std::string as_written = given == files.names.end() ? std::string() : given->second;
        const std::string& written = files.*out.field;
        std::string why;
        if (as_written.empty())
            why = "  The line holds no file name after the keyword";
        else if (folder_end(as_written) == as_written.size())
            why = "  The name ends with a folder separator: it names a folder, not a file";
        else if (const std::string kind = not_regular_kind(written); !kind.empty())
            why = "  " + written + " is " + kind + ", not a file the run can replace";
        else if (out.field == &sim_files::kolf_file)
            why = kolf_name_folder(sim_name, as_written);
        if (why.empty()) continue;
        const std::string word(out.word);
        diag_error(
            "Simulation file " + sim_name + ", line " + std::to_string(line) + ": " +
                (as_written.empty() ? "the " + word + " line names no output file"
                                    : "the " + word + " output file " + as_written + " cannot be written"),
            why,
            "  Name a file on the " + word + " line; it is written in the folder of the simulation file");
    }
}

// Every input of the simulation file joins the run's inputs; no output may
// be one of them (nor the simulation file itself).
void guard_sim_files(const std::string& sim_name, const sim_files& files) {
    judge_output_names(sim_name, files);
    input_guard_add(sim_name, "wave simulation file");
    // The working folder's files that take the place of options or of the
    // structure file when they are there.
    input_guard_add("std.dat", "wave option override file std.dat of the working folder");
    input_guard_add("struct.dat", "wave structure file struct.dat of the working folder");
    input_guard_add("simgrid.dat", "wave grid-point list simgrid.dat of the working folder");
    for (const auto& in : sim_inputs)
        input_guard_add(files.*in.field, "wave " + std::string(in.word) + " input of " + sim_name);
    // The outputs of one keyword share their file from one simulation file
    // to the next (the wave runs of a steered run).
    for (const auto& out : sim_outputs)
        input_guard_check_output(files.*out.field, "wave " + std::string(out.word) + " output of " + sim_name,
                                 std::vector<std::string>{}, "wave " + std::string(out.word) + " output");
    // The files the wave model writes under names of its own in the working
    // folder, whatever the options (a name the model may write is no input).
    for (const auto& [name, what, why] : fixed_outputs)
        input_guard_check_output(std::string(name), what, std::vector<std::string>{std::string(why)}, what);
}

bool header_accepted(std::string_view word) {
    return word.starts_with("RONDEL") || word.starts_with("KIVOR") || word.starts_with("QEL");
}

std::string_view strip_left(std::string_view s) {
    const auto k = s.find_first_not_of(' ');
    return k == std::string_view::npos ? std::string_view() : s.substr(k);
}

// The keywords as a list for messages, in the order they are tried.
std::string keyword_list() {
    std::string list;
    for (const auto& k : keywords) list += (list.empty() ? "" : " ") + std::string(k.word);
    return list;
}

// A keyword line whose keyword is none of the list: the line is passed over
// with a warning naming its word (the first word of the line).
void unknown_keyword(const line_reader& in) {
    const std::string& line = in.line();
    const std::string_view text = text_trimmed(strip_left(line));
    const std::string_view field = std::string_view(line).substr(0, std::min<std::size_t>(6, line.size()));
    std::string title;
    if (field.find_first_not_of(" \t") == std::string_view::npos) {
        title = "no keyword in columns 1 to 6 before \"" + std::string(text) + "\"";
    } else {
        const std::string_view word = text.substr(0, text.find_first_of(" \t"));
        title = "keyword " + std::string(word) + " not recognised";
    }
    diag_warning("Simulation file " + in.name() + ", line " + std::to_string(in.line_number()) + ": " +
                     title + "; the line is ignored",
                 "  Keywords (columns 1 to 6, upper case, the file name from column 7): " + keyword_list());
}

// The file name the model-data output is named after, and whether a KOLF
// line gave it.
struct kolf_source {
    std::string name;
    bool kolf_line = false;
};

// Reads the keyword lines after line 1; returns the file name the
// model-data output is named after: that of the last KOLF line, or, without
// one, that of the last line whose keyword was recognised; nothing when no
// keyword was recognised. Blank lines are passed over.
std::optional<kolf_source> read_keyword_lines(line_reader& in, sim_files& files, bool report) {
    std::optional<kolf_source> last, kolf;
    // The line and name each field was given on, to name a field given twice.
    std::vector<std::pair<const keyword_field*, std::pair<long, std::string>>> given;
    while (in.next()) {
        const std::string& line = in.line();
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string_view field =
            std::string_view(line).substr(0, std::min<std::size_t>(6, line.size()));
        const std::string name(text_trimmed(
            strip_left(line.size() > 6 ? std::string_view(line).substr(6) : std::string_view())));
        bool known = false;
        for (const auto& k : keywords) {
            if (field.starts_with(k.word)) {
                // A later line of the same field replaces the earlier name.
                for (const auto& [f, at] : given)
                    if (f->field == k.field)
                        diag_warning("The simulation file " + in.name() + " names the " + std::string(k.word) +
                                         " file twice: " + at.second + " on line " + std::to_string(at.first) +
                                         " and " + name + " on line " + std::to_string(in.line_number()),
                                     "  Using " + name + ", the later line");
                std::erase_if(given, [&](const auto& e) { return e.first->field == k.field; });
                given.push_back({&k, {in.line_number(), name}});
                files.*k.field = name;
                last = kolf_source{name, false};
                if (k.field == &sim_files::kolf_file) kolf = kolf_source{name, true};
                if (k.field == &sim_files::struc_file) files.struc_line = in.line_number();
                if (k.field == &sim_files::mud_file) files.mud_line = in.line_number();
                if (k.field == &sim_files::kolf_file) files.kolf_line = in.line_number();
                files.lines[std::string(k.word)] = in.line_number();
                files.names[std::string(k.word)] = name;
                known = true;
                break;
            }
        }
        if (!known && report) unknown_keyword(in);
    }
    return kolf ? kolf : last;
}

}  // namespace

bool sim_file_exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::string(text_trimmed(name)), ec);
}

std::string sim_folder_part(const std::string& name) {
    const auto t = text_trimmed(name);
    const auto k = t.rfind('\\');
    return k == std::string_view::npos ? std::string() : std::string(t.substr(0, k + 1));
}

std::string sim_name_part(const std::string& name) {
    const auto t = text_trimmed(name);
    const auto k = t.rfind('\\');
    if (k != std::string_view::npos) return std::string(t.substr(k + 1));
    const auto first = t.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string() : std::string(t.substr(first));
}

std::string sim_join_name(const std::string& folder, const std::string& name) {
    return std::string(text_trimmed(folder)) + std::string(strip_left(name));
}

std::string sim_name_arg(const run_control& rc) {
    const std::string given =
        std::string(text_trimmed(rc.wave_path)) + std::string(text_trimmed(rc.sim_file));
    if (text_trimmed(rc.sim_file).empty()) return "none";
    refuse_not_regular(given, "simulation file");
    if (!sim_file_exists(given))
        diag_error("!ERROR - Simulation file \"" + given + "\" not found, use defaults.");
    return given;
}

std::string sim_read_inpath(const run_control& rc, sim_files& files, wave_grid& grid) {
    const std::string name = sim_name_arg(rc);
    sim_read(name, files, grid);
    return name;
}

namespace {

// sim_read's reading; without `report` no message is given and false is
// returned where sim_read would end the run.
bool sim_parse(const std::string& sim_name, sim_files& files, wave_grid& grid, bool report) {
    files = sim_files{};
    if (sim_name.starts_with("none")) return true;

    try {
        line_reader in(sim_name);
        if (!in.next()) {
            if (!report) return false;
            diag_error("The simulation file is empty: " + sim_name);
        }
        const std::string line1 = in.line();
        const std::string_view word =
            std::string_view(line1).substr(0, std::min<std::size_t>(10, line1.size()));
        const std::string_view numbers =
            line1.size() > 10 ? std::string_view(line1).substr(10, 80) : std::string_view();
        // The header word decides how the file is read: one the model does
        // not take would leave every keyword line unread.
        if (!header_accepted(word)) {
            if (!report) return false;
            const std::string_view w = text_trimmed(strip_left(word));
            diag_error(
                "Simulation file " + sim_name + ", line 1: " +
                    (w.empty() ? std::string("no header word in columns 1 to 10")
                               : "the header word " + std::string(w) + " is not one the wave model takes"),
                "  Line 1: " + std::string(text_trimmed(line1)),
                "  Columns 1 to 10 hold QEL, KIVOR or RONDEL (upper case, more letters may follow), "
                "then x0 y0 azimuth from column 11");
        }
        free_reader r(numbers);
        r.read(grid.x0, grid.y0, grid.azimuth);
        // A value that is there but is no finite number is a damaged file,
        // not a short header.
        if (r.status() == read_status::bad_data ||
            (r.values_read() >= 3 &&
             !(std::isfinite(grid.x0) && std::isfinite(grid.y0) && std::isfinite(grid.azimuth)))) {
            if (!report) return false;
            diag_error("Could not read the grid origin and azimuth of simulation file: " + sim_name,
                       "  Line 1: " + std::string(text_trimmed(line1)));
        }
        if (r.values_read() < 3) {
            // The keyword lines are then not read: every file keeps its
            // default name, in the working folder.
            bool keyword_lines = false;
            while (!keyword_lines && in.next())
                keyword_lines = in.line().find_first_not_of(" \t\r") != std::string::npos;
            if (keyword_lines && report)
                diag_warning("Simulation file " + sim_name + ", line 1: found " +
                                 std::to_string(r.values_read()) +
                                 " of the numbers x0 y0 azimuth in columns 11 to 90",
                             "  Line 1: " + std::string(text_trimmed(line1)),
                             "  Its keyword lines are not read: every file takes its default name "
                             "(options.std, dep.in, spec.in, ...) in the working folder");
            return true;
        }

        // The azimuth turns the grid about its origin: one turn either way
        // covers every grid; beyond it the value is no angle a file means.
        if (!(std::fabs(grid.azimuth) <= 360.0f)) {
            if (!report) return false;
            diag_error("Simulation file " + sim_name + ", line 1: the azimuth " + free_number(grid.azimuth) +
                           " is outside -360.0 to 360.0 degrees",
                       "  Line 1: " + std::string(text_trimmed(line1)),
                       "  The azimuth turns the grid about its origin (x0, y0), -360 to 360 degrees");
        }
        // sin and cos of the azimuth, in single precision as the grid holds it.
        const float rad = grid.azimuth * deg2rad_f;
        grid.azimuth_sin = std::sin(rad);
        grid.azimuth_cos = std::cos(rad);

        const std::optional<kolf_source> last = read_keyword_lines(in, files, report);
        files.lines_read = true;

        // Every name is taken from the folder of the simulation file.
        const std::string folder = std::string(std::string_view(sim_name).substr(0, folder_end(sim_name)));
        for (auto field : rerooted) files.*field = folder + name_after_folder(files.*field);

        // The model-data output is named after the KOLF line's file (or,
        // without a KOLF line, the last keyword line's), its name after the
        // last separator of either kind followed by "_out.h5": a KOLF name
        // loses only a final ".h5" (x_R0.3 and x_R0.5 stay two files), the
        // name of another keyword line everything from its first '.'. After
        // the simulation file when no keyword line was read. It always lands
        // in the simulation file's folder.
        if (last) {
            const auto sep = last->name.find_last_of("/\\");
            const std::string part = sep == std::string::npos ? last->name : last->name.substr(sep + 1);
            std::string stem;
            if (last->kolf_line) {
                stem = part.ends_with(".h5") ? part.substr(0, part.size() - 3) : part;
            } else {
                const auto dot = part.find('.');
                stem = (dot == std::string::npos || dot == 0) ? std::string() : part.substr(0, dot);
            }
            files.kolf_file = folder + stem + "_out.h5";
        } else {
            files.kolf_file = folder + split_path(sim_name).base + "_out.h5";
        }
    } catch (const io_error& e) {
        if (!report) return false;
        diag_error("Could not read the simulation file " + sim_name, std::string(e.detail()));
    }
    return true;
}

}  // namespace

void sim_read(const std::string& sim_name, sim_files& files, wave_grid& grid) {
    sim_parse(sim_name, files, grid, true);
    guard_sim_files(sim_name, files);
}

void sim_missing_file(const std::string& sim_name, const sim_files& files, std::string_view word,
                      std::string_view what, const std::string& file, const std::string& named) {
    if (files.line_of(word) > 0) diag_error(named);
    const std::string w(word), default_name = "  Without " + std::string(word == "OPTS" ? "an " : "a ") + w +
                                              " line the " + std::string(what) + " is " + file +
                                              ", which does not exist";
    if (sim_name.starts_with("none"))
        diag_error("The wave model has no simulation file to name its " + std::string(what), default_name);
    if (!files.lines_read)
        diag_error("The simulation file " + sim_name + " names no " + std::string(what) +
                       ": its keyword lines are not read",
                   "  Line 1 holds no x0 y0 azimuth in columns 11 to 90, and without them the lines after it "
                   "are not read",
                   default_name);
    diag_error(
        "The simulation file " + sim_name + " names no " + std::string(what) + ": it has no " + w + " line",
        default_name, "  A keyword line holds the keyword in columns 1 to 6 and the file name from column 7");
}

void sim_guard_early(const run_control& rc) {
    if ((rc.run_mode != 1 && rc.run_mode != 3) || text_trimmed(rc.sim_file).empty()) return;
    const std::string name = std::string(text_trimmed(rc.wave_path)) + std::string(text_trimmed(rc.sim_file));
    if (!not_regular_kind(name).empty() || !sim_file_exists(name)) return;
    sim_files files;
    wave_grid grid;
    if (sim_parse(name, files, grid, false)) guard_sim_files(name, files);
}

}  // namespace qel
