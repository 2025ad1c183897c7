// A storm with wind at an open water-level boundary, as the card reference
// advises for it ("The water-level forcing correction"): with the
// correction on and a pressure curve of the field's pressure at the string's
// cell n/2, every cell of the string stands at its own inverse barometer
// plus the wind's set-up along the string from that cell, the steady
// balance g h d(eta)/ds = tau_s / rho of a closed channel; with the
// correction off and the curve, the string stands level at that cell's
// inverse barometer whatever the wind, off its own by the pressure
// differences along it. The figures the docs quote are measured here, and
// the sentences that quote them are checked in the docs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "h5_record.hpp"
#include "program_fixture.hpp"

namespace qel::runtest {
namespace {

// A basin of 30 x 40 cells of 5 km (150 x 200 km), 20 m deep; its west
// column, 40 cells listed from south to north, a water-level string at 0 m.
// A storm of 960 hPa in the eye and 50 km radius to the strongest wind,
// 35 m/s, moves north along x = 50 km at 20 km/h, its eye at y = -40 km at
// the start: at 4 h it stands 40 km north of the basin's south side, at 9 h
// 140 km. Hourly records of one single file on a wind grid whose points are
// the cell centres, one row and column beyond each side.
constexpr int nx = 30, ny = 40;
constexpr double dx = 5000.0, depth = 20.0;
constexpr double rho = 1025.0, g = 9.81, p_amb = 101325.0;
constexpr double p_eye = 96000.0, radius = 50000.0;
constexpr double x_eye = 50000.0, y_eye0 = -40000.0, speed = 20000.0 / 3600.0;
constexpr int hours = 9;
constexpr int anchor = ny / 2 - 1;  // the string's cell n/2 = 20, counted from 0

double eye_y(double t_hrs) {
    return y_eye0 + speed * 3600.0 * t_hrs;
}
// The pressure (Pa) and the wind (m/s) of the storm at (x, y): Holland's
// profile of B = 1, p = p_eye + dp exp(-R/r), and a cyclonic wind of the
// gradient speed without the earth's turn, 0.85 of sqrt(dp/rho_air (R/r)
// exp(-R/r)) (35.1 m/s at r = R).
double storm_p(double x, double y, double t) {
    const double r = std::hypot(x - x_eye, y - eye_y(t));
    return r < 1.0 ? p_eye : p_eye + (p_amb - p_eye) * std::exp(-radius / r);
}
void storm_wind(double x, double y, double t, double& u, double& v) {
    const double ex = x - x_eye, ey = y - eye_y(t), r = std::hypot(ex, ey);
    u = v = 0.0;
    if (r < 1.0) return;
    const double s = radius / r;
    const double w = 0.85 * std::sqrt((p_amb - p_eye) / 1.15 * s * std::exp(-s));
    u = -w * ey / r;  // anticlockwise about the eye
    v = w * ex / r;
}

// The model's wind stress over the water density, (rho_a/rho_w) Cd |W| W_s.
double stress(double w, double ws) {
    const double cd =
        w <= 30.0 ? std::pow(0.4 / (14.56 - 2.0 * std::log(w)), 2.0) : std::max(0.00386 - 4.0e-5 * w, 0.0015);
    return 0.0012 * cd * w * ws;
}

class StormWindBoundary : public program_fixture {
protected:
    StormWindBoundary() : program_fixture("qel_storm_wind_boundary_") {}

