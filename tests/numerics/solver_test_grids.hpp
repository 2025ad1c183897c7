#pragma once
// Small grids and diffusion systems for the linear-solver tests.
//
// A grid is given as a list of axis-aligned rectangles (the active cells).
// Cells are numbered row by row (y, then x ascending), faces run clockwise
// from north per side (1 north, 2 east, 3 south, 4 west on a regular cell),
// and every boundary face gets a ghost cell, numbered after the active
// cells in order of cells and faces - except on the north boundary when
// north_wall is set: there the cell simply has no face (a closed wall), so
// the grid has cells with three faces. Next to a cell of twice the size a
// cell side holds two faces, so such a grid has cells with five faces.
//
// The diffusion system of a field phi: acoef(k, P) = ds / dn (face length
// over the distance of the two centres along the normal), ap = sum acoef,
// su = -laplacian * area. Ghost centres sit on the boundary face (dn half a
// cell) or, with mirror_ghosts, one cell width beyond it.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/solver.hpp"

namespace qel::test {

struct rect {
    double x0, y0, w, h;
};

struct grid_options {
    bool north_wall = false;     // no north ghost cells: closed north boundary
    bool mirror_ghosts = false;  // ghost centre one cell width beyond the face
};

struct test_grid {
    grid_geom g;
    mat1<float> coef;           // ds/dn of each face
    vec1<double> xc, yc, area;  // centres (ghosts included) and areas
};

inline test_grid build_grid(std::vector<rect> cells, grid_options opt = {}) {
    std::sort(cells.begin(), cells.end(),
              [](const rect& a, const rect& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    const int n = static_cast<int>(cells.size());
    const double tol = 1e-9;
    struct face {
        int nb;  // active neighbour, or 0 for a ghost
        int side;
        double ds, dn, gx, gy;  // length, normal distance, ghost centre
    };
    std::vector<std::vector<face>> faces(n + 1);
    int nmax = 0, nghost = 0;
    for (int i = 1; i <= n; ++i) {
        const rect& c = cells[i - 1];
        const double cx = c.x0 + c.w / 2, cy = c.y0 + c.h / 2;
        for (int side = 1; side <= 4; ++side) {
            std::vector<std::pair<double, face>> found;  // sort key, face
            for (int j = 1; j <= n; ++j) {
                if (j == i) continue;
                const rect& o = cells[j - 1];
                const double ox = o.x0 + o.w / 2, oy = o.y0 + o.h / 2;
                if (side == 1 || side == 3) {
                    const double edge = side == 1 ? c.y0 + c.h : c.y0;
                    const double oedge = side == 1 ? o.y0 : o.y0 + o.h;
                    const double ov = std::min(c.x0 + c.w, o.x0 + o.w) - std::max(c.x0, o.x0);
                    if (std::fabs(edge - oedge) < tol && ov > tol) {
                        found.push_back({side == 1 ? ox : -ox, face{j, side, ov, std::fabs(oy - cy), 0, 0}});
                    }
                } else {
                    const double edge = side == 2 ? c.x0 + c.w : c.x0;
                    const double oedge = side == 2 ? o.x0 : o.x0 + o.w;
                    const double ov = std::min(c.y0 + c.h, o.y0 + o.h) - std::max(c.y0, o.y0);
                    if (std::fabs(edge - oedge) < tol && ov > tol) {
                        found.push_back({side == 2 ? -oy : oy, face{j, side, ov, std::fabs(ox - cx), 0, 0}});
                    }
                }
            }
            std::sort(found.begin(), found.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& f : found) faces[i].push_back(f.second);
            if (found.empty() && !(side == 1 && opt.north_wall)) {
                const double half = (side == 1 || side == 3) ? c.h / 2 : c.w / 2;
                const double dn = opt.mirror_ghosts ? 2 * half : half;
                const double ds = (side == 1 || side == 3) ? c.w : c.h;
                const double gx = side == 2 ? cx + dn : side == 4 ? cx - dn : cx;
                const double gy = side == 1 ? cy + dn : side == 3 ? cy - dn : cy;
                faces[i].push_back(face{0, side, ds, dn, gx, gy});
                ++nghost;
            }
        }
        nmax = std::max(nmax, static_cast<int>(faces[i].size()));
    }

    test_grid t;
    grid_geom& g = t.g;
    g.grid_type = 1;
    g.ncells = n;
    g.ncells_total = n + nghost;
    g.nmaxfaces = std::max(nmax, 4);
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    const auto nm = static_cast<std::size_t>(g.nmaxfaces);
    g.ncface.assign(nt, 0);
    g.cell2cell.resize(nm, nt, 0);
    g.cell2cell_back.resize(nm, nt, 0);
    g.face_dir.resize(nm, nt, 0);
    t.coef.resize(nm, nt, 0.0f);
    t.xc.assign(nt, 0.0);
    t.yc.assign(nt, 0.0);
    t.area.assign(nt, 0.0);
    int ghost = n;
    for (int i = 1; i <= n; ++i) {
        const rect& c = cells[i - 1];
        t.xc(i) = c.x0 + c.w / 2;
        t.yc(i) = c.y0 + c.h / 2;
        t.area(i) = c.w * c.h;
        g.ncface(i) = static_cast<int>(faces[i].size());
        for (int k = 1; k <= g.ncface(i); ++k) {
            const face& f = faces[i][k - 1];
            g.face_dir(k, i) = f.side;
            t.coef(k, i) = static_cast<float>(f.ds / f.dn);
            if (f.nb > 0) {
                g.cell2cell(k, i) = f.nb;
            } else {
                ++ghost;
                g.cell2cell(k, i) = ghost;
                g.ncface(ghost) = 1;
                g.cell2cell(1, ghost) = i;
                g.cell2cell_back(1, ghost) = k;
                g.cell2cell_back(k, i) = 1;
                g.face_dir(1, ghost) = grid_geom::side_opposite(f.side);
                t.xc(ghost) = f.gx;
                t.yc(ghost) = f.gy;
            }
        }
    }
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb > n) continue;
            for (int kb = 1; kb <= g.ncface(nb); ++kb) {
                if (g.cell2cell(kb, nb) == i) g.cell2cell_back(k, i) = kb;
            }
        }
    }
    return t;
}

