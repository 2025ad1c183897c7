// The sediment set-up reading its datasets from model-data files written by
// the program's own library: the D50 field of a single-size run, bed
// compositions from percentile datasets (classes given or derived), the
// fraction datasets under either of their names, the hard bottom and the
// tide gates above it, and the errors of each input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "sed_fixtures.hpp"
#include "sediment/bed_composition.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

using sedtest::same;
using sedtest::write_model_data;

struct SedDatasets : sedtest::sed_init_case {
    testfiles::temp_dir dir{"sed_datasets"};
    std::string file = dir.file("bed.h5");
    int ncells = g.ncells;  // 12: every input cell is active

    sed_pct_dataset& pct(int layer, int p) {
        return sp.layer(layer).pct_ds[static_cast<std::size_t>(sp.pct_slot[static_cast<std::size_t>(p)] - 1)];
    }
    void given(int layer, int p, const std::string& path) {
        sed_pct_dataset& e = pct(layer, p);
        e.file = file;
        e.path = path;
        e.given = true;
    }
    void layers(int n) {
        sp.nlayers = n;
        bed_layer_resize(sp);
        sp.layer(1).specified = true;
    }
    // The first line of the message a set-up ended the run with.
    std::string error_of_init() {
        const std::string t = testfiles::fatal_text([&] { init(); });
        return t.substr(0, t.find('\n'));
    }
};

// `v` with cell c (1-based) holding x.
std::vector<float> with_at(std::vector<float> v, int c, float x) {
    v[static_cast<std::size_t>(c - 1)] = x;
    return v;
}

// Diameters (mm) of a log-normal bed: D_p = D50 sigma_g^z(p).
float lognormal_d(float d50, float sigma_g, float z) {
    return d50 * std::pow(sigma_g, z);
}

TEST_F(SedDatasets, SingleSizeD50Dataset) {
    write_model_data(file, {{"Bed/D50", same(ncells, 0.3f)}});
    for (bool constant : {false, true}) {
        sed_defaults(sp);
        ss = sed_state{};
        classes({0.2f});
        layers(1);
        given(1, 50, "Bed/D50");
        sp.const_d_given = constant;
        init();
        // CONSTANT_GRAIN_SIZE ignores the dataset
        const float d50 = constant ? 0.0002f : 0.0003f;
        EXPECT_FLOAT_EQ(ss.diam(1), 0.0002f);
        for (int i = 1; i <= g.ncells_total; ++i) {
            EXPECT_FLOAT_EQ(ss.d50(i), d50) << i << " " << constant;
            EXPECT_FLOAT_EQ(ss.d90(i), 2.5f * d50) << i << " " << constant;
        }
        // PARKER hiding for one class with a D50 field, else WU
        EXPECT_EQ(sp.hidexp_form, constant ? 3 : 2);
    }
}

