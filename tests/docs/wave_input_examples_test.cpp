// The wave model's input files as docs/CARDS.md gives them: each example is
// taken from the reference as it stands and run with the program. The
// beach of the `.sim`, `.opt`, `.dep` and `.spc` examples runs and enters
// at the height its spectrum gives; the keyword form of the options runs
// the same waves; the spectra at two points give the edge the two heights
// at their ends; the mud field and the structure line take energy from the
// waves behind them and not before; and all of them together run as one
// case.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cards_examples.hpp"
#include "wave/kolf_reader.hpp"

namespace {

namespace fs = std::filesystem;

using qel::doctest::project_root;

using qel::doctest::code_after;

constexpr int NI = 10, NJ = 6;

class WaveInputExamples : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / (std::string("wave_examples_") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        sim_ = code_after("`.sim` (keyword in columns 1 to 6");
        ASSERT_TRUE(sim_.starts_with("QEL ")) << sim_;
        write("beach.opt", code_after("#### `.opt`: the wave options", 1));
        write("beach.dep", code_after("`.dep`: `ni nj dx [dy]`"));
        write("beach.spc", code_after("`.spc` (or `.eng`)"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        ASSERT_FALSE(text.empty()) << name << ": no example found in docs/CARDS.md";
        std::ofstream(dir_ / name) << text;
    }

    // Runs the program on beach.sim with `more` lines; the heights of the
    // last record, cell (i, j) at (j - 1) NI + i - 1, empty when the run
    // failed.
    std::vector<float> run(const std::string& more = "") {
        write("beach.sim", sim_ + more);
        const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QEL_EXE) +
                                "' beach.sim </dev/null >stdout.txt 2>&1";
        const int st = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << (dir_ / "stdout.txt");
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return {};
        const auto d =
            qel::wavetest::read_kolf_dataset((dir_ / "beach_waves_out.h5").string(), "Height", NI * NJ);
        EXPECT_TRUE(d.found);
        return d.last;
    }
    static float at(const std::vector<float>& h, int i, int j) {
        return h[static_cast<std::size_t>((j - 1) * NI + i - 1)];
    }
    std::vector<std::string> console() const {
        std::ifstream in(dir_ / "stdout.txt");
        std::vector<std::string> l;
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    }
    bool said(const std::string& start) const {
        const auto l = console();
        return std::any_of(l.begin(), l.end(), [&](const std::string& s) { return s.starts_with(start); });
    }

    fs::path dir_;
    std::string sim_;
};

// The beach enters at the 1.0 m of its spectrum (4 sqrt(6.0 x 0.02 x pi/6))
// along its whole edge and shoals towards the shore; the keyword form of the
// options runs the same waves and writes the breaking dissipation it asks for.
TEST_F(WaveInputExamples, TheBeachRunsAndTheTwoFormsOfTheOptionsAgree) {
    const auto plain = run();
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(NI * NJ));
    for (int j = 1; j <= NJ; ++j) EXPECT_NEAR(at(plain, 1, j), 1.0f, 0.03f) << j;
    EXPECT_TRUE(qel::wavetest::read_kolf_dataset((dir_ / "beach_waves_out.h5").string(), "RadStress").found);

    const std::string keyword = code_after("#### `.opt`: the wave options", 2);
    ASSERT_NE(keyword.find("!ikolf"), std::string::npos) << keyword;
    write("beach.opt", keyword);
    const auto kw = run();
    ASSERT_EQ(kw.size(), plain.size());
    for (std::size_t c = 0; c < kw.size(); ++c) EXPECT_NEAR(kw[c], plain[c], 1.0e-4f) << c;
    const auto diss = qel::wavetest::read_kolf_dataset((dir_ / "beach_waves_out.h5").string(),
                                                       "Breaking_Dissipation", NI * NJ);
    ASSERT_TRUE(diss.found);
    for (float v : diss.last) EXPECT_LE(v, 0.0f);
}

// Spectra at the two ends of the edge, 1 m at (0, 0) and 2 m at (0, 120):
// the first cell of the edge, on the first point, gets 1 m; the last, 20 m
// from the second point, nearly 2 m.
TEST_F(WaveInputExamples, SpectraAtTwoPointsGiveTheEdgeTheirHeights) {
    const std::string head = "#### Spectra at boundary points";
    write("beach.spc", code_after(head, 1));
    write("beach.opt", code_after(head, 2));
    const auto h = run();
    ASSERT_EQ(h.size(), static_cast<std::size_t>(NI * NJ));
    EXPECT_NEAR(at(h, 1, 1), 1.0f, 0.05f);
    EXPECT_GT(at(h, 1, NJ), 1.8f);
    for (int j = 2; j <= NJ; ++j) EXPECT_GT(at(h, 1, j), at(h, 1, j - 1)) << j;
}

