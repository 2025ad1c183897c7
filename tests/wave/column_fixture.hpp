#pragma once
// A grid of a few columns for the column solve: depths per column, corner
// depths and currents, cell codes (2 at the lateral boundaries, 1 inside)
// and the bins, with the options and buffers the solve reads. The march is
// driven by hand: column 1 holds the boundary spectrum, then every column
// is solved from the one before.
#include <functional>
#include <vector>

#include "solver_fixture.hpp"
#include "wave/column_solve.hpp"

namespace qel::wavetest {

struct column_case {
    solver_case sc;
    wave_options o;
    column_work w;
    float wind_speed = 0.0f;
    int ncols, ncells;

    column_case(int ncols_, int ncells_, int nf, int nd, float depth, float dx = 10.0f)
        : sc(ncols_, ncells_, nf, nd, depth, dx), ncols(ncols_), ncells(ncells_) {
        wave_solver_state& s = sc.s;
        s.col_depthvar.assign(s.col_depthvar.size(), 1);
        for (int i = 1; i <= ncols; ++i)
            for (int j = 1; j <= ncells; ++j) sc.cell_type(i, j) = (j == 1 || j == ncells) ? 2 : 1;
        o.isolv = 0;
        o.akap = 1.0f;
    }
    wave_solver_state& s() { return sc.s; }
    column_ctx ctx(const wave_comp_grid& g) {
        return column_ctx{sc.s, g, o, w, sc.dx_c(1, 1), wind_speed, 0.0f};
    }

    // Depth of column i by h(i) (cells and the corner lines between them).
    void depths(const std::function<float(int)>& h) {
        float dmax = 0.0f;
        for (int i = 1; i <= ncols; ++i) {
            for (int j = 1; j <= ncells; ++j) sc.depth_wl(i, j) = h(i);
            dmax = std::max(dmax, h(i));
        }
        sc.depth_max = dmax;
        for (int i = 1; i <= ncols + 1; ++i) {
            const float d = i == 1 ? h(1) : i == ncols + 1 ? h(ncols) : 0.5f * (h(i - 1) + h(i));
            for (int j = 1; j <= ncells + 1; ++j) sc.s.node_depth(i, j) = d;
        }
    }
    // Current along i of column i by u(i), at the cells and the corner lines.
    void current(const std::function<float(int)>& u) {
        for (int i = 1; i <= ncols; ++i)
            for (int j = 1; j <= ncells; ++j) sc.s.cell_u(i, j) = u(i);
        for (int i = 1; i <= ncols + 1; ++i) {
            const float v = i == 1 ? u(1) : i == ncols + 1 ? u(ncols) : 0.5f * (u(i - 1) + u(i));
            for (int j = 1; j <= ncells + 1; ++j) sc.s.node_u(i, j) = v;
        }
    }
    // Energy e in frequency bin f and direction bin k of every cell of the boundary column.
    void boundary(int f, int k, float e) {
        sc.s.col_spectrum.fill(0.0f);
        for (int j = 1; j <= ncells; ++j) sc.s.col_spectrum(j, f, k) = e;
    }
    // Solves columns 1..upto; after each, calls each(i).
    void march(int upto, const std::function<void(int)>& each = nullptr) {
        const wave_comp_grid g = sc.grid();
        column_ctx c = ctx(g);
        for (int i = 1; i <= upto; ++i) {
            wave_solve_column(c, i, 0);
            if (each) each(i);
        }
    }
};

}  // namespace qel::wavetest