// Ten classes 0.08-1.8 mm; layer 1 gets three percentile datasets of a
// log-normal bed (D50 0.25 mm, sigma_g 1.5). The composition mode follows
// from which three are given, and the bed's percentiles come back.
TEST_F(SedDatasets, GradedCompositionFromPercentileDatasets) {
    const float d50 = 0.25f, sg = 1.5f;
    struct row {
        int lo, hi;
        float zlo, zhi;
        int want_mode;
    };
    const std::vector<row> rows = {
        {16, 84, -0.9945f, 0.9945f, 2}, {35, 90, -0.3853f, 1.2816f, 3}, {10, 90, -1.2816f, 1.2816f, 6}};
    for (const row& r : rows) {
        const std::string lo = "Bed/D" + std::to_string(r.lo), hi = "Bed/D" + std::to_string(r.hi);
        write_model_data(file, {{lo, same(ncells, lognormal_d(d50, sg, r.zlo))},
                                {"Bed/D50", same(ncells, d50)},
                                {hi, same(ncells, lognormal_d(d50, sg, r.zhi))}});
        sed_defaults(sp);
        ss = sed_state{};
        std::vector<float> d;
        for (int k = 0; k < 10; ++k) d.push_back(0.08f * std::pow(1.4f, static_cast<float>(k)));
        classes(d);
        layers(5);
        given(1, r.lo, lo);
        given(1, 50, "Bed/D50");
        given(1, r.hi, hi);
        init();
        EXPECT_EQ(sp.layer(1).comp_mode, r.want_mode) << r.lo;
        EXPECT_EQ(sp.n_pct_ds, 3);
        for (int i = 1; i <= g.ncells_total; ++i) {
            EXPECT_NEAR(ss.d50(i) / 0.00025f, 1.0f, 0.04f) << r.lo << " cell " << i;
            if (r.hi == 90) {
                EXPECT_NEAR(ss.d90(i) / (0.001f * lognormal_d(d50, sg, r.zhi)), 1.0f, 0.05f) << r.lo;
            }
        }
        // every layer of every cell: fractions at least 1e-20, summing to 1
        for (const mat1<float>& layer : ss.pbk) {
            for (int i = 1; i <= g.ncells_total; ++i) {
                double sum = 0.0;
                for (int k = 1; k <= sp.nsed; ++k) {
                    EXPECT_GE(layer(i, k), 1e-20f);
                    sum += layer(i, k);
                }
                EXPECT_NEAR(sum, 1.0, 1e-6) << r.lo;
            }
        }
        if (r.want_mode == 2) {
            vec1<float> d84(static_cast<std::size_t>(g.ncells_total), 0.0f);
            sedpercentile(84, sp.nsed, ss.diamlim, ss.lndiamlim, g.ncells, ss.pbk.front(), d84);
            EXPECT_NEAR(d84(1) / (0.001f * lognormal_d(d50, sg, r.zhi)), 1.0f, 0.04f);
        }
    }
}

// Classes without diameters: five classes spread over the D50 field by the
// spread of layer 1's D16 and D84 (or D35 and D90), their diameters the
// geometric means of their limits; the bed gives back its median.
TEST_F(SedDatasets, ClassesDerivedFromThePercentileDatasets) {
    std::vector<float> d50(static_cast<std::size_t>(ncells));
    for (int k = 0; k < ncells; ++k) d50[static_cast<std::size_t>(k)] = 0.2f + 0.01f * static_cast<float>(k);
    const auto scaled = [&](float f) {
        std::vector<float> v = d50;
        for (float& x : v) x *= f;
        return v;
    };
    const float sg = 1.6f;
    write_model_data(file, {{"Bed/D16", scaled(std::pow(sg, -0.9945f))},
                            {"Bed/D50", d50},
                            {"Bed/D84", scaled(std::pow(sg, 0.9945f))},
                            {"Bed/D35", scaled(std::pow(sg, -0.3853f))},
                            {"Bed/D90", scaled(std::pow(sg, 1.2816f))}});
    for (const auto& [lo, hi] : std::vector<std::pair<int, int>>{{16, 84}, {35, 90}}) {
        sed_defaults(sp);
        ss = sed_state{};
        sp.single_size = false;
        layers(5);
        given(1, lo, "Bed/D" + std::to_string(lo));
        given(1, 50, "Bed/D50");
        given(1, hi, "Bed/D" + std::to_string(hi));
        init();
        ASSERT_EQ(sp.nsed, 5);
        for (int k = 1; k <= 5; ++k) {
            EXPECT_LT(ss.diamlim(k), ss.diamlim(k + 1));
            EXPECT_NEAR(ss.diam(k), std::sqrt(ss.diamlim(k) * ss.diamlim(k + 1)), 1e-9f);
        }
        for (int i = 1; i <= ncells; ++i) {
            EXPECT_NEAR(ss.d50(i) / (0.001f * d50[static_cast<std::size_t>(i - 1)]), 1.0f, 0.05f)
                << lo << " " << i;
        }
    }
}

