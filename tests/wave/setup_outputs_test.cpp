// The run-up level of a record, the setup file "setup.wav", the first pass's
// setup and run-up met by the second pass, and the first pass's swell and
// sea kept for the second.
#include "wave/setup_outputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/fixed_format.hpp"
#include "control/temp_names.hpp"
#include "record_pass_fixture.hpp"
#include "wave/text_outputs.hpp"

namespace qel::wavetest {
namespace {

TEST(wave_setup_header, record_ids_in_the_setup_file) {
    struct id_case {
        int date, index, isteer, iidate;
        const char* header;
    };
    for (const id_case c : {id_case{20130, 52012, 0, 0, "   20130     52012"},
                            id_case{20130, 512, 0, 0, "   2013   512"}, id_case{0, 7, 0, 0, "      0     7"},
                            id_case{0, 7, 1, 4, " 4"}, id_case{0, 12345, 1, 4, "       0     12345"}})
        EXPECT_EQ(wave_setup_header(c.date, c.index, c.isteer, c.iidate), c.header) << c.index;
}

class setup_outputs_test : public record_pass_fixture {
protected:
    // Input cell (I, J) of a grid computed in orientation imod.
    template <class A, class T>
    void put(A& a, int I, int J, T v) {
        const wave_grid& g = wm_.grid;
        const bool odd = g.imod == 1 || g.imod == 3;
        int i = 0, j = 0;
        orient_cell(g.imod, odd ? g.nj : g.ni, odd ? g.ni : g.nj, I, J, i, j);
        a(i, j) = v;
    }
    template <class A>
    auto at(const A& a, int I, int J) const {
        const wave_grid& g = wm_.grid;
        const bool odd = g.imod == 1 || g.imod == 3;
        int i = 0, j = 0;
        orient_cell(g.imod, odd ? g.nj : g.ni, odd ? g.ni : g.nj, I, J, i, j);
        return a(i, j);
    }
};

TEST_F(setup_outputs_test, the_setup_file_is_opened_by_the_options_and_the_steering_cycle) {
    struct open_case {
        const char* what;
        int ikolf, kout, irs, iwet;
        const char* sim;
        std::vector<std::string> lines;
    };
    const std::string head = " 3 3 10.0";
    const std::vector<open_case> cases{
        {"replaced", 0, 0, 2, 0, "case.sim", {head}},
        {"negative kout", 0, -1, 2, 0, "case.sim", {"old"}},
        {"no run-up", 0, 0, 1, 0, "case.sim", {"old"}},
        {"model-data output", 1, 0, 2, 0, "case.sim", {"old"}},
        {"beside an earlier total field", 0, 0, 2, -2, "case.sim", {"old", head}},
        {"first steering cycle", 0, 0, 2, -2, "run\\1swsteer.sim", {head}},
        {"later steering cycle", 0, 0, 2, -2, "run\\3swsteer.sim", {"old"}},
    };
    for (const auto& c : cases) {
        for (const char* n : {"total.wav", "swell.wav", "sea.wav"}) fs::remove(n);
        write("setup.wav", "old\n");
        make_grid(3, 3, [](int, int) { return 5.0f; });
        wm_.opts.ikolf = c.ikolf;
        wm_.opts.kout = c.kout;
        wm_.opts.irs = c.irs;
        wm_.opts.iwet = c.iwet;
        wm_.sim_name = c.sim;
        wm_.state.isteer = sim_steering(c.sim) ? 1 : 0;
        wm_.state.iidate = sim_steering_cycle(c.sim);
        console([&] { wave_open_field_outputs(wm_, 1); });
        wm_.outs = wave_text_outputs{};
        EXPECT_EQ(file_lines("setup.wav"), c.lines) << c.what;
        EXPECT_FALSE(fs::exists(temp_name_beside(std::string("setup.wav"), "part"))) << c.what;
    }
}

// A record computed on the quarter-turned grid: setup, run-up level and
// direction (turned round where the setup is negative) in input rows.
TEST_F(setup_outputs_test, a_record_writes_its_setup_run_up_and_direction_blocks_in_input_rows) {
    make_grid(
        3, 3, [](int, int) { return 5.0f; }, 10.0f, 1);
    wm_.grid.depth_max = 5.0f;
    wm_.opts.irs = 2;
    wm_.state.wave_index = 7;
    wave_fields& f = wm_.solver.fields;
    f.march_height.fill(0.4f);
    f.wave_dir.fill(10.0f);
    // setup of input cell (I, J): 0.004 (I + 3 (J - 1)) - 0.02, below 0.01
    // wherever the steeper run-up rule of a wet inner cell would apply
    auto eta = [](int I, int J) { return 0.004f * static_cast<float>(I + 3 * (J - 1)) - 0.02f; };
    for (int J = 1; J <= 3; ++J)
        for (int I = 1; I <= 3; ++I) put(f.march_setup, I, J, eta(I, J));
    console([&] {
        wave_open_field_outputs(wm_, 1);
        wave_write_step(wm_);
    });
    wm_.outs = wave_text_outputs{};
    const auto l = file_lines("setup.wav");
    ASSERT_EQ(l.size(), 1u + 1u + 9u);
    EXPECT_EQ(l[0], " 3 3 10.0");
    EXPECT_EQ(l[1], "      0     7");
    for (int J = 3; J >= 1; --J) {
        std::string s, r, d;
        for (int I = 1; I <= 3; ++I) {
            s += format_f(eta(I, J), 7, 3);
            // on still water the run-up level is the setup plus H/2
            r += format_f(eta(I, J) + 0.2f, 9, 4);
            // 10 degrees on the turned grid are 100 on the input grid
            d += format_f(eta(I, J) < 0.0f ? -80.0f : 100.0f, 6, 0);
        }
        const std::size_t row = static_cast<std::size_t>(3 - J);
        EXPECT_EQ(l[2 + row], s) << J;
        EXPECT_EQ(l[5 + row], r) << J;
        EXPECT_EQ(l[8 + row], d) << J;
    }
    // row J = 1 in whole: setdown everywhere, waves turned round
    EXPECT_EQ(l[4], " -0.016 -0.012 -0.008");
    EXPECT_EQ(l[10], "  -80.  -80.  -80.");
}

TEST_F(setup_outputs_test, negative_kout_writes_no_setup_blocks) {
    make_grid(3, 3, [](int, int) { return 5.0f; });
    wm_.opts.irs = 2;
    wm_.opts.kout = -1;
    console([&] {
        wave_open_field_outputs(wm_, 1);
        wave_write_step(wm_);
    });
    EXPECT_FALSE(fs::exists("setup.wav"));
    EXPECT_FALSE(fs::exists("radstress"));
}

TEST_F(setup_outputs_test, run_up_level_of_a_cell) {
    // Cell (2, 3) inside a 3 x 5 grid, or (2, 1) on its edge row, of a grid
    // 5 m deep; every other cell has the setup `around`.
    struct runup_case {
        const char* what;
        int j;
        float eta, H, Hs, W;
        int irs, irunup;
        float depth_file, depth_wl, around;
        int cell_type;
        float runup, setup_after;
    };
    const std::vector<runup_case> cases{
        {"irs 1: setup, water level and H/2", 3, 0.2f, 0.5f, 1.0f, 0.3f, 1, 0, 5.0f, 5.0f, 0.2f, 1, 0.75f,
         0.2f},
        {"irs 1, irunup 2: without the water level", 3, 0.2f, 0.5f, 1.0f, 0.3f, 1, 2, 5.0f, 5.0f, 0.2f, 1,
         0.45f, 0.2f},
        {"setup of 0.2 m: run-up 2.5 eta, with W", 3, 0.2f, 0.5f, 1.0f, 0.3f, 2, 0, 5.0f, 5.0f, 0.2f, 1, 0.8f,
         0.5f},
        {"irunup 2: without W", 3, 0.2f, 0.5f, 1.0f, 0.3f, 2, 2, 5.0f, 5.0f, 0.2f, 1, 0.5f, 0.2f},
        {"small waves without setup: none", 3, 0.0f, 0.1f, 1.0f, 0.0f, 2, 0, 5.0f, 5.0f, 0.0f, 1, 0.0f, 0.0f},
        {"waves above the water: eta = h = H/2", 3, 0.0f, 0.6f, 1.0f, 0.0f, 2, 0, 0.4f, 0.4f, 0.0f, 1, 0.6f,
         0.3f},
        {"no waves: no run-up", 3, 0.05f, 0.0f, 1.0f, 0.3f, 2, 0, 5.0f, 5.0f, 0.05f, 1, 0.0f, 0.05f},
        {"still water below the bed", 3, 0.05f, 0.0f, 1.0f, 0.3f, 2, 0, -1.0f, 0.5f, 0.05f, 1, 0.0f, 1.2f},
        {"edge row beside a lateral boundary", 1, 0.2f, 0.5f, 1.0f, 0.0f, 2, 0, 5.0f, 5.0f, 0.0f, 2, 0.45f,
         0.2f},
        {"edge row among wet cells", 1, 0.2f, 0.5f, 1.0f, 0.0f, 2, 0, 5.0f, 5.0f, 0.2f, 1, 0.45f, 0.2f},
        {"edge row next to dry cells", 1, 0.2f, 0.5f, 1.0f, 0.0f, 2, 0, 5.0f, 5.0f, 0.0f, 1, 0.5f, 0.2f},
    };
    for (const auto& c : cases) {
        make_grid(3, 5, [](int, int) { return 5.0f; });
        wave_grid& g = wm_.grid;
        wave_fields& f = wm_.solver.fields;
        wm_.opts.irs = c.irs;
        wm_.opts.irunup = c.irunup;
        wm_.spc.hs0 = c.Hs;
        wm_.spc.water_level = c.W;
        f.march_setup.fill(c.around);
        f.march_setup(2, c.j) = c.eta;
        f.wave_height.fill(c.H);
        g.depth_file(2, c.j) = c.depth_file;
        g.depth_wl(2, c.j) = c.depth_wl;
        g.cell_type(2, c.j) = c.cell_type;
        wm_.runup = wave_runup_work{};
        wave_runup_step(wm_);
        EXPECT_NEAR(wm_.runup.runup_level(2, c.j), c.runup, 1e-5) << c.what;
        EXPECT_NEAR(f.march_setup(2, c.j), c.setup_after, 1e-5) << c.what;
    }
}

TEST_F(setup_outputs_test, structure_cells_set_the_depth_of_the_run_up) {
    // A run-up cell 1.5 m above the water where the depth file reads 2 m:
    // still water stands below its top, so the setup rises to it.
    make_grid(3, 5, [](int, int) { return 2.0f; });
    wm_.structs.runup = {{2, 3, 1.5f}};
    wm_.opts.irs = 2;
    wm_.spc.water_level = 0.3f;
    wave_fields& f = wm_.solver.fields;
    f.march_setup.fill(0.05f);
    f.wave_height.fill(0.0f);
    wm_.grid.depth_wl(2, 3) = 0.2f;
    wave_runup_step(wm_);
    // eta = h - W - d = 0.2 - 0.3 + 1.5
    EXPECT_NEAR(f.march_setup(2, 3), 1.4f, 1e-5);
    EXPECT_NEAR(f.march_setup(2, 2), 0.05f, 1e-6);
}

// Pass 2, computed on the grid turned by a half turn, keeps on every input
// cell the larger setup and run-up of the two passes and the breaking of
// either: each pass computed alone gives the two values to compare with.
TEST_F(setup_outputs_test, the_second_pass_meets_the_first_pass_on_the_same_cells) {
    constexpr int NI = 4, NJ = 3;
    auto eta1 = [](int I, int J) { return 0.05f * static_cast<float>(I) + 0.01f * static_cast<float>(J); };
    auto eta2 = [](int I, int J) {
        return 0.05f * static_cast<float>(NI + 1 - I) + 0.02f * static_cast<float>(J);
    };
    auto H1 = [](int I, int) { return 1.0f - 0.2f * static_cast<float>(I); };
    auto H2 = [](int I, int) { return 0.2f * static_cast<float>(I); };
    auto brk1 = [](int I, int J) { return I == 2 && J == 1 ? 1 : 0; };
    auto brk2 = [](int I, int J) { return I == 3 && J == 3 ? 1 : 0; };
    struct result {
        std::vector<float> eta, runup;
        std::vector<int> brk;
    };
    // Fields of input cell (I, J) on the grid of orientation imod.
    auto pass = [&](int imod, int npass, auto eta, auto H, auto brk) {
        wave_grid& g = wm_.grid;
        g.imod = imod;
        orient_working_grid(g, 0.0f);
        wave_solver_shape(wm_.solver, g.ni, g.nj);
        wm_.state.npass = npass;
        wave_fields& f = wm_.solver.fields;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                put(f.march_setup, I, J, eta(I, J));
                put(f.wave_height, I, J, H(I, J));
                put(f.break_flag, I, J, brk(I, J));
            }
        wave_runup_step(wm_);
        result r;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                r.eta.push_back(at(f.march_setup, I, J));
                r.runup.push_back(at(wm_.runup.runup_level, I, J));
                r.brk.push_back(at(f.break_flag, I, J));
            }
        return r;
    };
    make_grid(NI, NJ, [](int, int) { return 5.0f; });
    wm_.opts.irs = 2;
    wm_.spc.water_level = 0.1f;
    wm_.state.itms = 4;
    const result alone1 = pass(0, 0, eta1, H1, brk1);
    const result alone2 = pass(2, 0, eta2, H2, brk2);
    pass(0, 1, eta1, H1, brk1);
    const result both = pass(2, 2, eta2, H2, brk2);
    for (std::size_t c = 0; c < both.eta.size(); ++c) {
        EXPECT_FLOAT_EQ(both.eta[c], std::max(alone1.eta[c], alone2.eta[c])) << c;
        EXPECT_FLOAT_EQ(both.runup[c], std::max(alone1.runup[c], alone2.runup[c])) << c;
        EXPECT_EQ(both.brk[c], std::max(alone1.brk[c], alone2.brk[c])) << c;
    }
    // the two passes differ, so the larger one was taken from either
    EXPECT_NE(alone1.eta, alone2.eta);
}

