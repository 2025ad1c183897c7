// A cell that dries lets the sediment its water held settle on its bed: a
// tidal flat open to a tide at its west end, its bed rising from 2 m depth
// to 1 m above still water at the east end, so that the flat dries on every
// ebb and wets on every flood, on a Cartesian grid, a telescoping grid and
// a triangle mesh, with one grain size and with a graded bed, under the
// two- and the three-level time scheme. The load of a
// drying cell's water appears on its bed in the step it dries, a dry cell's
// water holds none, a cell that wets starts from clear water (its
// concentration stays within what its neighbours and its own capacity
// give), and the sediment of water and bed together changes only by what
// crossed the open boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "control/gravity.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/bnd_open_faces.hpp"
#include "sediment/sed_run_case.hpp"

namespace qel::sedtest {
namespace {

constexpr int flat_nx = 40, flat_ny = 4;
constexpr double flat_dx = 25.0;

// Depth (m, positive down) at a distance x (m) from the open west edge:
// 2 m over the first 250 m, then rising 1:250 to 1 m above still water.
double flat_depth(double x) {
    return x < 250.0 ? 2.0 : 2.0 - 3.0 * (x - 250.0) / 750.0;
}

// A tide of 1 m amplitude and one hour's period (ramped in over a quarter
// hour), three hours in steps of `step` s, on the grid named; the sediment
// cards given.
std::string flat_cards(const std::string& grid, const std::string& boundary, const std::string& sediment,
                       int step) {
    return "QEL_VERSION 4.1\nGRID_FILE " + grid + "\nHYDRO_TIMESTEP " + std::to_string(step) +
           "\nDURATION_RUN 3.0\nDURATION_RAMP 0.25 hrs\n"
           "BOUNDARY_BEGIN\n" +
           boundary +
           "\nHARMONIC_BEGIN\nHARMONIC 360 1.0 0.0\nEND\nBOUNDARY_END\n"
           "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_FORMULA LUND-VARL\nSEDIMENT_INFLOW_BC CAPACITY\n"
           "SLOPE_COEFFICIENT 0\n" +
           sediment + "GLOBAL_SEDIMENT_BALANCE ON\nEND_PARAMETERS\n";
}

// 40 x 4 squares of 25 m.
class cart_flat : public card_case {
public:
    cart_flat(const std::string& tag, const std::string& sediment, int step) : card_case(tag) {
        std::string t = "GRID_NUMBER_CELLS_X " + std::to_string(flat_nx) + "\nGRID_NUMBER_CELLS_Y " +
                        std::to_string(flat_ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < flat_nx; ++k) t += num(flat_dx) + "\n";
        t += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int k = 0; k < flat_ny; ++k) t += num(flat_dx) + "\n";
        t += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 0; j < flat_ny; ++j)
            for (int i = 0; i < flat_nx; ++i) t += num(flat_depth((i + 0.5) * flat_dx)) + "\n";
        t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < flat_nx * flat_ny; ++k) t += "1\n";
        write("flat.cart", t + "GRID_ACTIVITY_END\n");
        std::string west = std::to_string(flat_ny) + "\n";
        for (int j = 0; j < flat_ny; ++j)
            west += std::to_string(1 + j * flat_nx) + (j + 1 < flat_ny ? " " : "\n");
        write("flat.bid", "1\n" + west);
        write("flat.qecards", flat_cards("flat.cart", "CELLSTRING flat.bid 1", sediment, step));
        start("flat.qecards");
    }
};

// The same squares, each split into two triangles (the diagonals
// alternating), the depths at the nodes.
class mesh_flat : public card_case {
public:
    mesh_flat(const std::string& tag, const std::string& sediment, int step) : card_case(tag) {
        const auto node = [](int i, int j) { return 1 + i + j * (flat_nx + 1); };
        std::ostringstream f;
        f << "MESH2D\n";
        int e = 0;
        for (int j = 0; j < flat_ny; ++j)
            for (int i = 0; i < flat_nx; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                if ((i + j) % 2 == 0) {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                    f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
                } else {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                    f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                }
            }
        for (int j = 0; j <= flat_ny; ++j)
            for (int i = 0; i <= flat_nx; ++i) {
                const double x = flat_dx * i, y = flat_dx * j;
                char line[96];
                std::snprintf(line, sizeof line, "ND %d %.3f %.3f %.4f\n", node(i, j), x, y, flat_depth(x));
                f << line;
            }
        f << "NS";
        for (int j = 0; j <= flat_ny; ++j) f << ' ' << (j == flat_ny ? -node(0, j) : node(0, j));
        f << '\n';
        write("flat.2dm", f.str());
        write("flat.qecards", flat_cards("flat.2dm", "NODESTRING flat.2dm 1", sediment, step));
        start("flat.qecards");
    }
};

