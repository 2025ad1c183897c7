// Sediment is kept on a tidal flat that dries: a flume open to a tide at
// its west end, its bed rising from 2 m depth to 1 m above still water at
// the east end, so that the flat dries on every ebb and wets on every
// flood. The sediment in the water (the load of the wet cells and the load
// a dry cell's water holds) and in the bed changes by what the concentration
// equation carried through the open boundary, and the balance log counts
// the same sediment in its cumulative and net rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sediment/bed_change.hpp"
#include "sediment/sed_run_case.hpp"
#include "sediment/bnd_open_faces.hpp"
#include "sediment/sed_balance_log.hpp"

namespace qel::sedtest {
namespace {

// 40 x 4 cells of 25 m, a tide of 1 m amplitude and one hour's period
// (ramped in over a quarter hour), three hours; currents of up to 0.96 m/s.
class tidal_flume : public card_case {
public:
    tidal_flume(const std::string& tag, const std::string& sediment) : card_case(tag) {
        constexpr int nx = 40, ny = 4;
        constexpr double dx = 25.0;
        std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                        std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < nx; ++k) t += num(dx) + "\n";
        t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int k = 0; k < ny; ++k) t += num(dx) + "\n";
        t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double x = i + 0.5;
                const double d = x < 10 ? 2.0 : 2.0 - 3.0 * (x - 10) / 30.0;
                t += num(d) + "\n";
            }
        t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) t += "1\n";
        write("flume.cart", t + "GRID_ACTIVITY_END\n");
        std::string west = std::to_string(ny) + "\n";
        for (int j = 0; j < ny; ++j) west += std::to_string(1 + j * nx) + (j + 1 < ny ? " " : "\n");
        write("flume.bid", "1\n" + west);
        write("flume.qecards", "QEL_VERSION 4.1\nGRID_FILE flume.cart\nHYDRO_TIMESTEP 30\nDURATION_RUN 3.0\n"
                               "DURATION_RAMP 0.25 hrs\n"
                               "BOUNDARY_BEGIN\nCELLSTRING flume.bid 1\nHARMONIC_BEGIN\nHARMONIC 360 1.0 0.0\nEND\n"
                               "BOUNDARY_END\nCALC_SEDIMENT_TRANSPORT ON\n" +
                                   sediment + "GLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n");
        start("flume.qecards");
    }
};

// Three tides with morphologic acceleration 10. The sediment of the model
// (kg): the load A h C/beta of every wet cell, the load every dry cell's
// water holds, and the bed's change since the start times (1 - n) rho_s /
// morfac. It changes by the sediment the concentration equation moved
// out through the open faces, F dt C_ghost, the ghost holding the
// concentration the face carried (the cell's after the last solve where
// water leaves), and the diffusion against the inflow where the tide
// enters: it is kept to 1e-5 of the exchange with the bed. A drying flat
// lost 2e-2 of it, its load dropping out of the water when a cell dried,
// and the flow's depths held at the drying depth another 4e-3; cells at
// most twice the drying depth deep that kept their concentration when a
// bed change altered their depth, and the bounds 0 <= C <= cap_max after
// the solves, made more, which the balance log showed in rows of their
// own: those rows now read 0 within rounding. The balance log's cumulative
// and net rows count that very sediment.
TEST(SedInletMass, DryingFlatKeepsItsSediment) {
    tidal_flume b("sed_inlet_mass", "SEDIMENT_GRAIN_SIZE 0.15\nTRANSPORT_FORMULA LUND-VARL\n"
                                    "SEDIMENT_INFLOW_BC CAPACITY\nMORPH_ACCEL_FACTOR 10\n");
    model& m = b.m();
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    const int n = g.ncells, nsed = m.sed.nsed;
    const double rhos = m.sed.rhosed;
    const double rho_bed = bed_density(m);
    const auto total = [&] { return sediment_held(m); };
    const double total0 = total();
    double out = 0.0, gross = 0.0, umax = 0.0;
    int dried = 0, wetted = 0;
    b.run([&] {
        const double dt = m.ctrl.dtime;
        each_open_face(g, m.bnd, [&](int c, int f, int gh) {
            const double q = static_cast<double>(m.flow.flux(f, c)) * dt;
            for (int k = 1; k <= nsed; ++k) out += q * ss.Ctk(gh, k);
        });
        // and what the solves diffused out where the tide enters
        out += rhos * ss.inflow_diff_step[0];
        for (int i = 1; i <= n; ++i) {
            umax = std::max(umax, static_cast<double>(m.flow.uv(i)));
            gross += rho_bed * g.areap(i) * std::fabs(ss.dzb(i));
            dried += m.flow.iwet1(i) != 0 && m.flow.iwet(i) == 0;
            wetted += m.flow.iwet1(i) == 0 && m.flow.iwet(i) != 0;
        }
    });
    ASSERT_GT(umax, 0.5);
    ASSERT_GT(dried, 50);
    ASSERT_GT(wetted, 50);
    ASSERT_GT(gross, 1.0e5);
    const double change = total() - total0 + out;
    // the two rules' loads the table shows in rows of their own, 0 within
    // rounding
    const double shallow = rhos * (ss.shallow_cum[0] + ss.clip_cum[0]);
    EXPECT_LT(std::fabs(change), 1.0e-5 * gross)
        << "change " << change << " kg, shallow cells " << shallow << " kg, exchange " << gross << " kg";
    EXPECT_LT(std::fabs(shallow), 1.0e-6 * gross) << "rows " << shallow << " kg, exchange " << gross << " kg";
    {
        char v[32];
        std::snprintf(v, sizeof v, "%.3e", (change - shallow) / gross);
        RecordProperty("change_over_exchange", v);
    }

    const sed_balance &cum = ss.bal_cum[0], &net = ss.bal_net[0];
    EXPECT_NEAR(rhos * cum.net_efflux, out, 1.0e-6 * gross);
    EXPECT_NEAR(rhos * cum.balance, change - shallow, 1.0e-6 * gross);
    EXPECT_NEAR(rhos * net.balance, change - shallow, 1.0e-6 * gross);
    EXPECT_NEAR(rhos * net.storage, rhos * cum.storage, 1.0e-6 * gross);
    // the rows of the two rules, after the net row and in its format
    const std::vector<std::string> table = sed_balance_table(ss, nsed);
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[4].substr(0, 15), " Net           ");
    EXPECT_EQ(table[5].substr(0, 15), " Unscaled Load ");
    EXPECT_EQ(table[6].substr(0, 15), " Bounded Conc. ");
    EXPECT_EQ(table[5].size(), table[4].size());
    EXPECT_EQ(table[6].size(), table[4].size());
}

}  // namespace
}  // namespace qel::sedtest
