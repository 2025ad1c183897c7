// Reconstruction correction of the Green-Gauss gradient (scheme CBGGCR).
//
// The reconstructed face value (1-f)(phi_i + G_i.r(k,i)) + f(phi_nb + G_nb.r(kb,nb)),
// r = (rpx, rpy), adds to the Green-Gauss sum terms that are linear in the
// gradients of the cell and its neighbours; they are stored as weights on
// the gradient components and applied by the evaluator with the gradient of
// the previous evaluation.
//
// Grids with joint cells (telescoping) use the owned east/west and
// north/south faces between cells of clearly different size, with cross
// weights only. Meshes use every face towards an active neighbour, with
// direct and cross weights. The per-axis face lists exist only on Cartesian
// and telescoping grids, so a mesh always takes the second form, whatever
// element kinds its file counted.
#include <array>
#include <cmath>

#include "numerics/der_op.hpp"

namespace qel {

namespace {

inline bool takes_part(const der_op& op, const der_inputs& in, int nb) {
    return in.iwet(nb) == 1 || op.wet_only == 0;
}

void joint_branch(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    const int nmax = g.nmaxfaces;
    std::array<float, der_max_candidates> vx{}, vy{};
    std::array<int, der_max_candidates> cx{}, cy{};
    for (const int i : cells) {
        if (op.wet_only == 1 && in.iwet(i) == 0) {
            op.nrecx(i) = 0;
            op.nrecy(i) = 0;
            continue;
        }
        for (int m = 0; m <= nmax; ++m) vx[m] = vy[m] = 0.0f, cx[m] = cy[m] = i;
        const float a = g.areap(i);
        for (int j = 1; j <= g.nfaces_own_x(i); ++j) {
            const int k = g.faces_own_x(j, i);
            const int nb = g.cell2cell(k, i);
            if (nb > g.ncells) continue;
            if (std::fabs(g.cell_dy(i) / g.cell_dy(nb) - 1.0f) < 0.1f) continue;
            if (!takes_part(op, in, nb)) continue;
            const float f = in.fintp(k, i);
            const int kb = g.cell2cell_back(k, i);
            cx[k] = nb;
            vx[0] += (1.0f - f) * g.dsx(k, i) * g.rpy(k, i) / a;
            vx[k] = f * g.dsx(k, i) * g.rpy(kb, nb) / a;
        }
        for (int j = 1; j <= g.nfaces_own_y(i); ++j) {
            const int k = g.faces_own_y(j, i);
            const int nb = g.cell2cell(k, i);
            cy[k] = nb;
            if (nb > g.ncells) continue;
            if (std::fabs(g.cell_dx(i) / g.cell_dx(nb) - 1.0f) < 0.1f) continue;
            if (!takes_part(op, in, nb)) continue;
            const float f = in.fintp(k, i);
            const int kb = g.cell2cell_back(k, i);
            vy[0] += (1.0f - f) * g.dsy(k, i) * g.rpx(k, i) / a;
            vy[k] = f * g.dsy(k, i) * g.rpx(kb, nb) / a;
        }
        // Every face of the cell can survive, which nrecmax = nmaxfaces + 1 holds.
        op.nrecx(i) =
            der_pack(nmax, vx.data(), cx.data(), op.nrecmax, op.irecx.column(i), op.wrecxy.column(i));
        op.nrecy(i) =
            der_pack(nmax, vy.data(), cy.data(), op.nrecmax, op.irecy.column(i), op.wrecyx.column(i));
    }
}

void polygon_branch(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    // Each face enters both stencils or neither.
    op.rec_same_cells = true;
    for (const int i : cells) {
        if (op.wet_only == 1 && in.iwet(i) == 0) {
            op.nrecx(i) = 0;
            op.nrecy(i) = 0;
            continue;
        }
        int nx = 1, ny = 1;
        op.irecx(1, i) = i;
        op.irecy(1, i) = i;
        float axx = 0.0f, axy = 0.0f, ayx = 0.0f, ayy = 0.0f;
        const float a = g.areap(i);
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb > g.ncells || !takes_part(op, in, nb)) continue;
            const float f = in.fintp(k, i);
            const int kb = g.cell2cell_back(k, i);
            axx += (1.0f - f) * g.dsx(k, i) * g.rpx(k, i) / a;
            axy += (1.0f - f) * g.dsx(k, i) * g.rpy(k, i) / a;
            ayx += (1.0f - f) * g.dsy(k, i) * g.rpx(k, i) / a;
            ayy += (1.0f - f) * g.dsy(k, i) * g.rpy(k, i) / a;
            ++nx;
            op.irecx(nx, i) = nb;
            op.wrecxx(nx, i) = f * g.dsx(k, i) * g.rpx(kb, nb) / a;
            op.wrecxy(nx, i) = f * g.dsx(k, i) * g.rpy(kb, nb) / a;
            ++ny;
            op.irecy(ny, i) = nb;
            op.wrecyx(ny, i) = f * g.dsy(k, i) * g.rpx(kb, nb) / a;
            op.wrecyy(ny, i) = f * g.dsy(k, i) * g.rpy(kb, nb) / a;
        }
        op.nrecx(i) = nx;
        op.nrecy(i) = ny;
        op.wrecxx(1, i) = axx;
        op.wrecxy(1, i) = axy;
        op.wrecyx(1, i) = ayx;
        op.wrecyy(1, i) = ayy;
    }
}

}  // namespace

void der_coef_cbggcr(der_op& op, const der_inputs& in, std::span<const int> cells) {
    const grid_geom& g = in.g;
    if (op.nrecx.empty()) return;  // the operator was not allocated for this scheme
    if (g.ncells_poly >= 1 && !op.wrecxx.empty()) {
        polygon_branch(op, in, cells);
    } else if (g.ncells_joint >= 1 && g.grid_type != 2 && g.ncells_poly == 0) {
        joint_branch(op, in, cells);
    } else {
        // Neither joint nor polygon cells: the evaluator corrects no cell.
        for (const int i : cells) op.nrecx(i) = op.nrecy(i) = 0;
    }
}

}  // namespace qel
