// Sediment at the open boundaries on a small channel set up in memory: a
// flux boundary along the west edge, a water-level boundary along the east
// edge, the sediment state of the set-up, and a current the test sets (the
// face fluxes of the boundary faces, depths and speeds of the cells).
#include "sediment/sed_boundary_inflow.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bed_fixtures.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/flow_model_fixture.hpp"
#include "run/open_boundary_fixture.hpp"
#include "run/sediment_step.hpp"
#include "sed_fixtures.hpp"
#include "sed_step_fixture.hpp"
#include "sediment/sed_init.hpp"
#include "support/test_files.hpp"

namespace qel {
namespace {

using runtest::edge_string;
using runtest::grid_edge;

// A 3-column channel of 10 m columns whose rows have the given heights (m).
grid_geom channel_grid(const std::vector<float>& rows) {
    return testgrid::cart_grid({.widths = {10.0f, 10.0f, 10.0f}, .heights = rows, .defaults = true});
}

sed_step_env env_of(model& m) {
    return sed_step_env{m.grid, m.ctrl,     m.flow,   m.imp.visk_face, m.hydro,  m.fricst,
                        m.run,  m.solver,   m.defcor, m.interp,        m.ders,   m.der.slope_limiter,
                        m.bnd,  &m.structs, m.waves,  m.met,           m.roller, {}};
}

struct SedBoundary : bedtest::log_test {
    std::unique_ptr<model> mp;
    edge_string west, east;
    model& m() { return *mp; }
    sed_params& sp() { return mp->sed; }
    sed_state& ss() { return mp->sedst; }
    flow_state& fs() { return mp->flow; }
    const grid_geom& g() { return mp->grid; }

    // The channel with its two boundaries and one class of each diameter
    // (mm); several make a graded bed of equal fractions.
    void build(const std::vector<float>& rows, const std::vector<float>& diam_mm = {0.2f},
               const std::function<void(sed_params&)>& tune = {}) {
        runtest::flow_model_opts o;
        o.boundaries = [this](model& mm) {
            west = grid_edge(mm.grid, -1.0f, 0.0f);
            east = grid_edge(mm.grid, 1.0f, 0.0f);
            runtest::add_flux(mm.bnd, west, 1.0f);
            runtest::add_level(mm.bnd, east, 0.0f);
        };
        mp = runtest::make_flow_model(
            channel_grid(rows), [](float, float) { return -2.0f; }, [](float, float) { return 0.0f; }, o);
        model& mm = *mp;
        sedtest::sed_test_classes(mm.sed, diam_mm);
        if (tune) tune(mm.sed);
        sed_init({mm.grid, mm.hydro, mm.ctrl, mm.structs, mm.run, mm.waves, mm.flow.h, mm.bnd}, mm.sed,
                 mm.sedst);
        mm.ctrl.ramp = 1.0f;
        current(0.5f);
    }

    // A uniform current u (m/s) to the east, depth 2 m: every face carries
    // n_x h u ds, inward on the west edge, outward on the east edge.
    void current(float u) {
        for (int i = 1; i <= g().ncells; ++i) {
            fs().h(i) = 2.0f;
            fs().u(i) = u;
            fs().v(i) = 0.0f;
            fs().uv(i) = u;
            fs().iwet(i) = 1;
            for (int k = 1; k <= g().ncface(i); ++k)
                fs().flux(k, i) = g().fnx(k, i) * 2.0f * u * g().ds(k, i);
        }
    }
    void set_edge_flux(const edge_string& e, float sign) {
        for (int j = 1; j <= e.n; ++j) {
            const int i = e.cells(j), k = e.faces(j);
            fs().flux(k, i) = sign * fs().h(i) * fs().uv(i) * g().ds(k, i);
        }
    }
    int ghost(const edge_string& e, int j) { return g().cell2cell(e.faces(j), e.cells(j)); }

