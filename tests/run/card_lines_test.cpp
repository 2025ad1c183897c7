// Every card of the reference, on its ordinary line, is read through the
// flow card loop with the whole chain of card routines without a word about
// text left on its line; the same line with a value appended names that
// value, the card and its line. The cards and their value forms come from
// the reference docs/CARDS.md (its card tables, every name of a card); a
// form the rules below cannot turn into a line has its line in
// `ordinary_lines`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boundary/boundary_cards.hpp"
#include "control/fatal.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "forcing/met_cards.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_defaults.hpp"
#include "io/hotstart_cards.hpp"
#include "io/output_cards.hpp"
#include "io/statistics_cards.hpp"
#include "numerics/der_settings.hpp"
#include "run/card_loop.hpp"
#include "run/card_settings.hpp"
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structures_cards.hpp"
#include "support/test_files.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

const fs::path project_root = fs::path(QEL_FIXTURES).parent_path().parent_path();

using testfiles::file_text;

// One card of the reference: its names (the first as listed) and the value
// form of its row.
struct reference_card {
    std::vector<std::string> names;
    std::string form;
};

std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::string cur;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|') {
            cells.push_back(cur);
            cur.clear();
        } else {
            cur += row[i];
        }
    }
    for (std::string& c : cells) {
        const std::size_t a = c.find_first_not_of(' ');
        const std::size_t b = c.find_last_not_of(' ');
        c = a == std::string::npos ? std::string() : c.substr(a, b - a + 1);
    }
    return cells;
}

// The cards of the reference's card tables (before "## Blocks"). A first
// cell lists cards separated by commas, each with its other names in
// brackets; a table without a value column is one of ON/OFF switches.
std::vector<reference_card> reference_cards() {
    const std::string doc = file_text(project_root / "docs" / "CARDS.md");
    std::istringstream in(doc.substr(0, doc.find("\n## Blocks")));
    static const std::regex name_rx(R"re(`([A-Z0-9][A-Z0-9_\-]*)`)re");
    std::vector<reference_card> cards;
    int value_col = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("| card")) {
            const std::vector<std::string> head = cells_of(line);
            value_col = -1;
            for (std::size_t k = 0; k < head.size(); ++k)
                if (head[k] == "value") value_col = static_cast<int>(k);
            continue;
        }
        if (!line.starts_with("| `")) continue;
        const std::vector<std::string> cells = cells_of(line);
        const std::string form = value_col < 0 ? "ON/OFF" : cells[static_cast<std::size_t>(value_col)];
        // The cards of the first cell, split at the commas outside brackets.
        std::string first = cells[0];
        if (const std::size_t cut = first.find(") and the other"); cut != std::string::npos)
            first.resize(cut + 1);
        int depth = 0;
        std::string part;
        std::vector<std::string> parts;
        for (char c : first) {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c == ',' && depth == 0) {
                parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        parts.push_back(part);
        for (const std::string& p : parts) {
            reference_card card{{}, form};
            for (std::sregex_iterator it(p.begin(), p.end(), name_rx), end; it != end; ++it) {
                std::string n = (*it)[1];
                if (n.ends_with("_n")) {  // TIME_LIST_n: each of n = 1 to 4
                    for (int k = 1; k <= 4; ++k)
                        card.names.push_back(n.substr(0, n.size() - 1) + std::to_string(k));
                    continue;
                }
                if (n == "Dnn_DATASET") n = "D50_DATASET";
                card.names.push_back(n);
            }
            if (!card.names.empty() && card.names[0] != "END_PARAMETERS") cards.push_back(card);
        }
    }
    return cards;
}

// What a card makes of a value appended to its line.
enum class appended {
    named,       // a warning names it
    in_value,    // the card's value is the rest of its line: it is part of it
    unit_word,   // the card reads it as its unit word, which it refuses
    word_error,  // the card reads it as one of its words, which it refuses
    refused,     // the card ends the run naming it (a count's list, a unit it does not take)
};