// The mud from the sixth column on and the floating breakwater along it
// lower the waves behind them and leave those before them as they were;
// the breakwater's draft is named as not acting.
TEST_F(WaveInputExamples, TheMudFieldAndTheStructureLineActBehindThem) {
    const auto plain = run();
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(NI * NJ));
    write("beach.mud", code_after("#### `MUD`: the mud field"));
    const auto mud = run("MUD   beach.mud\n");
    ASSERT_EQ(mud.size(), plain.size());
    write("beach.str", code_after("#### Structures, run-up, setup and overtopping"));
    const auto str = run("STRUC beach.str\n");
    ASSERT_EQ(str.size(), plain.size());
    EXPECT_TRUE(said("WARNING: The draft of a floating breakwater (type 3) does not act: 6 cell(s)"));
    for (int j = 2; j <= NJ - 1; ++j) {
        for (int i = 1; i <= 5; ++i) {
            EXPECT_NEAR(at(mud, i, j), at(plain, i, j), 1.0e-4f) << i << " " << j;
            EXPECT_NEAR(at(str, i, j), at(plain, i, j), 0.02f * at(plain, i, j)) << i << " " << j;
        }
        EXPECT_LT(at(mud, 9, j), at(plain, 9, j)) << j;
        EXPECT_LT(at(str, 7, j), 0.97f * at(plain, 7, j)) << j;
    }
}

// The wind file of the example, its header line ni nj first, is read: its
// wind changes the waves of the beach (a file the reader did not take
// would leave them as they are, or stop the run).
TEST_F(WaveInputExamples, TheWindFileIsReadFromItsHeader) {
    const auto plain = run();
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(NI * NJ));
    const std::string wind = code_after("#### Field files: `CURR`, `WIND`");
    ASSERT_TRUE(wind.starts_with("10 6\n")) << wind;
    write("beach.wnd", wind);
    const auto h = run("WIND  beach.wnd\n");
    ASSERT_EQ(h.size(), plain.size());
    float most = 0.0f;
    for (std::size_t c = 0; c < h.size(); ++c) most = std::max(most, std::fabs(h[c] - plain[c]));
    EXPECT_GT(most, 1.0e-3f);
}

// The short positional options line of docs/wave-inputs.md, the first few options ended
// by " /", runs the beach: the options it leaves out keep their defaults,
// none of observation cells among them (its fifth value once asked for three
// observation cells the file did not hold, and the run stopped).
TEST_F(WaveInputExamples, TheGuidesShortOptionsLineRuns) {
    std::ifstream in(project_root / "docs" / "wave-inputs.md");
    std::string text, line;
    while (std::getline(in, line)) text += line + " ";
    const std::string lead = "end the line with ` /` (`";
    const std::size_t at = text.find(lead);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = at + lead.size();
    const std::string opts = text.substr(from, text.find_first_of("`:", from) - from);
    ASSERT_TRUE(opts.ends_with(" /")) << opts;
    write("beach.opt", opts + "\n");
    write("beach.sim", sim_);
    const std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QEL_EXE) +
                            "' beach.sim </dev/null >stdout.txt 2>&1";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << (dir_ / "stdout.txt");
    EXPECT_TRUE(said("*** QEL-Wave run succesful ***"));
    EXPECT_FALSE(said("ERROR"));
}

// The case the reference sets up from its examples alone: spectra at two
// points, the mud field and the structure line in one run.
TEST_F(WaveInputExamples, AllTheExamplesRunTogether) {
    const std::string head = "#### Spectra at boundary points";
    write("beach.spc", code_after(head, 1));
    write("beach.opt", code_after(head, 2));
    write("beach.mud", code_after("#### `MUD`: the mud field"));
    write("beach.str", code_after("#### Structures, run-up, setup and overtopping"));
    const auto h = run("MUD   beach.mud\nSTRUC beach.str\n");
    ASSERT_EQ(h.size(), static_cast<std::size_t>(NI * NJ));
    EXPECT_NEAR(at(h, 1, 1), 1.0f, 0.05f);
    for (int j = 1; j <= NJ; ++j) EXPECT_LT(at(h, 7, j), at(h, 5, j)) << j;
}

}  // namespace
