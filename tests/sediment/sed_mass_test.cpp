// Sediment is kept in a closed basin: under a wind that drives the water
// back and forth, the sediment in the water and in the bed together stays
// what it was, and the balance log and the outputs say so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "sediment/bed_change.hpp"
#include "sediment/sed_run_case.hpp"

namespace qel::sedtest {
namespace {

// A closed basin of nx x ny square cells of side dx, its depth rising from
// 1.2 m along the south wall to 4 m along the north wall, under a wind of
// W sin(pi t / turn) along the basin (from the west, then from the east,
// turning every `turn` hours), with the sediment cards given; set up from
// its card file as the program sets it up.
class wind_basin : public card_case {
public:
    wind_basin(const std::string& tag, const std::string& sediment) : card_case(tag) {
        constexpr int nx = 40, ny = 10;
        constexpr double dx = 25.0, wind = 25.0, turn = 1.0, hours = 3.0;
        std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                        std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < nx; ++k) t += num(dx) + "\n";
        t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int k = 0; k < ny; ++k) t += num(dx) + "\n";
        t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) t += num(1.2 + 2.8 * j / (ny - 1.0)) + "\n";
        t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) t += "1\n";
        write("basin.cart", t + "GRID_ACTIVITY_END\n");
        // Speed and direction every 3 minutes: the curves' interpolation
        // follows the sine.
        const int npt = static_cast<int>(hours / 0.05) + 3;
        std::string speed = "XYS 1 " + std::to_string(npt) + "\n", from = speed;
        for (int p = 0; p < npt; ++p) {
            const double h = 0.05 * p, w = wind * std::sin(3.14159265358979 * h / turn);
            speed += num(h) + " " + num(std::fabs(w)) + "\n";
            from += num(h) + (w >= 0.0 ? " 270\n" : " 90\n");
        }
        write("speed.xys", speed);
        write("from.xys", from);
        write("basin.qecards", "QEL_VERSION 4.1\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN " +
                                   num(hours) + "\nDURATION_RAMP 0.1 hrs\nWIND_SPEED_CURVE " +
                                   (dir() / "speed.xys").string() + "\nWIND_DIRECTION_CURVE " +
                                   (dir() / "from.xys").string() + "\nCALC_SEDIMENT_TRANSPORT ON\n" +
                                   sediment +
                                   "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.0\n"
                                   "GLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n");
        start("basin.qecards");
    }
};

struct mass_case {
    const char* name;
    const char* sediment;
};
void PrintTo(const mass_case& c, std::ostream* os) {
    *os << c.name;
}

class ClosedBasinMass : public ::testing::TestWithParam<mass_case> {};

