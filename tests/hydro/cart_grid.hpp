#pragma once
// A small Cartesian grid for the hydrodynamic tests: nx x ny active cells
// numbered with the column fastest, faces 1 north, 2 east, 3 south, 4 west,
// one ghost cell for every boundary face (numbered after the active cells in
// order of cells and faces), geometry filled as the Cartesian builder does.
#include "grid/grid_geom.hpp"

namespace qel::test {

inline int opposite(int k) { return (k + 1) % 4 + 1; }

inline grid_geom make_cart_grid(int nx, int ny, float dx = 10.0f, float dy = 10.0f, float zb = -1.0f) {
    grid_geom g;
    g.grid_type = 0;
    g.ncells_i = nx;
    g.ncells_j = ny;
    g.ncells = nx * ny;
    int nghost = 2 * nx + 2 * ny;
    g.ncells_total = g.ncells + nghost;
    g.nmaxfaces = 4;
    g.ncells_regular = g.ncells;
    const int nt = g.ncells_total;
    g.ncface.assign(nt, 4);
    g.cell2cell.resize(4, nt, 0);
    g.cell2cell_back.resize(4, nt, 0);
    g.face_dir.resize(4, nt, 0);
    g.x.assign(nt, 0.0f);
    g.y.assign(nt, 0.0f);
    g.cell_dx.assign(nt, dx);
    g.cell_dy.assign(nt, dy);
    g.areap.assign(nt, dx * dy);
    g.area_avg = dx * dy;
    g.zb.assign(nt, zb);
    g.ds.resize(4, nt, 0.0f);
    g.fnx.resize(4, nt, 0.0f);
    g.fny.resize(4, nt, 0.0f);
    g.nfaces_own.assign(nt, 0);
    g.faces_own.resize(4, nt, 0);
    g.xglobal.assign(nt, 0.0f);
    g.yglobal.assign(nt, 0.0f);
    const int di[5] = {0, 0, 1, 0, -1}, dj[5] = {0, 1, 0, -1, 0};
    const float nxv[5] = {0, 0, 1, 0, -1}, nyv[5] = {0, 1, 0, -1, 0};
    int ghost = g.ncells;
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const int c = i + (j - 1) * nx;
            g.x(c) = (static_cast<float>(i) - 0.5f) * dx;
            g.y(c) = (static_cast<float>(j) - 0.5f) * dy;
            g.yglobal(c) = g.y(c);
            g.xglobal(c) = g.x(c);
        }
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
            const int c = i + (j - 1) * nx;
            for (int k = 1; k <= 4; ++k) {
                const int ii = i + di[k], jj = j + dj[k];
                int nb;
                if (ii >= 1 && ii <= nx && jj >= 1 && jj <= ny) {
                    nb = ii + (jj - 1) * nx;
                } else {
                    nb = ++ghost;
                    g.cell2cell(opposite(k), nb) = c;
                    g.cell2cell_back(opposite(k), nb) = k;
                    g.x(nb) = g.x(c) + nxv[k] * dx;
                    g.y(nb) = g.y(c) + nyv[k] * dy;
                    g.yglobal(nb) = g.y(nb);
                    g.xglobal(nb) = g.x(nb);
                }
                g.cell2cell(k, c) = nb;
                g.cell2cell_back(k, c) = opposite(k);
                g.face_dir(k, c) = k;
                g.ds(k, c) = (k == 1 || k == 3) ? dx : dy;
                g.fnx(k, c) = nxv[k];
                g.fny(k, c) = nyv[k];
                if (nb > c) g.faces_own(++g.nfaces_own(c), c) = k;
            }
        }
    return g;
}

// Cell number of column i, row j.
inline int cell_at(const grid_geom& g, int i, int j) { return i + (j - 1) * g.ncells_i; }

}  // namespace qel::test
