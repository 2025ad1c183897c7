// The wave model from its files on a 1:50 plane beach: a simulation file,
// an options file, the depth file of 241 x 41 cells of 5 m x 25 m from
// 20 m and a spectrum file of 34 frequencies and 35 direction bins, narrow
// about 0.1 Hz. Each record goes through the whole record pass (input
// fields, conditioning, cell lists, frequency reduction, solver sequence);
// the fields it leaves follow linear theory.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <set>
#include <sstream>

#include "control/run_threads.hpp"
#include "march_fixture.hpp"
#include "support/test_command.hpp"
#include "wave/wave_flow_formulas.hpp"
#include "wave_fixture.hpp"

namespace {

using namespace qel::wavetest;

constexpr int NI = 241, NJ = 41;

float beach_depth(int I) {
    return 20.0f - 0.1f * static_cast<float>(I - 1);
}

// One record: Hs (m) in direction bin `bin` (bin 18 travels along i).
struct beach_rec {
    float hs;
    int bin;
};

std::string beach_spectrum(const std::vector<beach_rec>& recs) {
    std::ostringstream t;
    t << "34 35\n";
    std::vector<float> f, e;
    for (int k = 0; k < 34; ++k) {
        f.push_back(0.04f + 0.01f * static_cast<float>(k));
        const float x = (f.back() - 0.1f) / 0.006f;
        e.push_back(std::exp(-0.5f * x * x));
        t << f.back() << (k < 33 ? ' ' : '\n');
    }
    // E = dtheta sum e df, dtheta = 5 deg, df = 0.01 Hz
    float sum = 0.0f;
    for (float v : e) sum += v * 0.01f;
    const float dtheta = 5.0f * 0.017453292f;
    int id = 1;
    for (const auto& r : recs) {
        const float scale = (r.hs / 4.0f) * (r.hs / 4.0f) / (dtheta * sum);
        t << id++ << " 0 0 0.1 0\n";
        for (int k = 0; k < 34; ++k)
            for (int m = 1; m <= 35; ++m)
                t << (m == r.bin ? scale * e[static_cast<std::size_t>(k)] : 0.0f) << (m < 35 ? ' ' : '\n');
    }
    return t.str();
}

class BeachDriver : public wave_fixture {
protected:
    void SetUp() override {
        wave_fixture::SetUp();
        std::ostringstream dep;
        dep << NI << ' ' << NJ << " 5.0 25.0\n";
        for (int J = NJ; J >= 1; --J)
            for (int I = 1; I <= NI; ++I) dep << beach_depth(I) << (I < NI ? ' ' : '\n');
        write("beach.sim", "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\n");
        // no breaking output, no stresses; akap 0; iwvb 2; two threads
        write("beach.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 2 0 0\n0\n");
        write("beach.dep", dep.str());
        write("beach.spc", beach_spectrum({{0.5f, 18}, {1.0f, 18}, {0.5f, 24}}));
        rc_.sim_file = "beach.sim";
    }
    float hs(int i, int j) const { return wm_.solver.fields.march_height(i, j); }
    // The first column of the middle row at or shallower than depth h.
    int column_at(float h) const {
        for (int i = 1; i <= NI; ++i)
            if (wm_.grid.depth_wl(i, 21) <= h + 1.0e-3f) return i;
        return NI;
    }
};

TEST_F(BeachDriver, ShoalingBreakingAndRefractionThroughTheDriver) {
    const int j = 21;
    console([&] { qel::wave_model_setup(rc_, wm_); });

    // Hs 0.5 m at normal incidence: linear shoaling within 2 % down to 3 m.
    console([&] { ASSERT_TRUE(qel::wave_record(rc_, wm_)); });
    EXPECT_EQ(wm_.calls.march, 1);
    const float h0 = hs(1, j);
    EXPECT_NEAR(h0, 0.5f, 0.01f);
    const float cg20 = group_speed(20.0f, 10.0f);
    struct point {
        float h, ks;
    };
    for (const point p : {point{10.0f, 1.072f}, point{5.0f, 1.211f}, point{3.0f, 1.348f}}) {
        const int i = column_at(p.h);
        const float ks = std::sqrt(cg20 / group_speed(wm_.grid.depth_wl(i, j), 10.0f));
        EXPECT_NEAR(ks, p.ks, 0.01f * p.ks);
        EXPECT_NEAR(hs(i, j) / h0, ks, 0.02f * ks) << "depth " << p.h;
    }

    // Hs 1 m: no wet cell above sqrt(2) Hb(h, k).
    console([&] { ASSERT_TRUE(qel::wave_record(rc_, wm_)); });
    int broken = 0;
    for (int i = 2; i <= NI; ++i) {
        const float h = wm_.grid.depth_wl(i, j);
        if (h <= 0.05f) break;
        const float hb = qel::break_height_kh(h, wavenumber(h, 10.0f));
        EXPECT_LE(hs(i, j), 1.4142135f * hb * 1.001f) << "column " << i << " depth " << h;
        broken += wm_.solver.fields.break_flag(i, j);
    }
    EXPECT_GT(broken, 0);

    // Hs 0.5 m at 30 deg: the direction follows Snell's law within 1.5 deg.
    console([&] { ASSERT_TRUE(qel::wave_record(rc_, wm_)); });
    const float c20 = 6.2831853f / 10.0f / wavenumber(20.0f, 10.0f);
    const float th0 = 30.0f * 0.017453292f;
    for (const float want : {10.0f, 5.0f, 3.0f}) {
        const int i = column_at(want);
        const float h = wm_.grid.depth_wl(i, j);
        const float cp = 6.2831853f / 10.0f / wavenumber(h, 10.0f);
        const float th = std::asin(std::sin(th0) * cp / c20) / 0.017453292f;
        EXPECT_NEAR(wm_.solver.fields.wave_dir(i, j), th, 1.5f) << "depth " << want;
    }
}

// Option iproc 1 makes a wave-only run a one-thread run, whatever the
// thread count before it: its regions open one thread, and the record still
// shoals as linear theory says.
TEST_F(BeachDriver, IprocOneRunsTheRecordsOnOneThread) {
    write("beach.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n0\n");
    const qel::run_threads_scope four(4);
    console([&] { qel::wave_model_setup(rc_, wm_); });
    EXPECT_EQ(wm_.opts.iproc, 1);
    EXPECT_EQ(qel::run_threads(), 1);
    std::set<int> seen;
#pragma omp parallel
    {
#pragma omp critical
        seen.insert(omp_get_thread_num());
    }
    EXPECT_EQ(seen.size(), 1u);

    const int j = 21;
    console([&] { ASSERT_TRUE(qel::wave_record(rc_, wm_)); });
    EXPECT_EQ(qel::run_threads(), 1);
    const int i = column_at(5.0f);
    const float ks = std::sqrt(group_speed(20.0f, 10.0f) / group_speed(wm_.grid.depth_wl(i, j), 10.0f));
    EXPECT_NEAR(hs(i, j) / hs(1, j), ks, 0.02f * ks);
}

// The same records through the written wave field file: heights and
// directions read back from "wavfld" in its rows and columns follow linear
// shoaling, the breaking limit and Snell's law.
TEST_F(BeachDriver, TheWrittenWaveFieldFollowsLinearTheory) {
    const int j = 21;
    console([&] {
        qel::wave_model_setup(rc_, wm_);
        for (int r = 0; r < 3; ++r) ASSERT_TRUE(qel::wave_record(rc_, wm_));
    });
    wm_.outs = qel::wave_text_outputs{};
    const auto lines = file_lines("wavfld");
    const std::size_t per_row = (NI + 15) / 16, per_block = per_row * NJ, per_rec = 1 + 3 * per_block;
    ASSERT_EQ(lines.size(), 1 + 3 * per_rec);
    EXPECT_EQ(lines[0], " 241 41 5.0");
    // value of input cell (I, J) in block b (0 height, 2 direction) of record r
    auto value = [&](int r, int b, int I, int J) {
        const int w = b == 0 ? 7 : b == 1 ? 5 : 6;
        const std::size_t at =
            1 + static_cast<std::size_t>(r) * per_rec + 1 + static_cast<std::size_t>(b) * per_block +
            static_cast<std::size_t>(NJ - J) * per_row + static_cast<std::size_t>(I - 1) / 16;
        return std::stof(
            lines[at].substr(static_cast<std::size_t>((I - 1) % 16 * w), static_cast<std::size_t>(w)));
    };
    auto depth = [](int I) { return beach_depth(I); };
    auto column_at = [&](float h) {
        for (int I = 1; I <= NI; ++I)
            if (depth(I) <= h + 1.0e-3f) return I;
        return NI;
    };
    // record 1: Hs 0.5 m at normal incidence, linear shoaling within 2 %
    const float h0 = value(0, 0, 1, j);
    EXPECT_NEAR(h0, 0.5f, 0.01f);
    const float cg20 = group_speed(20.0f, 10.0f);
    for (const float h : {10.0f, 5.0f, 3.0f}) {
        const int I = column_at(h);
        const float ks = std::sqrt(cg20 / group_speed(depth(I), 10.0f));
        EXPECT_NEAR(value(0, 0, I, j) / h0, ks, 0.02f * ks) << "depth " << h;
    }
    // record 2: Hs 1 m, nowhere above sqrt(2) Hb(h, k) (the file rounds to 1 mm)
    for (int I = 2; I <= NI; ++I) {
        const float h = depth(I);
        if (h <= 0.05f) break;
        const float hb = qel::break_height_kh(h, wavenumber(h, 10.0f));
        EXPECT_LE(value(1, 0, I, j), 1.4142135f * hb * 1.001f + 0.0005f) << "column " << I;
    }
    // record 3: 30 deg, Snell's law within 1.5 deg
    const float c20 = 6.2831853f / 10.0f / wavenumber(20.0f, 10.0f);
    const float th0 = 30.0f * 0.017453292f;
    for (const float want : {10.0f, 5.0f, 3.0f}) {
        const int I = column_at(want);
        const float cp = 6.2831853f / 10.0f / wavenumber(depth(I), 10.0f);
        const float th = std::asin(std::sin(th0) * cp / c20) / 0.017453292f;
        EXPECT_NEAR(value(2, 2, I, j), th, 1.5f) << "depth " << want;
    }
}

// The written block b (0 heights, 1 periods, 2 directions) of record r of a
// gridded text file of the beach: value of input cell (I, J).
float beach_block_value(const std::vector<std::string>& lines, int r, int b, int I, int J, int w_period = 5) {
    const std::size_t per_row = (NI + 15) / 16, per_block = per_row * NJ, per_rec = 1 + 3 * per_block;
    const int w = b == 0 ? 7 : b == 1 ? w_period : 6;
    const std::size_t at = 1 + static_cast<std::size_t>(r) * per_rec + 1 +
                           static_cast<std::size_t>(b) * per_block +
                           static_cast<std::size_t>(NJ - J) * per_row + static_cast<std::size_t>(I - 1) / 16;
    return std::stof(
        lines.at(at).substr(static_cast<std::size_t>((I - 1) % 16 * w), static_cast<std::size_t>(w)));
}

// The swell and sea files share the energy of the total field: in every wet
// cell Hs_swell^2 + Hs_sea^2 = Hs^2, in one pass and in two, where the second
// pass (nothing coming from the other side) carries the first pass's fields.
TEST_F(BeachDriver, SwellAndSeaFilesShareTheEnergyOfTheTotalField) {
    for (const int iview : {0, 1}) {
        wm_ = qel::wave_model{};
        for (const char* n : {"total.wav", "swell.wav", "sea.wav"}) fs::remove(n);
        // iwet -3: total, swell and sea files
        write("beach.opt",
              "0 0 0 0 0 0 -3 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 2 " + std::to_string(iview) + " 0\n0\n");
        write("beach.spc", beach_spectrum({{0.5f, 18}}));
        console([&] {
            qel::wave_model_setup(rc_, wm_);
            ASSERT_TRUE(qel::wave_record(rc_, wm_));
        });
        wm_.outs = qel::wave_text_outputs{};
        const auto total = file_lines("total.wav"), swell = file_lines("swell.wav"),
                   sea = file_lines("sea.wav");
        int wet = 0;
        for (int J : {1, 21, NJ})
            for (int I = 1; I <= NI; ++I) {
                if (beach_depth(I) <= 0.5f) break;
                const float H = beach_block_value(total, 0, 0, I, J);
                const float Hw = beach_block_value(swell, 0, 0, I, J),
                            Hs = beach_block_value(sea, 0, 0, I, J);
                // the file rounds each height to 1 mm
                EXPECT_NEAR(std::sqrt(Hw * Hw + Hs * Hs), H, 0.002f)
                    << "iview " << iview << " cell " << I << " " << J;
                EXPECT_GT(Hw, Hs) << "a swell of 10 s, cell " << I;
                ++wet;
            }
        EXPECT_EQ(wet, 3 * 195);  // the cells deeper than 0.5 m
        EXPECT_NEAR(beach_block_value(total, 0, 0, 1, 21), 0.5f, 0.01f) << iview;
    }
}

// The model-data file of a run holds the same record as the text wave field
// file of the same run without it; read back without our code.
TEST_F(BeachDriver, TheModelDataFileHoldsTheHeightsOfTheTextFile) {
    write("beach.spc", beach_spectrum({{1.0f, 18}, {0.5f, 24}}));
    console([&] { qel::wave_model_run(rc_, wm_); });
    wm_ = qel::wave_model{};
    const auto text = file_lines("wavfld");
    fs::remove("wavfld");
    write("beach.opt", "0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 2 0 0\n0\n");
    write("beach.sim",
          "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\nKOLF  beach_waves.h5\n");
    console([&] { qel::wave_model_run(rc_, wm_); });
    EXPECT_FALSE(fs::exists("wavfld"));
    const std::string path = (dir_ / "beach_waves_out.h5").string();
    ASSERT_TRUE(fs::exists(path));

    int code = 0;
    const std::string dump = qel::testfiles::run_command("h5dump -H '" + path + "' 2>&1", code);
    if (code == 127) GTEST_SKIP() << "h5dump is not installed";
    for (const char* name : {"GROUP \"Dataset\"", "GROUP \"Wave\"", "GROUP \"Height\"", "GROUP \"Period\"",
                             "GROUP \"Direction\"", "DATASET \"Times\"", "DATASET \"Values\""})
        EXPECT_NE(dump.find(name), std::string::npos) << name;
    EXPECT_EQ(dump.find("GROUP \"RadStress\""), std::string::npos);
    qel::testfiles::run_command("/usr/bin/python3 -c 'import h5py' 2>/dev/null", code);
    if (code != 0) GTEST_SKIP() << "h5py is not installed for /usr/bin/python3";
    // times, then per record the heights and directions, I fastest
    const std::string out = qel::testfiles::run_command(
        "/usr/bin/python3 -c \"import h5py; d = h5py.File('" + path +
            "', 'r')['Dataset']; print(' '.join('%g' % t for t in d['Height/Times'][:]));\n"
            "for r in range(2):\n"
            "  print(' '.join('%.6g' % v for v in d['Height/Values'][r, :]))\n"
            "  print(' '.join('%.6g' % v for v in d['Direction/Values'][r, :]))\" 2>&1",
        code);
    ASSERT_EQ(code, 0) << out;
    std::istringstream in(out);
    double t1 = 0.0, t2 = 0.0;
    in >> t1 >> t2;
    EXPECT_EQ(t1, 1.0);
    EXPECT_EQ(t2, 2.0);
    for (int r = 0; r < 2; ++r) {
        std::vector<float> h(static_cast<std::size_t>(NI * NJ)), d(h.size());
        for (auto& v : h) in >> v;
        for (auto& v : d) in >> v;
        ASSERT_TRUE(in) << "record " << r;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                const std::size_t c = static_cast<std::size_t>((J - 1) * NI + (I - 1));
                ASSERT_NEAR(h[c], beach_block_value(text, r, 0, I, J), 0.0005f + 1e-6f)
                    << r << " " << I << " " << J;
                // the text direction in (-180, 360), the model-data one in [0, 360)
                const float dt = beach_block_value(text, r, 2, I, J);
                const float diff = std::fabs(std::remainder(d[c] - dt, 360.0f));
                ASSERT_LE(diff, 0.05f + 1e-4f) << r << " " << I << " " << J;
            }
    }
}

}  // namespace
