// Friction cards, initialisation of the friction arrays and the summary.
#include "hydro/friction_settings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "control/fixed_format.hpp"
#include "friction_test_support.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// Runs card text through fric_cards and keeps the result in fp, so a test can go on to fric_init
// or the summary with the settings just read. The log is not cleared between reads, which is why
// tests with several failures compare its last lines.
class FrictionCards : public test::diag_log_fixture {
protected:
    // Reads the card text into fp (from the defaults); returns unclaimed names.
    Lines read(const std::string& text) {
        // Every read starts again from the defaults, so a second read in one test does not inherit
        // the method, constant flag or switches of the first.
        fric_default(fp);
        return test::run_cards(text, [&](const std::string& name, line_reader& cards) {
            return fric_cards(name, cards, grid_file(), dir_.string() + "/", fp);
        });
    }
    std::string grid_file() {
        const auto p = dir_ / "grid.h5";
        // The grid file just has to exist. It holds a single character and no HDF5 data, so tests
        // that need dataset values hand fric_init a reader of their own.
        if (!std::filesystem::exists(p)) std::ofstream(p) << "x";
        return p.string();
    }
    fric_params fp;
};

// Expected summary text is compared character by character, so the padding up to the value column
// counts.
const Lines dynamic_block = {
    "  Bottom and Wall Friction",
    "    Dynamic bottom friction:    ON",
    "    Roughness Length:           1.0E-05 m everywhere (bed forms not predicted)",
};

// l is taken by value, which leaves the shared constant blocks unchanged when a tail is added.
Lines with_tail(Lines l, const Lines& tail) {
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
}

const Lines wall_on = {"    Wall Friction:              ON", "    Wall Friction Factor:        1.000",
                       "    Bed-slope Friction Factor:  OFF"};

TEST_F(FrictionCards, NoCardGivesDynamicRoughnessQuadWavesAndWallFriction) {
    EXPECT_TRUE(read("").empty());
    EXPECT_EQ(fp.fric_method, fric_dynamic);
    EXPECT_EQ(fp.wc_model, wc_quad);
    EXPECT_FLOAT_EQ(fp.wave_fric_coef, 0.65f);
    EXPECT_TRUE(fp.wall_fric);
    EXPECT_FLOAT_EQ(fp.wall_fric_factor, 1.0f);

    // flow_case brings its own default settings, separate from fp, and has already set up its
    // friction arrays, so they can be checked straight away, ghost cells included.
    test::flow_case fc(3, 2, 2.0f);
    for (int i = 1; i <= fc.g.ncells_total; ++i) EXPECT_FLOAT_EQ(fc.fr.rough_len(i), 1.0e-5f) << i;
    EXPECT_EQ(fc.d50.size(), static_cast<std::size_t>(fc.g.ncells_total));
    EXPECT_FLOAT_EQ(fc.d50(1), 2.0e-4f);
    EXPECT_FLOAT_EQ(fc.d90(1), 3.0e-4f);
    EXPECT_EQ(fc.fr.rough_dune.size(), static_cast<std::size_t>(fc.g.ncells_total));

    EXPECT_EQ(fric_summary_lines(fp, 2), with_tail(dynamic_block, wall_on));
    // Run mode 3 adds the wave-current lines after the same flow block. The model name is padded
    // with blanks to a fixed width, and these belong to the expected text.
    EXPECT_EQ(fric_summary_lines(fp, 3),
              with_tail(with_tail(dynamic_block, wall_on),
                        {"    Wave-Current Mean Bottom Shear Stress Model: QUAD                            ",
                         "      Wave Bottom Friction Coefficient:         0.650"}));
}

