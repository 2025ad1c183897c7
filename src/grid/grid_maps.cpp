/*
 * Translates cell ids and field values between the numbering of the grid file and that of the
 * active cells. The id functions range-check their argument and treat grid type 2 as an identity
 * map. The field copies share one loop over the input cells, which looks up each active number in
 * full2act and hands the pair to a small writer. That loop tests only for 0, so full2act must
 * already cover ncells_full entries.
 */
#include "grid/grid_maps.hpp"

#include <algorithm>
#include <string>

#include "control/messages.hpp"
#include "control/team_region.hpp"

namespace qel {

void map_full2active(const grid_geom& g, std::span<int> ids) {
    // A mesh's element ids are its active cells; a grid without the map
    // (none read) has no cell to give.
    const int nfull = std::min(g.ncells_full, static_cast<int>(g.full2act.size()));
    for (int& id : ids) {
        const int a = g.grid_type == 2 ? (id >= 1 && id <= g.ncells ? id : 0)
                                       : (id >= 1 && id <= nfull ? g.full2act(id) : 0);
        if (a == 0) {
            diag_error("Problem mapping cell from full grid to active", "  Cell: " + std::to_string(id),
                       "  Check all cell references including cell strings and structures.");
        }
        // Overwritten in place: a second call on the same ids would take active numbers for file
        // numbers.
        id = a;
    }
}

int active_of_cell_id(const grid_geom& g, int id) {
    if (g.grid_type == 2) return id >= 1 && id <= g.ncells ? id : 0;
    const int nfull = std::min(g.ncells_full, static_cast<int>(g.full2act.size()));
    const int a = id >= 1 && id <= nfull ? g.full2act(id) : 0;
    // A table value above ncells counts as no cell: with ncells 50, an entry of 51 gives 0.
    return a >= 1 && a <= g.ncells ? a : 0;
}

int cell_id_of_active(const grid_geom& g, int c) {
    // Without a table entry c itself comes back: with 50 entries, c = 51 returns 51.
    if (g.grid_type == 2 || c < 1 || static_cast<std::size_t>(c) > g.cell_id.size()) return c;
    return g.cell_id(c);
}

namespace {

template <class Write>
void for_active_input_cells(const grid_geom& g, int mode, const vec1<int>* iwet, Write write) {
    const int nfull = g.ncells_full;
    each_cell(1, nfull, work_kind::light_cells, [&](int k) {
        const int a = g.full2act(k);
        // The order of the tests matters: a is known to be nonzero before it indexes iwet, and
        // mode 1 stops before the pointer, which may then be null.
        if (a != 0 && (mode == 1 || (*iwet)(a) == 1)) write(k, a);
    });
}

}  // namespace

void act2full_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst, int mode,
                   const vec1<int>& iwet) {
    // The fill comes first, so inactive and skipped dry cells keep the no-data value; src must be
    // a different vector, since its values would be wiped here.
    dst.assign(static_cast<std::size_t>(g.ncells_full), full_grid_nodata);
    for_active_input_cells(g, mode, &iwet, [&](int k, int a) { dst(k) = src(a); });
}

void act2full_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst) {
    dst.assign(static_cast<std::size_t>(g.ncells_full), full_grid_nodata);
    for_active_input_cells(g, 1, nullptr, [&](int k, int a) { dst(k) = src(a); });
}

void act2full_vec(const grid_geom& g, const vec1<float>& u, const vec1<float>& v, mat1<float>& dst, int mode,
                  const vec1<int>& iwet) {
    dst.resize(2, static_cast<std::size_t>(g.ncells_full), full_grid_nodata);
    for_active_input_cells(g, mode, &iwet, [&](int k, int a) {
        dst(1, k) = u(a);
        dst(2, k) = v(a);
    });
}

void act2full_vec(const grid_geom& g, const vec1<float>& u, const vec1<float>& v, mat1<float>& dst) {
    dst.resize(2, static_cast<std::size_t>(g.ncells_full), full_grid_nodata);
    for_active_input_cells(g, 1, nullptr, [&](int k, int a) {
        dst(1, k) = u(a);
        dst(2, k) = v(a);
    });
}

void full2act_scal(const grid_geom& g, const vec1<float>& src, vec1<float>& dst) {
    // dst is not resized here, so the caller sizes it to hold every active number.
    for_active_input_cells(g, 1, nullptr, [&](int k, int a) { dst(a) = src(k); });
}

void full2act_vec(const grid_geom& g, const mat1<float>& src, vec1<float>& u, vec1<float>& v) {
    for_active_input_cells(g, 1, nullptr, [&](int k, int a) {
        u(a) = src(1, k);
        v(a) = src(2, k);
    });
}

}  // namespace qel
