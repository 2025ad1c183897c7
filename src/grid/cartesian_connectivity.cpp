#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"

namespace qel {

namespace {

// Neighbouring column and row across face 1..4 (north, east, south, west).
constexpr int face_di[5] = {0, 0, 1, 0, -1};
constexpr int face_dj[5] = {0, 1, 0, -1, 0};

// Input cell number of (i, j), or 0 when it lies outside the input grid.
int full_index(const grid_geom& g, int i, int j) {
    if (i < 1 || i > g.ncells_i || j < 1 || j > g.ncells_j) return 0;
    return (j - 1) * g.ncells_i + i;
}

bool is_active(const grid_geom& g, int k) {
    return k != 0 && g.celltype_full(k) >= 1;
}

}  // namespace

void cart_connectivity(grid_geom& g) {
    g.nmaxfaces = 4;
    g.nmaxcells_axis = 2;

    // The arrays must hold what the counts announce: a reader that let a
    // mismatch through would otherwise have cells read past their data.
    const long long nfull = static_cast<long long>(g.ncells_i) * g.ncells_j;
    if (g.ncells_i < 1 || g.ncells_j < 1 || nfull != g.ncells_full ||
        g.coords_i.size() != static_cast<std::size_t>(g.ncells_i) ||
        g.coords_j.size() != static_cast<std::size_t>(g.ncells_j) ||
        g.celltype_full.size() != static_cast<std::size_t>(g.ncells_full) ||
        g.depth_full.size() != static_cast<std::size_t>(g.ncells_full)) {
        diag_error("Grid structure is not understood by this code");
    }

    g.full2act.assign(g.ncells_full, 0);

    // Active cells and the ghost cells outside their open sides.
    int nact = 0, nghost = 0;
    for (int j = 1; j <= g.ncells_j; ++j) {
        for (int i = 1; i <= g.ncells_i; ++i) {
            if (!is_active(g, full_index(g, i, j))) continue;
            ++nact;
            for (int f = 1; f <= 4; ++f) {
                if (!is_active(g, full_index(g, i + face_di[f], j + face_dj[f]))) ++nghost;
            }
        }
    }
    g.ncells = nact;
    g.ncells_total = nact + nghost;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);

    // cell_id covers the ghost cells too (with 0), so that every cell number
    // of the grid can be looked up in messages.
    g.cell_id.assign(nt, 0);
    g.cell_i.assign(nt, 0);
    g.cell_j.assign(nt, 0);
    g.zb.assign(nt, 0.0f);
    g.zbk.resize(4, nt, 0.0f);
    g.x.assign(nt, 0.0f);
    g.y.assign(nt, 0.0f);
    g.cell_dx.assign(nt, 0.0f);
    g.cell_dy.assign(nt, 0.0f);

    int n = 0;
    for (int j = 1; j <= g.ncells_j; ++j) {
        for (int i = 1; i <= g.ncells_i; ++i) {
            const int k = full_index(g, i, j);
            if (!is_active(g, k)) {
                g.full2act(k) = 0;
                continue;
            }
            ++n;
            g.full2act(k) = n;
            g.cell_id(n) = k;
            g.cell_i(n) = i;
            g.cell_j(n) = j;
            g.zb(n) = -g.depth_full(k);
            g.cell_dx(n) = i == 1 ? g.coords_i(1) : g.coords_i(i) - g.coords_i(i - 1);
            g.cell_dy(n) = j == 1 ? g.coords_j(1) : g.coords_j(j) - g.coords_j(j - 1);
            g.x(n) = g.coords_i(i) - g.cell_dx(n) / 2;
            g.y(n) = g.coords_j(j) - g.cell_dy(n) / 2;
        }
    }

    g.cell2cell.resize(4, nt, 0);
    for (int c = 1; c <= g.ncells; ++c) {
        for (int f = 1; f <= 4; ++f) {
            const int k = full_index(g, g.cell_i(c) + face_di[f], g.cell_j(c) + face_dj[f]);
            if (is_active(g, k)) g.cell2cell(f, c) = g.full2act(k);
        }
    }

    g.celltype_full.clear();
    g.depth_full.clear();

    // Ghost cells: one per open face, the cell's size and bed, one cell size
    // across the face, its opposite face pointing back.
    int ghost = g.ncells;
    for (int c = 1; c <= g.ncells; ++c) {
        for (int f = 1; f <= 4; ++f) {
            if (g.cell2cell(f, c) != 0) continue;
            const int gc = ++ghost;
            g.cell2cell(f, c) = gc;
            g.cell_dx(gc) = g.cell_dx(c);
            g.cell_dy(gc) = g.cell_dy(c);
            g.zb(gc) = g.zb(c);
            g.x(gc) = g.x(c) + face_di[f] * g.cell_dx(c);
            g.y(gc) = g.y(c) + face_dj[f] * g.cell_dy(c);
            g.cell2cell(grid_geom::side_opposite(f), gc) = c;
        }
    }

    g.ncface.assign(nt, 4);
    g.face_dir.resize(4, nt, 0);
    for (int c = 1; c <= g.ncells; ++c) {
        for (int f = 1; f <= 4; ++f) g.face_dir(f, c) = f;
    }

    // A cell with no active neighbour at all cannot exchange water.
    for (int c = 1; c <= g.ncells; ++c) {
        bool isolated = true;
        for (int f = 1; f <= 4; ++f) isolated = isolated && g.cell2cell(f, c) > g.ncells;
        if (isolated) {
            diag_error("Invalid ocean cell at:",
                       "i=" + format_i(g.cell_i(c), 6) + " j=" + format_i(g.cell_j(c), 6));
        }
    }
}

}  // namespace qel
