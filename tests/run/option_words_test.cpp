// Option cards of every subsystem read through the flow model's card loop
// (the steering cards through their own reader, as the input selection reads
// them): a word a card does not take gives its message, naming the card, the
// line, the word and the words the card takes; the words it takes are read
// without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary_cards.hpp"
#include "control/fatal.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "forcing/met_cards.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/friction_settings.hpp"
#include "hydro/hydro_defaults.hpp"
#include "io/output_cards.hpp"
#include "io/statistics_cards.hpp"
#include "numerics/der_settings.hpp"
#include "run/card_loop.hpp"
#include "sediment/sediment_cards.hpp"
#include "steering/roller.hpp"
#include "steering/steering.hpp"
#include "structures/structures_cards.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class OptionWords : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qel_option_words_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
        // The boundary-ID file of the boundary blocks: one string of two cells.
        std::ofstream(dir_ / "str.bid") << "1\n2\n1 2\n";
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    std::string card_file() const { return (dir_ / "case.qecards").string(); }

    // Reads the card text from the modules' defaults as the flow set-up
    // does (the steering cards as the input selection does). Returns the
    // lines of the log; `ended` tells whether a card ended the run.
    Lines read(const std::string& text, bool& ended) {
        m_ = std::make_unique<model>();
        model& m = *m_;
        steer_default(m.run, m.steer);
        grid_defaults(m.grid);
        hydro_default(m.hydro, m.ctrl);
        fric_default(m.fric);
        bnd_default(m.bnd);
        struct_default(m.structs);
        sed_defaults(m.sed);
        sal_default(m.sal);
        wind_default(m.met);
        roller_default(m.roller);
        output_defaults(m.output);
        statistics_defaults(m.stat);
        der_default(m.der);
        m.run.flow_path = dir_.string() + "/";
        fs::remove(dir_ / "QEL_DIAG.txt");
        std::ofstream(card_file()) << text;
        std::ostringstream out;
        auto* old = std::cout.rdbuf(out.rdbuf());
        ended = false;
        try {
            line_reader steer(card_file());
            while (steer.next()) steering_cards(card_name_of(steer.line()), steer, m.run, m.steer);
            card_loop(card_file(), flow_card_chain(), m);
            // The steering cards' warnings follow the steering summary.
            steer_card_warnings(m.steer);
        } catch (const fatal&) {
            ended = true;
        }
        std::cout.rdbuf(old);
        std::ifstream in(dir_ / "QEL_DIAG.txt");
        Lines lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    fs::path dir_;
    std::unique_ptr<model> m_;
};

// A whole culvert block whose culvert has the type word `type`.
std::string culvert(const std::string& type) {
    return "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nTYPE " + type +
           "\nCELLS 1 2\nWIDTH 1\nHEIGHT 1\nLENGTH 10\nINVERT_ELEVATIONS -1 -1\nOUTFLOW_ANGLES 0 "
           "0\nCULVERT_END\n";
}

struct option_case {
    const char* module;
    std::string bad;   // the card text with one word the card does not take
    Lines message;     // the log it leaves, from its ERROR or WARNING line on
    bool fatal;        // an error, or a warning with the card's default
    std::string good;  // the same card with a word it takes
};

