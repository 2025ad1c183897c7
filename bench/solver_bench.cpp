// Linear solvers on a pressure-correction-like Poisson system (diffusion
// coefficients ds/dn, a smooth source, Dirichlet ghost values) of a
// 500 x 500 Cartesian grid and of a 250 000-cell triangle mesh: one solve
// call per benchmark iteration, as the flow step makes it, on one thread and
// on all threads; plus the vector kernels of the Krylov solvers.
//
// Counters: "iters" is the number of inner iterations the call actually
// used (the smallest budget that gives the same result as the full budget,
// found once on one thread; the sweep solvers always use their budget), and
// "res_ratio" the root-mean-square residual after the call over the one
// before it. Every equation is solved without under-relaxation, so that
// all of them solve the same system.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid/geometry_unstruct.hpp"
#include "grid/grid_defaults.hpp"
#include "grid/mesh_reader.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/ilu.hpp"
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

void finish_system(poisson_system& p) {
    const auto nt = static_cast<std::size_t>(p.g.ncells_total);
    p.su.assign(nt, 0.0f);
    p.sp.assign(nt, 0.0f);
    p.res.assign(nt, 0.0f);
    for (int c = 1; c <= p.g.ncells; ++c) p.su(c) = 0.001f * std::sin(0.01f * static_cast<float>(c));
    p.fs.iwet.assign(nt, 1);
}

// nx x ny unit cells numbered row by row, faces N, E, S, W, a ghost cell
// behind every boundary face; coefficients ds/dn: 1 inside, 2 towards a
// ghost centre on the boundary face.
poisson_system& cartesian_system() {
    static poisson_system s = [] {
        poisson_system p;
        const int nx = 500, ny = 500, n = nx * ny;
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
                        g.ncface(ghost) = 1;
                        g.cell2cell(1, ghost) = c;
                        p.acoef(k, c) = 2.0f;
                        p.phi0(ghost) = 0.01f * static_cast<float>(i + j);
                    }
                }
            }
        }
        finish_system(p);
        return p;
    }();
    return s;
}

// nx x ny squares of h metres, each split into two triangles (diagonals
// alternating, or all the same way), interior nodes moved by up to `shift`
// of a side: cells read through the mesh reader. Coefficients ds/dn from the
// mesh geometry.
poisson_system mesh_poisson(int nx, int ny, float h, bool alternate, float shift, unsigned seed) {
    poisson_system p;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qel_solver_bench_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "mesh.2dm";
    {
        std::ofstream f(file);
        f << "MESH2D\n";
        auto node = [&](int i, int j) { return 1 + i + j * (nx + 1); };
        int e = 0;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
                if (!alternate || (i + j) % 2 == 0) {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                    f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
                } else {
                    f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                    f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                }
            }
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-shift * h, shift * h);
        f.precision(9);
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) {
                const bool inner = i > 0 && i < nx && j > 0 && j < ny;
                const float x = i * h + (inner ? u(rng) : 0.0f), y = j * h + (inner ? u(rng) : 0.0f);
                f << "ND " << node(i, j) << ' ' << x << ' ' << y << " -1.0\n";
            }
    }
    grid_geom& g = p.g;
    grid_defaults(g);
    g.grid_type = 2;
    g.grid_file = file.string();
    std::vector<node_str> strings;
    read_grid_2dm(g, strings);
    geometry_unstruct(g);
    std::filesystem::remove_all(dir);

    const auto nt = static_cast<std::size_t>(g.ncells_total);
    p.acoef.resize(static_cast<std::size_t>(g.nmaxfaces), nt, 0.0f);
    p.phi0.assign(nt, 0.0f);
    for (int c = 1; c <= g.ncells; ++c)
        for (int k = 1; k <= g.ncface(c); ++k) p.acoef(k, c) = g.dsxy(k, c);
    for (int c = g.ncells + 1; c <= g.ncells_total; ++c) p.phi0(c) = 0.001f * (g.x(c) + g.y(c));
    finish_system(p);
    return p;
}

// 250 x 500 squares of 10 m, diagonals alternating, interior nodes moved by
// up to 0.2 of a side: 250 000 cells.
poisson_system& mesh_system() {
    static poisson_system s = mesh_poisson(250, 500, 10.0f, true, 0.2f, 3);
    return s;
}

