/*
 * Turns the lines of a structure file into the cell lists of struct_cells and the changed depths
 * of the wave grid. Lines are first read and checked as a whole, then one pass applies features,
 * breakwaters and mounds, and only after that are run-up cells gathered, either by scanning the
 * changed depths or from the type 2 lines. The order matters: the scan needs both the new depths
 * and the lists of the first pass to tell which cells already hold a structure. Counts are printed
 * last, when the lists are final, and the same step switches irs to 2 if there are run-up cells.
 */
#include "wave/struct_cells.hpp"

#include <algorithm>
#include <unordered_map>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "wave/wave_console.hpp"

namespace qel {

namespace {

// One decoded line of the structure file.
struct struct_line {
    // A j left at 0 marks a line to be dropped, and a type of 1 or less, negative ones included,
    // counts as a feature.
    int i = 0, j = 0, type = 0;
    float value = -1000.0f;  // below -999: not given
    long line = 0;
};

// Reads the count and the lines of the structure file; lines with fewer
// than two numbers are dropped. Every cell is checked against the grid.
std::vector<struct_line> read_lines(line_reader& in, const wave_grid& g) {
    std::vector<struct_line> out;
    free_reader rn(in);
    int n = 0;
    // Kept for the messages below, which pair it with the reader's current line number.
    const std::string file = in.name();
    // The file is there and not empty: a first line that holds no count is
    // a damaged file, never "no structures".
    if (rn.read(n) != read_status::ok || rn.values_read() < 1)
        diag_error("Structure file " + file + ", line " + std::to_string(in.line_number()) +
                   ": expected the number of structure lines, found \"" +
                   std::string(text_trimmed(in.line())) + "\"");
    // Zero is accepted: the loop is skipped, and the lines after the first are still checked to be
    // blank.
    if (n < 0)
        diag_error("Structure file " + file + ", line " + std::to_string(in.line_number()) +
                   ": the number of structure lines must not be negative: " + std::to_string(n));
    for (int k = 1; k <= n; ++k) {
        if (!in.next())
            diag_error("Structure file " + file + ": line 1 announces " + std::to_string(n) +
                       " structure lines, the file ends after line " + std::to_string(in.line_number()));
        // A fresh struct_line for each line, so that a value left out stays at -1000 and is not
        // carried over from the line before.
        struct_line s;
        s.line = in.line_number();
        free_reader r(in.line());
        // Only text that is no number stops here. A line that merely ends early goes on to the
        // tests of values_read() below.
        if (r.read(s.i, s.j, s.type, s.value) == read_status::bad_data)
            diag_error("Structure file " + file + ", line " + std::to_string(s.line) +
                       ": expected i j type [value], found \"" + r.bad_text() + "\"");
        // Two numbers name a cell but not what stands there. Since type would stay 0 and pass as a
        // feature, which without a value sets the depth to -10, this is an error and not a
        // default.
        if (r.values_read() == 2)
            diag_error("Structure file " + file + ", line " + std::to_string(s.line) +
                       ": expected i j type [value], the type is missing");
        // This comes before the type and range tests, so a line with j = 0 is dropped whatever its
        // i and type are, while i = 0 with another j is an error.
        if (r.values_read() < 2 || s.j == 0) continue;
        if (s.type > 7)
            diag_error("Structure file " + file + ", line " + std::to_string(s.line) + ": structure type " +
                           std::to_string(s.type) + " is none of the wave model's",
                       "  Types: 1 (or less) a feature, 2 a run-up cell, 3 a floating breakwater, 4 and 5 a "
                       "bottom-mound breakwater, 6 a flexible porous and 7 a normal permeable breakwater");
        // Later steps index the grid with i and j without testing them again, so this is the check
        // they rely on.
        if (s.i < 1 || s.i > g.ni || s.j < 1 || s.j > g.nj)
            diag_error("Structure file " + file + ", line " + std::to_string(s.line) + ": cell (" +
                       std::to_string(s.i) + ", " + std::to_string(s.j) + ") lies outside the grid of " +
                       std::to_string(g.ni) + " x " + std::to_string(g.nj) + " cells");
        out.push_back(s);
    }
    // Lines after the announced ones: a count that is too small would drop
    // them without a word.
    while (in.next()) {
        // Blank lines at the end of the file are harmless and do not count as announced too few.
        if (text_trimmed(in.line()).empty()) continue;
        diag_error("Structure file " + file + ": line 1 announces " + std::to_string(n) +
                       " structure lines, line " + std::to_string(in.line_number()) + " holds another one",
                   "  Line " + std::to_string(in.line_number()) + ": " + std::string(text_trimmed(in.line())),
                   "  Give the number of structure lines on line 1");
    }
    return out;
}

// Features, breakwaters and mounds change the depths of their cells.
void first_pass(const std::vector<struct_line>& lines, wave_grid& g, struct_cells& s) {
    // Lines act in file order on the grid itself, so a second line for a cell sees the depth the
    // first one left. Type 2 matches no branch here and waits for runup_from_file.
    for (const auto& l : lines) {
        float& d = g.depth_in(l.i, l.j);
        const float eta = g.eta_in(l.i, l.j);
        if (l.type <= 1) {
            // A feature without a value becomes land 10 m above the depth datum. The given depth
            // replaces the old one outright, with no regard to eta.
            const float depth = l.value < -999.0f ? -10.0f : l.value;
            s.features.push_back({l.i, l.j, depth});
            d = depth;
        } else if (l.type == 3) {
            // A floating breakwater needs a draft of 0.05 m or more within the depth.
            if (l.value >= 0.05f && d >= l.value) s.breakwaters.push_back({l.i, l.j, 3, l.value, d});
        } else if (l.type >= 6) {
            // A value below 0.05, or one left out (-1000), adds no breakwater and leaves the depth
            // alone.
            if (l.value >= 0.05f) {
                // The old depth is saved before it is overwritten, for depth_before. With d = 2, a
                // value of 3 and eta = 0.5, the list keeps 3 and 2 and the cell ends at 3.5.
                const float d0 = d;
                d = std::max(d0, l.value);
                s.breakwaters.push_back({l.i, l.j, l.type, l.value, d0});
                d += eta;
            }
        } else if (l.type == 4 || l.type == 5) {
            // d = eta - crest elevation; without a crest the cell stays as deep.
            const float crest = l.value < -999.0f ? eta - d : l.value;
            // With eta = 0.5 a crest of -1.5 gives a depth of 2, and a crest of 1 gives -0.5, a
            // cell that stands dry.
            s.mounds.push_back({l.i, l.j, l.type, crest});
            d = eta - crest;
        }
    }
}

// The grid's shallow edge: cells between 3 m of land and 0.05 m of water.
// A breakwater or mound cell keeps its structure's treatment and is left
// out; a feature cell becomes a run-up cell. Both are named in a warning.
void find_runup(const wave_grid& g, struct_cells& s) {
    std::vector<std::string> left_out, taken;
    auto name = [](int i, int j, int type) {
        return "(" + std::to_string(i) + ", " + std::to_string(j) + ") of type " + std::to_string(type);
    };
    // structure type of each listed cell (the last line of a cell holds)
    std::unordered_map<long long, int> type_of;
    // Since i is at most ni, a stride of ni + 1 gives each cell its own key: with ni = 100, cell
    // (3, 2) is 2 * 101 + 3 = 205.
    const auto key = [&](int i, int j) { return static_cast<long long>(j) * (g.ni + 1) + i; };
    // Type 1 stands for the whole feature list, whatever type of 1 or less the line gave.
    for (const auto& f : s.features) type_of[key(f.i, f.j)] = 1;
    // Floating breakwaters that first_pass refused are not in this list, so their cells are
    // treated as plain ones.
    for (const auto& b : s.breakwaters) type_of[key(b.i, b.j)] = b.type;
    for (const auto& m : s.mounds) type_of[key(m.i, m.j)] = m.type;
    const auto structure_type = [&](int i, int j) {
        const auto it = type_of.find(key(i, j));
        return it == type_of.end() ? 0 : it->second;
    };
    // Both loops test the limit, so the scan ends at once when the list is full. It runs row by
    // row from j = 1, and the rows of higher j are the ones left without run-up cells.
    for (int j = 1; j <= g.nj && static_cast<int>(s.runup.size()) < runup_auto_max; ++j)
        for (int i = 1; i <= g.ni && static_cast<int>(s.runup.size()) < runup_auto_max; ++i) {
            const float d = g.depth_in(i, j);
            // Both bounds are excluded, and the negated form also skips a depth that is not a
            // number.
            if (!(d > -3.0f && d < 0.05f)) continue;
            if (const int type = structure_type(i, j); type >= 2) {
                left_out.push_back(name(i, j, type));
                continue;
            } else if (type == 1) {
                taken.push_back(name(i, j, type));
            }
            // The height above the water is the depth with its sign turned: -1.2 gives 1.2, and
            // 0.03 gives -0.03. The depth itself is not changed.
            s.runup.push_back({i, j, -d});
        }
    // Names at most five cells and counts the rest: seven cells give five lines and "and 2 more".
    const auto warn = [](const std::string& title, const std::vector<std::string>& cells, const char* what) {
        if (cells.empty()) return;
        std::vector<std::string> lines{title};
        const std::size_t shown = std::min<std::size_t>(cells.size(), 5);
        for (std::size_t k = 0; k < shown; ++k) lines.push_back("  Cell " + cells[k]);
        if (cells.size() > shown) lines.push_back("  and " + std::to_string(cells.size() - shown) + " more");
        lines.push_back(what);
        diag_warning_lines(lines);
    };
    warn(std::to_string(left_out.size()) +
             " breakwater or mound cell(s) within 3 m of the water are not made run-up cells",
         left_out, "  They keep their structure's treatment (overtopping, transmission)");
    warn(std::to_string(taken.size()) + " feature cell(s) within 3 m of the water are made run-up cells",
         taken, "  Waves run up onto them at their feature depth");
}

// Makes run-up cells of the type 2 lines. In both branches the stored value is the negative of the
// cell's final depth, as in find_runup.
void runup_from_file(const std::vector<struct_line>& lines, const std::string& file, wave_grid& g,
                     struct_cells& s) {
    // Counted before anything is stored, so that a file over the limit is reported before a depth
    // is changed.
    const auto n =
        std::count_if(lines.begin(), lines.end(), [](const struct_line& l) { return l.type == 2; });
    if (n > runup_max) {
        const std::string s51 = wave_stars(51);
        diag_error("Structure file " + file + " holds " + std::to_string(n) + " run-up cells, more than " +
                       std::to_string(runup_max),
                   "", s51, "This version of QEL-Wave is statically dimensioned.",
                   "It has a limit of total wave run-up cells  = 80000.",
                   "The input total wave run-up cells is over the limit",
                   "Please revise the data in *.struct file and re-run.", s51);
    }
    s.runup.reserve(static_cast<std::size_t>(n));
    for (const auto& l : lines) {
        if (l.type != 2) continue;
        float& d = g.depth_in(l.i, l.j);
        const float eta = g.eta_in(l.i, l.j);
        // A top of 2 with eta = 0.5 stores 1.5 and sets the depth to -1.5. A negative or missing
        // value takes the other branch, which keeps the depth as first_pass left it.
        if (l.value >= 0.0f) {
            // The top elevation above the water level; d = eta - top.
            s.runup.push_back({l.i, l.j, l.value - eta});
            d = eta - l.value;
        } else {
            s.runup.push_back({l.i, l.j, -d});
        }
    }
}

// Prints one block for each kind of structure present; a kind without cells prints nothing.
void echo(const struct_cells& s, bool coupled, wave_options& o) {
    const auto block = [&](std::vector<std::string> lines, const std::string& count_text, std::size_t n,
                           const std::string& log_count_text) {
        lines.insert(lines.begin(), "");
        lines.push_back(count_text + " " + std::to_string(n));
        wave_print(lines);
        if (coupled) {
            // The log gets the same block with only the count line exchanged, as its label may be
            // spaced differently from the console's.
            lines.back() = log_count_text + " " + std::to_string(n);
            diag_log_lines(lines);
        }
    };
    const auto of_type = [&](int t) {
        return static_cast<std::size_t>(
            std::count_if(s.breakwaters.begin(), s.breakwaters.end(),
                          [t](const struct_breakwater& b) { return b.type == t; }));
    };
    if (!s.features.empty())
        block({"*** Land/reef/trench feature ***", "   (need feature depth info,",
               "    can be negative for land)"},
              "Total Struc 1 Cell(s)=", s.features.size(), "Total Struc 1 Cell(s)=");
    if (!s.runup.empty()) {
        block({"*** Wave run-up calculation ***", "    (input max beach height,",
               "     or top structure elev.,", "     no effect if elev < 0 m)"},
              "Total Struc 2 Cell(s)=  ", s.runup.size(), "Total Struc 2 Cell(s)=");
        // Without run-up cells irs keeps the value it came with.
        o.irs = 2;
    }
    if (const auto n = of_type(3))
        block({"*** Floating Breakwater ***", "    (need average draft", "     < depth & > 0.05 m)"},
              "Total Struc 3 Cell(s)=", n, "Total Struc 3 Cell(s)=");
    if (const auto n = of_type(6))
        block(
            {"*** Flexible Porous Breakwater ***", "    (need without-breakwater", "     depth & > 0.05 m)"},
            "Total Struc 6 Cell(s)=", n, "Total Struc 6 Cell(s)=");
    if (const auto n = of_type(7))
        block(
            {"*** Normal Permeable Breakwater ***", "    (need without-breakwater", "     depth & > 0.05 m)"},
            "Total Struc 7 Cell(s)=", n, "Total Struc 7 Cell(s)=");
    if (!s.mounds.empty())
        block({"*** Bottom-mound Breakwater ***", "    (input crest elevation,",
               "     can be submerged < 0 m)"},
              "Total Struc 4/5 Cell(s)=", s.mounds.size(), "Total Struc 4/5 Cell(s)=");
}

// The floating breakwaters' drafts, which do not act, and the lines of the
// file the set-up leaves out, each named in a warning with the file.
void floating_warnings(const std::vector<struct_line>& lines, const std::string& file, const wave_grid& g,
                       const struct_cells& s) {
    // Refused lines were not recorded by first_pass, so they are found again here as type 3 lines
    // without a matching entry.
    std::vector<std::string> refused;
    for (const auto& l : lines) {
        if (l.type != 3) continue;
        const bool taken =
            std::any_of(s.breakwaters.begin(), s.breakwaters.end(), [&](const struct_breakwater& b) {
                // Exact comparison of the drafts works because first_pass stored the value of the
                // line unchanged.
                return b.type == 3 && b.i == l.i && b.j == l.j && b.value == l.value;
            });
        if (taken) continue;
        refused.push_back("  Line " + std::to_string(l.line) + ": cell (" + std::to_string(l.i) + ", " +
                          std::to_string(l.j) + "), draft " +
                          (l.value < -999.0f ? std::string("not given") : free_number(l.value) + " m") +
                          ", depth " + free_number(g.depth_in(l.i, l.j)) + " m");
    }
    const auto n3 = std::count_if(s.breakwaters.begin(), s.breakwaters.end(),
                                  [](const struct_breakwater& b) { return b.type == 3; });
    if (n3 > 0)
        diag_warning(
            "The draft of a floating breakwater (type 3) does not act: " + std::to_string(n3) +
                " cell(s) of structure file " + file,
            "  Their transmission comes from the cell size along the waves and the wave number, as for "
            "types 1, 4 and 5",
            "  The draft decides only whether a line is taken: 0.05 m up to the cell's depth");
    if (refused.empty()) return;
    std::vector<std::string> w{std::to_string(refused.size()) +
                               " floating breakwater line(s) of structure file " + file + " are left out"};
    const std::size_t shown = std::min<std::size_t>(refused.size(), 5);
    w.insert(w.end(), refused.begin(), refused.begin() + static_cast<long>(shown));
    if (refused.size() > shown) w.push_back("  and " + std::to_string(refused.size() - shown) + " more");
    w.emplace_back("  A floating breakwater needs a draft of 0.05 m up to the cell's depth");
    diag_warning_lines(w);
}

}  // namespace

void struct_cells_read(std::optional<line_reader>& in, int run_mode, wave_grid& g, wave_options& o,
                       struct_cells& s) {
    // Clears what an earlier call left, so the lists never add up over calls.
    s = struct_cells{};
    std::vector<struct_line> lines;
    std::string file;
    // Without a file the lines stay empty and the steps below still run, so run-up cells can be
    // found on a grid that has no structure file.
    if (in) {
        file = in->name();
        // A read failure is reported again with the structure file's name in front of its detail.
        try {
            lines = read_lines(*in, g);
        } catch (const io_error& e) {
            diag_error("Could not read the structure file " + file, std::string(e.detail()));
        }
        in.reset();
    }

    first_pass(lines, g, s);

    // depth_min is a stored value that is not recomputed here, so the test goes by what it held on
    // entry and not by depths first_pass has just set.
    if (o.irunup > 0 && g.depth_min < -0.01f) {
        // The grid has land: the run-up cells are its shallow edge.
        wave_print({"*** Automatic Runup trigger ***"});
        find_runup(g, s);
        // The scan stops at this size, so reaching it is the only sign that cells may have been
        // left out. The run goes on with the cells found.
        if (static_cast<int>(s.runup.size()) >= runup_auto_max) {
            const std::string s51 = wave_stars(51);
            wave_print({"", s51, "************ WARNING  WARNING  WARNING ************", s51,
                        "This version of QEL-Wave is statically dimensioned.",
                        "It has a limit of total wave run-up cells  = 80000.",
                        "The total wave runup cells found is over the limit.",
                        "This Run-up setting covers only partial model area.",
                        "Suggest switch to non-automatic mode, use *.struct.", s51, ""});
        }
        // On this path the type 2 lines change neither depths nor lists, which the user is told if
        // there are any.
        const auto n2 =
            std::count_if(lines.begin(), lines.end(), [](const struct_line& l) { return l.type == 2; });
        if (n2 > 0)
            diag_warning(
                "The " + std::to_string(n2) + " run-up line(s) (type 2) of structure file " + file +
                    " are not used",
                "  irunup " + std::to_string(o.irunup) +
                    " on a grid with land finds the run-up cells itself: every cell between 3 m above "
                    "and 0.05 m below the water");
    } else {
        runup_from_file(lines, file, g, s);
    }

    // Has to follow both ways of filling the run-up list, since it counts that list and sets irs
    // from it.
    echo(s, run_mode == 3, o);
    floating_warnings(lines, file, g, s);
}

}  // namespace qel
