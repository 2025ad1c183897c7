#pragma once
// The force per unit area h grad(phi) of a cell-centred field phi (the water
// pressure, the air pressure) on a wet polygonal cell, from the faces it
// shares with wet cells, each face's difference taken at the depth midway
// between the two centres:
//   h_P grad phi = M^-1 sum_k (h_k - h_r) (phi_k - phi_P) ds_k,
//   M = sum_k ds_k (f_k (x_N - x_P))^T,  h_k = (h_P + h_N)/2,
// where phi_k is the face value at the point f_k of the way from P's centre
// to N's; h_r is taken off every depth (0 for the whole force, h_P for its
// part beyond h_P grad phi). A level at rest under a force uniform per unit
// area (a wind stress) has h grad p uniform and grad p not: each face gives
// h_k (p_k - p_P) = tau . f_k (x_N - x_P) and the sum gives tau exactly, at
// a wall or on skewed cells alike, where the slope of the level alone
// leaves the cells along a wall one-sided by half a cell's change of depth.
// Such a level exists only where the differences p_N - p_P = tau . (x_N -
// x_P) / h_k add up to zero around every loop of cells, which they do to
// first order in the change of depth with h_k at the midpoint of the centres
// (sum over a loop of (x_N - x_P) (x_N + x_P)/2 = 0), and not with the depth
// at the face's own point, which lies off the line of the centres on skewed
// cells: that leaves a force no level balances, of the order of the skew
// times grad h / h, which the cell velocities the face fluxes do not see
// gather without end. Water and air pressure taken alike balance each other
// exactly at the inverse barometer.
// A cell whose wet faces span the plane poorly (as a triangle in a corner,
// with one wet face) takes the least-squares fit through the wet cells of
// the two rings around it, each difference at the mean depth of the pair,
//   sum_j d_j d_j^T h_P grad phi = sum_j d_j ((h_j + h_P)/2 - h_r) (phi_j - phi_P),
//   d_j = x_j - x_P;
// with too few of those there is none (false).
// The depths enter within a tenth of h_P (depth_near): the balance needs
// only the small changes of depth a set-up makes, and a face much deeper
// than a shallow cell (on a steep bed, at the edge of the flats) would
// otherwise multiply the cell's slope and unsettle the flow there.
// face_diff(k, nb, f) gives phi_k - phi_P at face k toward nb, cell_diff(j)
// gives phi_j - phi_P. The shares f of the faces are read from `share`
// (interp_state::fline, poly_face_shares) where given, else worked out.
#include <cmath>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "numerics/face_slope_fit.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

// A depth h within a tenth of the cell's depth hc.
inline float depth_near(float h, float hc) {
    const float lo = 0.9f * hc, hi = 1.1f * hc;
    return h < lo ? lo : (h > hi ? hi : h);
}

template <class FaceDiff, class CellDiff>
bool poly_depth_slope(const grid_geom& g, const flow_state& fs, int i, float hr, const FaceDiff& face_diff,
                      const CellDiff& cell_diff, const mat1<float>* share, float& gx, float& gy) {
    const float xc = g.x(i), yc = g.y(i);
    const float hc = fs.h(i);
    face_slope_fit fit;
    // The cell's face values through their columns (face k at [k - 1]).
    const int* c2c = g.cell2cell.column(i);
    const float* dsx = g.dsx.column(i);
    const float* dsy = g.dsy.column(i);
    const float* wk = share != nullptr ? share->column(i) : nullptr;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = c2c[k - 1];
        if (nb < 1 || fs.iwet(nb) != 1) continue;
        // The share of the way to N's centre at which the face lies (as
        // the face interpolation weighs the two cells).
        const float w = wk != nullptr ? wk[k - 1] : poly_face_share(g, k, i);
        const float hk = depth_near(0.5f * (fs.h(nb) + hc), hc);
        fit.add(dsx[k - 1], dsy[k - 1], (hk - hr) * face_diff(k, nb, w), w * (g.x(nb) - xc),
                w * (g.y(nb) - yc));
    }
    const float a = g.areap(i);
    if (fit.solve(0.25f * a * a, gx, gy)) return true;
    float axx = 0.0f, axy = 0.0f, ayy = 0.0f, bx = 0.0f, by = 0.0f;
    const int n = g.ncells;
    auto add = [&](int j) {
        const float dx = g.x(j) - xc, dy = g.y(j) - yc;
        const float dp = (depth_near(0.5f * (fs.h(j) + hc), hc) - hr) * cell_diff(j);
        axx += dx * dx;
        axy += dx * dy;
        ayy += dy * dy;
        bx += dx * dp;
        by += dy * dp;
    };
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb < 1 || nb > n || fs.iwet(nb) != 1) continue;
        add(nb);
        for (int m = 1; m <= g.ncface(nb); ++m) {
            const int j = g.cell2cell(m, nb);
            if (j < 1 || j > n || j == i || fs.iwet(j) != 1) continue;
            add(j);
        }
    }
    const float dl = axx * ayy - axy * axy;
    if (!(std::fabs(dl) > 0.01f * a * a)) return false;
    gx = (ayy * bx - axy * by) / dl;
    gy = (axx * by - axy * bx) / dl;
    return true;
}

}  // namespace qel
