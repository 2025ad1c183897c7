// Flow with sediment in a straight channel, against the physics of the
// steady states: the concentration of a channel fed at capacity is the
// capacity, which is the formula's value at the channel's depth and speed,
// and the bed stays where it is; a clear-water inflow picks up load over
// the adaptation length as C* (1 - exp(-x/L)); a mound on the bed migrates
// downstream at the speed of the Exner equation and keeps its volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "capacity_case.hpp"
#include "capacity_refs.hpp"
#include "sed_channel_fixture.hpp"
#include "sediment/capacity_formulas.hpp"

namespace qel::sedtest {
namespace {

struct formula_case {
    const char* name;
    const char* card;
    ref_rates (*rates)(double h, double u, double d, water_ref w);
};

// The rates of one class of diameter d; the capacity of a class takes the
// class's own diameter for d90 as well.
ref_rates lundvarl_rates(double h, double u, double d, water_ref w) {
    return lundvarl_current(h, u, d, w);
}
ref_rates vanrijn_rates(double h, double u, double d, water_ref w) {
    return vr07(h, u, 0.0, 10.0, d, d, 1.0, w);
}

class EquilibriumCapacity : public ::testing::TestWithParam<formula_case> {};

// One class of 0.2 mm sand, concentrations started at 0, the inflow at the
// capacity. After the flow and the load have settled (the bed held until
// then), every cell's concentration is its capacity, the capacity is the
// formula's at the cell's depth and speed, and over the next hour under
// morfac 1 the bed moves by less than 1e-6 m.
TEST_P(EquilibriumCapacity, SteadyConcentrationIsTheFormulasCapacityAndTheBedStays) {
    const formula_case& fc = GetParam();
    channel_spec c;
    c.sediment = std::string("SEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA ") + fc.card +
                 "\nSEDIMENT_INFLOW_BC CAPACITY\nMORPH_ACCEL_FACTOR 1\nMORPH_START_TIME 1.0 hrs\n";
    sed_channel ch(std::string("sed_equilibrium_") + fc.name, c);
    model& m = ch.m();
    ch.zero_concentrations();
    ch.run_to(1.0);
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    const double d50 = 0.2e-3;
    // The run's water (its density from the default temperature and salinity)
    const water_ref water{m.hydro.rhow, m.hydro.viscos};
    double worst_eq = 0.0, worst_ref = 0.0, hmin = 1e9, hmax = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        const double h = m.flow.h(i), u = m.flow.uv(i);
        hmin = std::min(hmin, h);
        hmax = std::max(hmax, h);
        const double cap = ss.Ctkstar(i, 1);
        ASSERT_GT(cap, 0.01) << "cell " << i;
        worst_eq = std::max(worst_eq, std::fabs(ss.Ctk(i, 1) - cap) / cap);
        const double ref = capacity_ref(fc.rates(h, u, d50, water), u, h);
        worst_ref = std::max(worst_ref, std::fabs(cap - ref) / ref);
        EXPECT_LE(std::fabs(ss.Ctk(i, 1) - cap), 0.01 * cap) << "cell " << i;
        EXPECT_LE(std::fabs(cap - ref), 1.0e-3 * ref) << "cell " << i << " h " << h << " U " << u;
    }
    // The channel carries its uniform flow
    EXPECT_NEAR(hmin, c.h0, 0.01 * c.h0);
    EXPECT_NEAR(hmax, c.h0, 0.01 * c.h0);
    std::cout << "  " << fc.name << ": |C - C*|/C* " << worst_eq << ", |C* - ref|/ref " << worst_ref << '\n';

    // Over the next hour the bed of the uniform reach stays where it is, to
    // 2e-6 m. Within 14 cells of the inflow the flow is still adjusting to
    // the discharge boundary (the speed rises by some 0.5 %), and the
    // capacity with it; there the bed follows the growing transport, as it
    // must (and so it does over the last cells before the held level). That
    // change halves from one cell to the next, from 1.3 mm in the first cell
    // to 1.7e-6 m in the 13th. Beyond, the flow still slows by 3e-5 along
    // the reach (its depth is 2.0007 m, a little above the uniform depth of
    // the slope), and the capacity falls by 1.5e-4 of itself: the load the
    // bed takes up, q dC*/dx over an hour, is 1e-6 m.
    vec1<float> zb = g.zb;
    ch.run_to(2.0);
    double most = 0.0, most_entrance = 0.0;
    int where = 0, uniform = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        const double dz = std::fabs(g.zb(i) - zb(i));
        if (ch.column_of(i) <= 14 || ch.column_of(i) > c.nx - 3) {
            most_entrance = std::max(most_entrance, dz);
            continue;
        }
        ++uniform;
        if (dz > most) {
            most = dz;
            where = i;
        }
    }
    EXPECT_GT(uniform, g.ncells / 2);
    EXPECT_LT(most, 2.0e-6) << "cell " << where << " column " << ch.column_of(where);
    std::cout << "  " << fc.name << ": largest bed change in an hour " << most << " m in the uniform reach, "
              << most_entrance << " m where the flow adjusts\n";
}