TEST_F(FrictionCards, ConstantManningReachesEveryCellAndTheSummary) {
    read("MANNINGS_N_CONSTANT 0.025\n");
    EXPECT_EQ(fp.fric_method, fric_manning);
    EXPECT_TRUE(fp.fric_is_const);

    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 3});
    fric_state fr;
    vec1<float> d50, d90;
    // A constant value is spread without reading a file, so an empty reader is enough here.
    fric_init(g, fp, fr, {}, false, d50, d90);
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_FLOAT_EQ(fr.manning_n(i), 0.025f) << i;
    EXPECT_TRUE(d50.empty());  // not the dynamic method
    EXPECT_TRUE(fr.rough_dune.empty());

    // The constant has no unit, and the line from fric_summary_lines keeps the blank that follows
    // the number; the log loses it.
    EXPECT_EQ(fric_summary_lines(fp, 2),
              with_tail({"  Bottom and Wall Friction", "    Constant Mannings N:        0.025 "}, wall_on));
    fric_print(fp, 2);
    const Lines log = log_lines();
    // An ASSERT, because a shorter log would make the index below read past the end.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "    Constant Mannings N:        0.025");  // trailing blank trimmed on output
}

TEST_F(FrictionCards, RoughnessHeightInMillimetresIsStoredInMetres) {
    read("ROUGHNESS_HEIGHT_CONSTANT 3 mm\n");
    EXPECT_EQ(fp.fric_method, fric_rough_height);
    // The unit after the number is applied on reading: 3 mm becomes 0.003 m.
    EXPECT_NEAR(fp.fric_value, 0.003f, 1e-9f);

    grid_geom g = testgrid::cart_grid({.nx = 2, .ny = 2});
    fric_state fr;
    vec1<float> d50, d90;
    fric_init(g, fp, fr, {}, false, d50, d90);
    // The roughness length is the height divided by 30: 0.003 / 30 = 1e-4 m.
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_NEAR(fr.rough_len(i), 1.0e-4f, 1e-10f) << i;
    // The summary turns the stored metres back into millimetres.
    EXPECT_EQ(fric_summary_lines(fp, 2)[1], "    Constant Roughness Height:  3.000 mm");
}

TEST_F(FrictionCards, UnknownRoughnessMethodWordEndsTheRun) {
    EXPECT_THROW(read("BOTTOM_ROUGHNESS_METHOD SMOOTH\n"), fatal);
    const Lines log = log_lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "ERROR: Invalid bottom roughness method");
}

TEST_F(FrictionCards, MethodCodeOutsideTheFiveMethodsEndsTheRun) {
    read("BED_FRICTION_COEF 2\n");
    EXPECT_EQ(fp.fric_method, fric_manning);
    // The codes one past either end of the valid range 0 to 4.
    for (const char* text : {"BED_FRICTION_COEF 5\n", "BED_FRICTION_COEF -1\n"}) {
        EXPECT_THROW(read(text), fatal) << text;
        const Lines log = log_lines();
        ASSERT_GE(log.size(), 3u);
        // The message echoes the card as written, so the expected string is built one character
        // short to drop the newline. The log still holds the previous round's message, hence the
        // last three lines.
        EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"ERROR: Invalid bottom roughness method",
                                                          "  " + std::string(text, std::strlen(text) - 1),
                                                          "  The method code must be 0 to 4"}));
    }
}

TEST_F(FrictionCards, MissingOrUnreadableValueEndsTheRun) {
    // Three separate failures: no value at all, a word where a number is due, and a fraction where
    // a whole method code is due.
    for (const char* text :
         {"MANNINGS_N_CONSTANT\n", "WALL_FRICTION_FACTOR abc\n", "BED_FRICTION_COEF 1.5\n"})
        EXPECT_THROW(read(text), fatal) << text;
}

