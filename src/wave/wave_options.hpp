#pragma once
// The wave model's options: switches and coefficients of the inputs, the
// outputs, breaking, the column solver and its threads; with the lists of
// observation cells and nest points that follow them in the options file.
//
// The options file comes in two forms. Positional: the first line holds the
// 25 options in the order of the record below (fewer only when a "/" ends
// the line: the rest keep their defaults), the lists follow one pair per
// line. Keyword: each line holds a value followed by its keyword
// ("0.8 !ark"); a "!kout" or "!inest" line is followed by its cell pairs.
// A file "std.dat" in the working folder overrides options 7 to 25.
// An option the model resets (a coefficient above its limit, a setting
// another option excludes) is named in a warning with the value used.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "control/line_reader.hpp"

namespace qel {

// A cell (i, j) of the input grid read from a file, with the line it came from.
struct wave_cell_ref {
    int i = 0, j = 0;
    long line = 0;
};

inline constexpr int wave_list_max = 4000;  // observation cells, nest points

// The least bottom-friction coefficient of a cell: the friction field is
// raised to it everywhere, under ibf 0 too (which gives no field and no bf).
inline constexpr float wave_friction_floor = 0.001f;

struct wave_options {
    int iprp = 1;       // propagation mode
    int icur = 0;       // current input
    int ibre = 0;       // breaking output: 0 none, 1 flag, 2 dissipation (echoed "ibk")
    int irs = 0;        // radiation stress and wave setup
    int kout = 0;       // observation cells: > 0 spectra and heights, < 0 heights only
    int ibnd = 0;       // boundary input mode
    int iwet = 0;       // dry-cell rule of the depth grid
    int ibf = 0;        // bottom friction: 0 off
    int iark = 0;       // forward reflection: 0 off, 1 constant ark, 2 field file
    int iarkr = 0;      // backward reflection: 0 off, 1 constant arkr, 2 field file
    float akap = 1.0f;  // diffraction coefficient, at most 4
    float bf = 0.0f;    // bottom friction coefficient, at most 1
    float ark = 0.5f;   // forward reflection coefficient, at most 1
    float arkr = 0.3f;  // backward reflection coefficient, at most 1
    int iwvb = 2;       // breaking formula (echoed "iwvbk"); the model runs 2 and 4, 2 unless given
    int nonln = 0;      // nonlinear wave-wave interaction
    int igrav = 0;      // infragravity waves
    int irunup = 0;     // run-up cells found automatically when the grid has land
    int imud = 0;       // a mud field is used while imud <= 0
    int iwnd = 0;       // wind input
    int isolv = 0;      // column solver 0, 1 or 2
    int ikolf = 0;      // model-data output; 2 also suppresses the observation files
    int iproc = 1;      // threads of the column solver
    int iview = 0;      // 0 one half plane, 1 or 2 a second pass
    int iroll = 0;      // roller

    int inest = 0;                           // number of nest points
    std::vector<wave_cell_ref> obs_cells;    // |kout| observation cells
    std::vector<wave_cell_ref> nest_points;  // inest nest points
    bool keyword_form = false;               // the file was in the keyword form (lists already read)
    std::string opts_name;                   // the options file's name, for messages
    std::array<std::string, 25> given_at{};  // where each option was read: "  Line 1 of case.opt"; empty
                                             // while it keeps its default

    // Each option as the options file and std.dat gave it (or its default),
    // before the model changed any.
    std::array<std::string, 25> given_text{};
};

// The place an option was read, as the last line of its messages
// ("  Line 3 of case.opt"; "  Not given: its default" for a default).
std::string wave_option_place(const wave_options& o, std::string_view name);

// An option the model resets: "WARNING: Wave option <what>", "  Using
// <used>" and the option's place.
void wave_option_reset(const wave_options& o, std::string_view name, const std::string& what,
                       const std::string& used);

// Reads the options file (positional or keyword form; in the keyword form
// the lists too), applies "std.dat" from the working folder, sets the
// thread count (not in run mode 3) and corrects out-of-range coefficients.
// `in` is left positioned for the positional lists. `sim_name` is tested
// for the steering-cycle name rule.
void wave_options_read(line_reader& in, const std::string& sim_name, int run_mode, wave_options& o);

// The positional form's lists of observation cells and nest points, read
// later in the set-up from where wave_options_read left `in`; in the
// keyword form nothing is read. Then every cell of both lists is checked
// against the grid of ni x nj cells.
void wave_cell_lists_read(line_reader& in, int ni, int nj, wave_options& o);

// The nine lines of the option table printed before each record; `log_form`
// gives the diagnostic log's variant (ten even columns on line 2). The
// table shows the values the run uses; where the model changed an option
// after the options file (or std.dat) gave it (a field file that is not
// there, a coefficient cut to its limit, the thread count, ...) a tenth line
// before the last, empty one says what the file gave: "Given in the options
// file: imud 0, ark 0.5, arkr 0.3".
std::vector<std::string> wave_options_echo(const wave_options& o, bool log_form);

}  // namespace qel
