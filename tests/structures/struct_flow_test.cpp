// Structure discharges and their terms in the flow systems, on small
// Cartesian grids of 10 m cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "grid/geometry_cart.hpp"
#include "struct_test_support.hpp"
#include "structures/structure_hooks.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::read_cards;

// A 3 x 3 grid with bed -2 m, the structures of the cards set up on it, and a
// flow state at rest at level 0, everything wet, depth 2 m.
struct flow_case {
    grid_geom g;
    struct_state ss;
    flow_state fs;
    flow_ctrl fc;

    explicit flow_case(const std::string& cards, int nx = 3, int ny = 3) {
        g = testgrid::cart_grid({.nx = nx, .ny = ny, .depth = 2.0f, .geometry = false});
        geometry_cart(g);
        read_cards(cards, ss);
        struct_init(g, ss, 1.0e-6f);
        const auto n = static_cast<std::size_t>(g.ncells_total);
        for (vec1<float>* a : {&fs.p, &fs.p1, &fs.p2, &fs.su, &fs.sv, &fs.sp, &fs.spu, &fs.spv, &fs.pp, &fs.u,
                               &fs.v, &fs.u1, &fs.v1, &fs.u2, &fs.v2, &fs.uv, &fs.dpx, &fs.dpy})
            a->assign(n, 0.0f);
        for (vec1<float>* a : {&fs.h, &fs.h1, &fs.h2}) a->assign(n, 2.0f);
        for (auto& a : fs.src_static) a.assign(n, 0.0f);
        fs.iwet.assign(n, 1);
        const auto nf = static_cast<std::size_t>(g.nmaxfaces);
        fs.acoef.resize(nf, n, 1.0f);
        fs.visk.resize(nf, n, 1.0f);
        fs.flux.resize(nf, n, 0.0f);
        fc.dtime = 10.0f;
        fc.time_levels = 1;
    }
    void level(int c, float eta) { fs.p(c) = 9.81f * eta; }
    // The face of cell c towards neighbour nb.
    int face(int c, int nb) const {
        for (int k = 1; k <= g.ncface(c); ++k)
            if (g.cell2cell(k, c) == nb) return k;
        return 0;
    }
};

// Gate at cell 5 facing +x (side A cell 6, side B cell 4): OPEN_HEIGHT 1,
// coefficients 0.8, bottom -2 m.
const std::string gate_cards = "TIDE_GATE 1 1 5 1 2 0.8 0.8 1 -2 1\n";
// METH-1 weir at cell 5 facing +x, crest 0 m.
const std::string weir_cards = "WEIR 1 1 5 1 2 1 1 1 0 1\n";
// Box culvert 2 m wide, 1 m high, 10 m long from cell 4 to cell 6, inverts
// -2 m, Darcy 0.04, entry 0.5 and exit 1.0 at both ends.
std::string culvert_cards(int flap = 0, const std::string& angles = "0 90") {
    return "CULVERT 1 4 6 2 " + std::to_string(flap) + " 2 1 -2 -2 10 0.5 1.0 0.5 1.0 0.04 0.02 " + angles +
           "\n";
}

TEST(StructFlow, GateDischargeIsTheOrificeLaw) {
    flow_case fc(gate_cards);
    ASSERT_EQ(fc.ss.tg.tg_face(1), 2);
    fc.ss.tg.tg_open(1) = 1;
    fc.level(6, 1.0f);
    fc.level(4, 0.5f);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    // against the orientation: q = -0.8 sqrt(2 g 0.5)
    EXPECT_NEAR(fc.ss.tg.tg_q(1), -2.5057f, 1e-4f);
    EXPECT_NEAR(fc.ss.tg.tg_dq_up(1), -2.5057f, 1e-4f);
    EXPECT_NEAR(fc.ss.tg.tg_dq_dn(1), 2.5057f, 1e-4f);
}

// Closed gate, a dry neighbour on either side: no discharge, no derivative.
TEST(StructFlow, ClosedGateOrDrySideGivesNothing) {
    for (const int dry : {0, 4, 6}) {
        flow_case fc(gate_cards);
        fc.ss.tg.tg_open(1) = dry == 0 ? 0 : 1;
        if (dry != 0) fc.fs.iwet(dry) = 0;
        fc.level(6, 1.0f);
        fc.level(4, 0.5f);
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        EXPECT_EQ(fc.ss.tg.tg_q(1), 0.0f) << dry;
        EXPECT_EQ(fc.ss.tg.tg_dq_up(1), 0.0f) << dry;
        EXPECT_EQ(fc.ss.tg.tg_dq_dn(1), 0.0f) << dry;
    }
}