TEST_F(FrictionCards, RoughnessMethodWordsAndRippleMethods) {
    const struct {
        const char* word;
        int method;
    } cases[] = {{"DYNAMIC", 0},
                 {"AUTOMATIC", 0},
                 {"COEFFICIENT", 1},
                 {"FRICTION_COEFFICIENT", 1},
                 {"MANNINGS", 2},
                 {"ROUGHNESS", 3},
                 {"ROUGHNESS_HEIGHT", 3},
                 {"HEIGHT", 3},
                 {"LINEAR_FRICTION_COEFFICIENT", 4}};
    for (const auto& c : cases) {
        // The constant card comes first so that the method word has the last say on the method,
        // while the flag set by the constant card must survive it.
        read(std::string("BOTTOM_FRICTION_COEF_CONSTANT 0.003\nBOTTOM_ROUGHNESS_METHOD ") + c.word + "\n");
        EXPECT_EQ(fp.fric_method, c.method) << c.word;
        EXPECT_TRUE(fp.fric_is_const) << "the method word changes only the method";
    }
    EXPECT_THROW(read("BOTTOM_ROUGHNESS_METHOD mannings\n"), fatal);  // compared with its case

    // The card name has three P's; the text must match the name that fric_cards claims.
    read("RIPPPLE_METHOD RAUDKIVI\n");
    EXPECT_EQ(fp.ripple_method, 2);
    // SOULSBY-WHITEHOUSE selects the same method 2 as RAUDKIVI.
    read("RIPPPLE_METHOD SOULSBY-WHITEHOUSE\n");
    EXPECT_EQ(fp.ripple_method, 2);
    EXPECT_THROW(read("RIPPPLE_METHOD VAN_RIJN\n"), fatal);
    const Lines l = log_lines();
    ASSERT_GE(l.size(), 4u);
    // An unknown word is reported with the card, the full list of accepted words and the place in
    // the card file, in that order.
    EXPECT_EQ(Lines(l.end() - 4, l.end()),
              (Lines{"ERROR: Invalid wave ripple method", "  Unknown word for RIPPPLE_METHOD: VAN_RIJN",
                     "  It takes: SOULSBY, RAUDKIVI, SOULSBY_WHITEHOUSE, SOULSBY-WHITEHOUSE",
                     "  Line 1 of test.cmcards"}));
}

TEST_F(FrictionCards, TableWordsOutsideTheirTablesEndTheRun) {
    read("BOTTOM_FRICTION_INPUT MANNING_COEF\n");
    EXPECT_EQ(fp.fric_method, fric_manning);
    // This card chooses the method without giving a value, so the constant flag stays false.
    EXPECT_FALSE(fp.fric_is_const);
    read("WAVE_CURRENT_MEAN_STRESS F84\n");
    EXPECT_EQ(fp.wc_model, wc_f84);
    EXPECT_THROW(read("BOTTOM_FRICTION_INPUT CHEZY\n"), fatal);
    // The card is accepted with an underscore or a hyphen after WAVE, and the message repeats the
    // spelling used. DYNAMIC is a valid roughness method word but is not in this card's table, so
    // it is refused.
    EXPECT_THROW(read("WAVE-CURRENT_MEAN_STRESS DYNAMIC\n"), fatal);
    const Lines l = log_lines();
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(Lines(l.end() - 4, l.end()),
              (Lines{"ERROR: Invalid Card Specification: WAVE-CURRENT_MEAN_STRESS DYNAMIC",
                     "  Unknown word for WAVE-CURRENT_MEAN_STRESS: DYNAMIC",
                     "  It takes: QUAD, DATA2, DATA13, HT91, F84, DSK88, GM79", "  Line 1 of test.cmcards"}));
}

TEST_F(FrictionCards, SwitchesScaleFactorsAndUnclaimedCards) {
    const Lines unclaimed = read(
        "USE_WALL_FRICTION OFF\nBEDSLOPE_FRICTION_FACTOR ON\nFLOW_BBL_STREAMING ON\n"
        "DUEN_ROUGHNESS_SCALING_FACTOR 0.5\nGRAIN_ROUGH_SCALE_FACTOR 2\nWAVE_BOTTOM_FRICTION_COEF 0.3\n"
        "HYDRO_TIMESTEP 10\n");
    // Cards that fric_cards does not claim are handed back by name, so one that belongs elsewhere
    // is not an error here.
    EXPECT_EQ(unclaimed, Lines{"HYDRO_TIMESTEP"});
    EXPECT_FALSE(fp.wall_fric);
    EXPECT_TRUE(fp.bedslope_fric);
    EXPECT_TRUE(fp.bbl_streaming);
    EXPECT_FLOAT_EQ(fp.dune_scale, 0.5f);
    EXPECT_FLOAT_EQ(fp.grain_scale, 2.0f);
    const Lines l = fric_summary_lines(fp, 3);
    // With wall friction off its factor line is left out, so the OFF line is followed directly by
    // the bed-slope line. The streaming line comes last.
    const Lines tail(l.end() - 5, l.end());
    EXPECT_EQ(tail,
              (Lines{"    Wall Friction:              OFF", "    Bed-slope Friction Factor:  ON",
                     "    Wave-Current Mean Bottom Shear Stress Model: QUAD                            ",
                     "      Wave Bottom Friction Coefficient:         0.300",
                     "    Bottom boundary layer streaming: ON"}));
}

