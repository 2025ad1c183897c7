// The edge of the flats at the back of the sediment inlet example's bay
// (examples/inlet-sed on the mesh of scripts/make_inlet_2dm.py) as the
// tide falls: the flats drain into a row of shallower-than-bay cells while
// the drying rules hold the flats' cells at the drying depth, their outflow
// cut to what they hold above it. A cell held so runs only as fast as its
// faces let its water go; before, it kept the velocity its momentum gave it
// (1 m/s in 5 cm of water), which drove its neighbours at the edge to
// 1.3 to 1.5 m/s in 5 to 9 cm, where the capacity then eroded the bed by
// more than half the depth in a step. Six hours, through the first drying
// event: no wet cell shallower than 10 cm runs faster than 0.8 m/s (the
// tide's currents in the inlet reach 0.6 m/s), and no wet cell's bed moves
// by more than half its depth in a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sediment/sed_run_case.hpp"

namespace qel::sedtest {
namespace {

TEST(SedWettingEdge, CellsHeldAtTheDryingDepthRunNoFasterThanTheirFacesLetTheWaterGo) {
    const std::filesystem::path root = (std::filesystem::path(QEL_FIXTURES) / "../..").lexically_normal();
    card_case c("sed_wetting_edge");
    const std::string mesh = (c.dir() / "inlet.2dm").string();
    const std::string make = "python3 '" + (root / "scripts/make_inlet_2dm.py").string() + "' '" + mesh + "' >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream in(root / "examples/inlet-sed/inlet_sed.qecards");
    std::ostringstream text;
    text << in.rdbuf();
    std::string cards = text.str();
    const std::string day = "DURATION_RUN 24.0 hrs";
    ASSERT_NE(cards.find(day), std::string::npos);
    cards.replace(cards.find(day), day.size(), "DURATION_RUN 6.0 hrs");
    c.write("inlet_sed.qecards", cards);
    c.start("inlet_sed.qecards");
    model& m = c.m();
    const grid_geom& g = m.grid;
    const flow_state& fs = m.flow;
    const sed_state& ss = m.sedst;
    float fastest = 0.0f, fastest_h = 0.0f;
    int shallow = 0, large = 0;
    double when = 0.0;
    c.run([&] {
        for (int i = 1; i <= g.ncells; ++i) {
            if (fs.iwet(i) != 1) continue;
            if (std::fabs(ss.dzb(i)) > 0.5f * fs.h1(i)) ++large;
            if (!(fs.h(i) < 0.1f)) continue;
            ++shallow;
            const float s = std::hypot(fs.u(i), fs.v(i));
            if (s > fastest) {
                fastest = s;
                fastest_h = fs.h(i);
                when = m.ctrl.timehrs;
            }
        }
    });
    // the edge does dry and wet (924 wet cells shallower than 10 cm over the
    // steps; more while cells left at their floor were held wet there)
    ASSERT_GT(shallow, 500);
    EXPECT_LT(fastest, 0.8f) << "at " << when << " h in " << fastest_h << " m of water";
    EXPECT_EQ(large, 0);
}

}  // namespace
}  // namespace qel::sedtest
