// Structures in the salt and sediment systems and in the bed change.
#include "structures/struct_transport.hpp"

#include <gtest/gtest.h>

#include <string>

#include "grid/geometry_cart.hpp"
#include "struct_test_support.hpp"
#include "structures/structures_cards.hpp"

namespace qel {
namespace {

using structtest::read_cards;

struct transport_case {
    grid_geom g;
    struct_state ss;
    vec1<float> conc, susal, sp;
    mat1<float> acoef, ctk, rsk;

    explicit transport_case(const std::string& cards) {
        g = testgrid::cart_grid({.nx = 3, .ny = 3, .depth = 2.0f, .geometry = false});
        geometry_cart(g);
        read_cards(cards, ss);
        struct_init(g, ss, 1.0e-6f);
        const auto n = static_cast<std::size_t>(g.ncells_total);
        conc.assign(n, 0.0f);
        susal.assign(n, 0.0f);
        sp.assign(n, 0.0f);
        acoef.resize(static_cast<std::size_t>(g.nmaxfaces), n, 1.0f);
        ctk.resize(n, 1, 0.0f);
        rsk.resize(n, 1, 1.0f);
    }
};

const std::string culvert = "CULVERT 1 4 6 2 0 2 1 -2 -2 10 0.5 1.0 0.5 1.0 0.04 0.02 0 90\n";

// One step of the concentration of each cell, h1 A (C - C1) / dt = su + sp C,
// the links to the other cells cut: the water leaving a cell is accounted
// for by continuity through the new depth h = h1 - dt Q_out / A. The total
// mass h A C before and after the step must agree.
double mass_change(const transport_case& t, const vec1<float>& q_out_of_cell, const vec1<float>& c1,
                   const vec1<float>& su, const vec1<float>& sp) {
    const double area = 100.0, dt = 10.0, h1 = 2.0;
    double before = 0.0, after = 0.0;
    for (int c = 1; c <= t.g.ncells; ++c) {
        const double x = h1 * area / dt;
        const double cn = (x * c1(c) + su(c)) / (x - sp(c));
        const double h = h1 - dt * q_out_of_cell(c) / area;
        before += h1 * area * c1(c);
        after += h * area * cn;
    }
    return after - before;
}

// The sediment system iterated as the step does: the giving cell's outflow
// concentration (implicit on its own diagonal) and the receiver's source
// (from the last iterate) agree once converged.
double converged_sed_mass_change(transport_case& t, const vec1<float>& qout) {
    const double x = 2.0 * 100.0 / 10.0;
    vec1<float> c1(static_cast<std::size_t>(t.g.ncells_total), 0.0f);
    for (int c = 1; c <= t.g.ncells; ++c) c1(c) = t.ctk(c, 1);
    for (int it = 0; it < 40; ++it) {
        t.susal.fill(0.0f);
        t.sp.fill(0.0f);
        struct_sed(t.g, t.ss, 1, t.ctk, t.rsk, t.acoef, t.susal, t.sp);
        for (int c = 1; c <= t.g.ncells; ++c)
            t.ctk(c, 1) = static_cast<float>((x * c1(c) + t.susal(c)) / (x - t.sp(c)));
    }
    return mass_change(t, qout, c1, t.susal, t.sp);
}

TEST(StructTransport, SaltThroughACulvertIsConserved) {
    for (const float q : {2.0f, -2.0f}) {
        transport_case t(culvert);
        t.ss.cv.cv_q(1) = q;
        t.conc(4) = 10.0f;
        t.conc(6) = 30.0f;
        struct_sal(t.g, t.ss, t.conc, t.acoef, t.susal, t.sp);
        vec1<float> qout(static_cast<std::size_t>(t.g.ncells_total), 0.0f);
        qout(4) = q;
        qout(6) = -q;
        EXPECT_NEAR(mass_change(t, qout, t.conc, t.susal, t.sp), 0.0, 1e-3) << q;
        if (q < 0.0f) {
            // the receiving end 1 takes the inflow at end 2's salinity
            EXPECT_FLOAT_EQ(t.susal(4), 60.0f);
            EXPECT_FLOAT_EQ(t.sp(4), -2.0f);
            EXPECT_EQ(t.sp(6), 0.0f);
            EXPECT_EQ(t.susal(6), 0.0f);
        }
    }
}

TEST(StructTransport, SuspendedSedimentThroughACulvertIsConserved) {
    transport_case t(culvert);
    t.ss.cv.cv_q(1) = -2.0f;
    t.ctk(4, 1) = 0.1f;
    t.ctk(6, 1) = 0.3f;
    t.rsk(6, 1) = 0.4f;
    struct_sed(t.g, t.ss, 1, t.ctk, t.rsk, t.acoef, t.susal, t.sp);
    EXPECT_FLOAT_EQ(t.sp(4), -2.0f);
    EXPECT_FLOAT_EQ(t.susal(4), 0.24f);
    EXPECT_FLOAT_EQ(t.sp(6), 1.2f);  // the bed-load part stays behind
    vec1<float> qout(static_cast<std::size_t>(t.g.ncells_total), 0.0f);
    qout(6) = 2.0f;
    qout(4) = -2.0f;
    EXPECT_NEAR(converged_sed_mass_change(t, qout), 0.0, 1e-4);
}

TEST(StructTransport, WeirPassesTheSuspendedLoadAndCutsItsLinks) {
    // METH-1 weir at cell 5 facing +x; q = 0.5 from side B (cell 4) to A (6)
    transport_case t("WEIR 1 1 5 1 2 1 1 1 0 1\n");
    t.ss.wr.wr_q(1) = 0.5f;
    t.ctk(4, 1) = 0.2f;
    t.rsk(4, 1) = 0.5f;
    t.ctk(6, 1) = 0.1f;
    t.rsk(6, 1) = 1.0f;
    struct_sed(t.g, t.ss, 1, t.ctk, t.rsk, t.acoef, t.susal, t.sp);
    const float len = 10.0f;
    EXPECT_NEAR(t.susal(6), 0.05f * len, 1e-6f);
    EXPECT_NEAR(t.sp(6), -0.5f * len, 1e-6f);
    EXPECT_EQ(t.susal(4), 0.0f);
    EXPECT_NEAR(t.sp(4), 0.25f * len, 1e-6f);
    for (const int nb : {4, 6})
        for (int k = 1; k <= t.g.ncface(nb); ++k)
            if (t.g.cell2cell(k, nb) == 5) {
                EXPECT_EQ(t.acoef(k, nb), 0.0f);
            }
    // the faces across the closed sides stay linked
    for (int k = 1; k <= t.g.ncface(2); ++k)
        if (t.g.cell2cell(k, 2) == 5) {
            EXPECT_EQ(t.acoef(k, 2), 1.0f);
        }
    vec1<float> qout(static_cast<std::size_t>(t.g.ncells_total), 0.0f);
    qout(4) = 0.5f * len;
    qout(6) = -0.5f * len;
    t.acoef.fill(1.0f);
    EXPECT_NEAR(converged_sed_mass_change(t, qout), 0.0, 1e-4);
}

TEST(StructTransport, ClosedGateLeavesTheSystemsAlone) {
    transport_case t("TIDE_GATE 1 1 5 1 2 0.8 0.8 1 -2 1\n");
    t.ss.tg.tg_q(1) = 1.0f;
    t.conc.fill(20.0f);
    struct_sal(t.g, t.ss, t.conc, t.acoef, t.susal, t.sp);
    for (int c = 1; c <= t.g.ncells; ++c) {
        EXPECT_EQ(t.susal(c), 0.0f);
        EXPECT_EQ(t.sp(c), 0.0f);
        for (int k = 1; k <= t.g.ncface(c); ++k) EXPECT_EQ(t.acoef(k, c), 1.0f);
    }
}

TEST(StructBed, GateCellsKeepTheirBedAndMoundsFillTheirPores) {
    struct_state ss;
    read_cards("TIDE_GATE 1 1 5 1 2 0.8 0.8 1 -3 1\nRUBBLE_MOUND 1 1 7 0.5 0.4 3\n", ss);
    grid_geom g = testgrid::cart_grid({.nx = 3, .ny = 3, .depth = 2.0f, .geometry = false});
    struct_init(g, ss, 1.0e-6f);
    for (const int nsed : {1, 2}) {
        vec1<float> dzb(12, 0.01f);
        mat1<float> dzbk;
        dzbk.resize(12, 2, 0.01f);
        struct_sed_zero(ss, nsed, dzb, dzbk);
        EXPECT_EQ(dzb(5), 0.0f);
        EXPECT_NEAR(dzb(7), 0.025f, 1e-7f);
        EXPECT_EQ(dzb(1), 0.01f);
        EXPECT_EQ(dzbk(5, 2), nsed == 1 ? 0.01f : 0.0f) << nsed;
        EXPECT_NEAR(dzbk(7, 1), nsed == 1 ? 0.01f : 0.025f, 1e-7f) << nsed;
    }
    vec1<float> zhb(12, -5.0f);
    zhb(1) = -999.0f;
    struct_sed_init(ss, zhb);
    EXPECT_EQ(zhb(5), -3.0f);
    EXPECT_EQ(zhb(1), -999.0f);
}

}  // namespace
}  // namespace qel
