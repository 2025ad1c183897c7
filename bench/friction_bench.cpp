// Bed friction, eddy viscosity and wall distance on a grid of 10^6 cells
// (1000 x 1000) with a sloping beach, so that wet, dry and edge cells all
// occur, on all threads.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/support/test_grids.hpp"
#include "hydro/bed_stress.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/wall_distance.hpp"
#include "numerics/interp_face.hpp"

namespace {

using namespace qel;

// The three benchmarks below work on one object of this type, so what one leaves in fs, fr, fp or
// hp is where the next one starts. The constructor sizes the fields with hydro_alloc before it
// fills them, and fills ghost cells as well as real ones.
struct beach_case {
    grid_geom g = testgrid::cart_grid({.nx = 1000, .ny = 1000});
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    fric_params fp;
    fric_state fr;
    vec1<float> d50, d90;
    interp_state is;
    eddy_links links;
    eddy_work ework;
    wall_work wwork;
    wave_forcing wf;

    beach_case() {
        // Every real cell is listed as regular: the list is the identity, 1 to ncells.
        g.ncells_regular = g.ncells;
        g.cells_regular.assign(static_cast<std::size_t>(g.ncells), 0);
        for (int i = 1; i <= g.ncells; ++i) g.cells_regular(i) = i;
        fc.dtime = 1.0f;
        hp.turb_model = 4;
        hydro_alloc(g, hp, fc, fs);
        // 0.04 is 0.2 squared, so sgs_l2 is the square of a length of 0.2 times the root of the
        // mean cell area. A mean area of 100 gives 4 here and 16 for sgs_l4.
        hp.sgs_l2 = 0.04f * g.area_avg;
        hp.sgs_l4 = hp.sgs_l2 * hp.sgs_l2;
        fp.fric_method = fric_manning;
        fp.fric_is_const = true;
        fp.fric_value = 0.025f;
        fric_init(g, fp, fr, {}, true, d50, d90);
        interp_cell2face_init(g, is);
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        for (vec1<float>* a : {&wf.whgt, &wf.wper, &wf.wlen, &wf.wang, &wf.wunitx, &wf.wunity, &wf.worb,
                               &wf.worbrep, &wf.wdiss})
            a->assign(nt, 0.0f);
        for (int i = 1; i <= g.ncells_total; ++i) {
            const float x = g.x(i), y = g.y(i);
            const float depth = 3.0f - x / 2500.0f + 0.5f * std::sin(y / 300.0f);
            // Ghost cells are dry at whatever depth. Where the sine is zero the beach dries beyond
            // x = 7375, since 3 - 7375 / 2500 = 0.05; dry cells keep that 0.05 as their depth, so
            // h is never zero or negative.
            fs.iwet(i) = (i <= g.ncells && depth > 0.05f) ? 1 : 0;
            fs.h(i) = std::max(depth, 0.05f);
            fs.u(i) = 0.3f * std::cos(y / 500.0f);
            fs.v(i) = 0.1f;
            fs.dux(i) = 1.0e-3f;
            fs.dvy(i) = -1.0e-3f;
            wf.whgt(i) = 1.0f;
            wf.wper(i) = 8.0f;
            wf.wang(i) = 0.5f;
            wf.worb(i) = wf.worbrep(i) = 0.4f;
            wf.wdiss(i) = 10.0f;
        }
    }
};

// Built on the first call, so a filtered run that needs no beach does not pay for it.
beach_case& beach() {
    static beach_case b;
    return b;
}

void BM_fric_eval(benchmark::State& state) {
    beach_case& b = beach();
    b.fp.wc_model = static_cast<int>(state.range(0));
    wcstress_coefs(b.fp);
    const int run_mode = state.range(0) == 0 ? 2 : 3;
    // Argument 0 is told apart by run mode 2 alone: fric_eval still gets a valid model number.
    // This comes after wcstress_coefs, which sees the argument itself.
    if (b.fp.wc_model == 0) b.fp.wc_model = wc_quad;
    for (auto _ : state) {
        fric_eval(b.g, b.hp, b.fp, run_mode, false, b.wf, b.fs, b.fr);
        benchmark::DoNotOptimize(b.fr.taub.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
// 0: no waves; 1 QUAD; 4 HT91; 5 F84.
BENCHMARK(BM_fric_eval)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->ArgName("wc_model")->Unit(benchmark::kMillisecond);

void BM_flow_eddyvis(benchmark::State& state) {
    beach_case& b = beach();
    b.hp.turb_model = static_cast<int>(state.range(0));
    // Friction is evaluated once, untimed, because flow_eddyvis reads fr. The run mode is 3 in
    // both calls.
    fric_eval(b.g, b.hp, b.fp, 3, false, b.wf, b.fs, b.fr);
    for (auto _ : state) {
        flow_eddyvis(b.g, b.hp, b.fr, b.wf, 3, b.is, b.links, b.fs, b.ework);
        benchmark::DoNotOptimize(b.fs.visk.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_flow_eddyvis)->Arg(2)->Arg(4)->Arg(5)->ArgName("turb_model")->Unit(benchmark::kMillisecond);

void BM_distance2wall(benchmark::State& state) {
    beach_case& b = beach();
    for (auto _ : state) {
        distance2wall(b.g, b.fs.iwet, b.fs.dist2wall, b.wwork);
        benchmark::DoNotOptimize(b.fs.dist2wall.data());
    }
    state.SetItemsProcessed(state.iterations() * b.g.ncells);
}
BENCHMARK(BM_distance2wall)->Unit(benchmark::kMillisecond);

}  // namespace
