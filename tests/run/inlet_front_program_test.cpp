// The speeds at a wetting front are those of the water that reaches it.
// The small inlet of scripts/make_inlet_2dm.py with the cards of
// examples/inlet (a tide of 0.5 m ramped in over two hours, steps of
// 180 s), two time levels, the first 3.5 hours: the cells along the back
// of the barrier island, their beds 0.17 m above the still water, wet on
// the flood and dry on the ebb, while the tide runs through the throat at
// up to 0.4 m/s. With the default advection and with POWERLAW the largest
// speed of the step lines stays below 0.6 m/s and that of the hourly
// records below 0.5 m/s, and no step is repeated at a shorter length.
// Before, a cell the ebb had left at its floor stayed wet there, its level
// bed + 0.05 m up to 0.24 m above the water beside it, and pushed the bay
// cell beside it to 1.26 m/s (default) and 2.66 m/s (POWERLAW), the
// record of 3 h to 0.87 m/s with POWERLAW, with steps halved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

struct front_case {
    const char* name;
    const char* card;
};

void PrintTo(const front_case& c, std::ostream* os) {
    *os << c.name;
}

class InletFront : public program_fixture, public ::testing::WithParamInterface<front_case> {
protected:
    InletFront() : program_fixture("qel_inlet_front_") {}
};

TEST_P(InletFront, TheFrontBehindTheBarrierRunsNoFasterThanTheTide) {
    int code = 0;
    const std::string made = testfiles::make_inlet_mesh(dir_ / "inlet.2dm", code);
    ASSERT_EQ(code, 0) << made;
    copy_example("inlet", "inlet.qecards",
                 {{"DURATION_RUN [^\n]*", "DURATION_RUN 3.5 hrs"},
                  {"END_PARAMETERS", std::string(GetParam().card) + "END_PARAMETERS"}});
    ASSERT_EQ(run("inlet.qecards", 120), 0) << (dir_ / "stdout.txt");

    // the largest |u| and |v| of each step's line "WSE(i)= ..., U(j)= ..., V(k)= ..."
    const std::regex uv(R"(U\(\s*\d+\)=\s*(-?[0-9.]+), V\(\s*\d+\)=\s*(-?[0-9.]+))");
    double top = 0.0;
    int steps = 0;
    for (const std::string& l : lines("QEL_DIAG.txt")) {
        std::smatch m;
        if (!std::regex_search(l, m, uv)) continue;
        ++steps;
        top = std::max({top, std::fabs(std::stod(m[1].str())), std::fabs(std::stod(m[2].str()))});
    }
    EXPECT_LT(top, 0.6) << "m/s in the step lines";
    EXPECT_EQ(steps, 70) << "step lines in 3.5 h of 180 s steps";
    const std::vector<std::string> out = lines("stdout.txt");
    EXPECT_EQ(
        std::count_if(out.begin(), out.end(),
                      [](const std::string& l) { return l.find("Time Step Reduced") != std::string::npos; }),
        0)
        << "steps repeated at a shorter length";

    const h5_records rec = all_records(dir_ / "inlet_vel.h5", "Simulation/Current_Magnitude");
    ASSERT_EQ(rec.t.size(), 4u);
    for (std::size_t r = 0; r < rec.t.size(); ++r) {
        const float m = *std::max_element(rec.v[r].begin(), rec.v[r].end());
        EXPECT_LT(m, 0.5f) << "m/s at a node at " << rec.t[r] << " h";
    }
}

INSTANTIATE_TEST_SUITE_P(Advection, InletFront,
                         ::testing::Values(front_case{"Default", ""},
                                           front_case{"Powerlaw", "ADVECTION_SCHEME POWERLAW\n"}),
                         [](const ::testing::TestParamInfo<front_case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace qel::runtest
