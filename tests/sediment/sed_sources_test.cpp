// Sediment inflow series read from model-data files written by the
// program's own library: card-named strings and boundaries whose cell-string
// group carries a series, their order, the total and per-class forms, the
// file names, and the errors of each input.
#include "sediment/sed_sources.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "sed_fixtures.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

using sedtest::prop_group;
using sedtest::write_model_data;

vec1<int> ints(const std::vector<int>& v) {
    vec1<int> a(v.size(), 0);
    for (std::size_t k = 0; k < v.size(); ++k) a(static_cast<std::ptrdiff_t>(k + 1)) = v[k];
    return a;
}

struct SedSources : ::testing::Test {
    grid_geom g = testgrid::cart_grid(
        {.nx = 4, .ny = 3, .depth = 2.0f, .geometry = false});  // input cells 1-4 along the south edge
    bnd_state bs;
    run_control rc;
    sed_params sp;
    sed_state ss;
    testfiles::temp_dir dir{"sed_sources"};
    std::string strings = dir.file("strings.h5");
    std::string bids = dir.file("bids.h5");

    void SetUp() override {
        sed_defaults(sp);
        sp.nsed = 2;
        rc.flow_path = dir.path().string() + "/";
        rc.mp_file = dir.file("run_mp.h5");
    }
    void read() { sed_source_read(g, bs, rc, sp, ss); }
    void card(const std::string& file, const std::string& path) {
        sp.sedflux_file = file;
        sp.sedflux_path.push_back(path);
        sp.nsedflux = static_cast<int>(sp.sedflux_path.size());
    }
    std::string error_of_read() {
        return testfiles::fatal_text([&] { read(); });
    }
    // The first face of active cell c towards the outside.
    int open_face_on(int c) const {
        for (int k = 1; k <= g.ncface(c); ++k)
            if (g.cell2cell(k, c) > g.ncells) return k;
        return 0;
    }
};

// The groups of a string: times t, a total series or one per class.
prop_group total(const std::string& path, std::vector<float> t, std::vector<float> q,
                 std::vector<int> cells = {}) {
    prop_group p{path, {{"Sed_Times", t}, {"Sediment", q}}, {}};
    if (!cells.empty()) p.ints.emplace_back("Cells", cells);
    return p;
}
prop_group per_class(const std::string& path, std::vector<float> t, std::vector<std::vector<float>> q,
                     std::vector<int> cells = {}) {
    prop_group p{path, {{"Sed_Times", t}}, {}};
    for (std::size_t k = 0; k < q.size(); ++k)
        p.floats.emplace_back("Sediment_" + std::to_string(k + 1), q[k]);
    if (!cells.empty()) p.ints.emplace_back("Cells", cells);
    return p;
}