    // A flux string along the west edge with a series of times (h) and rates
    // (kg/s): one total (rates[t][0]) or one per class.
    void flux_string(const std::vector<float>& times, const std::vector<std::vector<float>>& rates,
                     int ratefmt) {
        sed_cellstring s;
        s.nstrcells = west.n;
        s.strcells = west.cells;
        s.strfaces = west.faces;
        s.ntimes = static_cast<int>(times.size());
        s.ratefmt = ratefmt;
        s.sed_times.assign(times.size(), 0.0f);
        s.sed_rates.resize(times.size(), static_cast<std::size_t>(sp().nsed), 0.0f);
        for (int t = 1; t <= s.ntimes; ++t) {
            s.sed_times(t) = times[static_cast<std::size_t>(t - 1)];
            const auto& row = rates[static_cast<std::size_t>(t - 1)];
            for (std::size_t c = 0; c < row.size(); ++c)
                s.sed_rates(t, static_cast<std::ptrdiff_t>(c + 1)) = row[c];
        }
        ss().sedflux_str.push_back(std::move(s));
        sp().nsedflux = static_cast<int>(ss().sedflux_str.size());
        sp().nsedstr = sp().nsedflux + sp().nsedsrc;
        ss().sedstr_rate.resize(static_cast<std::size_t>(sp().nsedstr), static_cast<std::size_t>(sp().nsed),
                                0.0f);
    }

    void inflow(float t_hours = 0.0f) {
        m().ctrl.timehrs = t_hours;
        sed_step_env e = env_of(m());
        sed_inflow_dist(e, sp(), ss());
    }

    // Sediment entering through the west faces per second, class c:
    // sum |F| C_ghost with the concentration the class solve puts in the
    // ghost, p1(i) C*_P(ghost) (kg/s).
    double entering(int c) { return entering(c, west); }
    double entering(int c, const edge_string& e) {
        double q = 0.0;
        for (int j = 1; j <= e.n; ++j) {
            const int i = e.cells(j), k = e.faces(j);
            q += -static_cast<double>(fs().flux(k, i)) * ss().pbk.front()(i, c) * ss().CtstarP(ghost(e, j), c);
        }
        return q;
    }