// A fractions dataset is read under its layer name ("<path>_01 (1) ") or,
// when that group is missing, under the plain class name ("<path>_02").
TEST_F(SedDatasets, FractionDatasetUnderEitherName) {
    write_model_data(file, {{"Bed/Frac_01 (1) ", same(ncells, 0.3f)}, {"Bed/Frac_02", same(ncells, 0.7f)}});
    classes({0.1f, 0.3f});
    layers(1);
    sp.layer(1).comp_mode = 5;
    sp.layer(1).frac_file = file;
    sp.layer(1).frac_path = "Bed/Frac";
    init();
    for (int i = 1; i <= g.ncells_total; ++i) {
        EXPECT_NEAR(ss.pbk.front()(i, 1), 0.3f, 1e-6f);
        EXPECT_NEAR(ss.pbk.front()(i, 2), 0.7f, 1e-6f);
    }
}

// Fractions are shares of the bed: a cell whose fractions sum to other than
// 1 is scaled to 1 with one warning for the dataset (how many cells, the
// sum furthest from 1); a cell without any fraction ends the run naming it.
TEST_F(SedDatasets, FractionsNotSummingToOneAreScaledAndACellWithoutAnyEndsTheRun) {
    write_model_data(file, {{"Bed/Half_01", same(ncells, 0.2f)},
                            {"Bed/Half_02", with_at(same(ncells, 0.3f), 5, 0.8f)},
                            {"Bed/Zero_01", with_at(same(ncells, 0.5f), 7, 0.0f)},
                            {"Bed/Zero_02", with_at(same(ncells, 0.5f), 7, 0.0f)}});
    const auto setup = [&](const char* path) {
        sed_defaults(sp);
        ss = sed_state{};
        classes({0.1f, 0.3f});
        layers(1);
        sp.layer(1).comp_mode = 5;
        sp.layer(1).frac_file = file;
        sp.layer(1).frac_path = path;
    };
    setup("Bed/Half");
    init();
    for (int i = 1; i <= g.ncells; ++i) {
        const float second = i == 5 ? 0.8f : 0.3f;
        EXPECT_NEAR(ss.pbk.front()(i, 1), 0.2f / (0.2f + second), 1e-6f) << i;
        EXPECT_NEAR(ss.pbk.front()(i, 1) + ss.pbk.front()(i, 2), 1.0f, 1e-6f) << i;
    }
    std::ifstream log(diag_file());
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    const auto w = std::find(lines.begin(), lines.end(),
                             "WARNING: Bed fractions that do not sum to 1 are scaled to 1: 11 cells");
    ASSERT_NE(w, lines.end());
    ASSERT_LT(w + 3, lines.end());
    EXPECT_EQ(*(w + 3), "  Sum furthest from 1: 0.5 in cell 1");

    setup("Bed/Zero");
    EXPECT_EQ(error_of_init(), "ERROR: Bed fractions of a cell are all 0: cell 7");
}

// A hard bottom from its depth dataset, and a tide gate raising the hard
// bottom of its cells to its own bottom.
TEST_F(SedDatasets, HardBottomDatasetAndTideGate) {
    std::vector<float> depth = same(ncells, -999.0f);
    depth[0] = 5.0f;  // cell 1
    depth[6] = 2.5f;  // cell 7
    write_model_data(file, {{"Bed/Hard", depth}});
    classes({0.2f});
    sp.hardbottom_on = true;
    sp.hardbottom_file = file;
    sp.hardbottom_path = "Bed/Hard";
    st.tg.ntidegate = 1;
    st.tg.tg_ncell = {0, 2};
    st.tg.tg_cell = vec1<int>(2, 0);
    st.tg.tg_cell(1) = 7;
    st.tg.tg_cell(2) = 9;
    st.tg.tg_botelev = vec1<float>(1, -1.0f);
    init();
    EXPECT_TRUE(sp.hardbottom_on);
    ASSERT_EQ(ss.hb_cells.size(), 2u);
    EXPECT_EQ(ss.hb_cells(1), 1);
    EXPECT_EQ(ss.hb_cells(2), 7);
    EXPECT_EQ(ss.hb_zb(1), -5.0f);
    EXPECT_EQ(ss.hb_zb(7), -1.0f);  // -2.5 raised to the gate's bottom
    EXPECT_EQ(ss.hb_zb(9), -1.0f);  // no hard bottom of its own
    EXPECT_EQ(ss.hb_zb(2), -999.0f);
}