// The lines of cards whose value form the rules of `values_of_form` cannot
// write: the values, the lines the card needs before it, and after it (a
// block's lines), and what an appended value becomes.
struct ordinary_line {
    std::vector<std::string> values;
    std::string before;
    std::string after;
    appended extra = appended::named;

    ordinary_line() = default;
    ordinary_line(std::vector<std::string> v, std::string b = "", std::string a = "",
                  appended e = appended::named)
        : values(std::move(v)), before(std::move(b)), after(std::move(a)), extra(e) {}
};

const std::map<std::string, ordinary_line>& ordinary_lines() {
    static const std::map<std::string, ordinary_line> lines = {
        {"DIAGNOSTIC_FILE", {{"{dir}/other_diag.txt"}}},
        {"GRID_FILE", {{"grid.cart"}}},
        {"TELESCOPING", {{"grid.tel"}}},
        {"BATHYMETRY_DATASET", {{"grid.h5 Datasets/Depth"}}},
        {"HORIZONTAL_PROJECTION_BEGIN",
         {{""}, "", "HORIZONTAL_DATUM LOCAL\nHORIZONTAL_UNITS METERS\nHORIZONTAL_PROJECTION_END\n"}},
        {"VERTICAL_PROJECTION_BEGIN",
         {{""}, "", "VERTICAL_DATUM LOCAL\nVERTICAL_UNITS METERS\nVERTICAL_PROJECTION_END\n"}},
        {"STARTING_JDATE_HOUR", {{"6"}}},
        {"BOUNDARY_BEGIN",
         {{""}, "", "CELLSTRING strings.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"}},
        {"TIDAL_CORRECTIONS", {{"ON"}, "TIDAL_CELLSTRING strings.bid 1\n"}},
        {"HARMONICS_BEGIN",
         {{""}, "HARMONIC_CELLSTRING strings.bid 1\n", "M2 28.984104 0.5 10\nHARMONICS_END\n"}},
        {"TIDAL_CONSTITUENTS_BEGIN",
         {{""}, "TIDAL_CELLSTRING strings.bid 1\n", "TIDAL_CONSTITUENT_M2 0.5 10\nTIDAL_CONSTITUENTS_END\n"}},
        {"SALINITY_CELLSTRING", {{"strings.bid 1"}}},
        {"SALINITY_BOUNDARY_BEGIN", {{""}, "", "SALINITY_CONSTANT 30\nSALINITY_BOUNDARY_END\n"}},
        {"TIDE_GATE_BEGIN", {{""}, "", "NUMBER_TIDE_GATE 0\nTIDE_GATE_END\n"}},
        {"WEIR_BEGIN", {{""}, "", "NUMBER_WEIRS 0\nWEIR_END\n"}},
        {"CULVERT_BEGIN", {{""}, "", "NUMBER_CULVERTS 0\nCULVERT_END\n"}},
        {"RUBBLE_MOUND_BEGIN", {{""}, "", "NUMBER_RUBBLE_MOUNDS 0\nRUBBLE_MOUND_END\n"}},
        {"TIDE_GATE", {{"1 1 5 1.0 1 0.8 0.8 1.0 -1.0 1"}}},
        {"TIDE_GATE_OPERATION_SCHEDULE",
         {{"1 3 0.0 12.0 6.0", "2 1 0.0", "3 1 0.0"}, "TIDE_GATE 1 1 5 1.0 1 0.8 0.8 1.0 -1.0 1\n"}},
        {"WEIR", {{"1 1 5 1.0 1 1 0.8 0.8 -1.0 1"}}},
        {"CULVERT", {{"0"}}},
        {"RUBBLE_MOUND", {{"1 1 5 0.5 0.4 1"}}},
        {"WIND_INPUT_CURVE", {{"speed.xys direction.xys", "wind.h5 Wind"}}},
        {"WIND_CURVE_BEGIN", {{""}, "", "WIND_FILE speed.xys direction.xys\nWIND_CURVE_END\n"}},
        {"OCEANWEATHER_BEGIN", {{""}, "", "WIND_FILE wind.dat\nOCEANWEATHER_END\n"}},
        {"WIND_PRESSURE_SINGLE_BEGIN", {{""}, "", "FILE wind.dat\nWIND_PRESSURE_SINGLE_END\n"}},
        {"ATMOSPHERIC_PRESSURE", {{"1013.25 mb", "101325 Pa"}}},  // the air at sea level
        {"WIND_PRESSURE_GRID_PARAM", {{"2 2 0 0 100 100"}}},
        {"WIND_PRESSURE_TIME_INCREMENT", {{"1"}, "", "", appended::unit_word}},
        {"MET_STATION_BEGIN", {{""}, "", "NAME a\nCOORDINATES 1 2\nMET_STATION_END\n"}},
        {"SEDIMENT_FLUX_CELLSTRING", {{"strings.h5 Strings/1"}}},
        {"SEDIMENT_SOURCE_CELLSTRING", {{"strings.h5 Strings/1"}}},
        {"SEDIMENT_SIZE_CLASS_DIAMETERS", {{"2 0.2 0.4"}, "", "", appended::refused}},
        {"SEDIMENT_SIZE_CLASS_LIMITS", {{"3 0.1 0.3 0.6"}, "", "", appended::refused}},
        {"SEDIMENT_SIZE_CLASS_BEGIN", {{""}, "", "DIAMETER 0.2 mm\nSEDIMENT_SIZE_CLASS_END\n"}},
        {"SEDIMENT_FALL_VELOCITIES", {{"1 0.02"}, "", "", appended::refused}},
        {"BED_LAYER_BEGIN", {{""}, "", "LAYER 1\nTHICKNESS 0.5\nBED_LAYER_END\n"}},
        {"BED_LAYERS_THICKNESS", {{"2 0.1 0.5"}, "", "", appended::refused}},
        {"SEDIMENT_SIZE_CLASS_FRACTIONS", {{"1 1.0"}, "", "", appended::refused}},
        {"HIDING_EXPOSURE_MAXIMUM", {{"1"}, "", "", appended::unit_word}},
        {"SEDIMENT_CONSTANT_MIX_COEFF", {{"1"}, "", "", appended::refused}},
        {"SEDIMENT_INFLOW_TRANSPORT_RATE", {{"1"}, "", "", appended::refused}},
        {"TIME_SERIES_INCREMENT", {{"30"}, "", "", appended::unit_word}},
        {"FLOW_RATE_INCREMENT", {{"30"}, "", "", appended::unit_word}},
        {"Q_TRANS_RATE_INCREMENT", {{"30"}, "", "", appended::unit_word}},
        {"BED_COMPOSITION_INCREMENT", {{"30"}, "", "", appended::unit_word}},
        {"HARDBOTTOM_DATASET", {{"data.h5 Datasets/Hard"}}},
        {"CUSTOM_DATASET", {{"data.h5 Datasets/D50"}}},
        {"TIME_LIST_1", {{"1 0.0 6.0 0.5 hrs", "1 0.0 6.0 0.5"}}},
        {"TIME_SERIES_1", {{"2 0.0 6.0"}}},
        {"SIMULATION_LABEL", {{"Basin Run 2"}, "", "", appended::in_value}},
        {"SAVE_POINT_LABEL", {{"Points"}}},
        {"SAVE_POINT", {{"p1 12 100.0 200.0 HYDRO"}, "", "", appended::word_error}},
        {"SAVE_POINT_BEGIN", {{""}, "", "NAME p1\nCELL 12\nGROUPS HYDRO\nSAVE_POINT_END\n"}},
        {"ELEV_OBS_CELLS_BEGIN", {{""}, "", "1\n2\nELEV_OBS_CELLS_END\n"}},
        {"FLOW_OBS_CELLS_BEGIN", {{""}, "", "1\nFLOW_OBS_CELLS_END\n"}},
        {"Q_TRANS_OBS_CELLS_BEGIN", {{""}, "", "1\nQ_TRANS_OBS_CELLS_END\n"}},
        {"BED_OBS_CELLS_BEGIN", {{""}, "", "1\nBED_OBS_CELLS_END\n"}},
        {"GLOBAL_STATISTICS", {{"0 1 0.5 hrs", "0 1 0.5"}}},
        {"INITIAL_CONDITION_FILE", {{"hot.h5"}}},
        {"WAVE_SIM_FILE", {{"beach.sim"}}},
        {"WAVE_HEIGHT_DATASET", {{"grid.h5 Datasets/Height"}}},
    };
    return lines;
}