TEST_F(SedSources, CardStringsThenBoundariesInTheirOrder) {
    write_model_data(strings, {},
                     {total("Sed/A", {0, 1}, {5, 6}, {1, 2, 3}),
                      // "Sediment" of another length than the times: the per-class form
                      [] {
                          prop_group p = per_class("Sed/B", {0, 2, 4}, {{1, 2, 3}, {4, 5, 6}}, {2, 3});
                          p.floats.emplace_back("Sediment", std::vector<float>{9, 9});
                          return p;
                      }()});
    write_model_data(
        bids, {},
        {total("Bnd/Flux", {0, 10}, {7, 8}, {5, 9}), per_class("Bnd/Tide", {0, 20}, {{1, 1}, {2, 2}}),
         prop_group{"Bnd/Plain", {}, {{"Cells", {4, 8}}}}});
    card("strings.h5", "Sed/A");  // no folder: in the folder of the card file
    card("strings.h5", "Sed/B");
    // the boundaries: a tidal and a flux one with a series, a water-level
    // one whose group has none, and one with an ASCII cell-string file
    bs.tidestr = vec1<bnd_tide>(1);
    bs.tidestr(1).bidfile = bids;
    bs.tidestr(1).bidpath = "Bnd/Tide";
    bs.tidestr(1).nbcells = 1;
    bs.tidestr(1).bcells = ints({12});
    bs.tidestr(1).bfaces = ints({2});
    bs.qstr = vec1<bnd_flux>(1);
    bs.qstr(1).bidfile = bids;
    bs.qstr(1).bidpath = "Bnd/Flux";
    bs.qstr(1).nbcells = 2;
    bs.qstr(1).bcells = ints({5, 9});
    bs.qstr(1).bfaces = ints({4, 4});
    bs.hstr = vec1<bnd_wse>(2);
    bs.hstr(1).bidfile = bids;
    bs.hstr(1).bidpath = "Bnd/Plain";
    bs.hstr(2).bidfile = dir.write("strings.bid", "1\n2\n4 8\n");
    bs.hstr(2).bidpath = "1";
    read();
    ASSERT_EQ(sp.nsedflux, 4);
    EXPECT_EQ(sp.nsedstr, 4);
    EXPECT_EQ(ss.sedstr_rate.size1(), 4u);
    EXPECT_EQ(ss.sedstr_rate.size2(), 2u);
    const auto& s = ss.sedflux_str;
    // card, card, flux, tidal
    EXPECT_EQ(s[0].ntimes, 2);
    EXPECT_EQ(s[1].ntimes, 3);
    EXPECT_EQ(s[2].sed_times(2), 10.0f);
    EXPECT_EQ(s[3].sed_times(2), 20.0f);
    EXPECT_EQ(s[0].ratefmt, 1);
    EXPECT_EQ(s[1].ratefmt, 2);
    EXPECT_EQ(s[2].ratefmt, 1);
    EXPECT_EQ(s[3].ratefmt, 2);
    EXPECT_EQ(s[0].sed_rates(2, 1), 6.0f);
    EXPECT_EQ(s[1].sed_rates(3, 1), 3.0f);
    EXPECT_EQ(s[1].sed_rates(3, 2), 6.0f);
    EXPECT_EQ(s[3].sed_rates(2, 2), 2.0f);
    for (const auto& x : s) EXPECT_EQ(x.itime, 0);
    // a card string: its active cells, each with its face to the outside
    ASSERT_EQ(s[0].nstrcells, 3);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(s[0].strcells(j), j);
        EXPECT_EQ(s[0].strfaces(j), open_face_on(j));
        EXPECT_GT(g.cell2cell(s[0].strfaces(j), j), g.ncells);
    }
    // a boundary string: the boundary's cells and faces
    EXPECT_EQ(s[2].nstrcells, 2);
    EXPECT_EQ(s[2].strcells(2), 9);
    EXPECT_EQ(s[2].strfaces(1), 4);
    EXPECT_EQ(s[3].strcells(1), 12);
}

TEST_F(SedSources, NoStringsMakeAnEmptyList) {
    read();
    EXPECT_EQ(sp.nsedflux, 0);
    EXPECT_EQ(sp.nsedstr, 0);
    EXPECT_TRUE(ss.sedflux_str.empty());
}

TEST_F(SedSources, FileNamesAndTheModelParametersFile) {
    EXPECT_EQ(sed_string_file("", rc), rc.mp_file);
    EXPECT_EQ(sed_string_file("s.h5", rc), rc.flow_path + "s.h5");
    EXPECT_EQ(sed_string_file("/data/s.h5", rc), "/data/s.h5");
    // a blank name reads the model-parameters file; one class needs only
    // its own series in the per-class form
    write_model_data(rc.mp_file, {}, {per_class("Sed/A", {0, 1}, {{3, 4}}, {1, 2})});
    sp.nsed = 1;
    card("", "Sed/A");
    read();
    ASSERT_EQ(sp.nsedflux, 1);
    EXPECT_EQ(ss.sedflux_str[0].ratefmt, 2);
    EXPECT_EQ(ss.sedflux_str[0].sed_rates(2, 1), 4.0f);
}