    // The rate in the log line that starts with text (after the blank).
    std::vector<double> logged(const std::string& text) {
        std::vector<double> out;
        for (const std::string& l : log_lines())
            if (l.rfind(" " + text, 0) == 0) out.push_back(std::stod(l.substr(text.size() + 1)));
        return out;
    }
};

// The capacity rule on every open boundary: an inflow ghost carries its
// interior cell's potential capacity times the loading factor (CLEAR_WATER
// a factor 0), dry interior cells included; outflow ghosts are left alone;
// without flux strings nothing is written to the log.
TEST_F(SedBoundary, CapacityRuleGivesInflowGhostsTheLoadedInteriorCapacity) {
    struct rule {
        const char* name;
        float load;
    };
    for (const rule& r : {rule{"CAPACITY", 1.0f}, rule{"CLEAR_WATER", 0.0f}, rule{"loading 0.5", 0.5f}}) {
        SCOPED_TRACE(r.name);
        build({10.0f, 10.0f}, {0.2f, 0.5f});
        sp().inflow_bc = 1;
        sp().inflow_load = r.load;
        for (int i = 1; i <= g().ncells; ++i)
            for (int c = 1; c <= sp().nsed; ++c)
                ss().CtstarP(i, c) = 0.1f * static_cast<float>(c) + 0.01f * i;
        for (int gh = g().ncells + 1; gh <= g().ncells_total; ++gh)
            for (int c = 1; c <= sp().nsed; ++c) ss().CtstarP(gh, c) = -1.0f;
        fs().iwet(west.cells(1)) = 0;
        fresh_log();
        inflow();
        for (int j = 1; j <= west.n; ++j)
            for (int c = 1; c <= sp().nsed; ++c)
                EXPECT_FLOAT_EQ(ss().CtstarP(ghost(west, j), c), ss().CtstarP(west.cells(j), c) * r.load)
                    << "west face " << j << ", class " << c;
        for (int j = 1; j <= east.n; ++j)
            for (int c = 1; c <= sp().nsed; ++c) EXPECT_EQ(ss().CtstarP(ghost(east, j), c), -1.0f);
        EXPECT_TRUE(log_lines().empty());
    }
}

// INFLOW_RATE: the given rate (kg/s, all classes together) spread over the
// faces of each boundary string (here both) that carry water in, per unit
// face length, whatever the depth and speed of each cell. A face whose cell
// has no speed or is dry gets none and the others carry the whole rate.
TEST_F(SedBoundary, InflowRateEntersEachStringAtTheGivenRate) {
    struct rate_case {
        const char* name;
        std::vector<float> diam;
        int still;  // west cell with no speed (0 none)
        int dry;    // west cell that is dry (0 none)
    };
    const float rate = 2.5f;
    for (const rate_case& rc :
         {rate_case{"one class", {0.2f}, 0, 0}, rate_case{"three classes", {0.1f, 0.3f, 1.0f}, 0, 0},
          rate_case{"a still cell", {0.2f}, 2, 0}, rate_case{"a dry cell", {0.2f, 0.5f}, 0, 3}}) {
        SCOPED_TRACE(rc.name);
        build({10.0f, 20.0f, 30.0f}, rc.diam);
        sp().inflow_bc = 2;
        sp().inflow_rate = rate;
        // depths and speeds differ from cell to cell
        for (int j = 1; j <= west.n; ++j) {
            fs().h(west.cells(j)) = 1.0f + 0.5f * j;
            fs().uv(west.cells(j)) = 0.3f * j;
        }
        set_edge_flux(west, -1.0f);
        set_edge_flux(east, -1.0f);  // water enters on both edges
        if (rc.still > 0) fs().uv(west.cells(rc.still)) = 0.0f;  // the face flux stays inward
        if (rc.dry > 0) fs().iwet(west.cells(rc.dry)) = 0;
        inflow();

        double len = 0.0, total = 0.0;
        for (int j = 1; j <= west.n; ++j)
            if (j != rc.still && j != rc.dry) len += g().ds(west.faces(j), west.cells(j));
        for (int j = 1; j <= west.n; ++j) {
            const int i = west.cells(j), k = west.faces(j), gh = ghost(west, j);
            double face = 0.0;
            for (int c = 1; c <= sp().nsed; ++c) {
                ASSERT_TRUE(std::isfinite(ss().CtstarP(gh, c)));
                face += -static_cast<double>(fs().flux(k, i)) * ss().pbk.front()(i, c) * ss().CtstarP(gh, c);
            }
            const double want = j == rc.still || j == rc.dry ? 0.0 : rate * g().ds(k, i) / len;
            EXPECT_NEAR(face, want, 1e-5 * rate) << "west face " << j;
        }
        double east_total = 0.0;
        for (int c = 1; c <= sp().nsed; ++c) {
            total += entering(c);
            east_total += entering(c, east);
        }
        EXPECT_NEAR(total, rate, 1e-5 * rate);
        EXPECT_NEAR(east_total, rate, 1e-5 * rate);  // each string takes the whole rate
    }
}

// A flux string with one series per class over faces of 10, 20 and 30 m:
// each face carries 1/6, 1/3 and 1/2 of each class rate, whatever its
// cell's depth and speed, and the calculated total is the specified one.
TEST_F(SedBoundary, FluxStringSpreadsEachClassRateOverItsFacesByLength) {
    build({10.0f, 20.0f, 30.0f}, {0.2f, 0.5f});
    for (int j = 1; j <= west.n; ++j) {
        fs().h(west.cells(j)) = 3.0f - 0.5f * j;
        fs().uv(west.cells(j)) = 0.2f + 0.1f * j;
    }
    set_edge_flux(west, -1.0f);
    flux_string({0.0f, 10.0f}, {{3.0f, 6.0f}, {3.0f, 6.0f}}, 2);
    inflow(1.0f);
    const double share[] = {1.0 / 6.0, 1.0 / 3.0, 1.0 / 2.0};
    const double class_rate[] = {3.0, 6.0};
    for (int j = 1; j <= west.n; ++j) {
        const int i = west.cells(j), k = west.faces(j), gh = ghost(west, j);
        for (int c = 1; c <= 2; ++c) {
            const double want = share[j - 1] * class_rate[c - 1];
            // h u ds C*_ghost, and the flux times the concentration the solve puts in the ghost
            EXPECT_NEAR(static_cast<double>(fs().h(i)) * fs().uv(i) * g().ds(k, i) * ss().Ctkstar(gh, c),
                        want, 1e-5 * want)
                << "face " << j << ", class " << c;
            EXPECT_NEAR(-static_cast<double>(fs().flux(k, i)) * ss().pbk.front()(i, c) * ss().CtstarP(gh, c),
                        want, 1e-5 * want);
        }
    }
    const std::vector<double> given = logged("Specified Total Inflow Sediment Transport Rate: ");
    const std::vector<double> calc = logged("Calculated Total Inflow Sediment Transport Rate: ");
    ASSERT_EQ(given.size(), 1u);
    ASSERT_EQ(calc.size(), 1u);
    EXPECT_DOUBLE_EQ(given[0], 9.0);
    EXPECT_NEAR(calc[0], 9.0, 1e-5 * 9.0);
}

// One total series over two cells whose previous top-layer fractions are
// (0.2, 0.8) and (0.4, 0.6): the classes take 30 % and 70 % of it, and each
// ghost takes its own cell's fractions.
TEST_F(SedBoundary, TotalSeriesSplitByTheStringsMeanTopLayer) {
    build({10.0f, 10.0f}, {0.2f, 0.5f});
    const int a = west.cells(1), b = west.cells(2);
    ss().pbk1(a, 1) = 0.2f, ss().pbk1(a, 2) = 0.8f;
    ss().pbk1(b, 1) = 0.4f, ss().pbk1(b, 2) = 0.6f;
    flux_string({0.0f, 10.0f}, {{5.0f}, {5.0f}}, 1);
    inflow(2.0f);
    EXPECT_NEAR(ss().sedstr_rate(1, 1), 1.5f, 1e-6f);
    EXPECT_NEAR(ss().sedstr_rate(1, 2), 3.5f, 1e-6f);
    for (int j = 1; j <= west.n; ++j)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(ss().pbk.front()(ghost(west, j), c), ss().pbk1(west.cells(j), c)) << j << ", " << c;
    EXPECT_EQ(logged("Specified Total Inflow Sediment Transport Rate: "), std::vector<double>{5.0});
}

// Placing the time in a series, stepping through it: a time on a series
// time takes the interval that starts there (w = 0), times between
// interpolate, the ramp and the loading factor scale the rate, and before
// the first and after the last time the end values are held with one
// warning for the string.
TEST_F(SedBoundary, SeriesTimesInterpolateRampAndHoldTheirEnds) {
    build({10.0f});
    sp().inflow_load = 0.5f;
    flux_string({1.0f, 2.0f, 4.0f}, {{2.0f}, {4.0f}, {8.0f}}, 1);
    struct at {
        float t, ramp, rate;  // rate before the ramp and the factor 0.5
        int j;                // interval stored
    };
    for (const at& p :
         {at{0.0f, 1.0f, 2.0f, 0}, at{1.0f, 1.0f, 2.0f, 1}, at{1.5f, 0.5f, 3.0f, 1}, at{2.0f, 1.0f, 4.0f, 2},
          at{3.0f, 0.25f, 6.0f, 2}, at{4.0f, 1.0f, 8.0f, 3}, at{6.0f, 1.0f, 8.0f, 3}}) {
        SCOPED_TRACE(p.t);
        m().ctrl.ramp = p.ramp;
        inflow(p.t);
        EXPECT_FLOAT_EQ(ss().sedstr_rate(1, 1), p.rate * p.ramp * 0.5f);
        EXPECT_EQ(ss().sedflux_str[0].itime, p.j);
        EXPECT_EQ(logged("Specified Total Inflow Sediment Transport Rate: ").back(), p.rate * p.ramp * 0.5f);
    }
    int warnings = 0;
    for (const std::string& l : log_lines())
        warnings += l == "WARNING: Time outside the sediment inflow series, its end value is held";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(logged("Specified Total Inflow Sediment Transport Rate: ").size(), 7u);
}

// On a flux string, an outflow face's ghost copies its cell's capacity and
// potential capacity; a string without a wet inflow face reports a
// calculated total of 0 beside the specified one.
TEST_F(SedBoundary, FluxStringOutflowFacesCopyTheInteriorCapacities) {
    build({10.0f, 10.0f}, {0.2f, 0.5f});
    flux_string({0.0f}, {{1.0f, 1.0f}}, 2);
    for (int i = 1; i <= g().ncells; ++i)
        for (int c = 1; c <= 2; ++c) {
            ss().Ctkstar(i, c) = 0.3f * c + 0.01f * i;
            ss().CtstarP(i, c) = 0.7f * c + 0.01f * i;
        }
    set_edge_flux(west, 1.0f);
    inflow(0.0f);
    for (int j = 1; j <= west.n; ++j)
        for (int c = 1; c <= 2; ++c) {
            EXPECT_EQ(ss().Ctkstar(ghost(west, j), c), ss().Ctkstar(west.cells(j), c));
            EXPECT_EQ(ss().CtstarP(ghost(west, j), c), ss().CtstarP(west.cells(j), c));
        }
    EXPECT_EQ(logged("Specified Total Inflow Sediment Transport Rate: "), std::vector<double>{2.0});
    EXPECT_EQ(logged("Calculated Total Inflow Sediment Transport Rate: "), std::vector<double>{0.0});
}

// The two report lines of a string, compared whole, and the two rates in
// agreement at every step for a string with wet inflow faces while the
// series and the current change.
TEST_F(SedBoundary, SpecifiedAndCalculatedLinesAgreeAtEveryStep) {
    EXPECT_EQ(sed_inflow_line(true, 12.5f), " Specified Total Inflow Sediment Transport Rate:  12.5  kg/sec");
    EXPECT_EQ(sed_inflow_line(false, 0.0f), " Calculated Total Inflow Sediment Transport Rate:  0.0  kg/sec");
    build({10.0f, 20.0f, 30.0f}, {0.2f, 0.5f, 1.0f});
    flux_string({0.0f, 1.0f, 2.0f}, {{0.3f}, {7.0f}, {0.01f}}, 1);
    for (int step = 0; step <= 8; ++step) {
        current(0.1f + 0.13f * static_cast<float>(step));
        fs().h(west.cells(2)) = 0.5f + 0.3f * static_cast<float>(step);
        set_edge_flux(west, -1.0f);
        inflow(0.25f * static_cast<float>(step));
    }
    const std::vector<double> given = logged("Specified Total Inflow Sediment Transport Rate: ");
    const std::vector<double> calc = logged("Calculated Total Inflow Sediment Transport Rate: ");
    ASSERT_EQ(given.size(), 9u);
    ASSERT_EQ(calc.size(), 9u);
    for (std::size_t s = 0; s < given.size(); ++s)
        EXPECT_NEAR(calc[s], given[s], 1e-5 * given[s]) << "step " << s;
}

// A string record without cells or without times is never evaluated: no
// line, no rate, nothing written to a ghost.
TEST_F(SedBoundary, EmptyStringRecordsAreSkipped) {
    build({10.0f});
    flux_string({}, {}, 1);
    flux_string({0.0f}, {{4.0f}}, 1);
    ss().sedflux_str[1].nstrcells = 0;
    inflow(1.0f);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(ss().sedstr_rate(1, 1), 0.0f);
    EXPECT_EQ(ss().sedstr_rate(2, 1), 0.0f);
}

// After the boundary bed change every ghost of every open boundary has its
// interior cell's bed and bed change.
TEST_F(SedBoundary, GhostsTakeTheirCellsBedAndBedChange) {
    build({10.0f, 20.0f});
    for (int i = 1; i <= g().ncells; ++i) {
        m().grid.zb(i) = -2.0f + 0.1f * i;
        ss().dzb(i) = 0.01f * i;
    }
    for (int gh = g().ncells + 1; gh <= g().ncells_total; ++gh) {
        m().grid.zb(gh) = 99.0f;
        ss().dzb(gh) = 99.0f;
    }
    sed_step_env e = env_of(m());
    sed_bnd_bedchange(e, sp(), ss());
    int ghosts = 0;
    for (int b = 1; b <= m().bnd.nbndstr; ++b) {
        const bnd_ghost& r = m().bnd.bndstr(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const int i = r.bcells(j), gh = g().cell2cell(r.bfaces(j), i);
            EXPECT_EQ(g().zb(gh), g().zb(i));
            EXPECT_EQ(ss().dzb(gh), ss().dzb(i));
            ++ghosts;
        }
    }
    EXPECT_EQ(ghosts, 4);
}

// Through the whole sediment step: the concentration the class solve
// holds in each inflow ghost is the rule's. CAPACITY brings the boundary
// cell's capacity in, CLEAR_WATER nothing, INFLOW_RATE the given rate and a
// flux string its series (the face fluxes times the ghost concentrations
// add up to the rate).
TEST_F(SedBoundary, SedimentStepSolvesWithTheRulesInflowGhosts) {
    struct rule {
        const char* name;
        int bc;
        float load;
        bool series;  // a flux string along the west edge
    };
    const float cap = 0.2f, rate = 1.5f;
    for (const rule& r : {rule{"CAPACITY", 1, 1.0f, false}, rule{"CLEAR_WATER", 1, 0.0f, false},
                          rule{"INFLOW_RATE", 2, 1.0f, false}, rule{"flux string", 1, 1.0f, true}}) {
        SCOPED_TRACE(r.name);
        build({10.0f, 20.0f, 30.0f}, {0.2f}, [&](sed_params& p) {
            p.inflow_bc = r.bc;
            p.inflow_load = r.load;
            p.inflow_rate = rate;
            p.morfac = 0.0f;
        });
        if (r.series) flux_string({0.0f, 10.0f}, {{rate}, {rate}}, 1);
        ss().CtstarP.fill(cap);
        time_step_control(m().ctrl, m().run, m().progress, m().solver.solver_status);
        m().ctrl.ramp = 1.0f;
        sediment_step(m());
        double in = 0.0;
        for (int j = 1; j <= west.n; ++j) {
            const int i = west.cells(j), k = west.faces(j), gh = ghost(west, j);
            if (r.bc == 1 && !r.series) {
                EXPECT_FLOAT_EQ(ss().Ctk(gh, 1), cap * r.load) << "west face " << j;
            }
            in += -static_cast<double>(fs().flux(k, i)) * ss().Ctk(gh, 1);
        }
        if (r.bc == 2 || r.series) {
            EXPECT_NEAR(in, rate, 1e-5 * rate);
        }
    }
}

// A string named by a card, read at set-up from a model-data file: the
// inflow uses the active cells and open faces found there, and its rate
// enters through them.
TEST_F(SedBoundary, CardNamedStringEntersThroughTheFacesFoundAtSetUp) {
    testfiles::temp_dir dir{"sed_inflow_card"};
    const std::string file = dir.file("strings.h5");
    // input cells 1, 4, 7: the west column of the 3 x 3 channel
    sedtest::write_model_data(
        file, {},
        {{"Inflow", {{"Sed_Times", {0.0f, 10.0f}}, {"Sediment", {6.0f, 6.0f}}}, {{"Cells", {1, 4, 7}}}}});
    build({10.0f, 20.0f, 30.0f}, {0.2f}, [&](sed_params& p) {
        p.sedflux_file = file;
        p.sedflux_path = {"Inflow"};
        p.nsedflux = 1;
    });
    ASSERT_EQ(sp().nsedflux, 1);
    const sed_cellstring& s = ss().sedflux_str[0];
    ASSERT_GE(s.nstrcells, 3);
    for (int m = 1; m <= s.nstrcells; ++m) EXPECT_GT(g().cell2cell(s.strfaces(m), s.strcells(m)), g().ncells);
    inflow(1.0f);
    // what enters through the string's faces: h u ds C*_ghost
    double in = 0.0;
    for (int m = 1; m <= s.nstrcells; ++m) {
        const int i = s.strcells(m), k = s.strfaces(m);
        if (fs().flux(k, i) < 0.0f)
            in += static_cast<double>(fs().h(i)) * fs().uv(i) * g().ds(k, i) *
                  ss().Ctkstar(g().cell2cell(k, i), 1);
    }
    EXPECT_NEAR(in, 6.0, 6e-5);
    EXPECT_NEAR(entering(1), 6.0, 6e-5);
    EXPECT_EQ(logged("Calculated Total Inflow Sediment Transport Rate: ").size(), 1u);
}

}  // namespace
}  // namespace qel
