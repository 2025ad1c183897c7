/*
 * Condenses the centre coordinates of all cells, ghost cells included, into one 64-bit number that
 * depends on cell order and exact float bits.
 */
#include "grid/cell_checksum.hpp"

#include <cstring>

namespace qel {

// Falls back to x unless xglobal covers every cell, ghosts included.
const vec1<float>& cell_map_x(const grid_geom& g) {
    return g.xglobal.size() >= static_cast<std::size_t>(g.ncells_total) && g.ncells_total > 0 ? g.xglobal : g.x;
}
const vec1<float>& cell_map_y(const grid_geom& g) {
    return g.yglobal.size() >= static_cast<std::size_t>(g.ncells_total) && g.ncells_total > 0 ? g.yglobal : g.y;
}

std::uint64_t cell_centre_checksum(const grid_geom& g) {
    std::uint64_t h = 1469598103934665603ull;
    for (const vec1<float>* a : {&cell_map_x(g), &cell_map_y(g)})
        for (int c = 1; c <= g.ncells_total; ++c) {
            std::uint32_t b = 0;
            const float v = (*a)(c);
            std::memcpy(&b, &v, sizeof b);
            // Shifting takes the low byte first whatever the machine's byte order.
            for (int k = 0; k < 4; ++k) {
                h ^= (b >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

}  // namespace qel
