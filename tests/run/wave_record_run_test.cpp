// End-to-end runs of the wave model's record loop: a wave-only run over the
// records of its spectrum file, and the exit status of a spectrum file
// beyond the model's limits with standard input closed.
#include <gtest/gtest.h>

#include <string>

#include "program_fixture.hpp"

namespace {

class WaveRecordRun : public qel::runtest::program_fixture {
protected:
    WaveRecordRun() : program_fixture("qel_wave_records_") {}

    void write_case(const std::string& spec) {
        write("case.sim", "QEL       0 0 0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\n");
        write("case.opt", "0 0 0 0 0\n0\n");
        write("case.dep", "3 3 10.0\n2 2 2\n2 2 2\n2 2 2\n");
        write("case.spc", spec);
    }
};

TEST_F(WaveRecordRun, EveryRecordThenANormalEnd) {
    write_case("1 2\n0.1\n1 0 0 0.1 0\n1 1\n2 0 0 0.1 0\n1 1\n");
    EXPECT_EQ(run("case.sim"), 0);
    EXPECT_EQ(count("stdout.txt", "inside time loop, itms =  2"), 1);
    EXPECT_EQ(count("stdout.txt", "Wave Input Index =       2"), 1);
    EXPECT_TRUE(lines("stderr.txt").empty());
}

TEST_F(WaveRecordRun, TooManyFrequenciesEndWithStatusOneWithoutWaiting) {
    std::string freqs;
    for (int k = 1; k <= 51; ++k) freqs += std::to_string(0.01 * k) + " ";
    write_case("51 35\n" + freqs + "\n");
    EXPECT_EQ(run("case.sim", 20), 1);
    const auto out = lines("stdout.txt");
    const long at = find(out, "ERROR: Number of input frequencies  51");
    ASSERT_GE(at, 0);
    EXPECT_EQ(out[static_cast<std::size_t>(at + 1)], "  is larger than then maximum value of  50");
    EXPECT_FALSE(has_line("stdout.txt", "   Press any key to continue."));
}

}  // namespace
