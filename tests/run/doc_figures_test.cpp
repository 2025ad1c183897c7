// The figures the README and docs/CARDS.md state about a run, against the
// run that gives them. Each row of the table names the words of the docs
// that state a figure, the run and what is read from it, and the bounds the
// sentence's precision gives (0.56 m: 0.555 to 0.565); each example runs
// once for all its rows. A figure changed in the docs without its row, or a
// run that no longer gives it, fails here. To add a figure, add a row (and,
// for a value not read yet, its line in the run's reader below).
//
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

namespace qel::runtest {
namespace {

namespace fs = std::filesystem;

struct doc_figure {
    const char* doc;    // "README.md" or "docs/CARDS.md"
    std::string words;  // the words that state the figure, line breaks as blanks
    const char* run;    // the run that gives it
    const char* value;  // what is read from that run
    double lo, hi;      // the figure within the precision of the sentence
};

const std::vector<doc_figure> figures = {
    // ---- the basin example ----
    {"README.md", "so that the three western columns (30 cells) start dry", "basin", "dry cells at 0 h", 30, 30},
    {"README.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "fewest dry cells up to 4 h", 30, 30},
    {"README.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "most dry cells up to 4 h", 30, 30},
    {"README.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "fewest dry cells from 4.5 h", 20, 20},
    {"README.md", "(30 cells are −999 up to 4 h, 20 from 4.5 h)", "basin", "most dry cells from 4.5 h", 20, 20},
    {"README.md", "0.06 + 4.8 × 0.1 = 0.54 m (0.34 m at 4 h)", "basin", "level at 4 h", 0.335, 0.345},
    {"README.md", "the run gives **0.56 m** at 6 h", "basin", "level at 6 h", 0.555, 0.565},
    {"README.md", "the run's stored water equals its rain (270,400 m³)", "basin", "rain (m^3)", 270350.0, 270450.0},
    {"README.md", "the run's stored water equals its rain (270,400 m³) to less than 1 m³", "basin",
     "water balance error (m^3), its size", 0.0, 1.0},
    // ---- the plane-beach example ----
    {"README.md", "the lowest level at the end of the run, just seaward of the breakers, is −0.13 mm",
     "plane-beach", "lowest level (mm)", -0.135, -0.125},
    {"README.md", "the lowest level at the end of the run, just seaward of the breakers, is −0.13 mm",
     "plane-beach", "lowest level seaward of the current's peak", 1, 1},
    {"README.md", "the set-up begins where the waves break and reaches 0.11 m at the shoreline", "plane-beach",
     "highest level (m)", 0.105, 0.115},
    {"README.md", "(the last wet column holds Hs of 0.03 m in 0.06 m of water)", "plane-beach",
     "Hs of the last wet column (m)", 0.025, 0.035},
    {"README.md", "(the last wet column holds Hs of 0.03 m in 0.06 m of water)", "plane-beach",
     "depth of the last wet column (m)", 0.055, 0.065},
    {"README.md", "the current peaks at 0.126 m/s", "plane-beach", "longshore current's peak (m/s)", 0.1255, 0.1265},
    {"README.md", "the waves meet the peak of the longshore current at 5.8° with its 35 bins", "plane-beach",
     "wave direction at the current's peak (deg)", 5.75, 5.85},
    {"README.md", "where Snell's law gives about 4.5°", "plane-beach", "Snell's direction at the current's peak (deg)",
     4.25, 4.75},
};

// The text of a doc with every run of blanks and line breaks as one blank.
std::string doc_text(const std::string& doc) {
    std::ifstream in((fs::path(QEL_FIXTURES) / "../.." / doc).lexically_normal());
    std::ostringstream s;
    s << in.rdbuf();
    std::string text, word;
    std::istringstream words(s.str());
    while (words >> word) text += (text.empty() ? "" : " ") + word;
    return text;
}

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
    const std::map<std::string, std::string> docs = {{"README.md", doc_text("README.md")},
                                                     {"docs/CARDS.md", doc_text("docs/CARDS.md")}};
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
