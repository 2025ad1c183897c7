/*
 * Sizes and fills the storage that the gradient stencils live in, and turns a builder's candidate
 * weights into finished stencils. Set-up runs through der_init, which allocates both operators,
 * the work lists and the spacing ratios; the header fields of each operator must be set before,
 * since they fix the array sizes. Afterwards der_coef_helper takes one cell at a time: it packs
 * the candidates with der_pack and then balances the kept weights.
 */
#include "numerics/der_op.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/messages.hpp"

namespace qel {

namespace {

// A negative count becomes 0 here; cast directly it would turn into a huge unsigned size.
std::size_t extent(int n) {
    return static_cast<std::size_t>(std::max(n, 0));
}

// Removes the residual sum of one stencil: s is taken once, before any
// weight changes, and shared out equally.
void zero_sum(float* w, int n) {
    if (n < 1) return;
    float s = 0.0f;
    for (int j = 0; j < n; ++j) s += w[j];
    // Weights 0.5, -0.25, -0.19 sum to 0.06, so each loses 0.02 and they become 0.48, -0.27,
    // -0.21. With a zero sum a constant field gets a zero gradient, up to rounding.
    const float share = s / static_cast<float>(n);
    for (int j = 0; j < n; ++j) w[j] -= share;
}

[[noreturn]] void capacity_exceeded(int i, const char* what, int cap) {
    diag_error("Problem calculating gradient coefficients", "  Cell " + std::to_string(i) + ": the " + what +
                                                                " stencil needs more than " +
                                                                std::to_string(cap) + " entries");
}

}  // namespace

int der_stencil_capacity(const grid_geom& g, int scheme) {
    // This value stands for grids that mix regular and joint cells. With 6 faces and 10 extended
    // cells a mesh gets 17, which the Green-Gauss limit below cuts back to 7.
    int cap = g.nmaxfaces + 1;
    if (g.grid_type == 2 || g.ncells_poly > 0) {
        cap = g.nmaxfaces + g.nmaxcells_ext + 1;
    } else if (g.ncells_regular == g.ncells && g.ncells_joint == 0) {
        cap = g.nmaxcells_axis + 1;
    }
    // Green-Gauss: the cell and one neighbour per face at most.
    if (scheme == der_cbgg || scheme == der_cbggcr) cap = std::min(cap, g.nmaxfaces + 1);
    return cap;
}

void der_op_alloc(der_op& op, const grid_geom& g) {
    const std::size_t nc = extent(op.ncell), ns = extent(op.nstenmax);
    op.nstenx.assign(nc, 0);
    op.nsteny.assign(nc, 0);
    op.istenx.resize(ns, nc, 0);
    op.isteny.resize(ns, nc, 0);
    op.wgx.resize(ns, nc, 0.0f);
    op.wgy.resize(ns, nc, 0.0f);
    if (op.scheme == der_cbggcr) {
        op.nrecmax = g.nmaxfaces + 1;
        const std::size_t nr = extent(op.nrecmax);
        op.nrecx.assign(nc, 0);
        op.nrecy.assign(nc, 0);
        op.irecx.resize(nr, nc, 0);
        op.irecy.resize(nr, nc, 0);
        op.wrecxy.resize(nr, nc, 0.0f);
        op.wrecyx.resize(nr, nc, 0.0f);
        // Without polygon cells the direct weights are not sized here, so code must not index them
        // on such grids.
        if (g.ncells_poly >= 1) {
            op.wrecxx.resize(nr, nc, 0.0f);
            op.wrecyy.resize(nr, nc, 0.0f);
        }
    }
}

void der_alloc_aux(der_state& ds, const der_settings& s, const grid_geom& g) {
    if (s.slope_limiter >= 1 && g.ncells_regular >= 1 && g.grid_type != 2) {
        ds.slope_ratio_x.assign(extent(g.ncells_total), 1.0f);
        ds.slope_ratio_y.assign(extent(g.ncells_total), 1.0f);
    }
}

void der_init(der_state& ds, const der_settings& s, const grid_geom& g) {
    // Checked before anything is allocated, so stencils already built are not zeroed by a repeated
    // call.
    if (ds.initialised) diag_error("Gradient operators are already allocated");
    ds.initialised = true;
    der_op_alloc(ds.grad_op_all, g);
    der_op_alloc(ds.grad_op_wet, g);

    const std::size_t nt = extent(g.ncells_total);
    ds.der_list.assign(nt, 0);
    for (int k = 1; k <= g.ncells_total; ++k) ds.der_list(k) = k;
    // The list names ghost cells too, but the count stops at the active ones, so the first build
    // covers exactly cells 1..ncells.
    ds.der_nlist = g.ncells;

    ds.der_jlist.assign(nt, 0);
    if (g.ncells_joint >= 1 && g.grid_type != 2) {
        ds.der_njlist = std::min(g.ncells_joint, static_cast<int>(g.cells_joint.size()));
        for (int k = 1; k <= ds.der_njlist; ++k) ds.der_jlist(k) = g.cells_joint(k);
    } else {
        ds.der_njlist = g.ncells;
        for (int k = 1; k <= g.ncells_total; ++k) ds.der_jlist(k) = k;
    }

    der_alloc_aux(ds, s, g);

    ds.list_copy.assign(nt, 0);
    ds.mark.assign(nt, 0);
    if (ds.grad_op_all.scheme == der_cbggcr || ds.grad_op_wet.scheme == der_cbggcr) {
        for (auto& e : ds.entry) e.assign(nt, 0.0f);
    }
}

int der_pack(int n, const float* w, const int* c, int cap, int* idx, float* wt) {
    int count = 0;
    for (int m = 0; m <= n; ++m) {
        if (std::fabs(w[m]) > 1.0e-8f) {
            // Tested before the write, so idx and wt are never overrun; on -1 they already hold
            // the first cap entries. Weights 0.5, 1e-9, -0.5 of cells 7, 8, 9 pack to cells 7, 9
            // and a count of 2.
            if (count >= cap) return -1;
            idx[count] = c[m];
            wt[count] = w[m];
            ++count;
        }
    }
    return count;
}

void der_coef_helper(der_op& op, int i, int n, const float* wx, const float* wy, const int* c) {
    const int nx = der_pack(n, wx, c, op.nstenmax, op.istenx.column(i), op.wgx.column(i));
    if (nx < 0) capacity_exceeded(i, "x", op.nstenmax);
    const int ny = der_pack(n, wy, c, op.nstenmax, op.isteny.column(i), op.wgy.column(i));
    if (ny < 0) capacity_exceeded(i, "y", op.nstenmax);
    // The counts are stored only once both directions fit. Balancing comes after packing because
    // the dropped small weights also leave a residual.
    op.nstenx(i) = nx;
    op.nsteny(i) = ny;
    zero_sum(op.wgx.column(i), nx);
    zero_sum(op.wgy.column(i), ny);
}

std::array<int, 5> der_side_neighbours(const grid_geom& g, int i) {
    std::array<int, 5> nb{0, 0, 0, 0, 0};
    for (int k = 1; k <= g.ncface(i); ++k) {
        // Slot 0 stays unused. If a cell has two east faces, to cells 12 and then 13, the east
        // entry ends as 13.
        const int s = g.face_dir(k, i);
        if (s >= 1 && s <= 4) nb[static_cast<std::size_t>(s)] = g.cell2cell(k, i);
    }
    return nb;
}

}  // namespace qel
