// The wave model's setup and overtopping through the program, on a plane
// beach of slope 1:50 with waves of Tp 10 s at normal incidence (the
// spectrum of the wave-beach example, scaled to the height wanted):
// - the setup in the inner surf zone follows the cross-shore momentum
//   balance: it changes by less than 10 % when the cells are halved or
//   doubled, grows with the wave height and lies near Stockdon's (2006) mean
//   setup 0.35 tan(b) sqrt(H0 L0);
// - the run-up level written in "setup.wav" converges with the cell size
//   (it climbs per length of beach, not per cell) and rises as the beach
//   steepens;
// - a mound breakwater within 3 m of the water is named in a warning and
//   kept out of the run-up cells; the overtopping rate written in
//   "selhts.out" falls as its crest rises, and so does the height behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int rows = 5;
constexpr float slope = 0.02f;

class WaveRunupRun : public qel::runtest::program_fixture {
protected:
    WaveRunupRun() : program_fixture("qel_wave_runup_") {}

    // The first record of the wave-beach example's spectrum, its densities
    // scaled by hs^2 (the example's waves are 1 m high).
    std::string spectrum(float hs) const {
        std::ifstream in((fs::path(QEL_FIXTURES) / "../../examples/wave-beach/beach.spc").lexically_normal());
        std::string head, freqs, rec;
        std::getline(in, head);
        std::getline(in, freqs);
        std::getline(in, rec);
        std::istringstream h(head);
        int nf = 0, nd = 0;
        h >> nf >> nd;
        std::ostringstream out;
        out << head << "\n" << freqs << "\n" << rec << "\n";
        for (int f = 0; f < nf; ++f) {
            std::string line;
            std::getline(in, line);
            std::istringstream v(line);
            for (int d = 0; d < nd; ++d) {
                float e = 0.0f;
                v >> e;
                out << e * hs * hs << (d + 1 < nd ? " " : "\n");
            }
        }
        return out.str();
    }

    // A wave case of `depth` per column, observation cells along row 3,
    // optional structure lines; the run's exit status.
    int run_case(const std::vector<float>& depth, float dx, float hs, const std::string& struc = {}) {
        const int ni = static_cast<int>(depth.size());
        std::ostringstream dep;
        dep << ni << " " << rows << " " << dx << " 25.0\n";
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < ni; ++i)
                dep << depth[static_cast<std::size_t>(i)] << (i + 1 < ni ? " " : "\n");
        write("b.dep", dep.str());
        write("b.spc", spectrum(hs));
        // irs 1, kout = ni observation cells, iwvb 2, irunup 1
        std::ostringstream opt;
        opt << "0 0 1 1 " << ni << " 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 1 0 0 0 0 2 0 0\n";
        for (int i = 1; i <= ni; ++i) opt << i << " 3\n";
        opt << "0\n";
        write("b.opt", opt.str());
        std::string sim = "QEL       0.0 0.0 0.0\nOPTS  b.opt\nDEP   b.dep\nSPEC  b.spc\n";
        if (!struc.empty()) {
            write("b.str", struc);
            sim += "STRUC b.str\n";
        }
        write("b.sim", sim);
        return run("b.sim");
    }

    // Block `block` of "setup.wav" (0 the setup, fields of 7; 1 the run-up
    // level, fields of 9) along row 3 (ni values).
    std::vector<float> setup_row(int ni, int block = 0) const {
        const auto l = lines("setup.wav");
        const int per_row = (ni + 15) / 16;  // lines per row of the grid
        const std::size_t width = block == 0 ? 7 : 9;
        std::vector<float> v;
        for (std::size_t k = 2 + static_cast<std::size_t>(block * per_row * rows);
             k < l.size() && static_cast<int>(v.size()) < ni * rows; ++k)
            for (std::size_t c = 0; c + width <= l[k].size() && static_cast<int>(v.size()) < ni * rows;
                 c += width)
                v.push_back(std::stof(l[k].substr(c, width)));
        // rows J = rows .. 1: row 3 is the third block of ni values
        return std::vector<float>(v.begin() + 2 * ni, v.begin() + 3 * ni);
    }

    // Columns of "selhts.out" along row 3: height and the last field, q.
    void heights_and_rates(std::vector<float>& h, std::vector<float>& q) const {
        h.clear();
        q.clear();
        for (const std::string& l : lines("selhts.out")) {
            h.push_back(std::stof(l.substr(23, 7)));
            q.push_back(std::stof(l.substr(l.size() - 7)));
        }
    }
};

// The plane beach from 6 m deep to 2 m of land, cells of dx.
std::vector<float> plane_beach(float dx, float s = slope) {
    std::vector<float> d;
    for (float x = 0.5f * dx; 6.0f - s * x > -2.0f; x += dx) d.push_back(6.0f - s * x);
    return d;
}

