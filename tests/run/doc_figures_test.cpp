// The figures the guide (docs/) and docs/CARDS.md state about a run, against the
// run that gives them. Each row of the table names the words of the docs
// that state a figure, the run and what is read from it, and the bounds the
// sentence's precision gives (0.56 m: 0.555 to 0.565); each example runs
// once for all its rows. A figure changed in the docs without its row, or a
// run that no longer gives it, fails here. To add a figure, add a row (and,
// for a value not read yet, its line in the run's reader below).
//
// The inlet example on the Shinnecock mesh (where the project's shared data
// holds it): the nodes of the bay's flats that dry at low and high water, and
// no wet node below its bed.
// The basin example (examples/basin): rain of 0.1 m/h for six hours over a
// closed basin whose beach wets column by column; its water balance keeps
// the rain. The plane-beach example (examples/plane-beach), coupled flow and
// waves for three hours: no set-down seaward of the breakers, the set-up at
// the shore, the longshore current's peak and the direction of the waves
// there, against Snell's law from the seaward edge (linear dispersion).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"
#include "support/test_command.hpp"

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

struct doc_figure {
    const char* doc;    // the file that states it: "docs/CARDS.md" or a topic file of docs/
    std::string words;  // the words that state the figure, line breaks as blanks
    const char* run;    // the run that gives it
    const char* value;  // what is read from that run
    double lo, hi;      // the figure within the precision of the sentence
};