TEST_F(setup_outputs_test, a_second_pass_without_the_first_passs_setup_ends_the_run) {
    struct missing_case {
        const char* what;
        bool first_pass;
        int first_itms;
    };
    for (const missing_case c : {missing_case{"no first pass", false, 0},
                                 missing_case{"the first pass of another record", true, 2}}) {
        make_grid(3, 3, [](int, int) { return 5.0f; });
        wm_.opts.irs = 2;
        wm_.runup = wave_runup_work{};
        if (c.first_pass) {
            wm_.state.itms = c.first_itms;
            wm_.state.npass = 1;
            wave_runup_step(wm_);
        }
        wm_.state.itms = 3;
        wm_.state.npass = 2;
        fatal_console([&] { wave_runup_step(wm_); });
        bool said = false;
        for (const auto& l : log()) said = said || l.find("Internal error") != std::string::npos;
        EXPECT_TRUE(said) << c.what;
    }
}

TEST_F(setup_outputs_test, the_first_passs_swell_and_sea_are_turned_by_a_half_turn) {
    make_grid(3, 3, [](int, int) { return 5.0f; });
    wave_fields& f = wm_.solver.fields;
    auto value = [](int i, int j, int k) { return static_cast<float>(100 * k + 10 * i + j); };
    std::vector<wave_array<float>*> parts{&f.swell_height, &f.swell_period, &f.swell_dir,
                                          &f.sea_height,   &f.sea_period,   &f.sea_dir};
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) (*parts[k])(i, j) = value(i, j, static_cast<int>(k));
    wave_save_first_pass(wm_);
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ((*parts[k])(i, j), value(4 - i, 4 - j, static_cast<int>(k))) << k << " " << i << j;
}

}  // namespace
}  // namespace qel::wavetest
