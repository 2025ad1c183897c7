// Nested boundaries: the stencils of 2,000 boundary points into a parent
// grid of 100,000 cells (once per run), the parent snapshots carried to the
// boundary cells when they enter the cache, and the step's update of a
// level-and-velocity boundary of 2,000 cells between snapshots.
#include <benchmark/benchmark.h>

#include "boundary/bnd_state.hpp"
#include "boundary/nest_init.hpp"
#include "boundary/nest_interp.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/interp_coef_pts.hpp"

namespace {

using namespace qel;

constexpr int pni = 400, pnj = 250;  // parent cells of 10 m
constexpr int nb = 2000;             // boundary cells

parent_sim cart_parent() {
    parent_sim p;
    p.ptype = 1;
    parent_grid& t = p.pgrid;
    t.pncells = pni * pnj;
    t.pmaxfaces = 4;
    const std::size_t n = static_cast<std::size_t>(t.pncells);
    for (vec1<float>* a : {&t.px, &t.py, &t.pdx, &t.pdy}) a->assign(n, 10.0f);
    t.pnbr.resize(4, n, 0);
    t.pside.resize(4, n, 0);
    t.pncface.assign(n, 4);
    t.pflag.assign(n, 1);
    for (int j = 1; j <= pnj; ++j)
        for (int i = 1; i <= pni; ++i) {
            const int c = (j - 1) * pni + i;
            t.px(c) = 10.0f * static_cast<float>(i) - 5.0f;
            t.py(c) = 10.0f * static_cast<float>(j) - 5.0f;
            t.pnbr(1, c) = j < pnj ? c + pni : 0;
            t.pnbr(2, c) = i < pni ? c + 1 : 0;
            t.pnbr(3, c) = j > 1 ? c - pni : 0;
            t.pnbr(4, c) = i > 1 ? c - 1 : 0;
            for (int s = 1; s <= 4; ++s) t.pside(s, c) = s;
        }
    return p;
}

// Boundary points along a diagonal through the parent.
void points(vec1<float>& x, vec1<float>& y) {
    x.assign(nb, 0.0f);
    y.assign(nb, 0.0f);
    for (int k = 1; k <= nb; ++k) {
        x(k) = 7.0f + 1.9f * static_cast<float>(k);
        y(k) = 3.0f + 1.2f * static_cast<float>(k);
    }
}

void BM_nest_stencils(benchmark::State& state) {
    const parent_sim p = cart_parent();
    vec1<float> x, y;
    points(x, y);
    for (auto _ : state) {
        grid_geom pg;
        vec1<int> act2full;
        parent_grid_geom(p, pg, act2full);
        intp_coef set;
        interp_coef_grid2pts(pg, nb, x, y, 1.0e6f, set);
        benchmark::DoNotOptimize(set.idx.data());
    }
    state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_nest_stencils)->Unit(benchmark::kMillisecond)->UseRealTime();

// A level-and-velocity boundary of nb cells on a parent of 3-point stencils,
// its parent windows already read (held, so that no file is opened).
struct memory_case {
    bnd_state bs;
    memory_case() {
        parent_sim p;
        p.ptype = 2;
        p.npts = p.pncells = 3 * nb;
        p.porder = p.pvorder = 1;
        p.pvel = true;
        p.ptimes.assign(2, 0.0f);
        p.ptimes(2) = 1.0f;
        p.pvtimes = p.ptimes;
        p.pwsesnap.resize(static_cast<std::size_t>(p.npts), 2, 0.0f);
        for (int k = 1; k <= p.npts; ++k) {
            p.pwsesnap(k, 1) = 0.001f * static_cast<float>(k % 97);
            p.pwsesnap(k, 2) = 0.002f * static_cast<float>(k % 89);
        }
        p.pusnap = p.pwsesnap;
        p.pvsnap = p.pwsesnap;
        p.pcount_wse = p.pcount_vel = 2;
        p.pend_wse = p.pend_vel = true;
        p.pwsefile = "held.63";
        p.pvelfile = "held.64";
        bnd_nestwsevel r;
        r.iparent = 1;
        r.nbcells = nb;
        r.nintp = 3;
        r.torder = r.vtorder = 1;
        r.bcells.assign(nb, 1);
        r.intpcoef.index.resize(4, nb, 0);
        r.intpcoef.weight.resize(3, nb, 0.0f);
        for (int k = 1; k <= nb; ++k) {
            r.intpcoef.index(1, k) = 3;
            for (int j = 1; j <= 3; ++j) {
                r.intpcoef.index(j + 1, k) = 3 * (k - 1) + j;
                r.intpcoef.weight(j, k) = 1.0f / 3.0f;
            }
        }
        for (vec1<float>* a : {&r.wsetimes, &r.veltimes}) a->assign(2, 0.0f);
        for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.ubnd0, &r.ubnd, &r.vbnd0, &r.vbnd}) a->assign(nb, 0.0f);
        for (mat1<float>* a : {&r.wsesnap, &r.usnap, &r.vsnap}) a->resize(nb, 2, 0.0f);
        bs.nparsim = 1;
        bs.parsim.resize(1);
        bs.parsim(1) = std::move(p);
        bs.nesthvstr.resize(1);
        bs.nesthvstr(1) = std::move(r);
    }
};

// Every iteration empties the caches: both snapshots of both windows go
// through the stencils again.
void BM_nest_snapshots_enter(benchmark::State& state) {
    memory_case m;
    const vec1<int> iwet;
    for (auto _ : state) {
        bnd_nestwsevel& r = m.bs.nesthvstr(1);
        r.wsetimes.assign(2, 0.0f);
        r.veltimes.assign(2, 0.0f);
        bnd_nest_update(0.5f, 1.0f, 0.0, 30.0f, iwet, m.bs);
        benchmark::DoNotOptimize(r.ubnd.data());
    }
    state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_nest_snapshots_enter)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The step between snapshots: time sums, gaps, axes and ramp only.
void BM_nest_step(benchmark::State& state) {
    memory_case m;
    const vec1<int> iwet;
    bnd_nest_update(0.25f, 1.0f, 0.0, 30.0f, iwet, m.bs);
    float t = 0.25f;
    for (auto _ : state) {
        t = t < 0.75f ? t + 1.0e-4f : 0.25f;
        bnd_nest_update(t, 0.5f, 0.0, 30.0f, iwet, m.bs);
        benchmark::DoNotOptimize(m.bs.nesthvstr(1).ubnd.data());
    }
    state.SetItemsProcessed(state.iterations() * nb);
}
BENCHMARK(BM_nest_step)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