// The value of a bracketed unit word as a card line writes it.
std::string unit_word(const std::string& unit) {
    return unit.find('/') == std::string::npos ? unit : "'" + unit + "'";
}

// The values the rules make of a value form, in the order they are tried.
std::vector<std::string> values_of_form(const std::string& form) {
    static const std::regex unit_rx(R"re(^real \[([^\]]+)\])re");
    static const std::regex word_rx(R"re(`([A-Z0-9][A-Z0-9_\-]*)`)re");
    std::smatch m;
    if (form == "—" || form == "block") return {""};
    if (form.starts_with("ON/OFF")) return {"ON", "OFF"};
    if (form.starts_with("word:")) {
        std::vector<std::string> out;
        for (std::sregex_iterator it(form.begin(), form.end(), word_rx), end; it != end; ++it)
            out.push_back((*it)[1]);
        return out;
    }
    const std::vector<std::string> numbers = {"1", "0.4", "2", "0.5", "0.01", "0"};
    if (std::regex_search(form, m, unit_rx)) {
        std::vector<std::string> out;
        for (const std::string& n : numbers) out.push_back(n + " " + unit_word(m[1]));
        return out;
    }
    if (form.starts_with("real")) return numbers;
    if (form.starts_with("int")) return {"1", "2", "0", "4"};
    if (form.starts_with("list")) return {"1"};
    if (form.starts_with("file (`.xys")) return {"curve.xys"};
    if (form.starts_with("file") || form == "folder") return {"input.dat", "input.h5", "out/"};
    if (form.starts_with("dataset") || form.starts_with("`file") || form == "file path")
        return {"data.h5 Datasets/x", "Datasets/x"};
    if (form == "path") return {"Datasets/x"};
    if (form == "string") return {"strings.bid 1"};
    if (form == "date") return {"2014-07-25 06:30:00"};
    if (form == "`yyddd`") return {"14206"};
    if (form == "text") return {"Basin"};
    if (form == "same") return {"0 1 0.5 hrs", "0 1 0.5"};
    return {};
}