// Three hours of currents of up to 0.67 m/s in the basin, the total-load
// correction fixed at 1. The sediment (kg) is the load in the water, sum A h
// C, and the bed's change since the start times (1 - n) rho_s / morfac. It
// is kept to 1e-5 of the sediment the bed gave and took over the run (to a
// few 1e-7 here: what remains is the rounding of the single-precision
// concentrations and depths); single-precision bed elevations lost 2e-3 of
// it. The balance log counts the same sediment from the steps (cumulative
// row) and from the present state (net row): the two rows, and the
// sediment the outputs hold (the total concentration and the bed change
// against the start), agree to 1e-5 of that exchange, the outputs beyond
// that within their own rounding. Its error is relative to the exchange
// the water column had: the bed's exchange divided by the morphologic
// factor and the change of the load.
TEST_P(ClosedBasinMass, SedimentInWaterAndBedIsKept) {
    const mass_case& c = GetParam();
    wind_basin b(std::string("sed_mass_") + c.name, c.sediment);
    model& m = b.m();
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    const int n = g.ncells, nsed = m.sed.nsed;
    const double m_acc = std::max(static_cast<double>(m.sed.morfac), 1.0);
    const double rho_bed = m.sed.rhosed * (1.0 - static_cast<double>(m.sed.porosity)) / m_acc;
    // The sediment of the model's state, and as the outputs hold it.
    const auto kept = [&] {
        double s = 0.0;
        for (int i = 1; i <= n; ++i) {
            double load = 0.0;
            for (int k = 1; k <= nsed; ++k)
                load += static_cast<double>(m.flow.h(i)) * ss.Ctk(i, k) / ss.btk(i, k);
            s += g.areap(i) * (load + rho_bed * (bed_kept(g, ss, i) - ss.zb_start(i)));
        }
        return s;
    };
    const auto output = [&] {
        double s = 0.0;
        for (int i = 1; i <= n; ++i)
            s += g.areap(i) *
                 (static_cast<double>(m.flow.h(i)) * ss.ctot(i) + rho_bed * (g.zb(i) - ss.zb_start(i)));
        return s;
    };
    const double kept0 = kept(), output0 = output();
    double gross = 0.0, umax = 0.0;
    b.run([&] {
        for (int i = 1; i <= n; ++i) {
            umax = std::max(umax, static_cast<double>(m.flow.uv(i)));
            if (nsed == 1) {
                gross += rho_bed * g.areap(i) * std::fabs(ss.dzb(i));
            } else {
                for (int k = 1; k <= nsed; ++k) gross += rho_bed * g.areap(i) * std::fabs(ss.dzbk(i, k));
            }
        }
    });
    ASSERT_GT(umax, 0.5);
    ASSERT_GT(gross, 1.0e4);
    const double change = kept() - kept0;
    EXPECT_LT(std::fabs(change), 1.0e-5 * gross) << "change " << change << " kg, exchange " << gross << " kg";
    {
        char v[32];
        std::snprintf(v, sizeof v, "%.3e", change / gross);
        RecordProperty("change_over_exchange", v);
    }

    const double rhos = m.sed.rhosed;
    const sed_balance &cum = ss.bal_cum[0], &net = ss.bal_net[0];
    EXPECT_EQ(cum.net_efflux, 0.0);
    EXPECT_LT(std::fabs(rhos * cum.balance), 1.0e-5 * gross) << cum.balance;
    EXPECT_LT(std::fabs(rhos * (net.balance - cum.balance)), 1.0e-5 * gross)
        << "net " << net.balance << ", cumulative " << cum.balance;
    EXPECT_LT(std::fabs(rhos * (net.storage + net.bed_change / m_acc) - change), 1.0e-5 * gross);
    // the error against the exchange: the bed's, accelerated, over morfac
    EXPECT_NEAR(rhos * (cum.normaliser - std::fabs(cum.storage)), gross, 1.0e-6 * gross);
    EXPECT_NEAR(cum.pct_error, 100.0 * cum.balance / cum.normaliser, 1.0e-12);

    // The outputs, single-precision values: beyond the agreement, each
    // cell's bed may differ from the bed kept by one rounding unit.
    double rounding = 0.0;
    for (int i = 1; i <= n; ++i) rounding += rho_bed * g.areap(i) * std::ldexp(1.0, std::ilogb(g.zb(i)) - 23);
    const double out = output() - output0;
    EXPECT_LT(std::fabs(out - rhos * (net.storage + net.bed_change / m_acc)), 1.0e-5 * gross + rounding)
        << "outputs " << out << " kg, net row " << rhos * (net.storage + net.bed_change / m_acc) << " kg";
    EXPECT_LT(std::fabs(out - rhos * (cum.storage + cum.bed_change / m_acc)), 1.0e-5 * gross + rounding);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedBasinMass,
                         ::testing::Values(mass_case{"one_class", "SEDIMENT_GRAIN_SIZE 0.2\n"},
                                           mass_case{"three_classes",
                                                     "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                                                     "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.25 0.5 0.25\n"},
                                           mass_case{"one_class_morfac_10",
                                                     "SEDIMENT_GRAIN_SIZE 0.2\nMORPH_ACCEL_FACTOR 10\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::sedtest