// A telescoping grid of the same flat: 20 x 2 cells of 50 m, the eastern
// half (the flat that dries) split into cells of 25 m, so that the drying
// edge crosses cells of both sizes and the faces where they meet.
class tel_flat : public card_case {
public:
    tel_flat(const std::string& tag, const std::string& sediment, int step) : card_case(tag) {
        constexpr int nx = 20, ny = 2;
        constexpr float h = 50.0f;
        const vec1<tel_cell> c = testgrid::tel_layout(
            nx, ny, h, 11, nx, 1, ny, [&](int i, int, std::size_t) { return flat_depth((i - 0.5) * h); });
        std::string t = "a tidal flat of 50 m and 25 m cells\n0 0 0 " + std::to_string(c.size()) + "\n";
        for (std::size_t k = 1; k <= c.size(); ++k) {
            const tel_cell& a = c(static_cast<std::ptrdiff_t>(k));
            t += std::to_string(k) + " " + num(a.x) + " " + num(a.y) + " " + num(a.dx) + " " + num(a.dy);
            for (const int nb : a.nbr) t += " " + std::to_string(nb);
            t += " " + num(a.depth) + "\n";
        }
        write("flat.tel", t);
        // the two western cells: the first of each row of records
        const int row = 10 + 4 * (nx - 10);
        write("flat.bid", "1\n2\n1 " + std::to_string(1 + row) + "\n");
        std::string cards = flat_cards("flat.tel", "CELLSTRING flat.bid 1", sediment, step);
        cards.replace(cards.find("GRID_FILE"), 9, "TELESCOPING");
        write("flat.qecards", cards);
        start("flat.qecards");
    }
};

enum class flat_grid { cartesian, mesh, telescoping };

struct flat_case {
    const char* name;
    flat_grid grid;
    const char* sediment;
    int step = 30;  // HYDRO_TIMESTEP (s)
};
void PrintTo(const flat_case& c, std::ostream* os) {
    *os << c.name;
}

class DryingFlat : public ::testing::TestWithParam<flat_case> {};