    // The basin, its string, the met file (the storm's wind or none) and
    // the pressure curve of the field's pressure at the string's cell n/2.
    void write_case(bool wind, bool correction) {
        write("b.cart", channel_cart(nx, ny, static_cast<float>(dx), static_cast<float>(depth)));
        std::string bid = "1\n" + std::to_string(ny) + "\n";
        for (int j = 0; j < ny; ++j) bid += std::to_string(j * nx + 1) + (j + 1 < ny ? " " : "\n");
        write("s.bid", bid);
        std::ostringstream met, curve;
        met.precision(7);
        curve.precision(9);
        curve << "XYS 1 " << hours + 1 << "\n";
        for (int t = 0; t <= hours; ++t) {
            for (int r = 0; r < ny + 2; ++r) {
                const double y = (ny + 0.5) * dx - dx * r;
                for (int c = 0; c < nx + 2; ++c) {
                    const double x = -0.5 * dx + dx * c;
                    double u = 0.0, v = 0.0;
                    if (wind) storm_wind(x, y, t, u, v);
                    met << u << " " << v << " " << storm_p(x, y, t) << "\n";
                }
            }
            curve << t << " " << storm_p(0.5 * dx, (anchor + 0.5) * dx, t) << "\n";
        }
        write("storm.txt", met.str());
        write("p.xys", curve.str());
        std::ostringstream grid;
        grid << "WIND_PRESSURE_GRID_PARAM " << ny + 2 << " " << nx + 2 << " " << (ny + 0.5) * dx << " "
             << -0.5 * dx << " " << dx << " " << dx << "\n";
        write("c.qecards",
              "GRID_FILE b.cart\nHYDRO_TIMESTEP 600\nDURATION_RUN " + std::to_string(hours) +
                  "\nDURATION_RAMP 0.0417\nSTARTING_DATE_TIME 2020-01-01 00:00:00\nWATER_DENSITY 1025\n"
                  "BOTTOM_FRICTION_COEF_CONSTANT 0.003\nWIND_PRESSURE_SINGLE_FILE storm.txt\n" +
                  grid.str() +
                  "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nATM_PRESSURE_INPUT_CURVE p.xys\n"
                  "TIME_SERIES_1 2 4 9\nWSE_OUT_TIMES_LIST 1\nWIND_OUT_TIMES_LIST 1\nATM_PRESS_OUTPUT ON\n"
                  "HOT_START_TIME 4\n"
                  "BOUNDARY_BEGIN\nCELLSTRING s.bid 1\nWSE_BEGIN\nWSE_CONSTANT 0.0\n" +
                  (correction ? "" : "WSE_ADJUSTMENT OFF\n") + "END\nBOUNDARY_END\nEND_PARAMETERS\n");
    }

