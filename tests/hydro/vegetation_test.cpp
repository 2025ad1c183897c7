// Vegetation cards, summary and drag.
#include "hydro/vegetation.hpp"

#include <gtest/gtest.h>

#include "friction_test_support.hpp"

namespace qel {
namespace {

using Lines = std::vector<std::string>;

// The base class supplies log_lines(), through which the cases read what veg_print wrote.
class Vegetation : public test::diag_log_fixture {};

TEST_F(Vegetation, CardsSetTheSwitchStemsAndFile) {
    veg_params vp;
    veg_default(vp);
    // run_cards hands back the names veg_cards did not claim. The friction card is there to show
    // that a foreign card is passed on and not swallowed.
    const Lines unclaimed = test::run_cards(
        "INCLUDE_VEGETATION on\nVEGETATION_HEIGHT 0.5\nVEGETATION_DIAMETER 0.01\n"
        "VEGETATION_STEM_DENSITY veg.h5 Datasets/Stems\nMANNINGS_N_CONSTANT 0.02\n",
        [&](const std::string& name, line_reader& cards) { return veg_cards(name, cards, vp); });
    EXPECT_EQ(unclaimed, Lines{"MANNINGS_N_CONSTANT"});
    EXPECT_FALSE(vp.veg_on) << "only the word ON switches it on";
    EXPECT_FLOAT_EQ(vp.veg_height, 0.5f);
    EXPECT_FLOAT_EQ(vp.veg_diameter, 0.01f);
    EXPECT_EQ(vp.veg_density_file, "veg.h5");
    EXPECT_EQ(vp.veg_density_path, "Datasets/Stems");
    EXPECT_EQ(veg_summary_lines(vp), (Lines{"", "Vegetation Flow Drag:           OFF"}));

    // vp is reused, so this also shows that a later card can turn the switch on after an earlier
    // one left it off.
    test::run_cards("INCLUDE_VEGETATION ON\n",
                    [&](const std::string& name, line_reader& cards) { return veg_cards(name, cards, vp); });
    EXPECT_TRUE(vp.veg_on);
    veg_print(vp);
    EXPECT_EQ(log_lines(), (Lines{"", "Vegetation Flow Drag:           ON"}));
    // A card without its value stops the run instead of leaving the old height in force.
    EXPECT_THROW(test::run_cards(
                     "VEGETATION_HEIGHT\n",
                     [&](const std::string& name, line_reader& cards) { return veg_cards(name, cards, vp); }),
                 fatal);
}

TEST_F(Vegetation, DragActsOverTheSubmergedStemHeightOnly) {
    test::flow_case c(3, 1, 2.0f);
    veg_params vp;
    veg_default(vp);
    // Takes the place of the file reader: it fills the densities and returns 0 for success, so no
    // file is needed.
    auto reader = [](const std::string&, const std::string&, const std::string&, vec1<float>& v) {
        v(1) = 100.0f;
        v(2) = 100.0f;
        v(3) = 0.0f;
        return 0;
    };
    veg_dsets(c.g, vp, reader);
    c.fs.h(1) = 0.5f;  // emergent stems: the depth counts
    c.fs.h(2) = 2.0f;  // submerged stems: their height counts
    for (int i = 1; i <= 3; ++i) c.fs.uv(i) = 0.4f;
    veg_drag(c.g, vp, c.fs);
    // The stem length under water enters squared and is divided by the depth. Cell 1 has 0.5 * 0.5
    // / 0.5, cell 2 has 1.0 * 1.0 / 2.0, and with k = 0.0024 both sinks come to -4.8.
    const float k = 0.5f * 0.75f * 1.0f * 0.0064f;
    EXPECT_NEAR(c.fs.sp(1), -k * 0.25f * 100.0f / 0.5f * 0.4f * 100.0f, 1e-5f);
    EXPECT_NEAR(c.fs.sp(2), -k * 1.0f * 100.0f / 2.0f * 0.4f * 100.0f, 1e-5f);
    EXPECT_EQ(c.fs.sp(3), 0.0f);

    // A nonzero status from the reader must end in a fatal error.
    auto failing = [](const std::string&, const std::string&, const std::string&, vec1<float>&) {
        return -2;
    };
    EXPECT_THROW(veg_dsets(c.g, vp, failing), fatal);
    // A negative stem density is no vegetation a run can mean.
    auto negative = [](const std::string&, const std::string&, const std::string&, vec1<float>& v) {
        // The read itself succeeds and two cells are valid, so the error can only come from the
        // check of the values, where one bad cell is enough.
        v.fill(100.0f);
        v(3) = -5.0f;
        return 0;
    };
    EXPECT_THROW(veg_dsets(c.g, vp, negative), fatal);
}

}  // namespace
}  // namespace qel