TEST_F(SedSources, InputErrorsEndTheRunNamingFileAndGroup) {
    write_model_data(
        strings, {},
        {per_class("Sed/OneClass", {0, 1}, {{1, 1}}, {1, 2}),
         prop_group{"Sed/NoTimes", {{"Sediment", {1, 2}}}, {{"Cells", {1, 2}}}},
         total("Sed/NoCells", {0, 1}, {1, 1}), total("Sed/Inactive", {0, 1}, {1, 1}, {1, 99}),
         total("Sed/Inner", {0, 1}, {1, 1}, {6, 7}), total("Sed/Back", {0, 2, 1}, {1, 1, 1}, {1, 2})});
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Sed/OneClass", "ERROR: Invalid input format for sediment boundary condition"},
        {"Sed/None", "ERROR: Could not open sediment string group"},
        {"Sed/NoTimes", "ERROR: No property Sed_Times in the sediment string group"},
        {"Sed/NoCells", "ERROR: No property Cells in the sediment string group"},
        {"Sed/Inactive", "ERROR: Sediment string cell is not an active cell"},
        {"Sed/Inner", "ERROR: Sediment string cell has no face on an open boundary"},
        {"Sed/Back", "ERROR: Times of a sediment series must increase"},
    };
    for (const auto& [group, first] : rows) {
        sp.sedflux_path.clear();
        card(strings, group);
        const std::string t = error_of_read();
        EXPECT_EQ(t.substr(0, t.find('\n')), first) << group;
        EXPECT_NE(t.find("  File: " + strings), std::string::npos) << t;
        EXPECT_NE(t.find("  Group: " + group), std::string::npos) << t;
    }
    // a missing file, and one that is not a model-data file
    sp.sedflux_path.clear();
    card(dir.file("none.h5"), "Sed/A");
    EXPECT_EQ(error_of_read(), "ERROR:  Could not find sediment boundary flux file: " + dir.file("none.h5"));
    sp.sedflux_path.clear();
    card(dir.write("text.h5", "not a model-data file\n"), "Sed/A");
    EXPECT_EQ(error_of_read().substr(0, 58), "ERROR: Sediment boundary flux file is not a model-data fil");
    // point sources have their own messages
    sp.sedflux_path.clear();
    sp.sedsrc_file = dir.file("none.h5");
    sp.sedsrc_path = {"Src/A"};
    EXPECT_EQ(error_of_read(), "ERROR:  Could not find sediment source file: " + dir.file("none.h5"));
    sp.sedsrc_file = strings;
    sp.sedsrc_path = {"Sed/OneClass"};
    const std::string t = error_of_read();
    EXPECT_EQ(t.substr(0, t.find('\n')), "ERROR: Invalid input format for sediment source");
}

// A rate of a series is a load the water carries: a number, no more than
// any river carries, and on a boundary not below 0 (a point source may take
// sediment away). A time that is no number is refused as well; a flux file
// that is a folder is named as one.
TEST_F(SedSources, RatesAndTimesAreNumbersAStringCanMean) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    write_model_data(
        strings, {},
        {total("Sed/NaN", {0, 1}, {1, nan}, {1, 2}), total("Sed/Huge", {0, 1}, {3e38f, 1}, {1, 2}),
         total("Sed/Negative", {0, 1}, {1, -2}, {1, 2}),
         per_class("Sed/Inf", {0, 1}, {{1, 1}, {inf, 1}}, {1, 2}), total("Sed/TimeInf", {inf}, {1}, {1, 2})});
    sp.nsed = 2;
    const std::string head = "  File: " + strings + "\n";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Sed/NaN", "Time 2 (1.0 h), Sediment: NaN kg/s"},
        {"Sed/Huge", "Time 1 (0.0 h), Sediment: 3.0E+38 kg/s"},
        {"Sed/Negative", "Time 2 (1.0 h), Sediment: -2.0 kg/s"},
        {"Sed/Inf", "Time 1 (0.0 h), Sediment_2: Infinity kg/s"},
    };
    for (const auto& [group, what] : rows) {
        sp.sedflux_path.clear();
        card(strings, group);
        EXPECT_EQ(error_of_read(), "ERROR: Invalid rate in a sediment series\n" + head + "  Group: " + group +
                                       "\n  " + what +
                                       "\n  An inflow rate must be a number from 0 to 1.0E+09 kg/s")
            << group;
    }
    sp.sedflux_path.clear();
    card(strings, "Sed/TimeInf");
    EXPECT_EQ(error_of_read(), "ERROR: Invalid time in a sediment series\n" + head +
                                   "  Group: Sed/TimeInf\n  Sed_Times 1: Infinity");
    // a point source may take sediment away
    sp.sedflux_path.clear();
    sp.sedsrc_file = strings;
    sp.sedsrc_path = {"Sed/Negative"};
    EXPECT_NO_THROW(read());
    sp.sedsrc_path = {"Sed/Huge"};
    EXPECT_EQ(error_of_read(), "ERROR: Invalid rate in a sediment series\n" + head +
                                   "  Group: Sed/Huge\n  Time 1 (0.0 h), Sediment: 3.0E+38 kg/s\n"
                                   "  A source rate must be a number from -1.0E+09 to 1.0E+09 kg/s");
    // the file of the strings a folder
    sp.sedsrc_path.clear();
    std::filesystem::create_directories(dir.path() / "folder.h5");
    card(dir.file("folder.h5"), "Sed/A");
    EXPECT_EQ(error_of_read(), "ERROR: The sediment boundary flux file is not a regular file: " +
                                   dir.file("folder.h5") + "\n  It is a folder");
}

}  // namespace
}  // namespace qel
