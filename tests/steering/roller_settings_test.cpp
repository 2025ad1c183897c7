/*
 * Checks the roller's settings from card text to allocated arrays. Most tests feed lines through
 * the fixture's read, which fills one shared roller_ctrl, then inspect its fields, the summary
 * lines or the diagnostic log. Others build a small wave grid with alloc_on, which sizes the grid
 * arrays and hands them to roller_alloc, and compare the spacings and field sizes that come back.
 * Cards come before allocation in these cases, since roller_alloc acts on the on/off switch they
 * set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "hydro/hydro_cards.hpp"
#include "hydro/hydro_settings.hpp"
#include "roller_fixture.hpp"
#include "steering/roller.hpp"
#include "steering/steer_records.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Each test starts with its own folder and log and with rc_ at the default settings. Several calls
// of read within one test add up in the same rc_, so a test that needs a fresh start calls
// roller_default again.
class RollerSettings : public rollertest::RollerFolder {
protected:
    void SetUp() override {
        // This override replaces the base step, which creates the folder and points the log into
        // it, so it has to be called explicitly. Without it log_text would find no log of this
        // test.
        RollerFolder::SetUp();
        roller_default(rc_);
    }

    // The card file's lines offered one by one, as the card chain does:
    // the roller first, then the hydrodynamic cards (which hold the roller's
    // mass-flux card). Returns the card names nobody claimed.
    std::vector<std::string> read(const std::string& text) {
        // The name given here is the file name that the unreadable-value test looks for in the
        // log.
        auto cards = line_reader::from_text(text, "case.qecards");
        std::vector<std::string> left;
        hydro_params hp;
        flow_ctrl fc;
        run_control run;
        int make_1d = 0;
        while (cards.next()) {
            free_reader r(cards.line());
            std::string name;
            r.read(name);
            // A card claimed here never reaches hydro_cards. The mass-flux card falls through to
            // the second handler, which gets rc_.roller_flux as its target; the other hydrodynamic
            // targets are locals dropped on return.
            if (roller_cards(name, cards, rc_)) continue;
            if (hydro_cards(name, cards, hp, fc, run, rc_.roller_flux, make_1d)) continue;
            left.push_back(name);
        }
        return left;
    }

    roller_ctrl rc_;
};

TEST_F(RollerSettings, DefaultsAreOffUpwindOneAndTheModelsCoefficients) {
    // Two fields are moved off their defaults first, so the checks below show that roller_default
    // resets them and do not merely see what SetUp left.
    rc_.roller_on = true;
    rc_.rol_tol = 5.0f;
    roller_default(rc_);
    EXPECT_FALSE(rc_.roller_on);
    EXPECT_FALSE(rc_.roller_flux);
    EXPECT_EQ(rc_.rol_scheme, rol_upwind1);
    EXPECT_FLOAT_EQ(rc_.rol_diss_coef, 0.1f);
    EXPECT_FLOAT_EQ(rc_.rol_eff_coef, 1.0f);
    EXPECT_FLOAT_EQ(rc_.rol_tol, 0.001f);
}

TEST_F(RollerSettings, CardsAndAliasesSetTheirFields) {
    const auto left = read(
        "SURFACE_ROLLER ON\n"
        "ROLLER_DISSIPATION_COEFFICIENT 0.25\n"
        "ROLLER_EFFICIENCY_COEF 0.7\n"
        "ROLLER_NORM_TOLERANCE 1e-4\n"
        "ROLLER_ADVECTION_SCHEME LAX\n"
        "ROLLER_VOLUME_FLUX ON\n");
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(rc_.roller_on);
    EXPECT_TRUE(rc_.roller_flux);
    EXPECT_FLOAT_EQ(rc_.rol_diss_coef, 0.25f);
    EXPECT_FLOAT_EQ(rc_.rol_eff_coef, 0.7f);
    EXPECT_FLOAT_EQ(rc_.rol_tol, 1e-4f);
    EXPECT_EQ(rc_.rol_scheme, rol_lax);
    // These spellings are checked only for being claimed: an empty list means that neither handler
    // passed the card on. Their values land in rc_ but are not compared.
    for (const char* on :
         {"CALC_ROLLER ON", "ROLLER ON", "ROLLER_DISSIPATION_COEF 0.3", "ROLLER_EFFICIENCY_COEFFICIENT 0.2",
          "ROLLER_SCHEME SOU", "ROLLER_TRANSPORT_SCHEME LAX"})
        EXPECT_TRUE(read(std::string(on) + "\n").empty()) << on;
}

TEST_F(RollerSettings, SchemeWordsComparedAsWritten) {
    struct scheme_case {
        const char* word;
        int scheme;
    };
    // The comparison is case-sensitive: LAX gives 2, while lax matches no word and ends as 1, the
    // same as the unknown word QUICK. Only the first entry names its type, which lets the compiler
    // deduce the type of the list.
    for (const scheme_case& c : {scheme_case{"SOU", 3},
                                 {"UPWIND2", 3},
                                 {"UPWIND2ND", 3},
                                 {"LAX-WENDROFF", 2},
                                 {"LAX", 2},
                                 {"lax", 1},
                                 {"UPWIND1", 1},
                                 {"UPWIND", 1},
                                 {"QUICK", 1}}) {
        // Zero is none of the expected numbers, so a card that left the field untouched would fail
        // the check instead of passing on the previous word's result.
        rc_.rol_scheme = 0;
        read(std::string("ROLLER_SCHEME ") + c.word + "\n");
        EXPECT_EQ(rc_.rol_scheme, c.scheme) << c.word;
    }
}

TEST_F(RollerSettings, PartOfACardNameIsNotClaimed) {
    // The first two names are cut short and the third has one letter too many, so matching by
    // prefix in either direction would show up here. Unclaimed names come back in card order.
    const auto left = read("ROLLER_DISS 0.5\nROLLER_EFF 0.5\nCALC_ROLLERS ON\n");
    EXPECT_EQ(left, (std::vector<std::string>{"ROLLER_DISS", "ROLLER_EFF", "CALC_ROLLERS"}));
    EXPECT_FLOAT_EQ(rc_.rol_diss_coef, 0.1f);
    EXPECT_FALSE(rc_.roller_on);
}

TEST_F(RollerSettings, UnreadableValueEndsTheRunNamingTheLine) {
    try {
        read("ROLLER_DISSIPATION_COEF abc\n");
        // Reached only if read returns normally. The handler takes just the fatal type, so another
        // exception would fail the test as well.
        FAIL() << "no error";
    } catch (const fatal&) {
    }
    const std::string log = log_text();
    EXPECT_NE(log.find("ROLLER_DISSIPATION_COEF abc"), std::string::npos) << log;
    EXPECT_NE(log.find("case.qecards"), std::string::npos) << log;
}

TEST_F(RollerSettings, SummaryLinesAreExact) {
    EXPECT_EQ(roller_summary_lines(rc_),
              (std::vector<std::string>{"", "Roller Model:                   OFF"}));
    read("ROLLER ON\nROLLER_DISSIPATION_COEF 0.25\nROLLER_MASS_FLUX ON\n");
    // The six lines mix values from cards with defaults: 0.25 was read, while the efficiency is
    // the default 1 printed with two decimals. The blank first line is part of the result, so
    // positions count from it.
    EXPECT_EQ(roller_summary_lines(rc_),
              (std::vector<std::string>{
                  "", "Roller Model:                   ON", "  Mass Flux:                    ON",
                  "  Dissipation Coefficient:       0.25", "  Wave Breaking Efficiency:      1.00",
                  "  Transport Scheme:             UPWIND1"}));
    struct scheme_line {
        int scheme;
        const char* line;
    };
    rc_.roller_flux = false;
    // Scheme 7 is not a known number and prints the same name as 3. With the roller on, the
    // mass-flux line stays at index 2 even when the flux is off.
    for (const scheme_line& c : {scheme_line{1, "  Transport Scheme:             UPWIND1"},
                                 {2, "  Transport Scheme:             LAX"},
                                 {3, "  Transport Scheme:             UPWIND2"},
                                 {7, "  Transport Scheme:             UPWIND2"}}) {
        rc_.rol_scheme = c.scheme;
        const auto lines = roller_summary_lines(rc_);
        EXPECT_EQ(lines[2], "  Mass Flux:                    OFF");
        EXPECT_EQ(lines.back(), c.line);
    }
    roller_print(rc_);
    // The leading line break in the search text pins the match to the start of a log line.
    EXPECT_NE(log_text().find("\nRoller Model:                   ON\n"), std::string::npos) << log_text();
}

// A wave grid of the given centres and sizes along i and j.
struct spacing_case {
    // Centres and sizes of one axis must have equal length, because alloc_on takes the cell count
    // from the centres and reads the sizes with the same index.
    std::vector<float> xc, dx, yc, dy;
};

void alloc_on(const spacing_case& c, roller_ctrl& rc, steer_ctrl& sc, wave_wgrid& wg) {
    sc.wave_ni = static_cast<int>(c.xc.size());
    sc.wave_nj = static_cast<int>(c.yc.size());
    sc.wave_ncells = sc.wave_ni * sc.wave_nj;
    wg.xc_wg.assign(c.xc.size(), 0.0f);
    wg.dx_wg.assign(c.xc.size(), 0.0f);
    wg.yc_wg.assign(c.yc.size(), 0.0f);
    wg.dy_wg.assign(c.yc.size(), 0.0f);
    for (std::size_t k = 0; k < c.xc.size(); ++k) {
        // The lists count from 0 and the grid arrays from 1, hence the shift by one.
        wg.xc_wg(k + 1) = c.xc[k];
        wg.dx_wg(k + 1) = c.dx[k];
    }
    for (std::size_t k = 0; k < c.yc.size(); ++k) {
        wg.yc_wg(k + 1) = c.yc[k];
        wg.dy_wg(k + 1) = c.dy[k];
    }
    roller_alloc(sc, wg, rc);
}

std::vector<float> values(const vec1<float>& a) {
    return std::vector<float>(a.data(), a.data() + a.size());
}

TEST_F(RollerSettings, SpacingsFromTheCellCentres) {
    steer_ctrl sc;
    wave_wgrid wg;
    alloc_on({{50, 150, 250, 350}, {100, 100, 100, 100}, {5, 20, 45}, {10, 20, 30}}, rc_, sc, wg);
    // The two-sided spacing is the distance between the neighbours' centres, 250 - 50 = 200 in
    // cell 2; an end cell has one neighbour and takes 150 - 50 = 100.
    EXPECT_EQ(values(rc_.rol_dx2), (std::vector<float>{100, 200, 200, 100}));
    EXPECT_EQ(values(rc_.rol_dx1), (std::vector<float>{100, 100, 100, 100}));
    // Uneven cells tell the formulas apart: the middle value is 45 - 5 = 40 and the ends are 20 -
    // 5 = 15 and 45 - 20 = 25. The one-sided spacing runs to the next centre, 15 then 25, and the
    // last cell repeats the 25 before it.
    EXPECT_EQ(values(rc_.rol_dy2), (std::vector<float>{15, 40, 25}));
    EXPECT_EQ(values(rc_.rol_dy1), (std::vector<float>{15, 25, 25}));
}

TEST_F(RollerSettings, AxisOfOneCellTakesTheCellSize) {
    steer_ctrl sc;
    wave_wgrid wg;
    rc_.roller_on = true;
    // A single cell has no neighbour to measure to, so both spacings fall back on its size, 12.
    alloc_on({{6}, {12}, {4, 12, 20}, {8, 8, 8}}, rc_, sc, wg);
    EXPECT_EQ(values(rc_.rol_dx2), (std::vector<float>{12}));
    EXPECT_EQ(values(rc_.rol_dx1), (std::vector<float>{12}));
    alloc_on({{6, 18}, {12, 12}, {4}, {8}}, rc_, sc, wg);
    EXPECT_EQ(values(rc_.rol_dy2), (std::vector<float>{8}));
    EXPECT_EQ(values(rc_.rol_dy1), (std::vector<float>{8}));
    // The same rc_ held a 1 x 3 grid before, so these sizes also show that a second allocation
    // follows the new grid.
    EXPECT_EQ(rc_.rol_e.size1(), 2u);
    EXPECT_EQ(rc_.rol_e.size2(), 1u);
}

TEST_F(RollerSettings, RollerOffClearsTheMassFluxAndAllocatesNoFields) {
    read("ROLLER_MASS_FLUX ON\n");
    EXPECT_TRUE(rc_.roller_flux);
    EXPECT_EQ(roller_summary_lines(rc_),
              (std::vector<std::string>{"", "Roller Model:                   OFF"}));
    steer_ctrl sc;
    wave_wgrid wg;
    alloc_on({{50, 150}, {100, 100}, {50, 150}, {100, 100}}, rc_, sc, wg);
    // The card had set the flag although the roller was off, and roller_alloc takes it back. The
    // spacings are still filled, one per cell, while the energy and work fields stay empty.
    EXPECT_FALSE(rc_.roller_flux);
    EXPECT_TRUE(rc_.rol_e.empty());
    EXPECT_TRUE(rc_.work.c.empty());
    EXPECT_EQ(rc_.rol_dx1.size(), 2u);
}

TEST_F(RollerSettings, RollerOnAllocatesZeroFieldsAndWorkFieldsOnce) {
    read("ROLLER ON\n");
    steer_ctrl sc;
    wave_wgrid wg;
    alloc_on({{50, 150, 250}, {100, 100, 100}, {50, 150}, {100, 100}}, rc_, sc, wg);
    for (const mat1<float>* a : {&rc_.rol_e, &rc_.rol_fx, &rc_.rol_fy, &rc_.rol_diss, &rc_.work.c,
                                 &rc_.work.cx, &rc_.work.cy, &rc_.work.rxx, &rc_.work.rxy, &rc_.work.ryy}) {
        ASSERT_EQ(a->size1(), 3u);
        ASSERT_EQ(a->size2(), 2u);
        for (std::size_t k = 0; k < a->size(); ++k) EXPECT_EQ(a->data()[k], 0.0f);
    }
    // The wet flags form one flat array with an entry per cell, 3 x 2 = 6, unlike the
    // two-dimensional fields above.
    EXPECT_EQ(rc_.work.wet.size(), 6u);
}

TEST_F(RollerSettings, OnlyRunModeThreeKeepsTheRoller) {
    for (int mode : {2, 4, 5}) {
        // The check clears both switches, so each mode needs them set again to be tested on its
        // own.
        roller_default(rc_);
        read("ROLLER ON\nROLLER_MASS_FLUX ON\n");
        roller_check_mode(mode, rc_);
        EXPECT_FALSE(rc_.roller_on) << mode;
        EXPECT_FALSE(rc_.roller_flux) << mode;
        EXPECT_EQ(roller_summary_lines(rc_).back(), "Roller Model:                   OFF");
    }
    EXPECT_NE(
        log_text().find("WARNING: The surface roller is computed only with the wave model run in QEL-Flow"),
        std::string::npos)
        << log_text();
    roller_default(rc_);
    read("ROLLER ON\nROLLER_MASS_FLUX ON\n");
    roller_check_mode(3, rc_);
    EXPECT_TRUE(rc_.roller_on);
    EXPECT_TRUE(rc_.roller_flux);
    // a flux card without the roller in run mode 4 is left to the flow model
    roller_default(rc_);
    read("ROLLER_MASS_FLUX ON\n");
    roller_check_mode(4, rc_);
    EXPECT_TRUE(rc_.roller_flux);
}

}  // namespace
}  // namespace qel