TEST_F(FrictionCards, DatasetCardsNameTheGridFileForABarePath) {
    // One word after the card is taken as the path inside the grid file; no file name is given.
    read("MANNINGS_N_DATASET Datasets/ManningN\n");
    EXPECT_EQ(fp.fric_method, fric_manning);
    EXPECT_FALSE(fp.fric_is_const);
    EXPECT_EQ(fp.fric_dset_file, grid_file());
    EXPECT_EQ(fp.fric_dset_path, "Datasets/ManningN");
    const Lines l = fric_summary_lines(fp, 2);
    // The summary shows the file name without its directory, although fp keeps the full path.
    EXPECT_EQ(l[1], "    Mannings N File:            grid.h5");
    EXPECT_EQ(l[2], "    Mannings N Path:            Datasets/ManningN");
}

TEST_F(FrictionCards, LinearFrictionFromADatasetStopsTheSummary) {
    read("BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT\n");
    // The method word alone does not make the value constant, and linear friction has no dataset
    // form, so the summary has to stop.
    EXPECT_FALSE(fp.fric_is_const);
    EXPECT_THROW(fric_print(fp, 2), fatal);
    // The heading is already in the log when the error is raised, and a blank line separates the
    // two.
    EXPECT_EQ(log_lines(), (Lines{"  Bottom and Wall Friction", "",
                                  "ERROR: Linear bottom friction must be spatially constant"}));

    read("LINEAR_FRICTION_COEF_CONSTANT 0.001\n");
    EXPECT_EQ(fric_summary_lines(fp, 2)[1], "    Constant Linear Friction Coeff:  0.001 ");
}

TEST_F(FrictionCards, RoughnessDatasetIsFlooredAndTurnedIntoALength) {
    read("ROUGHNESS_HEIGHT_DATASET Datasets/ks\n");
    grid_geom g = testgrid::cart_grid({.nx = 2, .ny = 1});
    fric_state fr;
    vec1<float> d50, d90;
    std::string seen_path, seen_card;
    // Stands in for the file reader: it records what it was asked for, fills the two active cells
    // and returns 0 for success. The ghost cells are left for fric_init to fill.
    auto reader = [&](const std::string&, const std::string& path, const std::string& card, vec1<float>& v) {
        seen_path = path;
        seen_card = card;
        v(1) = 0.0f;
        v(2) = 0.03f;
        return 0;
    };
    fric_init(g, fp, fr, reader, false, d50, d90);
    EXPECT_EQ(seen_path, "Datasets/ks");
    EXPECT_EQ(seen_card, "ROUGHNESS_HEIGHT_DATASET");
    // The height 0 is raised to 1e-5 m before the division by 30, which gives about 3.3e-7; in
    // cell 2, 0.03 / 30 = 1e-3.
    EXPECT_NEAR(fr.rough_len(1), 1.0e-5f / 30.0f, 1e-12f);
    EXPECT_NEAR(fr.rough_len(2), 1.0e-3f, 1e-9f);
    // Every ghost cell carries the value of its active cell.
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
        // Looks through the ghost cell's four neighbour links for an index of 1 or more. If none
        // were found, a would stay 0, which is not a cell number.
        int a = 0;
        for (int k = 1; k <= 4; ++k)
            if (g.cell2cell(k, i) >= 1) a = g.cell2cell(k, i);
        EXPECT_FLOAT_EQ(fr.rough_len(i), fr.rough_len(a)) << i;
    }

    auto failing = [](const std::string&, const std::string&, const std::string&, vec1<float>&) {
        return -1;
    };
    // A non-zero return from the reader ends the run, and the message names the file and path so
    // the user can find the missing dataset.
    EXPECT_THROW(fric_init(g, fp, fr, failing, false, d50, d90), fatal);
    const Lines log = log_lines();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[1], "ERROR: Could not find roughness dataset");
    EXPECT_EQ(log[2], "       File: " + grid_file());
    EXPECT_EQ(log[3], "       Path: Datasets/ks");
    EXPECT_EQ(log[4], "  Check input files and restart");
}