// An EBB gate passes water only from side B towards its ORIENTATION face:
// open (as the wetting and drying left it at the start of the step) while
// the water beyond the face stands higher, it passes nothing and gives the
// pressure correction no link; a gate that is always open passes it back.
struct one_way_case {
    const char* name;
    std::string schedule;
    float west, east;  // levels of side B (cell 4) and side A (cell 6)
    int sign;          // of the discharge
};

class OneWayGate : public testing::TestWithParam<one_way_case> {};

TEST_P(OneWayGate, PassesWaterTowardsItsFaceOnly) {
    const one_way_case& c = GetParam();
    flow_case fc(gate_cards + c.schedule);
    fc.ss.tg.tg_open(1) = 1;
    fc.level(4, c.west);
    fc.level(6, c.east);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    const tidegate& tg = fc.ss.tg;
    if (c.sign == 0) {
        EXPECT_EQ(tg.tg_q(1), 0.0f) << c.name;
        EXPECT_EQ(tg.tg_dq_up(1), 0.0f) << c.name;
        EXPECT_EQ(tg.tg_dq_dn(1), 0.0f) << c.name;
        struct_bound_pp(fc.g, fc.fc, fc.ss, fc.fs);
        EXPECT_EQ(fc.fs.su(4), 0.0f) << c.name;
        EXPECT_EQ(fc.fs.su(6), 0.0f) << c.name;
    } else {
        EXPECT_NEAR(tg.tg_q(1), c.sign * 0.8f * 4.429447f * std::sqrt(0.5f), 1e-4f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneWayGate,
    testing::Values(one_way_case{"ebb, side B higher", "TIDE_GATE_OPERATION_SCHEDULE 3 0\n", 1.0f, 0.5f, 1},
                    one_way_case{"ebb, side A higher", "TIDE_GATE_OPERATION_SCHEDULE 3 0\n", 0.5f, 1.0f, 0},
                    one_way_case{"always open, side A higher", "", 0.5f, 1.0f, -1}));

// At slack water the derivative is bounded, not ~1e15: below a head of
// 1e-4 m the root law is the straight line q = c dh / sqrt(1e-4) through
// zero, with its slope as derivative; above it the root law itself.
TEST(StructFlow, GateDischargeNearEqualLevelsIsBoundedAndContinuous) {
    const float gc = 0.8f * 4.429447f;
    struct head_case {
        float dh, q, dq;
    };
    for (const head_case& h :
         {head_case{0.0f, 0.0f, gc / 0.01f}, head_case{5.0e-5f, gc * 5.0e-3f, gc / 0.01f},
          head_case{1.0e-4f, gc * 0.01f, 0.5f * gc / 0.01f},
          head_case{4.0e-4f, gc * 0.02f, 0.5f * gc / 0.02f}}) {
        flow_case fc(gate_cards);
        fc.ss.tg.tg_open(1) = 1;
        fc.level(6, 0.5f);
        fc.level(4, 0.5f + h.dh);
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        EXPECT_NEAR(fc.ss.tg.tg_q(1), h.q, 0.01f * h.q + 1e-7f) << h.dh;
        EXPECT_NEAR(fc.ss.tg.tg_dq_up(1), h.dq, 0.01f * h.dq) << h.dh;
        EXPECT_NEAR(fc.ss.tg.tg_dq_dn(1), -h.dq, 0.01f * h.dq) << h.dh;
    }
}

struct weir_case {
    float up, down;  // levels of side B (cell 4) and side A (cell 6)
    float q;
};

class WeirDischarge : public testing::TestWithParam<weir_case> {};

TEST_P(WeirDischarge, IsTheSubmergedWeirLaw) {
    flow_case fc(weir_cards);
    ASSERT_EQ(fc.g.zb(5), 0.0f);
    fc.level(4, GetParam().up);
    fc.level(6, GetParam().down);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    EXPECT_NEAR(fc.ss.wr.wr_q(1), GetParam().q, 1e-4f);
    if (GetParam().q == 0.0f) {
        EXPECT_EQ(fc.ss.wr.wr_dq_up(1), 0.0f);
        EXPECT_EQ(fc.ss.wr.wr_dq_dn(1), 0.0f);
    } else {
        // the derivatives are those of the discharge (central differences)
        const int up = GetParam().up >= GetParam().down ? 4 : 6;
        const auto dq = [&](int cell) {
            const float e = 1e-3f, eta = fc.fs.p(cell) / 9.81f;
            fc.level(cell, eta + e);
            struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
            const float qp = fc.ss.wr.wr_q(1);
            fc.level(cell, eta - e);
            struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
            const float qm = fc.ss.wr.wr_q(1);
            fc.level(cell, eta);
            return (qp - qm) / (2.0f * e);
        };
        const float d_up = dq(up), d_dn = dq(10 - up);
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        EXPECT_NEAR(fc.ss.wr.wr_dq_up(1), d_up, 0.01f * std::abs(d_up));
        EXPECT_NEAR(fc.ss.wr.wr_dq_dn(1), d_dn, 0.01f * std::abs(d_dn));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WeirDischarge,
                         testing::Values(weir_case{0.0f, -0.2f, 0.0f}, weir_case{-0.1f, -0.3f, 0.0f},
                                         // H = 0.5, D = 0.1: (1 - exp(-1.7)) sqrt(g) 0.5^1.5
                                         weir_case{0.5f, 0.4f, 0.90507f}, weir_case{0.4f, 0.5f, -0.90507f}));

TEST(StructFlow, BoxCulvertFullFlowAndRelaxation) {
    flow_case fc(culvert_cards());
    fc.level(4, 0.1f);
    fc.level(6, 0.0f);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    const culvert& cv = fc.ss.cv;
    // K = A sqrt(2 g / (Ke + Kx + f L / (4 Rh))) = 6.6030, Q = K sqrt(0.1)
    EXPECT_NEAR(cv.cv_q(1), 0.5f * 2.0881f, 1e-3f);
    EXPECT_NEAR(cv.cv_dq1(1), 10.440f, 2e-3f);
    EXPECT_NEAR(cv.cv_dq2(1), -10.440f, 2e-3f);
    EXPECT_NEAR(cv.cv_vel(1), 2.0881f / 2.0f, 1e-3f);
    EXPECT_EQ(culvert_line(1, cv.cv_q(1)), "   Culvert    1 Flow     1.04403 m^3/s");
    EXPECT_EQ(culvert_line(1, cv.cv_q(1)).size(), 38u);
    // the reverse flow is the mirror
    fc.level(4, 0.0f);
    fc.level(6, 0.1f);
    fc.ss.cv.cv_q(1) = 0.0f;
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    EXPECT_NEAR(cv.cv_q(1), -0.5f * 2.0881f, 1e-3f);
    EXPECT_NEAR(cv.cv_dq1(1), 10.440f, 2e-3f);
    EXPECT_NEAR(cv.cv_dq2(1), -10.440f, 2e-3f);
}

struct culvert_zero_case {
    std::string name;
    int flap;
    float eta4, eta6;
    bool zero;  // all four fields 0 at once
};

class CulvertCutOff : public testing::TestWithParam<culvert_zero_case> {};

TEST_P(CulvertCutOff, SetsEveryFieldToZero) {
    const culvert_zero_case& c = GetParam();
    flow_case fc(culvert_cards(c.flap));
    fc.ss.cv.cv_q(1) = 3.0f;
    fc.ss.cv.cv_vel(1) = 1.0f;
    fc.level(4, c.eta4);
    fc.level(6, c.eta6);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    const culvert& cv = fc.ss.cv;
    if (c.zero) {
        EXPECT_EQ(cv.cv_q(1), 0.0f) << c.name;
        EXPECT_EQ(cv.cv_dq1(1), 0.0f) << c.name;
        EXPECT_EQ(cv.cv_dq2(1), 0.0f) << c.name;
        EXPECT_EQ(cv.cv_vel(1), 0.0f) << c.name;
    } else {
        EXPECT_GT(cv.cv_q(1), 1.5f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CulvertCutOff,
                         testing::Values(culvert_zero_case{"flap, end 2 higher", 1, 0.0f, 0.1f, true},
                                         culvert_zero_case{"flap, end 1 higher", 1, 0.1f, 0.0f, false},
                                         culvert_zero_case{"below the inverts", 0, -1.96f, -1.99f, true}));

TEST(StructFlow, CulvertAtEqualLevelsHalvesItsDischarge) {
    flow_case fc(culvert_cards());
    fc.ss.cv.cv_q(1) = 2.0f;
    fc.level(4, 0.3f);
    fc.level(6, 0.3f);
    for (const float expect : {1.0f, 0.5f, 0.25f}) {
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        EXPECT_EQ(fc.ss.cv.cv_q(1), expect);
        EXPECT_EQ(fc.ss.cv.cv_vel(1), 0.0f);
        EXPECT_EQ(fc.ss.cv.cv_dq1(1), 0.0f);
    }
}

TEST(StructFlow, DryCulvertEndStopsTheFlowButKeepsTheVelocity) {
    flow_case fc(culvert_cards());
    fc.fs.iwet(6) = 0;
    fc.level(4, 0.1f);
    fc.level(6, 0.0f);
    struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
    EXPECT_EQ(fc.ss.cv.cv_q(1), 0.0f);
    EXPECT_EQ(fc.ss.cv.cv_dq1(1), 0.0f);
    EXPECT_NEAR(fc.ss.cv.cv_vel(1), 1.04403f, 1e-3f);
}

// Free-surface regimes: a free outlet runs at the critical discharge of the
// barrel, which the circular section reproduces for a half-full pipe.
TEST(StructFlow, CulvertFreeOutletRunsAtCriticalFlow) {
    flow_case fc("CULVERT 1 4 6 1 0 2 2 -2 -2 10 0.5 1.0 0.5 1.0 0.04 0.02 0 0\n");
    // head 1.5 m over the inlet invert: y = 0.6666 * 1.5 = 1 m, half full
    fc.level(4, -0.5f);
    fc.level(6, -2.5f);
    fc.fs.p(6) = 9.81f * -2.5f;
    struct_flow(fc.g, 0.0f, fc.fs, fc.ss);
    const float y = 0.6666f * 1.5f;
    const float r = 1.0f;
    const float th = std::acos((r - y) / r);
    const float s = std::sqrt(r * r - (y - r) * (y - r));
    const float a = r * r * th - (r - y) * s;
    const float t = 2.0f * s;
    EXPECT_NEAR(2.0f * fc.ss.cv.cv_q(1), a * std::sqrt(9.81f * a / t), 1e-3f);
    EXPECT_EQ(fc.ss.cv.cv_dq2(1), 0.0f);
}

// A free outlet (the water beyond below the outlet's invert) takes the
// smaller of the barrel's friction-limited discharge
// A sqrt(2 g dh / (Ke + Kx + 2 g n^2 L / R^(4/3))) and the critical
// discharge A sqrt(g A / T). A box 2 m wide and high, inverts +0.1 m, water
// at 0.160 m upstream and 0.050 m beyond: y = 0.6666 x 0.06 m; 30 m of
// barrel hold the flow to the friction law, 3 m do not.
TEST(StructFlow, CulvertFreeOutletTakesTheSmallerOfFrictionAndCriticalFlow) {
    for (const float len : {30.0f, 3.0f}) {
        flow_case fc("CULVERT 1 4 6 2 0 2 2 0.1 0.1 " + std::to_string(len) +
                     " 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n");
        fc.level(4, 0.16f);
        fc.level(6, 0.05f);
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        const float y = 0.6666f * 0.06f, a = 2.0f * y, rh = a / (2.0f * y + 2.0f);
        const float qc = a * std::sqrt(9.81f * a / 2.0f);
        const float qf =
            a * std::sqrt(19.62f * 0.11f / (1.0f + len * 19.62f * 0.02f * 0.02f / std::pow(rh, 1.3333f)));
        const culvert& cv = fc.ss.cv;
        EXPECT_NEAR(2.0f * cv.cv_q(1), std::min(qc, qf), 1e-4f) << len;
        if (len > 10.0f) {
            EXPECT_LT(qf, 0.6f * qc);
            // the friction law depends on the water beyond as well
            EXPECT_LT(cv.cv_dq2(1), 0.0f);
        } else {
            EXPECT_GT(qf, qc);
            EXPECT_EQ(cv.cv_dq2(1), 0.0f);
        }
    }
}

// A barrel rising to an outlet whose crown stands above the water upstream
// cannot run full at its outlet, though its inlet is submerged: it runs at the
// critical discharge over the outlet's invert, finite, in either barrel shape.
TEST(StructFlow, AdverseBarrelWithItsOutletCrownAboveTheWaterRunsAtCriticalFlow) {
    for (const std::string type : {"2", "1"}) {
        // inverts -2 m (end 1, cell 4) and -0.9 m (end 2, cell 6), 1 m high
        // (a box 2 m wide, a pipe 1 m across)
        const std::string width = type == "2" ? "2" : "1";
        flow_case fc("CULVERT 1 4 6 " + type + " 0 " + width +
                     " 1 -2 -0.9 10 0.5 1.0 0.5 1.0 0.04 0.02 0 90\n");
        fc.level(4, -0.4f);  // 1.6 m over the inlet invert, 0.5 m below the outlet crown
        fc.level(6, -1.0f);  // below the outlet invert: free outlet
        struct_flow(fc.g, 0.05f, fc.fs, fc.ss);
        const culvert& cv = fc.ss.cv;
        ASSERT_TRUE(std::isfinite(cv.cv_q(1))) << "type " << type;
        ASSERT_TRUE(std::isfinite(cv.cv_dq1(1))) << "type " << type;
        // critical depth over the outlet invert: y = 2/3 * 0.5 m
        const float y = 0.6666f * 0.5f;
        if (type == "2") {
            EXPECT_NEAR(2.0f * cv.cv_q(1), 2.0f * y * std::sqrt(9.81f * y), 1e-3f);
        } else {
            EXPECT_GT(cv.cv_q(1), 0.0f);
        }
        EXPECT_EQ(cv.cv_dq2(1), 0.0f) << "type " << type;
    }
}

// ---- momentum terms ----------------------------------------------------------

struct jet_case {
    float q;
    float su6, su4;  // jet at the +x and -x neighbours, per face length
};

class GateJet : public testing::TestWithParam<jet_case> {};

TEST_P(GateJet, NeighboursGetTheJetAndLoseTheirLinks) {
    flow_case fc(gate_cards);
    fc.ss.tg.tg_open(1) = 1;
    fc.ss.tg.tg_q(1) = GetParam().q;
    struct_bound_uv(fc.g, fc.fc, fc.ss, fc.fs);
    const float len = 10.0f;
    const flow_state& fs = fc.fs;
    EXPECT_NEAR(fs.su(6), len * GetParam().su6, 1e-4f);
    EXPECT_NEAR(fs.su(4), len * GetParam().su4, 1e-4f);
    for (const int nb : {4, 6}) {
        EXPECT_NEAR(fs.spu(nb), -len * 1.5f, 1e-4f) << nb;
        EXPECT_EQ(fs.spv(nb), -1.0f) << nb;  // the removed link
    }
    for (const int nb : {2, 8}) {
        EXPECT_EQ(fs.sv(nb), 0.0f) << nb;
        EXPECT_NEAR(fs.spv(nb), -len * 1.5f, 1e-4f) << nb;
        EXPECT_EQ(fs.spu(nb), -1.0f) << nb;
    }
    for (const int nb : {2, 4, 6, 8}) EXPECT_EQ(fs.acoef(fc.face(nb, 5), nb), 0.0f) << nb;
}

INSTANTIATE_TEST_SUITE_P(Cases, GateJet,
                         testing::Values(jet_case{1.5f, 1.125f, 0.0f}, jet_case{-1.5f, 0.0f, -1.125f}));

TEST(StructMomentum, ClosedGateLeavesTheSystemAlone) {
    flow_case fc(gate_cards);
    fc.ss.tg.tg_q(1) = 1.5f;
    struct_bound_uv(fc.g, fc.fc, fc.ss, fc.fs);
    for (int c = 1; c <= fc.g.ncells; ++c) {
        EXPECT_EQ(fc.fs.su(c), 0.0f);
        EXPECT_EQ(fc.fs.spu(c), 0.0f);
        for (int k = 1; k <= fc.g.ncface(c); ++k) EXPECT_EQ(fc.fs.acoef(k, c), 1.0f);
    }
}

TEST(StructMomentum, CulvertJetAlongItsOutflowAngle) {
    // 90 degrees at end 1, -1 degree at end 2
    flow_case fc(culvert_cards(0, "90 -1"));
    fc.ss.cv.cv_q(1) = -2.0f;
    fc.ss.cv.cv_vel(1) = -1.0f;
    struct_bound_uv(fc.g, fc.fc, fc.ss, fc.fs);
    EXPECT_NEAR(fc.fs.su(4), 0.0f, 1e-6f);
    EXPECT_NEAR(fc.fs.sv(4), 2.0f, 1e-6f);
    EXPECT_EQ(fc.fs.spu(4), -2.0f);
    EXPECT_EQ(fc.fs.spv(4), -2.0f);
    fc.ss.cv.cv_q(1) = 2.0f;
    fc.fs.su(6) = fc.fs.sv(6) = fc.fs.spu(6) = 0.0f;
    struct_bound_uv(fc.g, fc.fc, fc.ss, fc.fs);
    EXPECT_EQ(fc.fs.sv(6), 0.0f);
    EXPECT_EQ(fc.fs.spu(6), 0.0f);
}

TEST(StructMomentum, RubbleMoundForchheimerResistance) {
    flow_case fc("RUBBLE_MOUND 1 1 5 0.5 0.4 3\n");
    fc.ss.rm.rm_acoef(1) = 0.001f;
    fc.ss.rm.rm_bcoef(1) = 0.01f;
    fc.fs.uv.fill(1.0f);
    fc.fs.h.fill(2.0f);
    fc.fs.dpx(5) = 0.5f;
    fc.fs.su(5) = 99.0f;  // a source added earlier is discarded
    fc.fs.u1(5) = 0.3f;
    struct_bound_uv(fc.g, fc.fc, fc.ss, fc.fs);
    // D = (a + b |u|) g h A with A = 100 m^2
    EXPECT_NEAR(fc.fs.spu(5), -21.582f, 1e-3f);
    EXPECT_NEAR(fc.fs.spv(5), -21.582f, 1e-3f);
    for (const int nb : {2, 4, 6, 8}) EXPECT_NEAR(fc.fs.spu(nb), -10.791f, 1e-3f) << nb;
    EXPECT_EQ(fc.fs.spu(1), 0.0f);
    // time term h1 u1 A / dt and pressure gradient -dpx h A
    EXPECT_NEAR(fc.fs.su(5), 2.0f * 0.3f * 100.0f / 10.0f - 0.5f * 2.0f * 100.0f, 1e-3f);
}

// ---- pressure correction and the other hooks ------------------------------------

// An open gate cell (5, between side B cell 4 and side A cell 6) joins its
// sides as a row without storage: each side takes the discharge q L as its
// source and a link a = 2 |dq| L / g to the gate cell, whose own row passes
// on what it takes. After the solve the discharge is what entered from side
// B, which is what left to side A.
TEST(StructPressure, GateCellLinksItsSidesWithoutStorage) {
    for (const float q : {2.0f, 0.0f, -1.5f}) {
        SCOPED_TRACE(q);
        flow_case fc(gate_cards);
        fc.ss.tg.tg_open(1) = 1;
        fc.ss.tg.tg_q(1) = q;
        fc.ss.tg.tg_dq_up(1) = 3.0f;
        fc.ss.tg.tg_dq_dn(1) = -3.0f;
        fc.fs.iwet(5) = 0;
        fc.fs.sp(5) = -7.0f;  // a dry row before
        struct_bound_pp(fc.g, fc.fc, fc.ss, fc.fs);
        const float len = 10.0f, a = 2.0f * 3.0f / 9.81f * len;
        EXPECT_NEAR(fc.fs.su(4), -q * len, 1e-5f);
        EXPECT_NEAR(fc.fs.su(6), q * len, 1e-5f);
        EXPECT_EQ(fc.fs.sp(4), 0.0f);
        EXPECT_EQ(fc.fs.sp(6), 0.0f);
        EXPECT_EQ(fc.fs.su(5), 0.0f);
        EXPECT_EQ(fc.fs.sp(5), 0.0f);
        for (const int nb : {4, 6}) {
            EXPECT_NEAR(fc.fs.acoef(fc.face(5, nb), 5), a, 1e-5f) << nb;
            EXPECT_NEAR(fc.fs.acoef(fc.face(nb, 5), nb), a, 1e-5f) << nb;
        }
        // the rows of the solve: the wet cells and the linked gate cell
        EXPECT_EQ(struct_pp_rows(fc.ss, fc.fs)(5), 1);
        EXPECT_EQ(struct_pp_rows(fc.ss, fc.fs)(4), fc.fs.iwet(4));
        // a solve that left pp 1 at cell 4, -0.2 at cell 6 and their mean at
        // the gate cell moved q L + a (1 - 0.4) from side B and as much to A
        fc.fs.pp(4) = 1.0f;
        fc.fs.pp(5) = 0.4f;
        fc.fs.pp(6) = -0.2f;
        struct_pp_solved(fc.g, fc.ss, fc.fs);
        EXPECT_NEAR(fc.ss.tg.tg_q(1), q + a * 0.6f / len, 1e-5f);
        EXPECT_NEAR(fc.ss.tg.tg_q(1) * len, q * len + a * (0.4f + 0.2f), 1e-4f);
        EXPECT_EQ(fc.fs.pp(5), 0.0f);
    }
}

TEST(StructPressure, CulvertSourcesAndRubbleMoundStorage) {
    flow_case fc(culvert_cards() + "RUBBLE_MOUND 1 1 5 0.5 0.4 3\n");
    fc.ss.cv.cv_q(1) = 1.0f;
    fc.ss.cv.cv_dq1(1) = 9.81f;
    fc.ss.cv.cv_dq2(1) = -9.81f;
    fc.fs.p(5) = 3.0f;
    fc.fs.p1(5) = 1.0f;
    // the continuity's storage part of cell 5 as the step forms it,
    // -A (p - p1) / (g dt) = sp0p p + su0p (A = 100 m^2, dt = 10 s)
    const float c1 = fc.g.areap(5) / (9.81f * fc.fc.dtime);
    fc.fs.src_static[3](5) = -c1;
    fc.fs.src_static[4](5) = c1 * fc.fs.p1(5);
    struct_bound_pp(fc.g, fc.fc, fc.ss, fc.fs);
    EXPECT_FLOAT_EQ(fc.fs.su(4), -1.0f);
    EXPECT_FLOAT_EQ(fc.fs.sp(4), -1.0f);
    EXPECT_FLOAT_EQ(fc.fs.su(6), 1.0f);
    EXPECT_FLOAT_EQ(fc.fs.sp(6), -1.0f);
    // X = A (1 - n) / (g dt)
    EXPECT_NEAR(fc.fs.sp(5), 0.61162f, 1e-5f);
    EXPECT_NEAR(fc.fs.su(5), 0.61162f * 2.0f, 1e-5f);
}

// The cells on both flow sides of an open gate carry its discharge q over
// their depth, along the flow (q > 0 from side B, cell 4, to side A, cell 6;
// q < 0 back); the tangential velocity and other cells keep theirs.
TEST(StructHooks, CellsBesideTheGateCarryItsDischargeAndMoundViscosity) {
    flow_case fc(gate_cards + "RUBBLE_MOUND 1 1 1 0.5 0.4 3\n");
    fc.ss.tg.tg_open(1) = 1;
    fc.fs.u.fill(1.0f);
    fc.fs.v.fill(1.0f);
    fc.fs.h(4) = 2.5f;
    fc.ss.tg.tg_q(1) = 3.0f;
    struct_velface(fc.g, fc.ss, fc.fs);
    EXPECT_FLOAT_EQ(fc.fs.u(4), 3.0f / 2.5f);
    EXPECT_FLOAT_EQ(fc.fs.u(6), 3.0f / 2.0f);
    EXPECT_EQ(fc.fs.v(4), 1.0f);
    EXPECT_EQ(fc.fs.u(2), 1.0f);
    fc.ss.tg.tg_q(1) = -1.0f;
    struct_velface(fc.g, fc.ss, fc.fs);
    EXPECT_FLOAT_EQ(fc.fs.u(4), -1.0f / 2.5f);
    EXPECT_FLOAT_EQ(fc.fs.u(6), -1.0f / 2.0f);
    // a closed gate passes nothing and leaves the velocities
    fc.ss.tg.tg_open(1) = 0;
    fc.fs.u.fill(1.0f);
    struct_velface(fc.g, fc.ss, fc.fs);
    EXPECT_EQ(fc.fs.u(4), 1.0f);
    EXPECT_EQ(fc.fs.u(6), 1.0f);
    struct_eddyvis(fc.g, fc.ss, fc.fs);
    for (int k = 1; k <= fc.g.ncface(1); ++k) {
        EXPECT_EQ(fc.fs.visk(k, 1), 0.0f);
        const int nb = fc.g.cell2cell(k, 1);
        EXPECT_EQ(fc.fs.visk(fc.g.cell2cell_back(k, 1), nb), 0.0f);
    }
    EXPECT_EQ(fc.fs.visk(2, 5), 1.0f);
}

}  // namespace
}  // namespace qel