double rms_residual(const poisson_system& p, const vec1<float>& phi) {
    const grid_geom& g = p.g;
    double sum = 0.0;
    for (int c = 1; c <= g.ncells; ++c) {
        double ap = 0.0, s = p.su(c);
        for (int k = 1; k <= g.ncface(c); ++k) {
            ap += p.acoef(k, c);
            s += static_cast<double>(p.acoef(k, c)) * phi(g.cell2cell(k, c));
        }
        const double r = s - ap * phi(c);
        sum += r * r;
    }
    return std::sqrt(sum / g.ncells);
}

// One solve of the system from its starting state with the given budget.
vec1<float> solve_once(poisson_system& p, int isolver, int ivar, int nsweep) {
    flow_ctrl ctrl;
    solver_mod sm;
    solver_default(ctrl, sm);
    ctrl.isolver = isolver;
    for (int k = 1; k <= 5; ++k) ctrl.nsweep(k) = ctrl.nsweep0(k) = nsweep, ctrl.relax(k) = 1.0f;
    solver_alloc(p.g, ctrl, sm);
    vec1<float> su = p.su, phi = p.phi0;
    solve(p.g, ctrl, p.fs.iwet, p.rc, sm, p.acoef, su, p.sp, p.res, phi, ivar);
    return phi;
}

// Inner iterations a solver with a convergence test really used: the
// smallest budget whose result equals that of the full budget, on one
// thread so that every budget repeats its arithmetic exactly. (Budgets are
// tried in turn: the five-point solvers test convergence only after half
// their budget, so the equality is not monotone in the budget.) Found once
// per case.
int iterations_used(poisson_system& p, int isolver, int ivar, int nsweep) {
    const bool sweeps =
        isolver == solver_gauss_seidel || isolver == solver_gs_sor || (isolver == solver_hybrid && ivar != 1);
    if (sweeps) return isolver == solver_hybrid ? 4 * nsweep : nsweep;
    static std::map<std::string, int> found;
    const std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&p)) + ' ' +
                            std::to_string(isolver) + ' ' + std::to_string(ivar) + ' ' +
                            std::to_string(nsweep);
    if (auto it = found.find(key); it != found.end()) return it->second;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const vec1<float> full = solve_once(p, isolver, ivar, nsweep);
    int used = nsweep;
    for (int k = 1; k < nsweep; ++k) {
        const vec1<float> r = solve_once(p, isolver, ivar, k);
        bool same = true;
        for (int c = 1; c <= p.g.ncells && same; ++c) same = r(c) == full(c);
        if (same) {
            used = k;
            break;
        }
    }
    omp_set_num_threads(saved);
    found[key] = used;
    return used;
}

// Arguments: grid (0 Cartesian 500 x 500, 1 mesh of 250 000 cells),
// isolver, equation, inner iterations, threads (0: all the processors).
void bm_solve(benchmark::State& state) {
    poisson_system& p = state.range(0) == 0 ? cartesian_system() : mesh_system();
    const int isolver = static_cast<int>(state.range(1));
    const int ivar = static_cast<int>(state.range(2));
    const int nsweep = static_cast<int>(state.range(3));
    const int threads = state.range(4) > 0 ? static_cast<int>(state.range(4)) : omp_get_num_procs();
    const int iters = iterations_used(p, isolver, ivar, nsweep);

    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    flow_ctrl ctrl;
    solver_mod sm;
    solver_default(ctrl, sm);
    ctrl.isolver = isolver;
    for (int k = 1; k <= 5; ++k) ctrl.nsweep(k) = ctrl.nsweep0(k) = nsweep, ctrl.relax(k) = 1.0f;
    solver_alloc(p.g, ctrl, sm);
    vec1<float> su = p.su, phi = p.phi0;
    for (auto _ : state) {
        state.PauseTiming();
        su = p.su;
        phi = p.phi0;
        state.ResumeTiming();
        solve(p.g, ctrl, p.fs.iwet, p.rc, sm, p.acoef, su, p.sp, p.res, phi, ivar);
        benchmark::DoNotOptimize(phi.data());
    }
    omp_set_num_threads(saved);
    state.counters["iters"] = iters;
    state.counters["res_ratio"] = rms_residual(p, phi) / rms_residual(p, p.phi0);
    state.SetLabel(std::string(state.range(0) == 0 ? "cart500x500 " : "mesh250k ") +
                   solver_name_table[static_cast<std::size_t>(ctrl.isolver)] + " ivar " +
                   std::to_string(ivar) + ", " + std::to_string(threads) + " threads");
    state.SetItemsProcessed(state.iterations() * p.g.ncells);
}