TEST_F(WaveRunupRun, SetupConvergesWithTheCellSizeAndGrowsWithTheHeight) {
    // setup where the still water is 0.5 m deep (the cells nearer the
    // shoreline take the run-up's level), interpolated in depth
    auto setup_at = [&](float dx, float hs) {
        const std::vector<float> d = plane_beach(dx);
        EXPECT_EQ(run_case(d, dx, hs), 0) << (dir_ / "stdout.txt");
        const std::vector<float> eta = setup_row(static_cast<int>(d.size()));
        for (std::size_t i = 1; i < d.size(); ++i)
            if (d[i - 1] >= 0.5f && d[i] < 0.5f) {
                const float w = (d[i - 1] - 0.5f) / (d[i - 1] - d[i]);
                return (1.0f - w) * eta[i - 1] + w * eta[i];
            }
        ADD_FAILURE() << "no cell 0.5 m deep";
        return 0.0f;
    };
    const float e5 = setup_at(5.0f, 1.0f), e10 = setup_at(10.0f, 1.0f), e25 = setup_at(2.5f, 1.0f);
    EXPECT_NEAR(e10, e5, 0.1f * e5);
    EXPECT_NEAR(e25, e5, 0.1f * e5);
    // Stockdon's mean setup, H0 1 m, L0 = g T^2 / 2 pi
    const float stockdon = 0.35f * slope * std::sqrt(1.0f * 9.81f * 100.0f / 6.2832f);
    EXPECT_GT(e5, 0.6f * stockdon);
    EXPECT_LT(e5, 1.4f * stockdon);
    const float half = setup_at(5.0f, 0.5f), twice = setup_at(5.0f, 2.0f);
    EXPECT_GT(e5, 1.5f * half);
    EXPECT_GT(twice, 1.5f * e5);
}

TEST_F(WaveRunupRun, RunupConvergesWithTheCellSizeAndRisesWithTheSlope) {
    // Hs 1 m: the highest run-up level along the row (m above the water)
    // and the highest ground flooded
    struct runup {
        float level, ground;
    };
    auto runup_on = [&](float s, float dx) {
        const std::vector<float> d = plane_beach(dx, s);
        EXPECT_EQ(run_case(d, dx, 1.0f), 0) << (dir_ / "stdout.txt");
        const int ni = static_cast<int>(d.size());
        const std::vector<float> level = setup_row(ni, 1), eta = setup_row(ni, 0);
        runup r{0.0f, 0.0f};
        for (int i = 0; i < ni; ++i) {
            const auto k = static_cast<std::size_t>(i);
            r.level = std::max(r.level, level[k]);
            if (d[k] < 0.0f && eta[k] != 0.0f) r.ground = std::max(r.ground, -d[k]);
        }
        return r;
    };
    // 1:50, cells of 10, 5 and 2.5 m: the level within a few per cent, the
    // flooded ground within the rise of the beach over one cell
    const runup r10 = runup_on(slope, 10.0f), r5 = runup_on(slope, 5.0f), r25 = runup_on(slope, 2.5f);
    EXPECT_GT(r25.level, 0.8f);  // the waves reach well up the beach
    EXPECT_NEAR(r10.level, r25.level, 0.08f * r25.level);
    EXPECT_NEAR(r5.level, r25.level, 0.05f * r25.level);
    EXPECT_NEAR(r10.ground, r25.ground, slope * 10.0f + 0.05f * r25.ground);
    EXPECT_NEAR(r5.ground, r25.ground, slope * 5.0f + 0.05f * r25.ground);
    // steeper beaches, 2.5 m cells: the run-up rises
    const runup r20 = runup_on(0.05f, 2.5f), r10s = runup_on(0.1f, 2.5f);
    EXPECT_GT(r20.level, r25.level);
    EXPECT_GT(r10s.level, r20.level);
}

TEST_F(WaveRunupRun, OvertoppingFallsAsTheCrestRises) {
    // a 1:50 foreshore to 4 m, a mound breakwater across column 100, 4 m
    // behind it and land in the last three columns (so run-up cells exist)
    std::vector<float> d;
    for (int i = 1; i <= 120; ++i) d.push_back(std::max(10.0f - slope * 5.0f * (i - 0.5f), 4.0f));
    for (int i = 118; i <= 120; ++i) d[static_cast<std::size_t>(i - 1)] = -1.0f;
    float q_before = 1.0e30f, h_before = 1.0e30f;
    for (const float crest : {-0.5f, 0.5f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(crest);
        std::string struc = std::to_string(rows) + "\n";
        for (int j = 1; j <= rows; ++j)
            struc += "100 " + std::to_string(j) + " 4 " + std::to_string(crest) + "\n";
        ASSERT_EQ(run_case(d, 5.0f, 1.0f, struc), 0) << (dir_ / "stdout.txt");
        std::vector<float> h, q;
        heights_and_rates(h, q);
        ASSERT_EQ(h.size(), d.size());
        const float q_crest = q[99], h_behind = h[101];
        EXPECT_GT(q_crest, 0.0f);
        EXPECT_LT(q_crest, q_before);
        EXPECT_LT(h_behind, h_before);
        q_before = q_crest;
        h_before = h_behind;
        // a crest within 3 m of the water (strictly) is named, and no run-up cell
        const bool named = has_line("stdout.txt", "  Cell (100, 3) of type 4");
        EXPECT_EQ(named, crest > -0.05f && crest < 3.0f) << crest;
        if (named) {
            EXPECT_TRUE(
                has_line("stdout.txt",
                         "WARNING: 5 breakwater or mound cell(s) within 3 m of the water are not made "
                         "run-up cells"));
        }
    }
    // the formula's value where the crest stands 3 m above the water
    EXPECT_LT(q_before, 10.0f);  // l/s per m
}

}  // namespace
