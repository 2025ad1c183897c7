// End-of-step structure report: the four gate and weir outputs and the
// culvert lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/geometry_cart.hpp"
#include "struct_test_support.hpp"
#include "structures/structure_hooks.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::read_cards;

std::vector<std::pair<double, double>> records(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::pair<double, double>> r;
    double t = 0.0, q = 0.0;
    while (in >> t >> q) r.emplace_back(t, q);
    return r;
}

// Gates 1 (METH 1, open), 2 (METH 1, closed) and 3 (METH 3) and a METH-1
// weir on a 5 x 5 grid; two culverts.
TEST(StructUpdate, OneRecordPerStructureAndStepInOrder) {
    structtest::temp_dir dir;
    grid_geom g = testgrid::cart_grid({.nx = 5, .ny = 5, .depth = 2.0f, .geometry = false});
    geometry_cart(g);
    struct_state ss;
    read_cards(
        "TIDE_GATE 3 1 2 3 7 9 17 1 1 1 1 0.8 0.8 1 -2 1 1 0.8 0.8 1 -2 1 1 0.8 0.8 1 -2 1\n"
        "WEIR 1 1 19 1 2 1 1 1 0 1\n"
        "CULVERT 2 1 5 2 0 2 1 -2 -2 10 0.5 1 0.5 1 0.04 0.02 0 0 21 25 2 0 2 1 -2 -2 10 0.5 1 0.5 1 0.04 "
        "0.02 0 0\n",
        ss);
    struct_init(g, ss, 1.0e-6f);
    ASSERT_EQ(ss.tg.ntidegate, 3);
    // a method of neither law (the cards refuse one; the report passes it by)
    ss.tg.tg_meth(3) = 3;
    struct_report_to(dir.file("run"), true, ss);
    flow_state fs;
    flow_ctrl fc;
    ss.tg.tg_open(1) = 1;
    ss.tg.tg_q.fill(0.5f);
    ss.wr.wr_q(1) = -0.25f;
    ss.tg.tg_qtotal(3) = 7.0f;
    ss.cv.cv_q(1) = 1.04403f;
    ss.cv.cv_q(2) = -2.5f;
    std::vector<std::string> lines;
    for (const double t : {3600.0, 7200.0}) {
        fc.timesecs_dbl = t;
        const auto got = structtest::logged_lines([&] { struct_update(g, fc, fs, ss); });
        lines.insert(lines.end(), got.begin(), got.end());
    }
    // faces 10 m long on side B
    const auto gates = records(dir.file("run_gate_meth1.txt"));
    ASSERT_EQ(gates.size(), 4u);
    EXPECT_DOUBLE_EQ(gates[0].first, 1.0);
    EXPECT_NEAR(gates[0].second, 5.0, 1e-6);
    EXPECT_EQ(gates[1].second, 0.0);  // a closed gate still writes its record
    EXPECT_DOUBLE_EQ(gates[2].first, 2.0);
    EXPECT_EQ(ss.tg.tg_qtotal(3), 7.0f);
    EXPECT_TRUE(records(dir.file("run_gate_meth2.txt")).empty());
    const auto weirs = records(dir.file("run_weir_meth1.txt"));
    ASSERT_EQ(weirs.size(), 2u);
    EXPECT_NEAR(weirs[1].second, -2.5, 1e-6);
    EXPECT_EQ(lines,
              std::vector<std::string>(
                  {"   Culvert    1 Flow     1.04403 m^3/s", "   Culvert    2 Flow    -2.50000 m^3/s",
                   "   Culvert    1 Flow     1.04403 m^3/s", "   Culvert    2 Flow    -2.50000 m^3/s"}));
    // every record is on disk at once (a killed run keeps them); a hot start
    // appends, a cold start replaces
    struct_report_to(dir.file("run"), false, ss);
    struct_update(g, fc, fs, ss);
    EXPECT_EQ(records(dir.file("run_gate_meth1.txt")).size(), 6u);
    struct_report_to(dir.file("run"), true, ss);
    struct_update(g, fc, fs, ss);
    EXPECT_EQ(records(dir.file("run_gate_meth1.txt")).size(), 2u);
}

}  // namespace
}  // namespace qel