INSTANTIATE_TEST_SUITE_P(Formulas, EquilibriumCapacity,
                         ::testing::Values(formula_case{"lundvarl", "LUND-VARL", lundvarl_rates},
                                           formula_case{"vanrijn", "VAN_RIJN", vanrijn_rates}),
                         [](const auto& info) { return std::string(info.param.name); });

// A channel fed with clear water erodes its upstream reach and carries the
// load out through the held level at its end. Over a day the sediment
// balance closes: the cumulative error of the balance log stays below
// 0.1 %.
TEST(SedChannel, ErodingChannelBalanceClosesOverADay) {
    channel_spec c;
    c.nx = 40;
    c.dt = 120.0f;
    c.sediment =
        "SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 1\n"
        "GLOBAL_SEDIMENT_BALANCE ON\n";
    sed_channel ch("sed_balance", c);
    model& m = ch.m();
    const vec1<float> zb0 = m.grid.zb;
    ch.run_to(24.0);
    const sed_state& ss = m.sedst;
    ASSERT_FALSE(ss.bal_cum.empty());
    // The channel did erode
    double eroded = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) eroded += (zb0(i) - m.grid.zb(i)) * m.grid.areap(i);
    EXPECT_GT(eroded, 1.0);
    std::cout << "  eroded " << eroded << " m^3, cumulative % error " << ss.bal_cum[0].pct_error << '\n';
    EXPECT_GT(std::fabs(ss.bal_cum[0].bed_change), 0.0f);  // the balance was kept
    EXPECT_LT(std::fabs(ss.bal_cum[0].pct_error), 0.1);
}

// The largest |C - C* (1 - exp(-x/L))| / C* over the cell centres of the
// channel whose cells are dx long, fed with clear water, with a total-load
// adaptation length L of 50 m, no horizontal diffusion and no bed change.
double adaptation_error(float dx) {
    constexpr float len = 50.0f;
    channel_spec c;
    c.dx = dx;
    c.nx = static_cast<int>(6.0f * len / dx + 0.5f);
    c.dt = 10.0f;
    c.sediment =
        "SEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA VAN_RIJN\nSEDIMENT_INFLOW_BC CLEAR_WATER\n"
        "MORPH_ACCEL_FACTOR 0\nADAPTATION_METHOD_TOTAL CONSTANT_LENGTH\nADAPTATION_LENGTH_TOTAL 50.0\n"
        "SCHMIDT_NUMBER 1.0e9\nBEDSLOPE_DIFFUSION_COEFFICIENT 0\n";
    sed_channel ch("sed_adaptation", c);
    model& m = ch.m();
    ch.zero_concentrations();
    ch.run_to(0.75);
    const grid_geom& g = m.grid;
    const sed_state& ss = m.sedst;
    // The capacity is uniform to 2 % (the depth to a few mm): over an
    // adaptation length the profile is that of the local C*
    double cmin = 1e9, cmax = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        cmin = std::min<double>(cmin, ss.Ctkstar(i, 1));
        cmax = std::max<double>(cmax, ss.Ctkstar(i, 1));
    }
    EXPECT_LT((cmax - cmin) / cmax, 0.02) << dx;
    double worst = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
        const double cstar = ss.Ctkstar(i, 1);
        const double exact = cstar * (1.0 - std::exp(-ch.x_of(i) / len));
        worst = std::max(worst, std::fabs(ss.Ctk(i, 1) - exact) / cstar);
    }
    // Far downstream the load is the capacity
    EXPECT_NEAR(ss.Ctk(c.nx, 1), ss.Ctkstar(c.nx, 1), 0.01 * ss.Ctkstar(c.nx, 1));
    return worst;
}