// (grid, isolver, equation, inner iterations) as the hydrodynamic defaults
// set them, each on one thread and on all threads. On the mesh the
// five-point solvers would run GMRES, so they are left out there.
void solve_args(benchmark::internal::Benchmark* b) {
    const int cases[][4] = {
        {0, solver_gauss_seidel, 1, 100}, {0, solver_gs_sor, 1, 80}, {0, solver_bicgstab, 1, 15},
        {0, solver_gmres, 1, 20},         {0, solver_hybrid, 1, 20}, {0, solver_hybrid, 2, 5},
        {0, solver_sip, 1, 30},           {0, solver_iccg, 1, 30},   {0, solver_iccgstab, 2, 7},
        {1, solver_gauss_seidel, 1, 100}, {1, solver_gs_sor, 1, 80}, {1, solver_bicgstab, 1, 15},
        {1, solver_gmres, 1, 20},         {1, solver_hybrid, 1, 20},
    };
    for (const auto& c : cases)
        for (int threads : {1, 0}) b->Args({c[0], c[1], c[2], c[3], threads});
}
BENCHMARK(bm_solve)->Apply(solve_args)->Unit(benchmark::kMillisecond)->UseRealTime();

// The u and v solves of the momentum step as solve_uv makes them, on a
// mesh of 54 x 54 squares of 40 m split into skewed triangles (5,832
// cells, the size of the flow benchmark's mesh): one acoef (ds/dn), each
// equation with its own sink (a time-derivative-like -sp), source and
// under-relaxation 0.8, GMRES with 5 cycles on kept factors. Argument: the
// team (1: one solve after the other; 2 or more: both at once).
poisson_system& small_mesh_system() {
    static poisson_system s = mesh_poisson(54, 54, 40.0f, false, 0.25f, 5);
    return s;
}

// The GMRES settings of a flow step (pressure correction 20 cycles,
// relaxation 1; velocities 5 cycles, relaxation 0.8) on the small mesh,
// with the run's thread count set to `threads` while the object lives.
struct small_gmres {
    small_gmres(const poisson_system& p, int threads) : saved(omp_get_max_threads()) {
        omp_set_num_threads(threads);
        solver_default(ctrl, sm);
        ctrl.isolver = solver_gmres;
        ctrl.nsweep(1) = 20;
        ctrl.relax(1) = 1.0f;
        ctrl.nsweep(2) = ctrl.nsweep(3) = 5;
        ctrl.relax(2) = ctrl.relax(3) = 0.8f;
        solver_alloc(p.g, ctrl, sm);
    }
    ~small_gmres() { omp_set_num_threads(saved); }
    small_gmres(const small_gmres&) = delete;
    small_gmres& operator=(const small_gmres&) = delete;

    int saved;
    flow_ctrl ctrl;
    solver_mod sm;
};

