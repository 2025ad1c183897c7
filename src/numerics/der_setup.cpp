#include "numerics/der_setup.hpp"

#include <algorithm>
#include <string>

#include "control/messages.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/node_transfer.hpp"

namespace qel {

namespace {

std::size_t extent(int n) {
    return static_cast<std::size_t>(std::max(n, 0));
}

// Wet flags as the builders see them; an operator of all cells does not look
// at them, but reads them, so a state without flags counts every cell wet.
const vec1<int>& wet_flags_of(const wet_flags& wet, const grid_geom& g, vec1<int>& all_wet) {
    if (wet.iwet.size() >= extent(g.ncells_total)) return wet.iwet;
    all_wet.assign(extent(g.ncells_total), 1);
    return all_wet;
}

// Marks the active cells whose wet flag changed and their face neighbours,
// and lists the marked active cells in ascending order. The least squares
// on a mesh also fit the cells that share only a node with a cell (the
// extended stencil), so there those cells are marked too: otherwise they
// would go on using a cell that has dried, or miss one that has wetted.
void update_list(const grid_geom& g, const wet_flags& wet, der_state& ds) {
    ds.der_nlist = 0;
    if (wet.iwet.size() < extent(g.ncells_total) || wet.iwet1.size() < extent(g.ncells_total)) return;
    const bool ext = ds.grad_op_wet.scheme == der_cbwlsfs && g.ncell_ext.size() >= extent(g.ncells_total);
    ds.mark.fill(0);
    for (int i = 1; i <= g.ncells; ++i) {
        if (wet.iwet(i) == wet.iwet1(i)) continue;
        ds.mark(i) = 1;
        for (int k = 1; k <= g.ncface(i); ++k) ds.mark(g.cell2cell(k, i)) = 1;
        if (ext)
            for (int k = 1; k <= g.ncell_ext(i); ++k) ds.mark(g.cell2cell_ext(k, i)) = 1;
    }
    for (int i = 1; i <= g.ncells; ++i)
        if (ds.mark(i)) ds.der_list(++ds.der_nlist) = i;
}

void rebuild_wet(const der_settings& s, const grid_geom& g, const wet_flags& wet, const interp_state& is,
                 der_state& ds) {
    update_list(g, wet, ds);
    if (ds.der_nlist == 0) return;
    const der_inputs in{g, is.fintp, wet.iwet, s.idw_power};
    der_build(ds.grad_op_wet, in, ds.grad_op_wet.scheme,
              std::span<const int>(ds.der_list.data(), static_cast<std::size_t>(ds.der_nlist)));
}

// Spacing ratios of the ratio limiters: backward over forward centre
// distance in x and in y. A side without a neighbour keeps the ratio 1.
void spacing_ratios(const grid_geom& g, der_state& ds) {
    if (ds.slope_ratio_x.empty()) return;
    auto set_ratios = [&](int p) {
        const std::array<int, 5> nb = der_side_neighbours(g, p);
        const int n = nb[side_north], e = nb[side_east], s = nb[side_south], w = nb[side_west];
        if (e != 0 && w != 0) ds.slope_ratio_x(p) = (g.x(p) - g.x(w)) / (g.x(e) - g.x(p));
        if (n != 0 && s != 0) ds.slope_ratio_y(p) = (g.y(p) - g.y(s)) / (g.y(n) - g.y(p));
    };
    for (int m = 1; m <= usable_regular_cells(g); ++m) set_ratios(g.cells_regular(m));
    for (int m = 1; m <= usable_joint_cells(g); ++m) set_ratios(g.cells_joint(m));
}

}  // namespace

void node_interp_setup(const grid_geom& g, interp_state& is) {
    interp_cell2face_init(g, is);
    if (g.ncells_poly > 0) {
        is.nodewt.resize(extent(g.nmaxcells_node), extent(g.nnodes), 0.0f);
        interp_node_wts_init(g.nnodes, g.nncell, g.nmaxcells_node, g.node2cell, g.ncells, g.ncells_total,
                             g.areap, is.nodewt);
    }
    is.node_setup_done = 1;
}

void der_build(der_op& op, const der_inputs& in, int scheme, std::span<const int> cells) {
    switch (scheme) {
        case der_cbgg:
            der_coef_cbgg(op, in, cells);
            break;
        case der_cbggcr:
            der_coef_cbgg(op, in, cells);
            der_coef_cbggcr(op, in, cells);
            break;
        case der_cbwlsfs:
            der_coef_cbwls(op, in, cells);
            break;
        case der_cbfd:
            der_coef_cbfd(op, in, cells);
            break;
        default:
            break;  // der_coef_init never leaves another scheme in force
    }
}

namespace {

// What the grid leaves of the scheme and limiter cards. The finite
// differences take the west and east (south and north) neighbours of a
// regular cell: a grid with joint or polygonal cells ends the run. The
// ratio limiters (MINMOD, VAN_LEER, VAN_ALBADA, MUSCL) compare the slopes on
// the two sides of a cell along x and y, which a polygonal cell has not: on
// a mesh they limit no cell, and the run says so and limits none.
void settle_for_grid(der_settings& s, const grid_geom& g) {
    if (s.der_scheme == der_cbfd && (g.ncells_regular != g.ncells || g.grid_type == 2) &&
        s.scheme_card.given())
        diag_error("Cannot use CBFD scheme for Telescoping or Unstructured Grids",
                   "  " + s.scheme_card.line +
                       " takes finite differences along the rows and columns of a Cartesian grid",
                   "  On this grid use CBGGCR (the default), CBGG or CBWLSFS", s.scheme_card.where);
    const int lim = s.slope_limiter;
    if (g.ncells_poly > 0 && lim >= limiter_minmod && lim <= limiter_muscl) {
        if (s.limiter_card.given())
            diag_warning("SLOPE_LIMITER " + std::string(slope_limiter_names[static_cast<std::size_t>(lim)]) +
                             " is not used: it limits the cells of Cartesian and telescoping grids only",
                         "  Using NONE on this mesh; BJ, BJV, LCD and LCDV limit the cells of a mesh",
                         s.limiter_card.where);
        s.slope_limiter = limiter_none;
    }
}

}  // namespace

void der_coef_init(der_settings& s, const grid_geom& g, bool skewcor, const wet_flags& wet,
                   const interp_state& is, der_state& ds) {
    settle_for_grid(s, g);
    ds.grad_op_all.wet_only = 0;
    ds.grad_op_wet.wet_only = 1;
    if (!der_scheme_has_builder(s.der_scheme)) {
        diag_warning("Spatial derivative scheme " + std::to_string(s.der_scheme) + " is not available",
                     "  Using the default scheme CBGGCR");
        s.der_scheme = der_settings{}.der_scheme;
    }
    if (s.der_scheme == der_cbggcr && ((g.ncells_joint == 0 && g.ncells_poly == 0) || !skewcor)) {
        s.der_scheme = der_cbgg;
    }
    const int cap = der_stencil_capacity(g, s.der_scheme);
    for (der_op* op : {&ds.grad_op_all, &ds.grad_op_wet}) {
        op->scheme = s.der_scheme;
        op->ncell = g.ncells_total;
        op->nstenmax = cap;
    }
    der_init(ds, s, g);

    vec1<int> all_wet;
    const der_inputs in{g, is.fintp, wet_flags_of(wet, g, all_wet), s.idw_power};
    const int n = ds.der_nlist;
    for (int k = 1; k <= n; ++k) ds.list_copy(k) = ds.der_list(k);
    der_build(ds.grad_op_all, in, s.der_scheme,
              std::span<const int>(ds.list_copy.data(), static_cast<std::size_t>(n)));
    der_build(ds.grad_op_wet, in, s.der_scheme,
              std::span<const int>(ds.der_list.data(), static_cast<std::size_t>(n)));

    rebuild_wet(s, g, wet, is, ds);
    spacing_ratios(g, ds);
}

void der_coef_wet_all(const der_settings& s, const grid_geom& g, const wet_flags& wet, const interp_state& is,
                      der_state& ds) {
    if (wet.iwet.size() < extent(g.ncells_total)) return;
    ds.der_nlist = g.ncells;
    for (int i = 1; i <= g.ncells; ++i) ds.der_list(i) = i;
    const der_inputs in{g, is.fintp, wet.iwet, s.idw_power};
    der_build(ds.grad_op_wet, in, ds.grad_op_wet.scheme,
              std::span<const int>(ds.der_list.data(), static_cast<std::size_t>(ds.der_nlist)));
}

void der_coef_update(const der_settings& s, const grid_geom& g, const wet_flags& wet, const interp_state& is,
                     der_state& ds) {
    rebuild_wet(s, g, wet, is, ds);
}

}  // namespace qel