TEST_F(OptionWords, UnknownWordOfEveryModuleGivesItsMessageAndKnownWordsNone) {
    const std::string at1 = "  Line 1 of " + card_file();
    const std::string at2 = "  Line 2 of " + card_file();
    const std::string at3 = "  Line 3 of " + card_file();
    const std::vector<option_case> cases = {
        {"sediment",
         "TRANSPORT_FORMULA FOO\n",
         {"ERROR: Invalid Card Specification: TRANSPORT_FORMULA FOO",
          "  Unknown word for TRANSPORT_FORMULA: FOO",
          "  It takes: LUND-VARL, VAN_RIJN, WATANABE, SOULSBY, WU (the first 2 characters count)", at1},
         true,
         "TRANSPORT_FORMULA VAN_RIJN\n"},
        {"sediment",
         "SEDIMENT_INFLOW_BC CAPACTY\n",
         {"ERROR: Invalid Card Specification: SEDIMENT_INFLOW_BC CAPACTY",
          "  Unknown word for SEDIMENT_INFLOW_BC: CAPACTY", "  It takes: CLEAR_WATER, INFLOW_RATE, CAPACITY",
          at1},
         true,
         "SEDIMENT_INFLOW_BC CAPACITY\n"},
        {"hydrodynamics",
         "MATRIX_SOLVER gmres\n",
         {"ERROR: Invalid Card Specification: MATRIX_SOLVER gmres", "  Unknown word for MATRIX_SOLVER: gmres",
          "  It takes: ADI, GAUSS-SEIDEL, GAUSS-SEIDEL-SOR, BICGSTAB, GMRES, HYBRID, SIP, ICCG, ICCGSTAB",
          at1},
         true,
         "MATRIX_SOLVER GMRES\n"},
        {"friction",
         "WAVE-CURRENT_MEAN_STRESS W\n",
         {"ERROR: Invalid Card Specification: WAVE-CURRENT_MEAN_STRESS W",
          "  Unknown word for WAVE-CURRENT_MEAN_STRESS: W",
          "  It takes: QUAD, DATA2, DATA13, HT91, F84, DSK88, GM79", at1},
         true,
         "WAVE-CURRENT_MEAN_STRESS DSK88\n"},
        {"boundaries",
         "BOUNDARY_BEGIN\nWSE_BEGIN\nWSE_CONSTITUENTS TIDES\nEND\nBOUNDARY_END\n",
         {"ERROR: Invalid value for card WSE_CONSTITUENTS", "  Valid options are:", "    TIDAL_CONSTITUENTS",
          "    HARMONIC_CONSTITUENTS", "    TIDAL_DATABASE", "  Unknown word for WSE_CONSTITUENTS: TIDES",
          "  It takes: TIDAL_CONSTITUENTS, TIDAL, HARMONIC_CONSTITUENTS, HARMONIC, TIDAL_DATABASE", at3},
         true,
         "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL\nEND\nBOUNDARY_END\n"},
        {"structures",
         culvert("ROUND"),
         {"WARNING: Unknown word for TYPE: ROUND", "  It takes: CIRCULAR, BOX", "  Using BOX", at3, ""},
         false,
         culvert("CIRCULAR")},
        {"salinity",
         "CALC_SALINITY yes\n",
         {"WARNING: Invalid value for card: CALC_SALINITY", "  Value must be either ON or OFF",
          "  Unknown word for CALC_SALINITY: yes", "  It takes: ON, OFF (in any letter case)", "  Using OFF",
          at1, ""},
         false,
         "CALC_SALINITY on\n"},
        {"meteorology",
         "WIND_REFERENCE_FRAME lagrangian\n",
         {"WARNING: Unknown word for WIND_REFERENCE_FRAME: lagrangian", "  It takes: EULERIAN, LAGRANGIAN",
          "  Using EULERIAN", at1, ""},
         false,
         "WIND_REFERENCE_FRAME LAGRANGIAN\n"},
        {"roller",
         "ROLLER_SCHEME QUICK\n",
         {"WARNING: Unknown word for ROLLER_SCHEME: QUICK", "  It takes: UPWIND1, LAX, UPWIND2, SOU",
          "  Using UPWIND1", at1, ""},
         false,
         "ROLLER_SCHEME LAX-WENDROFF\n"},
        {"output",
         "KOLF_COMPRESSION on\n",
         {"ERROR: Invalid Card Specification: KOLF_COMPRESSION on", "  Unknown word for KOLF_COMPRESSION: on",
          "  It takes: ON, OFF", at1},
         true,
         "KOLF_COMPRESSION ON\n"},
        {"statistics",
         "GLOBAL_STATISTICS 0 24 1 fortnights\n",
         {"ERROR: Unit conversion error", "    Unknown \"from\" unit type: fortnights",
          "  Time unit words: s, sec, second, seconds, min, minute, minutes, h, hr, hrs, hour, hours, d, dy,",
          "    day, days, w, wk, week, weeks, y, yr, yrs, year, years", "  Card: GLOBAL_STATISTICS 0 24 1 fortnights",
          at1},
         true,
         "GLOBAL_STATISTICS 0 24 1 days\n"},
        {"grid",
         "HORIZONTAL_PROJECTION_BEGIN\nUNITS US_FEET\nHORIZONTAL_PROJECTION_END\n",
         {"ERROR: Invalid Card Specification: UNITS US_FEET", "  Unknown word for UNITS: US_FEET",
          "  It takes: RADIANS, FEET, METERS, SECONDS, DEGREES", at2},
         true,
         "HORIZONTAL_PROJECTION_BEGIN\nUNITS FEET\nHORIZONTAL_PROJECTION_END\n"},
        {"gradients",
         "SLOPE_LIMITER KOREN\n",
         {"ERROR: Invalid Card Specification: SLOPE_LIMITER KOREN", "  Unknown word for SLOPE_LIMITER: KOREN",
          "  It takes: NONE, MINMOD, VAN_LEER, VAN_ALBADA, MUSCL, BJ, BJV, LCD, LCDV", at1},
         true,
         "SLOPE_LIMITER MINMOD\n"},
        {"steering",
         "WAVE_WATER_LEVEL last\n",
         {"WARNING: Unknown word for WAVE_WATER_LEVEL: last", "  It takes: NONE, LAST, TIDAL, TIDAL_CHANGE",
          "  Using TIDAL", at1, ""},
         false,
         "WAVE_WATER_LEVEL LAST\n"},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.module + std::string(": ") + c.bad);
        bool ended = false;
        const Lines log = read(c.bad, ended);
        EXPECT_EQ(ended, c.fatal);
        // The message stands at the end of the log, after an empty line.
        ASSERT_GE(log.size(), c.message.size() + 1);
        EXPECT_EQ(Lines(log.end() - static_cast<std::ptrdiff_t>(c.message.size()), log.end()), c.message);

        const Lines quiet = read(c.good, ended);
        EXPECT_FALSE(ended) << c.good;
        EXPECT_TRUE(quiet.empty()) << c.good << (quiet.empty() ? "" : quiet.front() + "\n" + quiet.back());
    }
}

}  // namespace
}  // namespace qel