class CardLines : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("card_lines");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
        for (const char* f :
             {"grid.cart", "grid.tel", "grid.h5", "data.h5", "wind.h5", "input.dat", "input.h5", "curve.xys",
              "speed.xys", "direction.xys", "wind.dat", "hot.h5", "beach.sim", "strings.h5"})
            put(f, "x\n");
        put("strings.bid", "1\n2\n1 2\n");
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void put(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

    // Runs the card loop over the text with the flow model's defaults, as
    // the set-up runs it; the log afresh. The text of the fatal message, or
    // empty when the cards were read.
    std::string run(const std::string& text) {
        // DIAGNOSTIC_FILE moves the log: every run logs afresh where the test reads it.
        input_guard_clear();
        fs::remove(dir_ / "other_diag.txt");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_restart_file();
        put("case.qecards", text);
        auto m = std::make_unique<model>();
        steer_default(m->run, m->steer);
        m->run.flow_path = dir_.string() + "/";
        grid_defaults(m->grid);
        hydro_default(m->hydro, m->ctrl);
        fric_default(m->fric);
        bnd_default(m->bnd);
        struct_default(m->structs);
        hotstart_defaults(m->hotstart, m->run.flow_path);
        sed_defaults(m->sed);
        sal_default(m->sal);
        wind_default(m->met);
        roller_default(m->roller);
        output_defaults(m->output);
        statistics_defaults(m->stat, m->run.flow_path, "case");
        der_default(m->der);
        std::ostringstream out;
        auto* old = std::cout.rdbuf(out.rdbuf());
        std::string error;
        try {
            card_loop((dir_ / "case.qecards").string(), flow_card_chain(), *m);
        } catch (const fatal& e) {
            error = e.what();
            if (error.empty()) error = "fatal";
        }
        std::cout.rdbuf(old);
        return error;
    }

    // The log, and the one DIAGNOSTIC_FILE moved it to.
    std::vector<std::string> log() const {
        std::vector<std::string> lines = testfiles::text_lines(dir_ / "QEL_DIAG.txt");
        for (const std::string& l : testfiles::text_lines(dir_ / "other_diag.txt")) lines.push_back(l);
        return lines;
    }
    std::string log_text() const {
        std::string s;
        for (const std::string& l : log()) s += l + "\n";
        return s;
    }
    // The warnings of text left at the end of a line.
    std::vector<std::string> text_left() const {
        std::vector<std::string> out;
        for (const std::string& l : log())
            if (l.starts_with("WARNING: Text at the end of ")) out.push_back(l);
        return out;
    }
    std::string case_file() const { return (dir_ / "case.qecards").string(); }

    fs::path dir_;
};