const std::vector<doc_figure> figures = {
    // ---- the basin example ----
    {"docs/examples.md", "so that the three western columns (30 cells) start dry", "basin", "dry cells at 0 h", 30, 30},
    {"docs/examples.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "fewest dry cells up to 4 h", 30, 30},
    {"docs/examples.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "most dry cells up to 4 h", 30, 30},
    {"docs/examples.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "fewest dry cells from 4.5 h", 20, 20},
    {"docs/examples.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "most dry cells from 4.5 h", 20, 20},
    {"docs/examples.md", "0.06 + 4.8 × 0.1 = 0.54 m (0.34 m at 4 h)", "basin", "level at 4 h", 0.335, 0.345},
    {"docs/examples.md", "the run gives **0.56 m** at 6 h", "basin", "level at 6 h", 0.555, 0.565},
    {"docs/examples.md", "the run's stored water equals its rain (270,400 m³)", "basin", "rain (m^3)", 270350.0, 270450.0},
    {"docs/examples.md", "the run's stored water equals its rain (270,400 m³) to less than 1 m³", "basin",
     "water balance error (m^3), its size", 0.0, 1.0},
    // ---- the inlet example on the Shinnecock mesh ----
    {"docs/examples.md", "the flats and marsh of the bay dry: about 30 of the 3,070 nodes", "inlet", "nodes", 3070, 3070},
    {"docs/examples.md", "about 30 of the 3,070 nodes are −999 at low water (7 h and 19 h)", "inlet",
     "dry nodes at 7 h", 27, 33},
    {"docs/examples.md", "about 30 of the 3,070 nodes are −999 at low water (7 h and 19 h)", "inlet",
     "dry nodes at 19 h", 27, 33},
    {"docs/examples.md", "8 to 10 at high water", "inlet", "fewest dry nodes around the high water of 13 h", 8, 10},
    {"docs/examples.md", "no node shows a level below its bed", "inlet", "nodes below their bed", 0, 0},
    // ---- the plane-beach example ----
    {"docs/examples.md", "the lowest level at the end of the run, just seaward of the breakers, is −0.13 mm",
     "plane-beach", "lowest level (mm)", -0.135, -0.125},
    {"docs/examples.md", "the lowest level at the end of the run, just seaward of the breakers, is −0.13 mm",
     "plane-beach", "lowest level seaward of the current's peak", 1, 1},
    {"docs/examples.md", "the set-up begins where the waves break and reaches 0.11 m at the shoreline", "plane-beach",
     "highest level (m)", 0.105, 0.115},
    {"docs/examples.md", "(the last wet column holds Hs of 0.03 m in 0.06 m of water)", "plane-beach",
     "Hs of the last wet column (m)", 0.025, 0.035},
    {"docs/examples.md", "(the last wet column holds Hs of 0.03 m in 0.06 m of water)", "plane-beach",
     "depth of the last wet column (m)", 0.055, 0.065},
    {"docs/wave-inputs.md", "the current peaks at 0.126 m/s", "plane-beach", "longshore current's peak (m/s)", 0.1255, 0.1265},
    {"docs/wave-inputs.md", "the waves meet the peak of the longshore current at 5.8° with its 35 bins", "plane-beach",
     "wave direction at the current's peak (deg)", 5.75, 5.85},
    {"docs/wave-inputs.md", "where Snell's law gives about 4.5°", "plane-beach", "Snell's direction at the current's peak (deg)",
     4.25, 4.75},
};

class DocFigures : public program_fixture {
protected:
    DocFigures() : program_fixture("qel_doc_figures_") {}

    // Every row of `run` against the values read from it.
    static void expect_rows(const std::string& run, const std::map<std::string, double>& values) {
        int rows = 0;
        for (const doc_figure& f : figures) {
            if (run != f.run) continue;
            ++rows;
            const auto v = values.find(f.value);
            ASSERT_NE(v, values.end()) << "no value \"" << f.value << "\" is read from the run " << run;
            std::printf("[figure] %s, %s: %.6g (the docs: %g to %g)\n", run.c_str(), f.value, v->second, f.lo, f.hi);
            EXPECT_GE(v->second, f.lo) << f.doc << ": " << f.words << "\n  " << f.value;
            EXPECT_LE(v->second, f.hi) << f.doc << ": " << f.words << "\n  " << f.value;
        }
        EXPECT_GT(rows, 0) << run;
    }
};

TEST_F(DocFigures, EveryFigureOfTheTableStandsInTheDocs) {
    std::map<std::string, std::string> docs = {{"docs/CARDS.md", doc_text("docs/CARDS.md")}};
    for (const doc_figure& f : figures)
        if (!docs.contains(f.doc)) docs[f.doc] = doc_text(f.doc);
    for (const doc_figure& f : figures)
        EXPECT_NE(docs.at(f.doc).find(f.words), std::string::npos) << f.doc << " lacks: " << f.words;
}

TEST_F(DocFigures, TheBasinExampleGivesTheFiguresTheDocsState) {
    copy_example("basin", "basin.qecards", {});
    ASSERT_EQ(run("basin.qecards", 120), 0) << (dir_ / "stdout.txt");
    const h5_records eta = all_records(dir_ / "basin_wse.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(eta.t.size(), 13u);
    std::map<std::string, double> v;
    v["fewest dry cells up to 4 h"] = v["fewest dry cells from 4.5 h"] = 1.0e9;
    v["most dry cells up to 4 h"] = v["most dry cells from 4.5 h"] = -1.0;
    for (std::size_t k = 0; k < eta.t.size(); ++k) {
        const double dry = static_cast<double>(std::count(eta.v[k].begin(), eta.v[k].end(), -999.0f));
        float level = -999.0f;
        for (float x : eta.v[k]) level = std::max(level, x);
        const bool early = eta.t[k] <= 4.0 + 1.0e-6;
        double& fewest = v[early ? "fewest dry cells up to 4 h" : "fewest dry cells from 4.5 h"];
        double& most = v[early ? "most dry cells up to 4 h" : "most dry cells from 4.5 h"];
        fewest = std::min(fewest, dry);
        most = std::max(most, dry);
        if (k == 0) v["dry cells at 0 h"] = dry;
        if (std::fabs(eta.t[k] - 4.0) < 1.0e-6) v["level at 4 h"] = level;
        if (std::fabs(eta.t[k] - 6.0) < 1.0e-6) v["level at 6 h"] = level;
    }
    const std::vector<std::string> out = lines("stdout.txt");
    v["rain (m^3)"] = summary_value(out, "   In (open boundaries, precipitation):");
    v["water balance error (m^3), its size"] = std::fabs(summary_value(out, "   Error (stored - in + out):"));
    expect_rows("basin", v);
}

// The inlet example as scripts/run-example runs it on the Shinnecock mesh:
// a day of M2 tide of 0.5 m over the bay's drying flats.
TEST_F(DocFigures, TheInletExampleGivesTheFiguresTheDocsState) {
    const fs::path root = (fs::path(QEL_FIXTURES) / "../..").lexically_normal();
    const fs::path fort14 = root / "../shared/data/adcirc-shinnecock/fort.14";
    if (!fs::exists(fort14)) GTEST_SKIP() << "no Shinnecock mesh at " << fort14;
    // on four threads, which give the levels of one to the last bit
    copy_example("inlet", "inlet.qecards", {{"END_PARAMETERS", "NUM_THREADS 4\nEND_PARAMETERS"}});
    int code = 0;
    const std::string out = qel::testfiles::run_command(
        "python3 '" + (root / "scripts/fort14_to_2dm.py").string() + "' '" + fort14.string() + "' '" +
            (dir_ / "inlet.2dm").string() + "' 2>&1",
        code);
    ASSERT_EQ(code, 0) << out;
    ASSERT_EQ(run("inlet.qecards", 600), 0) << (dir_ / "stdout.txt");
    // the bed of every node, positive down, in the order of the ND lines
    std::vector<double> depth;
    for (const std::string& l : lines("inlet.2dm")) {
        if (!l.starts_with("ND ")) continue;
        std::istringstream nd(l.substr(3));
        double id = 0.0, x = 0.0, y = 0.0, d = 0.0;
        nd >> id >> x >> y >> d;
        depth.push_back(d);
    }
    const h5_records eta = all_records(dir_ / "inlet_wse.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(eta.t.size(), 25u);
    std::map<std::string, double> v;
    v["nodes"] = static_cast<double>(depth.size());
    v["fewest dry nodes around the high water of 13 h"] = 1.0e9;
    double below = 0.0;
    for (std::size_t k = 0; k < eta.t.size(); ++k) {
        ASSERT_EQ(eta.v[k].size(), depth.size());
        const double dry = static_cast<double>(std::count(eta.v[k].begin(), eta.v[k].end(), -999.0f));
        if (std::fabs(eta.t[k] - 7.0) < 1.0e-6) v["dry nodes at 7 h"] = dry;
        if (std::fabs(eta.t[k] - 19.0) < 1.0e-6) v["dry nodes at 19 h"] = dry;
        if (eta.t[k] >= 12.0 - 1.0e-6 && eta.t[k] <= 14.0 + 1.0e-6)
            v["fewest dry nodes around the high water of 13 h"] =
                std::min(v["fewest dry nodes around the high water of 13 h"], dry);
        for (std::size_t n = 0; n < depth.size(); ++n)
            if (eta.v[k][n] != -999.0f && eta.v[k][n] + depth[n] < 0.0) ++below;
    }
    v["nodes below their bed"] = below;
    expect_rows("inlet", v);
}

// The direction (deg from the shore normal) that Snell's law gives a wave of
// period T in depth h, from theta0 in depth h0: sin(theta) / c = constant,
// c = omega / k with omega^2 = g k tanh(k h).
double snell_deg(double T, double h0, double theta0_deg, double h) {
    const double g = 9.81, omega = 2.0 * std::acos(-1.0) / T;
    const auto celerity = [&](double d) {
        double k = omega * omega / g;
        for (int n = 0; n < 100; ++n) k = omega * omega / (g * std::tanh(k * d));
        return omega / k;
    };
    const double s = std::sin(theta0_deg * std::acos(-1.0) / 180.0) * celerity(h) / celerity(h0);
    return std::asin(s) * 180.0 / std::acos(-1.0);
}

TEST_F(DocFigures, ThePlaneBeachExampleGivesTheFiguresTheDocsState) {
    copy_example("plane-beach", "plane_beach.qecards", {});
    ASSERT_EQ(run("plane_beach.qecards", 300), 0) << (dir_ / "stdout.txt");
    constexpr int nx = 106, ny = 10;
    const std::vector<float> eta = record(dir_ / "plane_beach_wse.h5", "Simulation/Water_Elevation", 3.0);
    const std::vector<float> vel = record(dir_ / "plane_beach_vel.h5", "Simulation/Current_Velocity", 3.0);
    const std::vector<float> hs = record(dir_ / "plane_beach_wave.h5", "Simulation/Wave_Height", 3.0);
    const std::vector<float> hv = record(dir_ / "plane_beach_wave.h5", "Simulation/Wave_Height_Vec", 3.0);
    ASSERT_EQ(eta.size(), static_cast<std::size_t>(nx * ny));
    ASSERT_EQ(vel.size(), static_cast<std::size_t>(2 * nx * ny));
    ASSERT_EQ(hs.size(), eta.size());
    ASSERT_EQ(hv.size(), vel.size());
    // the bed of column i (from 1): 9.95 m deep, 0.1 m shallower a column
    const auto depth = [](int i) { return 9.95 - 0.1 * (i - 1); };
    const auto at = [&](int i, int j) { return static_cast<std::size_t>((j - 1) * nx + i - 1); };
    std::map<std::string, double> v;
    double lowest = 1.0e9, highest = -1.0e9;
    int lowest_col = 0;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const float e = eta[at(i, j)];
            if (e == -999.0f) continue;
            if (e < lowest) lowest = e, lowest_col = i;
            highest = std::max(highest, static_cast<double>(e));
        }
    v["lowest level (mm)"] = 1000.0 * lowest;
    v["highest level (m)"] = highest;
    // the middle row across the shore
    const int j = 6;
    int last_wet = 0, peak = 1;
    for (int i = 1; i <= nx; ++i) {
        if (eta[at(i, j)] != -999.0f) last_wet = i;
        if (vel[2 * at(i, j) + 1] > vel[2 * at(peak, j) + 1]) peak = i;
    }
    ASSERT_GT(last_wet, 0);
    v["Hs of the last wet column (m)"] = hs[at(last_wet, j)];
    v["depth of the last wet column (m)"] = eta[at(last_wet, j)] + depth(last_wet);
    v["longshore current's peak (m/s)"] = vel[2 * at(peak, j) + 1];
    v["lowest level seaward of the current's peak"] = lowest_col < peak ? 1.0 : 0.0;
    v["wave direction at the current's peak (deg)"] =
        std::atan2(hv[2 * at(peak, j) + 1], hv[2 * at(peak, j)]) * 180.0 / std::acos(-1.0);
    v["Snell's direction at the current's peak (deg)"] = snell_deg(10.0, depth(1), 10.0, depth(peak));
    expect_rows("plane-beach", v);
}

}  // namespace
}  // namespace qel::runtest