// The steady profile is reproduced within the first-order error of
// upwinding: 5 % of C* with ten cells per adaptation length, and at twenty
// at most 60 % of that error.
TEST(SedChannel, ClearWaterInflowAdaptsOverTheAdaptationLength) {
    const double e10 = adaptation_error(5.0f);
    const double e20 = adaptation_error(2.5f);
    std::cout << "  largest error / C*: ten cells per L " << e10 << ", twenty " << e20 << '\n';
    EXPECT_LT(e10, 0.05);
    EXPECT_LE(e20, 0.6 * e10);
}


// Transport rate q_t (kg/m/s) of one class of diameter d (m) at depth h and
// speed U by the van Rijn capacity of the formula library: C* U h.
double library_rate(double h, double u, float d, float d90) {
    capacity_case cc(1, {d * 1000.0f});
    cc.ss.d90(1) = d90;
    cc.current(1, static_cast<float>(h), static_cast<float>(u));
    sedcapac_vanrijn(cc.env(), cc.sp, cc.ss);
    return static_cast<double>(cc.ss.CtstarP(1, 1)) * u * h;
}

// Exner speed of a bed wave, c = (1/(1 - n)) (dq_t/dU) U / (rhos h), the
// derivative by central differences of the library rate.
double exner_speed(double h, double u, float d, float d90, double porosity) {
    const double du = 1.0e-2 * u;
    const double dq = (library_rate(h, u + du, d, d90) - library_rate(h, u - du, d, d90)) / (2.0 * du);
    return dq * u / ((1.0 - porosity) * rhos_ref * h);
}

struct mound_case {
    const char* name;
    float morfac;
    float dt;
};

class ExnerMigration : public ::testing::TestWithParam<mound_case> {};