    // The string's cells at `t` h, south to north: their levels, their own
    // inverse barometer and their wind along the string (northwards).
    struct string_state {
        std::vector<double> eta, ib, u, v;
    };
    string_state at(double t) const {
        const std::vector<float> e = record(dir_ / "c_sol.h5", "Simulation/Water_Elevation", t);
        const std::vector<float> p = record(dir_ / "c_sol.h5", "Simulation/Atm_Pressure", t);
        const std::vector<float> w = record(dir_ / "c_sol.h5", "Simulation/Wind_Velocity", t);
        string_state s;
        EXPECT_EQ(e.size(), static_cast<std::size_t>(nx * ny));
        EXPECT_EQ(p.size(), static_cast<std::size_t>(nx * ny));
        EXPECT_EQ(w.size(), static_cast<std::size_t>(2 * nx * ny));
        if (e.size() != static_cast<std::size_t>(nx * ny) || p.size() != e.size() || w.size() != 2 * e.size())
            return s;
        for (int j = 0; j < ny; ++j) {
            const std::size_t k = static_cast<std::size_t>(j * nx);
            s.eta.push_back(e[k]);
            s.ib.push_back((p_amb - p[k]) / (rho * g));
            s.u.push_back(w[2 * k]);
            s.v.push_back(w[2 * k + 1]);
        }
        return s;
    }
};

// The wind's set-up along the string worked by hand: from its cell n/2
// outwards, eta(i) = eta(i -+ 1) + (tau(i) + tau(i -+ 1)) ds / (g (h(i) + h(i -+ 1))),
// tau the stress along the string of the model's drag law and h the water
// depth, the steady balance g h d(eta)/ds = tau_s / rho.
std::vector<double> wind_setup(const std::vector<double>& eta, const std::vector<double>& u,
                               const std::vector<double>& v) {
    std::vector<double> n(eta.size(), 0.0);
    const auto tau = [&](std::size_t k) { return stress(std::hypot(u[k], v[k]), v[k]); };
    const auto h = [&](std::size_t k) { return depth + eta[k]; };
    for (std::size_t i = anchor + 1; i < n.size(); ++i)
        n[i] = n[i - 1] + (tau(i) + tau(i - 1)) * dx / (g * (h(i) + h(i - 1)));
    for (std::size_t i = anchor; i-- > 0;)
        n[i] = n[i + 1] - (tau(i) + tau(i + 1)) * dx / (g * (h(i) + h(i + 1)));
    return n;
}

// The figures the docs quote, each measured on the string's cells as the
// run writes them: the words that quote it, the run, the time and the
// value, and the range the quoted figure stands for.
struct storm_figure {
    const char* doc;    // the file that states it: "docs/CARDS.md" or a topic file of docs/
    const char* words;  // the words that quote it
    const char* run;    // "on, wind", "on, no wind", "off, wind", "off, no wind"
    double t;           // h
    const char* value;  // "south end", "south end's own", "north end", "north end's own", "most off"
    double lo, hi;
};
// the correction's row of the table, at 4 h and at 9 h
constexpr const char* on_4h =
    "| on | the storm's wind | south end +1.63 m (own +0.30 m), north end −0.50 m (own +0.14 m): 1.33 m off "
    "|";
constexpr const char* on_9h =
    "south end +0.82 m (own +0.15 m), north end −1.30 m (own +0.26 m): 1.56 m off |";
const storm_figure figures[] = {
    {"docs/CARDS.md", on_4h, "on, wind", 4, "south end", 1.625, 1.635},
    {"docs/CARDS.md", on_4h, "on, wind", 4, "south end's own", 0.295, 0.305},
    {"docs/CARDS.md", on_4h, "on, wind", 4, "north end", -0.505, -0.495},
    {"docs/CARDS.md", on_4h, "on, wind", 4, "north end's own", 0.135, 0.145},
    {"docs/CARDS.md", on_4h, "on, wind", 4, "most off", 1.325, 1.335},
    {"docs/CARDS.md", on_9h, "on, wind", 9, "south end", 0.815, 0.825},
    {"docs/CARDS.md", on_9h, "on, wind", 9, "south end's own", 0.145, 0.155},
    {"docs/CARDS.md", on_9h, "on, wind", 9, "north end", -1.305, -1.295},
    {"docs/CARDS.md", on_9h, "on, wind", 9, "north end's own", 0.255, 0.265},
    {"docs/CARDS.md", on_9h, "on, wind", 9, "most off", 1.555, 1.565},
    {"docs/CARDS.md", "| on | pressure alone | 0.03 m | 0.03 m |", "on, no wind", 4, "most off", 0.0, 0.035},
    {"docs/CARDS.md", "| on | pressure alone | 0.03 m | 0.03 m |", "on, no wind", 9, "most off", 0.0, 0.035},
    {"docs/CARDS.md", "| off | the storm's wind | 0.13 m | 0.14 m |", "off, wind", 4, "most off", 0.125,
     0.135},
    {"docs/CARDS.md", "| off | the storm's wind | 0.13 m | 0.14 m |", "off, wind", 9, "most off", 0.135,
     0.145},
    {"docs/CARDS.md", "| off | pressure alone | 0.10 m | 0.13 m |", "off, no wind", 4, "most off", 0.095,
     0.105},
    {"docs/CARDS.md", "| off | pressure alone | 0.10 m | 0.13 m |", "off, no wind", 9, "most off", 0.125,
     0.135},
    {"docs/wind-and-pressure.md", "the string's cells stand up to 1.56 m off their own inverse barometer", "on, wind", 9,
     "most off", 1.555, 1.565},
    {"docs/wind-and-pressure.md", "with the correction off and the curve they stand within 0.14 m of it", "off, wind", 9,
     "most off", 0.135, 0.145},
};

// The ghost cell beyond the west side of the string's j-th cell (from 0):
// the hot start's arrays run over the active cells and then the ghost
// cells, one per open side, cell by cell (row by row from the south) and
// side by side clockwise from north.
std::size_t west_ghost(int j) {
    int k = nx * ny;
    for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
            const bool open[4] = {r == ny - 1, i == nx - 1, r == 0, i == 0};
            for (int side = 0; side < 4; ++side) {
                if (!open[side]) continue;
                if (r == j && i == 0 && side == 3) return static_cast<std::size_t>(k);
                ++k;
            }
        }
    return 0;
}

TEST_F(StormWindBoundary, TheCorrectionTiltsTheStringByTheWindsSetUpAlongIt) {
    std::map<std::string, std::string> docs = {{"docs/CARDS.md", doc_text("docs/CARDS.md")}};
    for (const storm_figure& f : figures)
        if (!docs.contains(f.doc)) docs[f.doc] = doc_text(f.doc);
    for (const storm_figure& f : figures)
        EXPECT_NE(docs.at(f.doc).find(f.words), std::string::npos) << f.doc << " lacks: " << f.words;
    for (const char* words :
         {"g h ∂η/∂s = τs/ρw", "0.18 m per 10 km of a 35 m/s wind (τs/ρw = 3.6e-3 m²/s²) along 20 m of water",
          "at 4 h within 0.13 m of them under the wind, 0.03 m without",
          "along the string, to 0.01 m (1.45 m at the south end at 4 h)",
          "the inverse barometer of the cell n/2 all along, the wind or none, 0.12 m off the north end's own "
          "at 4 h"})
        EXPECT_NE(docs.at("docs/CARDS.md").find(words), std::string::npos)
            << "docs/CARDS.md lacks: " << words;
    // the worked slope of 35 m/s over 20 m of water, over 10 km
    EXPECT_NEAR(stress(35.0, 35.0), 3.6e-3, 0.05e-3);
    EXPECT_NEAR(stress(35.0, 35.0) / (g * depth) * 1.0e4, 0.18, 0.005);

    struct run_case {
        const char* name;
        bool wind, correction;
    } cases[] = {{"on, wind", true, true},
                 {"on, no wind", false, true},
                 {"off, wind", true, false},
                 {"off, no wind", false, false}};
    std::vector<double> held_off_wind;
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        write_case(c.wind, c.correction);
        ASSERT_EQ(run("c.qecards", 120), 0) << (dir_ / "stdout.txt");
        for (double t : {4.0, 9.0}) {
            const string_state s = at(t);
            ASSERT_EQ(s.eta.size(), static_cast<std::size_t>(ny));
            std::map<std::string, double> v;
            v["south end"] = s.eta.front();
            v["south end's own"] = s.ib.front();
            v["north end"] = s.eta.back();
            v["north end's own"] = s.ib.back();
            v["most off"] = 0.0;
            for (int j = 0; j < ny; ++j)
                v["most off"] = std::max(v["most off"], std::fabs(s.eta[j] - s.ib[j]));
            for (const storm_figure& f : figures) {
                if (c.name != std::string(f.run) || std::fabs(f.t - t) > 1.0e-9) continue;
                const double x = v.at(f.value);
                std::printf("[figure] %s, %.0f h, %s: %.4f (the docs: %g to %g)\n", c.name, t, f.value, x,
                            f.lo, f.hi);
                EXPECT_GE(x, f.lo) << f.doc << ": " << f.words << "\n  " << t << " h, " << f.value;
                EXPECT_LE(x, f.hi) << f.doc << ": " << f.words << "\n  " << t << " h, " << f.value;
            }
        }
        // The levels the string holds at 4 h, in its ghost cells beyond it
        // (the water pressure p = g eta of the hot start): with the
        // correction, each cell's own inverse barometer plus the wind's
        // set-up worked by hand from the written wind; without it, the
        // inverse barometer of the cell n/2 all along, wind or none.
        const std::vector<float> p = restart_array(dir_ / "Hot_Start.h5", "p");
        ASSERT_EQ(p.size(), static_cast<std::size_t>(nx * ny + 2 * (nx + ny)));
        const string_state s = at(4.0);
        ASSERT_EQ(s.eta.size(), static_cast<std::size_t>(ny));
        const std::vector<double> n = wind_setup(s.eta, s.u, s.v);
        std::vector<double> held;
        double cells_off = 0.0, own_off = 0.0;
        for (int j = 0; j < ny; ++j) {
            held.push_back(p[west_ghost(j)] / g);
            const double expected = c.correction ? s.ib[j] + n[j] : s.ib[anchor];
            EXPECT_NEAR(held.back(), expected, c.correction ? 0.01 : 0.001) << "cell " << j + 1;
            cells_off = std::max(cells_off, std::fabs(s.eta[j] - held.back()));
            own_off = std::max(own_off, std::fabs(held.back() - s.ib[j]));
        }
        std::printf(
            "[figure] %s, 4 h: held ends %.4f %.4f, hand-worked set-up at the ends %.4f %.4f, cells off "
            "the held levels %.4f, held levels off their own inverse barometer %.4f\n",
            c.name, held.front(), held.back(), n.front(), n.back(), cells_off, own_off);
        // the docs: the cells within 0.13 m of the held levels under the
        // wind, 0.03 m without; the set-up 1.45 m at the south end; the
        // levels held without the correction 0.12 m off the north end's own
        EXPECT_LE(cells_off, c.wind ? 0.135 : 0.035);
        if (c.wind && c.correction) {
            EXPECT_NEAR(n.front(), 1.45, 0.005);
        }
        if (!c.correction) {
            EXPECT_NEAR(own_off, 0.12, 0.005);
            EXPECT_NEAR(held.back() - s.ib.back(), 0.12, 0.005);
        }
        if (!c.correction && c.wind) held_off_wind = held;
        if (!c.correction && !c.wind) {
            EXPECT_EQ(held, held_off_wind);
        }
    }
}

}  // namespace
}  // namespace qel::runtest