TEST_F(SedDatasets, InputErrorsEndTheRunNamingTheInput) {
    std::vector<float> d50 = same(ncells, 0.3f);
    d50[4] = 0.0f;
    write_model_data(file, {{"Bed/D50zero", d50},
                            {"Bed/D16", same(ncells, 0.2f)},
                            {"Bed/D50", same(ncells, 0.3f)},
                            {"Bed/D84", same(ncells, 0.1f)},
                            {"Bed/Len", same(ncells, 0.0f)}});
    struct row {
        const char* name;
        std::function<void()> setup;
        std::string first_line;
    };
    const auto single_d50 = [&](const std::string& path) {
        classes({0.2f});
        layers(1);
        given(1, 50, path);
    };
    const std::vector<row> rows = {
        {"D50 of 0", [&] { single_d50("Bed/D50zero"); },
         "ERROR: Grain diameter of 0 or less in a percentile dataset"},
        {"D50 group missing", [&] { single_d50("Bed/None"); }, "ERROR: Could not find percentile dataset"},
        {"D84 below D16",
         [&] {
             classes({0.1f, 0.2f, 0.4f});
             layers(5);
             given(1, 16, "Bed/D16");
             given(1, 50, "Bed/D50");
             given(1, 84, "Bed/D84");
         },
         "ERROR: Percentile diameters decrease with the percentile"},
        {"two percentile datasets",
         [&] {
             classes({0.1f, 0.2f, 0.4f});
             layers(5);
             given(1, 16, "Bed/D16");
             given(1, 50, "Bed/D50");
         },
         "ERROR: Invalid number of input percentile diameter datasets for"},
        {"fractions under neither name",
         [&] {
             classes({0.1f, 0.2f});
             layers(1);
             sp.layer(1).comp_mode = 5;
             sp.layer(1).frac_file = file;
             sp.layer(1).frac_path = "Bed/None";
         },
         "ERROR: Could not read bed fraction dataset"},
        {"thickness group missing",
         [&] {
             classes({0.1f, 0.2f});
             layers(1);
             sp.layer(1).fractions = {0.5f, 0.5f};
             sp.layer(1).thick_mode = 3;
             sp.layer(1).thick_file = file;
             sp.layer(1).thick_path = "Bed/None";
         },
         "ERROR: Problem reading bed layer thickness dataset"},
        {"hard bottom group missing",
         [&] {
             classes({0.2f});
             sp.hardbottom_on = true;
             sp.hardbottom_file = file;
             sp.hardbottom_path = "Bed/None";
         },
         "ERROR: Could not open hardbottom dataset:"},
        {"adaptation group missing",
         [&] {
             classes({0.2f});
             sp.adapt_tot = 3;
             sp.adapt_len_file = file;
             sp.adapt_len_path = "Bed/None";
         },
         "ERROR: Could not read the adaptation length dataset"},
        {"adaptation length of 0 in the dataset",
         [&] {
             classes({0.2f});
             sp.adapt_tot = 3;
             sp.adapt_len_file = file;
             sp.adapt_len_path = "Bed/Len";
         },
         "ERROR: Adaptation length of 0 or less"},
        {"card length 0",
         [&] {
             classes({0.2f});
             sp.adapt_len_tot = 0.0f;
         },
         "ERROR: Adaptation value of 0 or less"},
        {"card time 0",
         [&] {
             classes({0.2f});
             sp.adapt_tot = 2;
             sp.adapt_time_tot = 0.0f;
         },
         "ERROR: Adaptation value of 0 or less"},
        {"suspended coefficient 0 under method 5",
         [&] {
             classes({0.2f});
             sp.adapt_tot = 5;
             sp.adapt_len_tot = -1.0f;  // the code of method 5, not a length
             sp.adapt_susp = 3;
             sp.adapt_coef_susp = 0.0f;
         },
         "ERROR: Adaptation value of 0 or less"},
    };
    for (const row& r : rows) {
        sed_defaults(sp);
        ss = sed_state{};
        r.setup();
        EXPECT_EQ(error_of_init(), r.first_line) << r.name;
    }
    // the messages name the file and the path
    sed_defaults(sp);
    single_d50("Bed/None");
    const std::string t = testfiles::fatal_text([&] { init(); });
    EXPECT_NE(t.find("File: " + file), std::string::npos) << t;
    EXPECT_NE(t.find("Path: Bed/None"), std::string::npos) << t;
    // the length codes of methods 5 and 6 are no lengths: accepted
    sed_defaults(sp);
    ss = sed_state{};
    classes({0.2f});
    sp.adapt_tot = 6;
    sp.adapt_len_tot = -2.0f;
    EXPECT_NO_THROW(init());
}

