// Linear solvers on a Cartesian Poisson-like system of 400 x 300 cells:
// one solve call per iteration of the benchmark, as the flow step makes it,
// plus the vector kernels of the Krylov solvers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numerics/solver.hpp"
#include "numerics/vector_kernels.hpp"

namespace {

using namespace qel;

struct poisson_system {
    grid_geom g;
    mat1<float> acoef;
    vec1<float> su, sp, res, phi0;
    flow_state fs;
    run_control rc;
};

// nx x ny unit cells numbered row by row, faces N, E, S, W, a ghost cell
// behind every boundary face; diffusion coefficients 1 inside and 2 at the
// boundary, a smooth source and Dirichlet ghost values.
poisson_system& system_400x300() {
    static poisson_system s = [] {
        poisson_system p;
        const int nx = 400, ny = 300, n = nx * ny;
        const int nghost = 2 * nx + 2 * ny;
        grid_geom& g = p.g;
        g.ncells = n;
        g.ncells_total = n + nghost;
        g.nmaxfaces = 4;
        const auto nt = static_cast<std::size_t>(g.ncells_total);
        g.ncface.assign(nt, 4);
        g.cell2cell.resize(4, nt, 0);
        g.face_dir.resize(4, nt, 0);
        p.acoef.resize(4, nt, 1.0f);
        p.phi0.assign(nt, 0.0f);
        int ghost = n;
        for (int j = 1; j <= ny; ++j) {
            for (int i = 1; i <= nx; ++i) {
                const int c = i + (j - 1) * nx;
                const int nb[4] = {j < ny ? c + nx : 0, i < nx ? c + 1 : 0, j > 1 ? c - nx : 0,
                                   i > 1 ? c - 1 : 0};
                for (int k = 1; k <= 4; ++k) {
                    g.face_dir(k, c) = k;
                    if (nb[k - 1] > 0) {
                        g.cell2cell(k, c) = nb[k - 1];
                    } else {
                        g.cell2cell(k, c) = ++ghost;
                        p.acoef(k, c) = 2.0f;
                        p.phi0(ghost) = 0.01f * static_cast<float>(i + j);
                    }
                }
            }
        }
        p.su.assign(nt, 0.0f);
        p.sp.assign(nt, 0.0f);
        p.res.assign(nt, 0.0f);
        for (int c = 1; c <= n; ++c) p.su(c) = 0.001f * std::sin(0.01f * static_cast<float>(c));
        p.fs.iwet.assign(nt, 1);
        return p;
    }();
    return s;
}

void bm_solve(benchmark::State& state) {
    poisson_system& p = system_400x300();
    flow_ctrl ctrl;
    solver_mod sm;
    solver_default(ctrl, sm);
    ctrl.isolver = static_cast<int>(state.range(0));
    const int ivar = static_cast<int>(state.range(1));
    const int nsweep = static_cast<int>(state.range(2));
    for (int k = 1; k <= 5; ++k) ctrl.nsweep(k) = ctrl.nsweep0(k) = nsweep;
    solver_alloc(p.g, ctrl, sm);
    vec1<float> su = p.su, phi = p.phi0;
    for (auto _ : state) {
        state.PauseTiming();
        su = p.su;
        phi = p.phi0;
        state.ResumeTiming();
        solve(p.g, ctrl, p.fs, p.rc, sm, p.acoef, su, p.sp, p.res, phi, ivar);
        benchmark::DoNotOptimize(phi.data());
    }
    state.SetLabel(solver_name_table[static_cast<std::size_t>(ctrl.isolver)]);
    state.SetItemsProcessed(state.iterations() * p.g.ncells);
}

// (isolver, equation, inner iterations) as the hydrodynamic defaults set them.
BENCHMARK(bm_solve)
    ->Args({solver_gauss_seidel, 1, 100})
    ->Args({solver_gs_sor, 1, 80})
    ->Args({solver_bicgstab, 1, 15})
    ->Args({solver_gmres, 1, 20})
    ->Args({solver_hybrid, 2, 5})
    ->Args({solver_sip, 1, 30})
    ->Args({solver_iccg, 1, 30})
    ->Args({solver_iccgstab, 2, 7})
    ->Unit(benchmark::kMillisecond);

void bm_dot_product(benchmark::State& state) {
    const int n = 120000;
    std::vector<float> a(n, 0.5f), b(n, 2.0f);
    for (auto _ : state) benchmark::DoNotOptimize(adbk(n, a.data(), b.data()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_dot_product);

void bm_scaled_add(benchmark::State& state) {
    const int n = 120000;
    std::vector<float> a(n, 0.5f), b(n, 2.0f);
    for (auto _ : state) {
        aesmbpak(n, 1e-7f, b.data(), a.data());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_scaled_add);

}  // namespace