// Three tides over the flat. Every step, for each cell that dried in it
// (wet at the end of the last step, dry now), the load its water held at
// the end of the last step, L_k = A h C_k/beta_k, is on its bed, with the
// load of any water it drew from its wet neighbours at the flow's close
// (three levels: a cell that dries below the dry floor): the bed
// change of class k is morfac L_k / (A rho_s (1 - n)) (the slope term is
// off, so a dry cell's bed has no other change), and on a graded bed the
// layer stack's content of each class, sum over the layers of thickness
// times fraction, grows by just that. No dry cell's water holds a load. A
// cell that wets starts from clear water: its concentration in its first
// wet step lies within the largest its wet neighbours had before and after
// the step and its own capacity (a cell that handed back to its water the
// load it held when it dried rose to 1.4 times that on the Cartesian grid,
// 2 times with the graded bed, 70 times on the mesh). The sediment of water and bed together changes
// only by what crossed the open boundary (the balance log's rows of what
// the method itself moves read 0 within rounding), and the log's
// cumulative and net rows agree with it.
TEST_P(DryingFlat, DryingCellsLoadSettlesOnTheirBed) {
    const flat_case& fc = GetParam();
    std::unique_ptr<card_case> run;
    const std::string tag = std::string("sed_drying_") + fc.name;
    if (fc.grid == flat_grid::mesh)
        run = std::make_unique<mesh_flat>(tag, fc.sediment, fc.step);
    else if (fc.grid == flat_grid::telescoping)
        run = std::make_unique<tel_flat>(tag, fc.sediment, fc.step);
    else
        run = std::make_unique<cart_flat>(tag, fc.sediment, fc.step);
    model& m = run->m();
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    const flow_state& fs = m.flow;
    const int n = g.ncells, nsed = m.sed.nsed, nl = m.sed.nlayers;
    const bool graded = nsed > 1;
    const double rhos = m.sed.rhosed, morfac = m.sed.morfac;
    const double solid = rhos * (1.0 - static_cast<double>(m.sed.porosity));
    const double rho_bed = bed_density(m);
    ASSERT_FALSE(m.sed.slope_diff_on);

    // The state at the end of the last step: each cell's water load per
    // class (kg), the load its time term keeps (kg) and, on a graded bed,
    // each class's content of the stack (m). Under the three-level scheme
    // the time term's steps c1 (m - m1) - c3 (m1 - m2) sum to the load
    // c1 m - c3 m1, which differs from the water's m by -c3 (m - m1): that
    // load settles on a drying cell's bed, and the balance log's cumulative
    // rows count it.
    // b of each cell's form in the step just taken (c1 = 1 + b, c3 = b; a
    // cell that wets or dries keeps its water in the two-level form, b = 0)
    const bool three = m.ctrl.time_levels == 2;
    const auto b_of = [&](int i) {
        if (!three) return 0.0;
        return fs.tb.size() >= static_cast<std::size_t>(i) ? static_cast<double>(fs.tb(i))
                                                           : static_cast<double>(m.ctrl.tcoef_older);
    };
    // (terms: the size of the two terms of that load, c1 m + c3 m1, the
    // measure of its rounding)
    std::vector<double> mass(static_cast<std::size_t>(n * nsed) + 1, 0.0), load(mass.size(), 0.0),
        terms(mass.size(), 0.0), stack(mass.size(), 0.0);
    std::vector<double> bed(static_cast<std::size_t>(n) + 1, 0.0);
    const auto at = [nsed](int i, int k) { return static_cast<std::size_t>((i - 1) * nsed + k); };
    const auto content = [&](int i, int k) {
        double v = 0.0;
        for (int l = 1; l <= nl; ++l)
            v += static_cast<double>(ss.db(i, l)) * ss.pbk[static_cast<std::size_t>(l - 1)](i, k);
        return v;
    };
    const auto keep_state = [&] {
        for (int i = 1; i <= n; ++i) bed[static_cast<std::size_t>(i)] = bed_kept(g, ss, i);
        for (int i = 1; i <= n; ++i)
            for (int k = 1; k <= nsed; ++k) {
                const double m0 =
                    fs.iwet(i) != 0 ? g.areap(i) * static_cast<double>(fs.h(i)) * ss.Ctk(i, k) / ss.btk(i, k)
                                    : 0.0;
                load[at(i, k)] = fs.iwet(i) != 0 ? (1.0 + b_of(i)) * m0 - b_of(i) * mass[at(i, k)] : 0.0;
                terms[at(i, k)] = fs.iwet(i) != 0 ? (1.0 + b_of(i)) * m0 + b_of(i) * mass[at(i, k)] : 0.0;
                mass[at(i, k)] = m0;
                if (graded) stack[at(i, k)] = content(i, k);
            }
    };
    // the run starts with its levels alike: m2 = m1
    keep_state();
    keep_state();
    // sum of m - (c1 m - c3 m1) over the cells, as kept last (kg)
    const auto lag = [&] {
        double d = 0.0;
        for (std::size_t j = 1; j < mass.size(); ++j) d += mass[j] - load[j];
        return d;
    };
    double lag_start = 0.0;
    bool logged = false;
    std::vector<float> c_before(static_cast<std::size_t>(n * nsed) + 1, 0.0f);

    const double total0 = sediment_held(m);
    double out = 0.0, gross = 0.0, settled = 0.0;
    double worst_dep = 0.0, worst_bed = 0.0, worst_stack = 0.0, worst_wet = 0.0, loaded_dry = 0.0;
    int dried = 0, wetted = 0;
    run->run([&] {
        const double dt = m.ctrl.dtime;
        each_open_face(g, m.bnd, [&](int c, int f, int gh) {
            const double q = static_cast<double>(fs.flux(f, c)) * dt;
            for (int k = 1; k <= nsed; ++k) out += q * ss.Ctk(gh, k);
        });
        out += rhos * ss.inflow_diff_step[0];
        for (int i = 1; i <= n; ++i) {
            const double a = g.areap(i);
            for (int k = 1; k <= nsed; ++k)
                gross += rho_bed * a * std::fabs(graded ? ss.dzbk(i, k) : ss.dzb(i));
            if (fs.iwet(i) == 0)
                for (int k = 1; k <= nsed; ++k)
                    loaded_dry = std::max(loaded_dry, static_cast<double>(ss.dry_load(i, k)));
            if (fs.iwet1(i) != 0 && fs.iwet(i) == 0) {
                ++dried;
                double cell = 0.0, cell_terms = 0.0;
                for (int k = 1; k <= nsed; ++k) {
                    // with three levels, and the load of the water it drew
                    // from its wet neighbours at the flow's close (the faces
                    // into it, F < 0, at the concentration of their solve,
                    // C h / h0 with h0 = max(hdry, p/g - zb0) their depth
                    // on the bed before the step's change, which keeps
                    // their load h C)
                    double L = load[at(i, k)];
                    for (int f = 1; f <= g.ncface(i); ++f) {
                        const int nb = g.cell2cell(f, i);
                        if (nb > n || fs.iwet(nb) == 0 || !(fs.flux(f, i) < 0.0f)) continue;
                        const double h0 = std::max(static_cast<double>(m.hydro.hdry),
                                                   static_cast<double>(fs.p(nb) * qel::flow_grav_inv) -
                                                       bed[static_cast<std::size_t>(nb)]);
                        const double c = ss.Ctk(nb, k) * static_cast<double>(fs.h(nb)) / h0;
                        L -= dt * static_cast<double>(fs.flux(f, i)) * c;
                    }
                    cell += L;
                    cell_terms += terms[at(i, k)];
                    const double dz = morfac * L / (a * solid);
                    const double got = graded ? ss.dzbk(i, k) : ss.dzb(i);
                    // with three levels L is the difference c1 m - c3 m1,
                    // negative where the water fell fast in the last step
                    // and, in long steps, a small part of its terms: its
                    // error is weighed against the larger of L and its terms
                    const double scale = std::max({std::fabs(dz), morfac * terms[at(i, k)] / (a * solid), 1.0e-9});
                    worst_dep = std::max(worst_dep, std::fabs(got - dz) / scale);
                    if (graded)
                        worst_stack = std::max(worst_stack, std::fabs(content(i, k) - stack[at(i, k)] - dz));
                }
                settled += cell;
                // the bed as kept (zb with its low part) rose by the deposit
                const double rise = morfac * cell / (a * solid);
                const double got = bed_kept(g, ss, i) - bed[static_cast<std::size_t>(i)];
                const double rise_scale = std::max({std::fabs(rise), morfac * cell_terms / (a * solid), 1.0e-9});
                worst_bed = std::max(worst_bed, std::fabs(got - rise) / rise_scale);
            }
            if (fs.iwet1(i) == 0 && fs.iwet(i) != 0) {
                ++wetted;
                // the largest concentration around it, before and after the step
                for (int k = 1; k <= nsed; ++k) {
                    double bound = ss.Ctkstar(i, k);
                    for (int f = 1; f <= g.ncface(i); ++f) {
                        const int nb = g.cell2cell(f, i);
                        if (nb > n) continue;
                        bound = std::max(bound, static_cast<double>(c_before[at(nb, k)]));
                        if (fs.iwet(nb) != 0) bound = std::max(bound, static_cast<double>(ss.Ctk(nb, k)));
                    }
                    worst_wet = std::max(worst_wet, ss.Ctk(i, k) / std::max(bound, 1.0e-12));
                }
            }
        }
        for (int i = 1; i <= n; ++i)
            for (int k = 1; k <= nsed; ++k) c_before[at(i, k)] = fs.iwet(i) != 0 ? ss.Ctk(i, k) : 0.0f;
        if (!logged && !ss.bal_start.empty()) {
            // the log's sums start from the level before its first step
            logged = true;
            lag_start = lag();
        }
        keep_state();
    });
    ASSERT_GT(dried, 50);
    ASSERT_GT(wetted, 50);
    ASSERT_GT(gross, 1.0e5);
    ASSERT_GT(settled, 1.0e-3 * gross);  // the drying cells did carry sediment
    RecordProperty("settled_over_exchange", std::to_string(settled / gross));
    EXPECT_LT(worst_dep, 1.0e-5) << "bed change of a drying cell against its water's load";
    EXPECT_LT(worst_bed, 1.0e-5) << "rise of a drying cell's bed against its water's load";
    if (graded) {
        EXPECT_LT(worst_stack, 1.0e-7) << "content of a class in the stack of a drying cell";
    }
    EXPECT_EQ(loaded_dry, 0.0) << "a dry cell's water holds a load";
    EXPECT_LT(worst_wet, 1.01) << "a wetting cell's concentration over its neighbours' and its capacity";

    // water and bed together change only by what crossed the open boundary
    // (the water's load in the form the time terms keep, c1 m - c3 m1: its
    // lag behind m, none at the start, is counted off); the log's
    // rows of what the method itself moves read 0 within rounding
    const double change = sediment_held(m) - total0 + out;
    const double rows =
        rhos * (ss.shallow_cum[0] + ss.clip_cum[0] + (ss.sort_cum.empty() ? 0.0 : ss.sort_cum[0]));
    EXPECT_LT(std::fabs(change - lag()), 1.0e-5 * gross)
        << "change " << change << " kg, lag " << lag() << " kg, rows " << rows << " kg, exchange "
        << gross << " kg";
    EXPECT_LT(std::fabs(rows), 1.0e-6 * gross) << "rows " << rows << " kg, exchange " << gross << " kg";
    const sed_balance &cum = ss.bal_cum[0], &net = ss.bal_net[0];
    EXPECT_NEAR(rhos * cum.net_efflux, out, 1.0e-6 * gross);
    EXPECT_NEAR(rhos * cum.balance, change - rows - (lag() - lag_start), 1.0e-6 * gross);
    EXPECT_NEAR(rhos * net.balance, change - rows, 1.0e-6 * gross);
    EXPECT_LT(std::fabs(cum.pct_error), 1.0e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, DryingFlat,
    ::testing::Values(
        flat_case{"cartesian_morfac_10", flat_grid::cartesian,
                  "SEDIMENT_GRAIN_SIZE 0.15\nMORPH_ACCEL_FACTOR 10\n"},
        flat_case{"mesh", flat_grid::mesh, "SEDIMENT_GRAIN_SIZE 0.15\n"},
        flat_case{"telescoping", flat_grid::telescoping, "SEDIMENT_GRAIN_SIZE 0.15\nMORPH_ACCEL_FACTOR 5\n"},
        flat_case{"graded_cartesian", flat_grid::cartesian,
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nMORPH_ACCEL_FACTOR 10\n"
                  "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
                  "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\n"
                  "BED_LAYER_END\n"},
        flat_case{"three_level_cartesian", flat_grid::cartesian,
                  "SEDIMENT_GRAIN_SIZE 0.15\nMORPH_ACCEL_FACTOR 10\nTEMPORAL_SCHEME THREE-LEVEL\n"},
        flat_case{"three_level_mesh", flat_grid::mesh,
                  "SEDIMENT_GRAIN_SIZE 0.15\nMORPH_ACCEL_FACTOR 5\nTEMPORAL_SCHEME THREE-LEVEL\n"},
        flat_case{"three_level_graded_telescoping", flat_grid::telescoping,
                  "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.15 0.3\nMORPH_ACCEL_FACTOR 10\n"
                  "TEMPORAL_SCHEME THREE-LEVEL\nIMPLICIT_WEIGHTING_FACTOR 0.6\n"
                  "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2\nFRACTIONS 3 0.3 0.5 0.2\nBED_LAYER_END\n"
                  "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.5\nFRACTIONS 3 0.1 0.5 0.4\n"
                  "BED_LAYER_END\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::sedtest
