// The bed-side routines give the same bits on one thread and on eight, on a
// grid large enough for them to run on a team.
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <vector>

#include "bed_fixtures.hpp"
#include "control/team_size.hpp"
#include "sediment/avalanche.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/bed_layers.hpp"
#include "sediment/mixing_layer.hpp"

namespace qel {
namespace {

using bedtest::bed_case;

// Built on log_test so that the test can start each run with an empty log and compare the messages
// as well as the arrays.
struct BedThreads : bedtest::log_test {};

// An 80 x 80 basin of three classes with random loads, capacities, slope
// terms, fractions, layers and bed, a few dry cells and hard-bottom cells.
bed_case big_case() {
    bed_case c(testgrid::cart_grid({.nx = 80, .ny = 80, .dx = 5.0f, .dy = 5.0f, .defaults = true}), 3);
    // On a grid too small for a team both runs would be serial, and their agreement would show
    // nothing.
    EXPECT_TRUE(team_pays(c.g.ncells, work_kind::heavy_cells));
    // The fixed seed and the serial loop make every call return the same state, so both thread
    // counts start alike. An extra draw anywhere shifts all values drawn after it.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    c.sp.morfac = 50.0f;
    c.sp.aval_maxiter = 60;
    for (int k = 1; k <= 3; ++k) c.ss.wsfall(k) = 0.01f * static_cast<float>(k);
    std::vector<int> hb;
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.fs.iwet(i) = u(rng) < 0.05f ? 0 : 1;
        c.ss.alphat(i) = 0.5f + u(rng);
        c.ss.d50(i) = 0.0001f + 0.001f * u(rng);
        // The bed lies between -3.5 and 3.5 m, so neighbours 5 m apart can differ by nearly 7 m, a
        // slope of about 1.4, which gives avalanche steep faces to work on.
        c.g.zb(i) = 7.0f * (u(rng) - 0.5f);
        c.ss.zb1(i) = c.g.zb(i);
        c.ss.db1(i, 1) = 0.01f + 0.01f * u(rng);
        for (int l = 2; l <= 5; ++l) c.ss.db1(i, l) = c.ss.db(i, l) = 0.02f + 0.5f * u(rng);
        for (int l = 1; l <= 5; ++l) {
            float s = 0.0f;
            // Each draw is stored and summed in one statement. The 0.05 keeps the sum above zero
            // for the division below and every fraction positive: the smallest possible is about
            // 0.05 / 2.15 = 0.023.
            for (int k = 1; k <= 3; ++k) s += c.P(l)(i, k) = 0.05f + u(rng);
            for (int k = 1; k <= 3; ++k) c.P(l)(i, k) /= s;
        }
        for (int k = 1; k <= 3; ++k) {
            c.ss.pbk1(i, k) = c.P(1)(i, k);
            c.ss.CtstarP(i, k) = 0.3f * u(rng);
            c.ss.Ctkstar(i, k) = c.ss.CtstarP(i, k) * c.P(1)(i, k);
            c.ss.Ctk(i, k) = 0.2f * u(rng);
            c.ss.Sb(i, k) = 1e-4f * (u(rng) - 0.5f);
        }
        if (u(rng) < 0.02f) {
            hb.push_back(i);
            // At most 0.2 m of sand lies above the hard bottom, and none where the draw is 0.
            c.ss.hb_zb(i) = c.g.zb(i) - 0.2f * u(rng);
        }
    }
    c.ss.hb_cells.assign(hb.size(), 0);
    // hb counts from 0 and hb_cells from 1, hence the shift by one.
    for (std::size_t n = 0; n < hb.size(); ++n) c.ss.hb_cells(static_cast<std::ptrdiff_t>(n + 1)) = hb[n];
    return c;
}

// One sediment step's bed-side calls in their order: mixing layer (with
// waves), three
// iterations of bed change (graded and single-size) with the hard-bottom
// limit, the layer update, the bed of the step and avalanching.
void bed_side_step(bed_case& c, wave_forcing& wf, std::vector<float>& single_dzb) {
    mixing_layer(c.g, c.sp, wf, 3, c.ss);
    for (int it = 1; it <= 3; ++it) {
        // bedchangesort keeps a larger errpbk that it finds, so without this reset the value of an
        // earlier iteration could hide that of the last.
        c.sp.errpbk = 0.0f;
        bedchangesort(c.g, c.fs, c.fc, c.sp, c.ss);
        hardbottom_limit(c.sp, c.ss);
    }
    bedgrad(c.g, c.fs, c.sp, c.ss);
    // The single-size bed change works on a copy, so that bed_update and avalanche go on from the
    // graded result.
    sed_state single = c.ss;
    bedchange(c.g, c.fc, c.sp, single);
    single_dzb.assign(single.dzb.data(), single.dzb.data() + single.dzb.size());
    bed_update(c.g, c.ss);
    avalanche(c.g, c.sp, c.ss);
}

template <class T>
std::vector<T> flat(const vec1<T>& v) {
    return std::vector<T>(v.data(), v.data() + v.size());
}
template <class T>
std::vector<T> flat(const mat1<T>& m) {
    return std::vector<T>(m.data(), m.data() + m.size());
}

TEST_F(BedThreads, SameBitsOnOneAndEightThreads) {
    // The thread setting outlasts the test, so it is put back before the comparisons.
    const int before = omp_get_max_threads();
    struct result {
        std::vector<float> zb, zb_low, dzb, single, cap, db, db_low, dzbk, p1, p2, p5, pbkx;
        float errpbk;
        std::vector<std::string> log;
    };
    std::vector<result> res;
    for (int nthreads : {1, 8}) {
        fresh_log();
        omp_set_num_threads(nthreads);
        // Built anew for each run, since bed_side_step changes the state in place.
        bed_case c = big_case();
        wave_forcing wf;
        wf.worb.assign(static_cast<std::size_t>(c.g.ncells_total), 0.3f);
        wf.wper.assign(static_cast<std::size_t>(c.g.ncells_total), 6.0f);
        result r;
        bed_side_step(c, wf, r.single);
        r.zb = flat(c.g.zb);
        r.zb_low = flat(c.ss.zb_low);
        r.db_low = flat(c.ss.db_low);
        r.dzb = flat(c.ss.dzb);
        r.cap = flat(c.ss.CtstarP);
        r.db = flat(c.ss.db);
        r.dzbk = flat(c.ss.dzbk);
        r.p1 = flat(c.P(1));
        r.p2 = flat(c.P(2));
        r.p5 = flat(c.P(5));
        r.pbkx = flat(c.ss.pbkx);
        r.errpbk = c.sp.errpbk;
        r.log = log_lines();
        res.push_back(std::move(r));
    }
    omp_set_num_threads(before);
    const result &a = res[0], &b = res[1];
    // Two empty logs or two zero errpbk values would agree without having tested anything.
    EXPECT_FALSE(a.log.empty());
    EXPECT_GT(a.errpbk, 0.0f);
    EXPECT_EQ(a.zb, b.zb);
    EXPECT_EQ(a.zb_low, b.zb_low);
    EXPECT_EQ(a.db_low, b.db_low);
    EXPECT_EQ(a.dzb, b.dzb);
    EXPECT_EQ(a.single, b.single);
    EXPECT_EQ(a.cap, b.cap);
    EXPECT_EQ(a.db, b.db);
    EXPECT_EQ(a.dzbk, b.dzbk);
    EXPECT_EQ(a.p1, b.p1);
    EXPECT_EQ(a.p2, b.p2);
    EXPECT_EQ(a.p5, b.p5);
    EXPECT_EQ(a.pbkx, b.pbkx);
    EXPECT_EQ(a.errpbk, b.errpbk);
    // The lines must also come in the same order, whichever thread handled a cell.
    EXPECT_EQ(a.log, b.log);
}

}  // namespace
}  // namespace qel