// nx by ny cells of size dx by dy with the lower-left corner at the origin.
inline test_grid cartesian_grid(int nx, int ny, double dx = 1.0, double dy = 1.0, grid_options opt = {}) {
    std::vector<rect> cells;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) cells.push_back({i * dx, j * dy, dx, dy});
    test_grid t = build_grid(cells, opt);
    t.g.grid_type = 0;
    t.g.ncells_i = nx;
    t.g.ncells_j = ny;
    return t;
}

// Coarse cells of size 2 (nc columns, nr rows) with a block of unit cells
// (nf columns, 2 nr rows) on their east side, north boundary closed: cells
// with three, four and five faces.
inline test_grid irregular_grid(int nc = 4, int nr = 3, int nf = 5) {
    std::vector<rect> cells;
    for (int j = 0; j < nr; ++j)
        for (int i = 0; i < nc; ++i) cells.push_back({2.0 * i, 2.0 * j, 2.0, 2.0});
    for (int j = 0; j < 2 * nr; ++j)
        for (int i = 0; i < nf; ++i) cells.push_back({2.0 * nc + i, 1.0 * j, 1.0, 1.0});
    grid_options opt;
    opt.north_wall = true;
    return build_grid(cells, opt);
}

// A diffusion system of a grid, with everything solve needs.
struct diffusion_case {
    test_grid t;
    mat1<float> acoef;
    vec1<float> su, sp, res, phi;
    vec1<double> exact;
    flow_state fs;
    flow_ctrl ctrl;
    run_control rc;
    solver_mod sm;

    const grid_geom& g() const { return t.g; }
    int n() const { return t.g.ncells; }
};

// Sets up the system whose solution is the field f with the given uniform
// Laplacian; ghost cells hold f at their centres, active cells start at 0.
// Every equation gets relaxation 1 and the matrix solver isolver.
inline void setup_case(diffusion_case& c, test_grid t, const std::function<double(double, double)>& f,
                       double laplacian, int isolver, int nsweep) {
    // Two threads: the block borders of the parallel sweeps are exercised,
    // and the tests stay quick on a loaded machine.
    omp_set_num_threads(2);
    c.t = std::move(t);
    const grid_geom& g = c.t.g;
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    c.acoef = c.t.coef;
    c.su.assign(nt, 0.0f);
    c.sp.assign(nt, 0.0f);
    c.res.assign(nt, 0.0f);
    c.phi.assign(nt, 0.0f);
    c.exact.assign(nt, 0.0);
    for (int i = 1; i <= g.ncells_total; ++i) c.exact(i) = f(c.t.xc(i), c.t.yc(i));
    for (int i = 1; i <= g.ncells; ++i) c.su(i) = static_cast<float>(-laplacian * c.t.area(i));
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) c.phi(i) = static_cast<float>(c.exact(i));
    c.fs.iwet.assign(nt, 1);
    c.ctrl = flow_ctrl{};
    solver_default(c.ctrl, c.sm);
    c.ctrl.isolver = isolver;
    for (int k = 1; k <= 10; ++k) c.ctrl.relax(k) = 1.0f;
    for (int k = 1; k <= 5; ++k) c.ctrl.nsweep(k) = c.ctrl.nsweep0(k) = nsweep;
}

// Runs solve until the entering residual norm is below tol (at most
// max_calls solves); returns the calls made.
// The active cells of g renumbered at random (ghost cells keep their
// numbers): the factors read rows all over the system, and no cut of the
// numbering leaves a small separator.
inline grid_geom shuffled_cells(const grid_geom& g, unsigned seed) {
    const int n = g.ncells;
    std::vector<int> to(static_cast<std::size_t>(n) + 1);
    std::iota(to.begin(), to.end(), 0);
    std::mt19937 rng(seed);
    std::shuffle(to.begin() + 1, to.end(), rng);
    grid_geom s = g;
    const auto map = [&](int c) { return c >= 1 && c <= n ? to[static_cast<std::size_t>(c)] : c; };
    for (int c = 1; c <= n; ++c) {
        const int d = to[static_cast<std::size_t>(c)];
        s.ncface(d) = g.ncface(c);
        for (int k = 1; k <= g.nmaxfaces; ++k) s.cell2cell(k, d) = map(g.cell2cell(k, c));
    }
    for (int c = n + 1; c <= g.ncells_total; ++c)
        for (int k = 1; k <= g.nmaxfaces; ++k) s.cell2cell(k, c) = map(g.cell2cell(k, c));
    return s;
}

inline int solve_until(diffusion_case& c, int ivar, float tol, int max_calls) {
    for (int call = 1; call <= max_calls; ++call) {
        vec1<float> su = c.su;  // each solve changes its copy of the source
        solve(c.t.g, c.ctrl, c.fs.iwet, c.rc, c.sm, c.acoef, su, c.sp, c.res, c.phi, ivar);
        if (c.ctrl.resnorm(ivar) < tol) return call;
    }
    return max_calls;
}

inline double max_error(const diffusion_case& c) {
    double e = 0.0;
    for (int i = 1; i <= c.n(); ++i) e = std::max(e, std::fabs(c.phi(i) - c.exact(i)));
    return e;
}

}  // namespace qel::test
