// Sediment is kept on a skewed triangle mesh with the offset correction on:
// a channel of jittered triangles open to a tide at its west end, its bed
// rising towards the east. The offset correction of the concentration
// equation lets the solve undershoot next to sharp fronts of the load, so
// that the bounds 0 <= C <= cap_max cut some cells in every iteration; the
// sediment in the water and in the bed then changes by what the equation
// carried through the open boundary and what the bounds gave, which the
// balance log shows in its "Bounded Conc." row (and, for a graded bed,
// what the bed's sorting took beyond the classes' exchange, its "Bed
// Sorting" row).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "sediment/bed_change.hpp"
#include "sediment/sed_run_case.hpp"
#include "sediment/bnd_open_faces.hpp"

namespace qel::sedtest {
namespace {

// nx x ny squares of 25 m, each split into two triangles (the diagonals
// alternating), the interior nodes moved by up to 0.4 of a side: a pool
// 15 m deep along the open west edge, where the load settles out, then a
// flat 1.5 m deep whose currents carry sand, with a sharp front of the load
// between them. A tide of 1 m and one hour's period (ramped in over a
// quarter hour), one and a half hours.
class skewed_channel : public card_case {
public:
    skewed_channel(const std::string& tag, const std::string& sediment) : card_case(tag) {
        constexpr int nx = 40, ny = 4;
        constexpr double h = 25.0;
        const auto node = [](int i, int j) { return 1 + i + j * (nx + 1); };
        std::ostringstream f;
        f << "MESH2D\n";
        int e = 0;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                if ((i + j) % 2 == 0) {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                    f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
                } else {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                    f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                }
            }
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> shift(-0.4 * h, 0.4 * h);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                double x = h * i, y = h * j;
                if (i > 0 && i < nx && j > 0 && j < ny) {
                    x += shift(rng);
                    y += shift(rng);
                }
                char line[96];
                std::snprintf(line, sizeof line, "ND %d %.3f %.3f %.3f\n", node(i, j), x, y,
                              x < 300.0 ? 15.0 : 1.5);
                f << line;
            }
        f << "NS";
        for (int j = 0; j <= ny; ++j) f << ' ' << (j == ny ? -node(0, j) : node(0, j));
        f << '\n';
        write("channel.2dm", f.str());
        write("channel.qecards",
              "QEL_VERSION 4.1\nGRID_FILE channel.2dm\nHYDRO_TIMESTEP 30\nDURATION_RUN 1.5\n"
              "DURATION_RAMP 0.25 hrs\nSKEWNESS_CORRECTION ON\n"
              "BOUNDARY_BEGIN\nNODESTRING channel.2dm 1\nHARMONIC_BEGIN\nHARMONIC 360 1.0 0.0\nEND\n"
              "BOUNDARY_END\nCALC_SEDIMENT_TRANSPORT ON\n" +
                  sediment +
                  "TRANSPORT_FORMULA LUND-VARL\nSEDIMENT_INFLOW_BC CAPACITY\nMORPH_ACCEL_FACTOR 10\n"
                  "GLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n");
        start("channel.qecards");
    }
};

// The sediment of the model (kg): the load A h C/beta of every wet cell,
// the load every dry cell's water holds and the bed's change since the start times
// (1 - n) rho_s / morfac. It changes only by the sediment carried out
// through the open faces, F dt C_ghost, to 1e-5 of the exchange with the
// bed, and the balance log's rows of what the method itself moves
// (shallow cells, bounded concentrations, a graded bed's sorting) read 0
// within rounding. The bounds do act here: the solve, relaxed, takes a cell
// whose entering concentration an earlier cut set on a bound back towards
// the undershoot with a source of its own, and the cut itself gives the
// water a load; the cell's bed gives that back (1e-4 of the exchange with
// one class, which the program before made). A graded bed whose sorting
// has not come to rest when the iteration stops takes just the classes'
// exchange with it.
TEST(SedSkewMass, OffsetCorrectionKeepsSediment) {
    struct bed_case {
        const char* name;
        const char* cards;
    };
    const bed_case cases[] = {
        {"one class", "SEDIMENT_GRAIN_SIZE 0.15\n"},
        {"graded bed of three classes",
         "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\n"
         "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
         "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\nBED_LAYER_END\n"},
    };
    for (const bed_case& bc : cases) {
        SCOPED_TRACE(bc.name);
        skewed_channel b("sed_skew_mass", bc.cards);
        model& m = b.m();
        const grid_geom& g = m.grid;
        ASSERT_TRUE(m.ctrl.skewcor);
        ASSERT_LT(g.ncells_regular, g.ncells);  // the correction works on these cells
        const sed_state& ss = m.sedst;
        const int n = g.ncells, nsed = m.sed.nsed;
        const double rhos = m.sed.rhosed;
        const double rho_bed = bed_density(m);
        const auto total = [&] { return sediment_held(m); };
        const double total0 = total();
        double out = 0.0, gross = 0.0, given_back = 0.0;
        b.run([&] {
            const double dt = m.ctrl.dtime;
            each_open_face(g, m.bnd, [&](int c, int f, int gh) {
                const double q = static_cast<double>(m.flow.flux(f, c)) * dt;
                for (int k = 1; k <= nsed; ++k) out += q * ss.Ctk(gh, k);
            });
            for (int i = 1; i <= n; ++i) {
                gross += rho_bed * g.areap(i) * std::fabs(ss.dzb(i));
                for (int k = 1; k <= nsed; ++k) given_back += ss.clip_bed(i, k);
            }
        });
        ASSERT_GT(gross, 1.0e5);
        ASSERT_FALSE(ss.clip_cum.empty());
        ASSERT_GT(std::fabs(given_back), 1.0e-4 * gross);  // the bounds did act
        const double bounded = rhos * ss.clip_cum[0];
        const double sorting = ss.sort_cum.empty() ? 0.0 : rhos * ss.sort_cum[0];
        const double change = total() - total0 + out;
        const double rows = rhos * (ss.shallow_cum[0] + ss.clip_cum[0]) + sorting;
        EXPECT_LT(std::fabs(change), 1.0e-5 * gross)
            << "change " << change << " kg, rows " << rows << " kg (bounded " << bounded << ", sorting "
            << sorting << "), exchange " << gross << " kg";
        EXPECT_LT(std::fabs(rows), 1.0e-6 * gross) << "rows " << rows << " kg, exchange " << gross << " kg";
        EXPECT_NEAR(rhos * ss.bal_cum[0].balance, change - rows, 1.0e-6 * gross);
    }
}

}  // namespace
}  // namespace qel::sedtest
