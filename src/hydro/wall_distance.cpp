#include "hydro/wall_distance.hpp"

#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"

namespace qel {

namespace {

constexpr float no_wall = 1.0e6f;
constexpr int leaf_size = 8;
constexpr int max_depth = 96;  // stack depth of a query; the tree is balanced

// Builds the box of perm[lo, hi) and, when it holds more than a leaf, splits
// it at the median along its longer side. Returns the node's index.
int build(const grid_geom& g, std::vector<int>& perm, std::vector<wall_kd_node>& nodes, int lo, int hi) {
    wall_kd_node nd;
    nd.lo = lo;
    nd.hi = hi;
    nd.xmin = nd.xmax = g.x(perm[static_cast<std::size_t>(lo)]);
    nd.ymin = nd.ymax = g.y(perm[static_cast<std::size_t>(lo)]);
    for (int e = lo; e < hi; ++e) {
        const int j = perm[static_cast<std::size_t>(e)];
        nd.xmin = std::min(nd.xmin, g.x(j));
        nd.xmax = std::max(nd.xmax, g.x(j));
        nd.ymin = std::min(nd.ymin, g.y(j));
        nd.ymax = std::max(nd.ymax, g.y(j));
        nd.rmax = std::max(nd.rmax, 0.5f * std::sqrt(g.areap(j)));
    }
    const int me = static_cast<int>(nodes.size());
    nodes.push_back(nd);
    if (hi - lo <= leaf_size) return me;
    const bool along_x = nd.xmax - nd.xmin >= nd.ymax - nd.ymin;
    const int mid = lo + (hi - lo) / 2;
    auto first = perm.begin();
    std::nth_element(first + lo, first + mid, first + hi,
                     [&](int a, int b) { return along_x ? g.x(a) < g.x(b) : g.y(a) < g.y(b); });
    const int left = build(g, perm, nodes, lo, mid);
    const int right = build(g, perm, nodes, mid, hi);
    nodes[static_cast<std::size_t>(me)].left = left;
    nodes[static_cast<std::size_t>(me)].right = right;
    return me;
}

// Smallest value |p - c| - r any cell of the box can give: the distance to
// the box less the box's largest half side. Rounding keeps it at or below
// the value of every cell inside (float operations are monotonic).
inline float box_bound(const wall_kd_node& nd, float px, float py) {
    const float dx = std::max(std::max(nd.xmin - px, px - nd.xmax), 0.0f);
    const float dy = std::max(std::max(nd.ymin - py, py - nd.ymax), 0.0f);
    return std::sqrt(dx * dx + dy * dy) - nd.rmax;
}

float nearest_dry(const grid_geom& g, const wall_work& w, int i) {
    const float px = g.x(i), py = g.y(i);
    float best = no_wall;
    int stack[max_depth];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const wall_kd_node& nd = w.nodes[static_cast<std::size_t>(stack[--top])];
        if (box_bound(nd, px, py) >= best) continue;
        if (nd.left < 0) {
            for (int e = nd.lo; e < nd.hi; ++e) {
                const int j = w.perm[static_cast<std::size_t>(e)];
                if (j == i) continue;
                const float dx = px - g.x(j), dy = py - g.y(j);
                best = std::min(best, std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(g.areap(j)));
            }
            continue;
        }
        // Nearer half last on the stack, so it is searched first.
        const float bl = box_bound(w.nodes[static_cast<std::size_t>(nd.left)], px, py);
        const float br = box_bound(w.nodes[static_cast<std::size_t>(nd.right)], px, py);
        if (top + 2 > max_depth) continue;  // cannot happen in a balanced tree
        if (bl <= br) {
            stack[top++] = nd.right;
            stack[top++] = nd.left;
        } else {
            stack[top++] = nd.left;
            stack[top++] = nd.right;
        }
    }
    return best;
}

}  // namespace

// Called by the wetting and drying of a flow step.
void distance2wall(const grid_geom& g, const vec1<int>& iwet, vec1<float>& dist, wall_work& work) {
    const int n = g.ncells;
    work.perm.clear();
    for (int j = 1; j <= g.ncells_total; ++j)
        if (iwet(j) == 0) work.perm.push_back(j);
    if (work.perm.empty()) {
        each_cell(1, n, work_kind::flow_cells, [&](int i) { dist(i) = no_wall; });
        return;
    }
    work.nodes.clear();
    work.nodes.reserve(4 * work.perm.size() / leaf_size + 4);
    build(g, work.perm, work.nodes, 0, static_cast<int>(work.perm.size()));

    // A tree search per cell.
    each_cell(1, n, work_kind::flow_cells, [&](int i) { dist(i) = nearest_dry(g, work, i); });
}

}  // namespace qel