// A dataset holds to the range of the method's constant card: a value that
// is negative or not a number ends the run naming the file, path and cell;
// 0 (no friction) is kept, and a roughness height below 1e-5 m is raised to
// it as before.
TEST_F(FrictionCards, DatasetValueNoRunCanMeanEndsTheRunNamingFileDatasetAndCell) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* card;
        float value;
        std::string what, range;  // empty: read
    };
    // A negative value is treated differently by method: -999 as a roughness height is raised to
    // the minimum, while a negative Manning's n ends the run. NaN ends it for both the friction
    // coefficient and the roughness height, since no floor can repair it.
    const row rows[] = {
        {"MANNINGS_N_DATASET Datasets/n\n", 0.0f, "", ""},
        {"ROUGHNESS_HEIGHT_DATASET Datasets/ks\n", -999.0f, "", ""},
        {"MANNINGS_N_DATASET Datasets/n\n", -0.02f, "Manning's n", "at least 0"},
        {"BOTTOM_FRICTION_DATASET Datasets/cd\n", nan, "bottom friction coefficient", "at least 0"},
        {"ROUGHNESS_HEIGHT_DATASET Datasets/ks\n", nan, "roughness height", "a finite number"},
    };
    for (const row& r : rows) {
        read(r.card);
        grid_geom g = testgrid::cart_grid({.nx = 2, .ny = 1});
        fric_state fr;
        vec1<float> d50, d90;
        auto reader = [&](const std::string&, const std::string&, const std::string&, vec1<float>& v) {
            // Cell 1 is valid and cell 2 holds the value under test, so the message has to name
            // the cell at fault and not simply the first one.
            v(1) = 0.03f;
            v(2) = r.value;
            return 0;
        };
        if (r.what.empty()) {
            fric_init(g, fp, fr, reader, false, d50, d90);
            if (fp.fric_method == fric_manning) {
                // Exact equality, because 0 must be kept as it is and not raised to some minimum.
                EXPECT_EQ(fr.manning_n(2), 0.0f);
            }
            if (fp.fric_method == fric_rough_height) {
                EXPECT_NEAR(fr.rough_len(2), 1.0e-5f / 30.0f, 1e-12f);
            }
            continue;
        }
        EXPECT_THROW(fric_init(g, fp, fr, reader, false, d50, d90), fatal) << r.card;
        // The log grows from row to row, so the three lines of this row's error are counted from
        // its end.
        const Lines log = log_lines();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[log.size() - 3], "ERROR: Invalid " + r.what + " in dataset: " + grid_file());
        // The value is formatted with free_number, as in the message, so NaN is compared as text
        // and never as a number.
        EXPECT_EQ(log[log.size() - 2],
                  "  Dataset: " + fp.fric_dset_path + ", cell 2: " + free_number(r.value));
        EXPECT_EQ(log[log.size() - 1], "  The " + r.what + " must be " + r.range);
    }
}

TEST_F(FrictionCards, ParametricModelLoadsItsTablesAtInitialisation) {
    read("WAVE-CURRENT_MEAN_STRESS HT91\n");
    test::flow_case fc(2, 2, 1.0f);
    // fc was built with default settings, so fp is copied in and the friction set up again; the
    // HT91 coefficients are loaded by that second set-up.
    fc.fp = fp;
    fc.init_friction();
    EXPECT_FLOAT_EQ(fc.fp.wc_coef_j, 2.7f);
    // This first entry is ln cd at h/z0 = 100, a drag of about 0.0123.
    EXPECT_FLOAT_EQ(fc.fp.wc_lncd_table[0], -4.397343f);
    EXPECT_FLOAT_EQ(fc.fp.wc_lnfw_table[3], -5.083206f);
}

}  // namespace
}  // namespace qel