void bm_solve_uv(benchmark::State& state) {
    poisson_system& p = small_mesh_system();
    const int n = p.g.ncells;
    const auto nt = static_cast<std::size_t>(p.g.ncells_total);
    static const auto sources = [&p, n, nt] {
        std::array<vec1<float>, 4> v;  // su_u, su_v, sp_u, sp_v
        for (auto& x : v) x.assign(nt, 0.0f);
        for (int c = 1; c <= n; ++c) {
            const float x = p.g.x(c), y = p.g.y(c);
            v[0](c) = 0.01f * std::sin(0.003f * x) * std::cos(0.002f * y);
            v[1](c) = 0.01f * std::cos(0.0025f * x + 0.001f * y);
            v[2](c) = -0.5f;
            v[3](c) = -0.6f;
        }
        return v;
    }();
    const int threads = static_cast<int>(state.range(0));
    small_gmres s(p, threads);
    flow_ctrl& ctrl = s.ctrl;
    solver_mod& sm = s.sm;
    vec1<float> su_u, su_v, u, v, res_u(nt, 0.0f), res_v(nt, 0.0f);
    for (auto _ : state) {
        state.PauseTiming();
        su_u = sources[0];
        su_v = sources[1];
        u = p.phi0;
        v = p.phi0;
        state.ResumeTiming();
        solve_uv(p.g, ctrl, p.fs.iwet, p.rc, sm, p.acoef, {su_u, sources[2], res_u, u},
                 {su_v, sources[3], res_v, v});
        benchmark::DoNotOptimize(u.data());
        benchmark::DoNotOptimize(v.data());
    }
    state.SetLabel("mesh5832 u and v, " + std::to_string(threads) + " threads");
}
BENCHMARK(bm_solve_uv)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A pressure-correction solve (GMRES, 20 cycles, kept factors) on the same
// 5,832-cell mesh, on a team of 1 or 4. Second argument: the factors in
// natural order (0), then below the smallest system worth a team the solve and its
// residual pass run on one thread whatever the team; or in the two-part
// order, solved on two threads of a team of 4 with the row loops on both (1)
// or on the first (2). (With natural-order factors the residual pass on a
// team of 4 made the call slower, 535-558 us against 507-514 us on one
// thread: the solve then reads the rows from other cores' caches.)
// Counter "cycles": GMRES cycles of the solve.
void bm_solve_small(benchmark::State& state) {
    poisson_system& p = small_mesh_system();
    const int threads = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    small_gmres s(p, threads);
    flow_ctrl& ctrl = s.ctrl;
    solver_mod& sm = s.sm;
    sm.ilu_split[0] = mode != 0;
    sm.split_loops = mode == 1;
    vec1<float> su, phi;
    for (auto _ : state) {
        state.PauseTiming();
        su = p.su;
        phi = p.phi0;
        state.ResumeTiming();
        solve(p.g, ctrl, p.fs.iwet, p.rc, sm, p.acoef, su, p.sp, p.res, phi, 1);
        benchmark::DoNotOptimize(phi.data());
    }
    state.counters["cycles"] =
        sm.set_solves[0] > 0 ? static_cast<double>(sm.set_cycles[0]) / static_cast<double>(sm.set_solves[0])
                             : 0.0;
    const char* modes[] = {"natural order", "two parts, loops on two", "two parts, loops on one"};
    state.SetLabel("mesh5832 GMRES ivar 1, " + std::to_string(threads) + " threads, " + modes[mode]);
}
BENCHMARK(bm_solve_small)->ArgsProduct({{1, 4}, {0, 1, 2}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// Incomplete-LU factors (GMRES settings: fill limit 8, drop tolerance
// 0.001) of a convection-diffusion system with a storage term, as a flow
// equation gives them: diffusion ds/dn, upwind convection by a current
// towards the higher cell numbers, and a diagonal of 1.1 times the sum of
// the neighbour coefficients.
struct lu_case {
    poisson_system* sys = nullptr;
    csr_mat csr;  // the factored copy
    std::vector<float> y;
    bool ready = false;
};

// Argument 0: the 5,832-cell mesh (factored whole); 1: the 500 x 500 grid
// (factored in row blocks); 2: the mesh factored whole in the two-part order.
lu_case& lu_factors(int grid) {
    static lu_case cases[3];
    lu_case& c = cases[grid];
    if (c.ready) return c;
    static poisson_system mesh = mesh_poisson(54, 54, 40.0f, false, 0.25f, 7);
    c.sys = grid != 1 ? &mesh : &cartesian_system();
    c.csr.ilu_two_part = grid == 2;
    const grid_geom& g = c.sys->g;
    mat1<float> acoef = c.sys->acoef;
    vec1<float> ap(static_cast<std::size_t>(g.ncells), 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
        float sum = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            // The upstream neighbours (lower numbers) carry the convective
            // term.
            acoef(k, i) += nb < i ? 0.5f * acoef(k, i) : 0.0f;
            sum += acoef(k, i);
        }
        ap(i) = 1.1f * sum;
    }
    csr_init(g, c.csr);
    coef2csr(acoef, ap, c.csr);
    int ierr = 0;
    ilutp(g.ncells, 0.001f, 0.5f, 8, c.csr, ierr);
    c.y.resize(static_cast<std::size_t>(g.ncells));
    for (std::size_t i = 0; i < c.y.size(); ++i) c.y[i] = std::sin(0.37f * static_cast<float>(i));
    c.ready = true;
    return c;
}

// Arguments: factors (0 the 5,832-cell mesh; 1 one inner row block of the
// 500 x 500 grid alone, 33,250 rows; 2 the whole 500 x 500 grid, its eight
// blocks on one thread; 3 the same on all threads), rows taken (0 plain row
// order, 1 the order built with the factors). One forward and backward solve
// per iteration, in place. Cases 0 and 1 keep their factors in cache; case 2
// streams them from memory.
void bm_lusol(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    lu_case& c = lu_factors(kind == 0 ? 0 : 1);
    const bool plain = state.range(1) == 0;
    csr_mat& m = kind == 1 ? c.csr.ilu_blocks[3] : c.csr;
    const int n = kind == 1 ? m.n : c.sys->g.ncells;
    const int threads = kind == 2 ? 1 : omp_get_num_procs();
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    std::vector<float> x(c.y.begin(), c.y.begin() + n);
    for (auto _ : state) {
        std::copy(c.y.begin(), c.y.begin() + n, x.begin());
        if (plain) {
            lusol_csr_plain(n, m, x.data(), x.data());
        } else {
            lusol_csr(n, m, x.data(), x.data());
        }
        benchmark::DoNotOptimize(x.data());
    }
    omp_set_num_threads(saved);
    const char* names[] = {"mesh 5832", "cart block 33250", "cart 250000 in 8 blocks, 1 thread",
                           "cart 250000 in 8 blocks, all threads"};
    state.SetLabel(std::string(names[kind]) + (plain ? " plain" : " ordered"));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_lusol)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The mesh's factors in the two-part order, one forward and backward solve
// per iteration in place, on one thread or on two (A and B at the same
// time; the two threads are those of one region opened for all
// iterations, the second following the first through a barrier).
void bm_lusol_two_parts(benchmark::State& state) {
    lu_case& c = lu_factors(2);
    const int n = c.sys->g.ncells;
    const int threads = static_cast<int>(state.range(0));
    std::vector<float> x(c.y.begin(), c.y.begin() + n);
    if (threads == 1) {
        for (auto _ : state) {
            std::copy(c.y.begin(), c.y.end(), x.begin());
            lusol_csr(n, c.csr, x.data(), x.data());
            benchmark::DoNotOptimize(x.data());
        }
    } else {
        spin_barrier bar(2);
        solve_crew crew;
        crew.size = 2;
        crew.bar = &bar;
        bool more = true;
#pragma omp parallel num_threads(2)
        {
            solve_crew mine = crew;
            mine.id = omp_get_thread_num();
            if (mine.id == 0) {
                for (auto _ : state) {
                    std::copy(c.y.begin(), c.y.end(), x.begin());
                    bar.wait();  // the second thread may start
                    lusol_csr_crew(n, c.csr, x.data(), x.data(), mine);
                    benchmark::DoNotOptimize(x.data());
                }
                more = false;
                bar.wait();
            } else {
                for (;;) {
                    bar.wait();
                    if (!more) break;
                    lusol_csr_crew(n, c.csr, x.data(), x.data(), mine);
                }
            }
        }
    }
    state.SetLabel(std::string("mesh 5832 two parts, ") + (threads == 1 ? "one thread" : "two threads") +
                   (lusol_two_parts(n, c.csr) ? "" : " (factors not split)"));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_lusol_two_parts)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The factorisation of the same systems, the set-up of the solve orders
// included: argument 0 the 5,832-cell mesh (whole, one thread), 1 the
// 500 x 500 grid (eight row blocks on all threads).
void bm_ilu_factor(benchmark::State& state) {
    lu_case& c = lu_factors(static_cast<int>(state.range(0)));
    const int n = c.sys->g.ncells;
    for (auto _ : state) {
        int ierr = 0;
        ilutp(n, 0.001f, 0.5f, 8, c.csr, ierr);
        benchmark::DoNotOptimize(c.csr.ilu_val.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_ilu_factor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void bm_dot_product(benchmark::State& state) {
    const int n = 250000;
    std::vector<float> a(n, 0.5f), b(n, 2.0f);
    for (auto _ : state) benchmark::DoNotOptimize(adbk(n, a.data(), b.data()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_dot_product);

void bm_scaled_add(benchmark::State& state) {
    const int n = 250000;
    std::vector<float> a(n, 0.5f), b(n, 2.0f);
    for (auto _ : state) {
        aesmbpak(n, 1e-7f, b.data(), a.data());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_scaled_add);

}  // namespace