TEST_F(CardLines, EveryCardReadsItsOrdinaryLineWholeAndNamesAValueAppended) {
    const std::vector<reference_card> cards = reference_cards();
    ASSERT_GT(cards.size(), 250u) << "the reference's cards were not found";
    std::string failures;
    int lines_checked = 0;
    for (const reference_card& card : cards) {
        ordinary_line how;
        if (const auto it = ordinary_lines().find(card.names[0]); it != ordinary_lines().end()) {
            how = it->second;
        } else {
            how.values = values_of_form(card.form);
        }
        if (how.values.empty()) {
            failures += "  " + card.names[0] + ": no ordinary line for the form \"" + card.form + "\"\n";
            continue;
        }
        const int line = 1 + static_cast<int>(std::count(how.before.begin(), how.before.end(), '\n'));
        for (const std::string& name : card.names) {
            // The first value the card takes without ending the run.
            std::string value, error;
            bool taken = false;
            for (std::string v : how.values) {
                if (const std::size_t at = v.find("{dir}"); at != std::string::npos)
                    v.replace(at, 5, dir_.string());
                error = run(how.before + name + (v.empty() ? "" : " " + v) + "\n" + how.after);
                if (error.empty()) {
                    value = v;
                    taken = true;
                    break;
                }
            }
            if (!taken) {
                failures += "  " + name + ": no ordinary line is read: " + error + "\n";
                continue;
            }
            ++lines_checked;
            const std::string card_line = name + (value.empty() ? "" : " " + value);
            if (!text_left().empty()) failures += "  " + card_line + ": " + text_left()[0] + "\n";
            if (how.extra == appended::in_value) continue;
            // The same line with a value appended, and with a comment after it.
            error = run(how.before + card_line + " 77.5 ! a comment\n" + how.after);
            if (how.extra != appended::named) {
                const std::string why = how.extra == appended::unit_word ? "Unit conversion error"
                                        : how.extra == appended::refused
                                            ? ": 77.5"
                                            : "Unknown word for " + name + ": 77.5";
                if (error.find(why) == std::string::npos)
                    failures +=
                        "  " + card_line + " 77.5: no error \"" + why + "\": " + error + log_text() + "\n";
                continue;
            }
            const std::vector<std::string> expected = {
                "WARNING: Text at the end of " + name + " is ignored: 77.5",
                "  Card: " + card_line + " 77.5 ! a comment",
                "  Line " + std::to_string(line) + " of " + case_file()};
            if (!error.empty() || !testfiles::holds_run(log(), expected))
                failures += "  " + card_line + " 77.5: " + (error.empty() ? log_text() : error) + "\n";
        }
    }
    EXPECT_GT(lines_checked, 700);
    EXPECT_TRUE(failures.empty()) << failures;
}

}  // namespace
}  // namespace qel
