#pragma once
// Face arrays read by slot. Face k of cell c is element (c - 1) nmaxfaces +
// k - 1 of every array of shape (nmaxfaces, ncells_total): a face loop finds
// that position once per side and reads every such array at it. The loops
// that do so first check the shapes here and otherwise index each array by
// (k, c).
#include <cstddef>

#include "grid/grid_geom.hpp"

namespace qel {

// True when every array given has the shape (nmaxfaces, ncells_total).
template <class... Faces>
bool face_shaped(const grid_geom& g, const Faces&... a) {
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces > 0 ? g.nmaxfaces : 0);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total > 0 ? g.ncells_total : 0);
    return ((a.size1() == nf && a.size2() == nt) && ...);
}

// True when every cell array given covers ncells_total.
template <class... Cells>
bool cells_cover(const grid_geom& g, const Cells&... v) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total > 0 ? g.ncells_total : 0);
    return ((v.size() >= nt) && ...);
}

}  // namespace qel