// What a composition input is made from must be there before anything is
// read for it, and what the datasets hold must be what they measure: each
// row ends the set-up with the whole message naming the layer, the card to
// give, or the file, dataset, cell and value.
TEST_F(SedDatasets, CompositionInputsAndDatasetValuesAreWhatTheBedNeeds) {
    write_model_data(file, {{"Bed/D50", same(ncells, 0.3f)},
                            {"Bed/Huge", same(ncells, 3.0e4f)},
                            {"Bed/Thick", with_at(same(ncells, 0.2f), 5, -0.1f)},
                            {"Bed/ThickNaN", with_at(same(ncells, 0.2f), 2, std::nanf(""))}});
    const auto graded = [&](int mode) {
        classes({0.1f, 0.2f, 0.4f});
        layers(1);
        sp.layer(1).comp_mode = mode;
    };
    struct row {
        const char* name;
        std::function<void()> setup;
        std::string text;  // the whole message
    };
    const std::vector<row> rows = {
        {"D50_SIGMA without a D50 dataset", [&] { graded(1); },
         "ERROR: Bed layer 1: the composition D50_SIGMA needs a D50 dataset\n"
         "  Give it on a D50_DATASET card (in the BED_LAYER_BEGIN block of the layer, or for every layer)"},
        {"D50_SIGMA without a spread",
         [&] {
             graded(1);
             given(1, 50, "Bed/D50");
         },
         "ERROR: Bed layer 1: the composition D50_SIGMA needs a geometric standard deviation\n"
         "  Give it on a SEDIMENT_STANDARD_DEVIATION card"},
        {"D16_D50_D84 without D84",
         [&] {
             graded(2);
             given(1, 16, "Bed/D50");
             given(1, 50, "Bed/D50");
         },
         "ERROR: Bed layer 1: the composition D16_D50_D84 needs a D84 dataset\n"
         "  Give it on a D84_DATASET card (in the BED_LAYER_BEGIN block of the layer, or for every layer)"},
        {"fractions never given", [&] { graded(4); },
         "ERROR: Bed layer 1: the composition SIZE_CLASS_FRACTIONS needs the fractions of the size classes\n"
         "  Give them on a SEDIMENT_SIZE_CLASS_FRACTIONS card"},
        {"fractions dataset never named", [&] { graded(5); },
         "ERROR: Bed layer 1: the composition FRACTIONS_DATASET needs a fractions dataset\n"
         "  Give it on a BED_FRACTIONAL_COMPOSITION_DATASET or FRACTIONS_DATASET card"},
        {"one percentile dataset",
         [&] {
             graded(6);
             given(1, 50, "Bed/D50");
         },
         "ERROR: Bed layer 1: the composition PERCENTILES needs two percentile datasets or more\n"
         "  Give them on Dnn_DATASET cards; found 1"},
        {"thickness dataset never named",
         [&] {
             graded(4);
             sp.layer(1).fractions = {1.0f, 1.0f, 1.0f};
             sp.layer(1).thick_mode = 3;
         },
         "ERROR: Bed layer 1: the thickness input LAYER_DATASET needs a dataset\n"
         "  Give it on a BED_LAYER_THICKNESS_DATASET card, or THICKNESS_DATASET in the BED_LAYER_BEGIN block "
         "of "
         "the layer"},
        {"negative thickness",
         [&] {
             graded(4);
             sp.layer(1).fractions = {1.0f, 1.0f, 1.0f};
             sp.layer(1).thick_mode = 3;
             sp.layer(1).thick_file = file;
             sp.layer(1).thick_path = "Bed/Thick";
         },
         "ERROR: Invalid bed layer thickness (m) in dataset: " + file +
             "\n  Dataset: Bed/Thick, cell 5: -0.1\n"
             "  The bed layer thickness (m) must be from 0 to 1000"},
        {"thickness not a number",
         [&] {
             graded(4);
             sp.layer(1).fractions = {1.0f, 1.0f, 1.0f};
             sp.layer(1).thick_mode = 3;
             sp.layer(1).thick_file = file;
             sp.layer(1).thick_path = "Bed/ThickNaN";
         },
         "ERROR: Invalid bed layer thickness (m) in dataset: " + file +
             "\n  Dataset: Bed/ThickNaN, cell 2: NaN\n"
             "  The bed layer thickness (m) must be from 0 to 1000"},
        {"a median of 30 m",
         [&] {
             classes({0.2f});
             layers(1);
             given(1, 50, "Bed/Huge");
         },
         "ERROR: Invalid grain diameter (mm) in dataset: " + file +
             "\n  Dataset: Bed/Huge, cell 1: 30000.0\n"
             "  The grain diameter (mm) must be greater than 0 and at most 1000"},
        {"adaptation by a dataset never named",
         [&] {
             classes({0.2f});
             sp.adapt_tot = 3;
         },
         "ERROR: The adaptation method SPATIAL_LENGTH needs an adaptation length dataset\n"
         "  Give it on an ADAPTATION_LENGTH_DATASET card"},
        {"grains lighter than the water",
         [&] {
             classes({0.2f});
             sp.rhosed = 1000.0f;
         },
         "ERROR: The sediment density must exceed the water density\n  SEDIMENT_DENSITY: 1000.0 kg/m^3\n"
         "  WATER_DENSITY: 1025.0 kg/m^3"},
    };
    for (const row& r : rows) {
        sed_defaults(sp);
        ss = sed_state{};
        r.setup();
        EXPECT_EQ(testfiles::fatal_text([&] { init(); }), r.text) << r.name;
    }
}

// The fractions card of the whole bed describes every layer: the layers
// below the first, which it marks as given by fractions, take layer 1's.
TEST_F(SedDatasets, FractionsOfTheWholeBedFillEveryLayer) {
    classes({0.1f, 0.2f, 0.4f});
    layers(3);
    sp.layer(1).fractions = {2.0f, 1.0f, 1.0f};
    for (int l = 1; l <= 3; ++l) {
        sp.layer(l).comp_mode = 4;
        sp.layer(l).specified = true;
    }
    init();
    ASSERT_GE(ss.pbk.size(), 3u);
    for (std::size_t l = 0; l < 3; ++l)
        for (int i = 1; i <= g.ncells_total; ++i) {
            EXPECT_FLOAT_EQ(ss.pbk[l](i, 1), 0.5f) << l << " " << i;
            EXPECT_FLOAT_EQ(ss.pbk[l](i, 2), 0.25f) << l << " " << i;
            EXPECT_FLOAT_EQ(ss.pbk[l](i, 3), 0.25f) << l << " " << i;
        }
}

}  // namespace
}  // namespace qel