// A Gaussian mound 5 % of the 4 m depth high, 20 cells wide between its
// inflection points (sigma 10 cells of 0.5 m), on the bed of the channel
// under a steady 1.25 m/s current (Froude number 0.2) with an adaptation length of half a cell
// (van Rijn, 0.2 mm sand). Its crest moves downstream at the Exner speed
// c of the depth and speed over the crest (a small wave keeps its height
// along its characteristic, so the crest travels at the speed of its own
// depth; that of the undisturbed channel is slower by about 30 % at this
// height, as the transport goes with U^5), times morfac; over the first
// mound width the distance travelled is the time integral of that speed
// within 10 %. The mound's volume above the sloping bed, away from the
// ends of the channel, stays within 1e-3 of itself, once what the water
// column over it holds and what leaves through the ends of its window
// are counted (the mound holds the water up a little, so that the reach
// above it carries slightly less than the reach below: the window loses
// some 0.1 % of the mound over the first mound width, and that loss is
// the transport's, not the bed update's).
TEST_P(ExnerMigration, MoundMigratesAtTheExnerSpeedAndKeepsItsVolume) {
    const mound_case& mc = GetParam();
    channel_spec c;
    c.nx = 140;
    c.dx = 0.5f;
    c.h0 = 4.0f;
    c.u0 = 1.25f;
    c.dt = mc.dt;
    c.bump = gaussian_mound;
    c.bump_height = 0.05f * c.h0;
    c.bump_sigma = 10.0f * c.dx;
    c.bump_x = 65.0f * c.dx;
    c.sediment = "SEDIMENT_GRAIN_SIZE 0.2\nTRANSPORT_FORMULA VAN_RIJN\nSEDIMENT_INFLOW_BC CAPACITY\n"
                 "MORPH_ACCEL_FACTOR " +
                 std::to_string(mc.morfac) +
                 "\nMORPH_START_TIME 0.5 hrs\nADAPTATION_METHOD_TOTAL CONSTANT_LENGTH\n"
                 "ADAPTATION_LENGTH_TOTAL 0.5\nBEDSLOPE_DIFFUSION_COEFFICIENT 0\n";
    sed_channel ch(std::string("sed_exner_") + mc.name, c);
    model& m = ch.m();
    const grid_geom& g = m.grid;
    const int row = 3, nx = c.nx;
    const auto cell = [&](int col) { return (row - 1) * nx + col; };
    // Height of the mound above the sloping bed in column col (middle row)
    const auto height = [&](int col) { return g.zb(cell(col)) - ch.base_bed(ch.x_of(cell(col))); };
    // Crest: the highest column and the vertex of the parabola through it
    // and its neighbours
    struct crest_at {
        int col;
        double x;
    };
    const auto crest = [&] {
        int best = 2;
        for (int col = 2; col < nx; ++col)
            if (height(col) > height(best)) best = col;
        const double a = height(best - 1), b = height(best), d = height(best + 1);
        const double shift = 0.5 * (a - d) / (a - 2.0 * b + d);
        return crest_at{best, ch.x_of(cell(best)) + shift * c.dx};
    };
    // The window of the mound: columns from 4 sigma before its start to 4
    // sigma after its end
    const int col_a = static_cast<int>((c.bump_x - 4.0f * c.bump_sigma) / c.dx) + 1;
    const int col_b = static_cast<int>((c.bump_x + 6.0f * c.bump_sigma) / c.dx);
    const auto in_window = [&](int i) { return ch.column_of(i) >= col_a && ch.column_of(i) <= col_b; };
    // Volume above the sloping bed in the window
    const auto volume = [&] {
        double v = 0.0;
        for (int i = 1; i <= g.ncells; ++i)
            if (in_window(i)) v += static_cast<double>(g.zb(i) - ch.base_bed(ch.x_of(i))) * g.areap(i);
        return v;
    };
    // Sediment held in the water column of the window, sum of A h C/beta
    // (kg), and the load carried out through its two ends (kg/s), F C of
    // the upwind side
    const sed_state& ss = m.sedst;
    const auto held = [&] {
        double s = 0.0;
        for (int i = 1; i <= g.ncells; ++i)
            if (in_window(i)) s += static_cast<double>(m.flow.h(i)) * ss.Ctk(i, 1) / ss.btk(i, 1) * g.areap(i);
        return s;
    };
    const auto carried_out = [&] {
        double q = 0.0;
        for (int r = 1; r <= channel_spec::ny; ++r)
            for (const int i : {(r - 1) * nx + col_a, (r - 1) * nx + col_b})
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int j = g.cell2cell(k, i);
                    if (j < 1 || j > g.ncells || in_window(j)) continue;
                    const double f = m.flow.flux(k, i);
                    q += f * (f > 0.0 ? ss.Ctk(i, 1) : ss.Ctk(j, 1));
                }
        return q;
    };
    ch.run_to(0.5);
    const double n = m.sed.porosity;
    // Bed volume of a mass of sediment, times morfac (m^3/kg)
    const double to_bed = mc.morfac / ((1.0 - n) * rhos_ref);
    const double v0 = volume(), held0 = held();
    double out = 0.0;
    ASSERT_GT(v0, 0.0);
    const crest_at start = crest();
    const float d90 = m.sedst.d90(1), d = m.sedst.diam(1);
    // Exner speed at the crest (m/s of model time)
    const auto speed_here = [&] {
        const int i = cell(crest().col);
        return mc.morfac * exner_speed(m.flow.h(i), m.flow.uv(i), d, d90, n);
    };
    double travelled_exner = 0.0, worst_volume = 0.0, window_change = 0.0, last = speed_here();
    const double hours_guess = 2.0 * c.bump_sigma / (0.5 * last) / 3600.0;
    crest_at now = start;
    ch.run_to(0.5 + hours_guess, [&] {
        const double here = speed_here();
        travelled_exner += 0.5 * (last + here) * m.ctrl.dtime;
        last = here;
        now = crest();
        // The bed of the window changes by what its water column takes up
        // and what leaves through its ends, no more
        out += carried_out() * m.ctrl.dtime;
        const double lost = to_bed * (held() - held0 + out);
        worst_volume = std::max(worst_volume, std::fabs(volume() - v0 + lost) / v0);
        window_change = (volume() - v0) / v0;
        return now.x - start.x < 2.0 * c.bump_sigma;
    });
    const double travelled = now.x - start.x;
    ASSERT_GE(travelled, 2.0 * c.bump_sigma) << "the crest moved " << travelled << " m";
    EXPECT_NEAR(travelled, travelled_exner, 0.1 * travelled_exner);
    EXPECT_LT(worst_volume, 1.0e-3);
    const double c0 = exner_speed(c.h0, c.u0, d, d90, n);
    std::cout << "  morfac " << mc.morfac << ": crest moved " << travelled << " m, Exner at the crest "
              << travelled_exner << " m; crest speed / undisturbed speed "
              << travelled / (travelled_exner / last * c0 * mc.morfac) << ", volume error " << worst_volume
              << " (the window's bed alone " << window_change << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Morfac, ExnerMigration,
                         ::testing::Values(mound_case{"morfac1", 1.0f, 60.0f}, mound_case{"morfac10", 10.0f, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel::sedtest
