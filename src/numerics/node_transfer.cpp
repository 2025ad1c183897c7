/*
 * Moves fields between the cells, nodes and faces of an unstructured mesh and builds normalised
 * weights over lists of sources. The cell-to-node routines need the weights of
 * interp_node_wts_init first and share node_sum for the summing. Where nothing can be averaged
 * they write node_no_data, except with option 1, and the node-to-cell routines skip that value, so
 * gaps do not spread into neighbouring means. The two list-based rules do not use the mesh: each
 * fills column t of wts for target t, with row j belonging to entry j of its list.
 */
#include "numerics/node_transfer.hpp"

#include <cmath>

namespace qel {

// Slot j of a node's column belongs to the cell in node2cell(j, n), so nncell(n) must not exceed
// nmaxcells_node or the rows of nodewt.
void interp_node_wts_init(int nnodes, const vec1<int>& nncell, int nmaxcells_node, const mat1<int>& node2cell,
                          int ncells, int /*ncells_total*/, const vec1<float>& areap, mat1<float>& nodewt) {
    for (int n = 1; n <= nnodes; ++n) {
        for (int j = 1; j <= nmaxcells_node; ++j) nodewt(j, n) = 0.0f;
        float sum = 0.0f;
        for (int j = 1; j <= nncell(n); ++j) {
            const int c = node2cell(j, n);
            if (c >= 1 && c <= ncells) {
                nodewt(j, n) = 1.0f / areap(c);
                sum += nodewt(j, n);
            }
        }
        // A node touched by ghost cells only has no active cell to weigh;
        // its column stays zero rather than turning into NaN.
        if (sum > 0.0f) {
            // Two active cells of area 100 and 300 start with 0.01 and 0.00333 and end with 0.75
            // and 0.25: the smaller cell weighs more.
            for (int j = 1; j <= nmaxcells_node; ++j) nodewt(j, n) /= sum;
        }
    }
}

namespace {

// Weighted sum of phi around node n and the sum of the weights used.
inline void node_sum(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                     const vec1<float>& phi, int n, bool wet_only, float& s, float& w) {
    s = 0.0f;
    w = 0.0f;
    for (int j = 1; j <= g.nncell(n); ++j) {
        const int c = g.node2cell(j, n);
        if (c < 1) continue;
        // The ghost test stands before iwet(c), so the wet flag is read for active cells only.
        if (wet_only && (c > g.ncells || iwet(c) != 1)) continue;
        s += nodewt(j, n) * phi(c);
        w += nodewt(j, n);
    }
}

}  // namespace

void interp_cell2node(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                      const vec1<float>& phi, vec1<float>& phin, int option) {
    for (int n = 1; n <= g.nnodes; ++n) {
        float s, w;
        if (option == 1) {
            node_sum(g, nodewt, iwet, phi, n, false, s, w);
            // There is no division by w here: the weights of the active cells already add up to 1,
            // and ghost cells carry weight 0.
            phin(n) = s;
        } else {
            node_sum(g, nodewt, iwet, phi, n, true, s, w);
            // With weight 0.75 on a dry cell and 0.25 on a wet cell of value 2, s = 0.5 and w =
            // 0.25, so the node gets 2 and the dry cell has no influence.
            phin(n) = w > 1.0e-5f ? s / w : node_no_data;
        }
    }
}

void interp_cell2node_vec(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                          const vec1<float>& u, const vec1<float>& v, mat1<float>& uvn, int option) {
    for (int n = 1; n <= g.nnodes; ++n) {
        float su, sv, w;
        const bool wet_only = option != 1;
        node_sum(g, nodewt, iwet, u, n, wet_only, su, w);
        // The second call overwrites w with the same number, since the weights used depend on the
        // node and the wet flags, not on the field.
        node_sum(g, nodewt, iwet, v, n, wet_only, sv, w);
        if (!wet_only) {
            uvn(1, n) = su;
            uvn(2, n) = sv;
        } else if (w > 1.0e-5f) {
            uvn(1, n) = su / w;
            uvn(2, n) = sv / w;
        } else {
            uvn(1, n) = node_no_data;
            uvn(2, n) = node_no_data;
        }
    }
}

void interp_node2cell(const grid_geom& g, const vec1<float>& phin, vec1<float>& phi) {
    for (int i = 1; i <= g.ncells; ++i) {
        // phi = sum of the n node values that hold data / n; none: no data
        float s = 0.0f;
        int n = 0;
        for (int j = 1; j <= g.ncface(i); ++j) {
            const float v = phin(g.cell2node(j, i));
            if (is_node_no_data(v)) continue;
            s += v;
            ++n;
        }
        // Dividing by the nodes actually used keeps the mean unbiased: values 1, 3 and no data
        // give 4 / 2 = 2.
        phi(i) = n > 0 ? s / static_cast<float>(n) : node_no_data;
    }
}

void interp_node2cell_vec(const grid_geom& g, const mat1<float>& uvn, vec1<float>& u, vec1<float>& v) {
    for (int i = 1; i <= g.ncells; ++i) {
        // a node pair with either component no data is left out whole
        float su = 0.0f, sv = 0.0f;
        int m = 0;
        for (int j = 1; j <= g.ncface(i); ++j) {
            const int n = g.cell2node(j, i);
            if (is_node_no_data(uvn(1, n)) || is_node_no_data(uvn(2, n))) continue;
            su += uvn(1, n);
            sv += uvn(2, n);
            ++m;
        }
        if (m == 0) {
            u(i) = v(i) = node_no_data;
            continue;
        }
        const float r = 1.0f / static_cast<float>(m);
        u(i) = su * r;
        v(i) = sv * r;
    }
}

void interp_node2face(const grid_geom& g, const vec1<float>& phin, mat1<float>& phik) {
    for (int i = 1; i <= g.ncells; ++i) {
        const int nf = g.ncface(i);
        for (int j = 1; j <= nf; ++j) {
            const int a = g.cell2node(j, i);
            // Face j runs from node j to node j + 1 and the last face closes the ring: a triangle
            // has faces 1-2, 2-3 and 3-1.
            const int b = g.cell2node(j == nf ? 1 : j + 1, i);
            phik(j, i) = 0.5f * (phin(a) + phin(b));
        }
    }
}

void interp_idw_wts_a(int ntargets, const vec1<int>& nlist, const mat1<int>& list, const vec1<float>& xt,
                      const vec1<float>& yt, int m, const vec1<float>& xs, const vec1<float>& ys, float q,
                      mat1<float>& wts) {
    const int ldim = static_cast<int>(wts.size1());
    for (int t = 1; t <= ntargets; ++t) {
        // Clears the whole column, so slots past nlist(t) and invalid sources keep weight 0.
        // nlist(t) must not exceed ldim.
        for (int j = 1; j <= ldim; ++j) wts(j, t) = 0.0f;
        float sum = 0.0f;
        int coincident = 0;
        for (int j = 1; j <= nlist(t); ++j) {
            const int s = list(j, t);
            if (s < 1 || s > m) continue;
            const float dx = xt(t) - xs(s), dy = yt(t) - ys(s);
            const float d = std::sqrt(dx * dx + dy * dy);
            // A distance of zero would make pow(d, -q) infinite. Only the first coincident source
            // is remembered, so duplicates at the same place do not share the weight.
            if (d == 0.0f) {
                if (coincident == 0) coincident = j;
                continue;
            }
            // With q = 2 and distances 1 and 2 the raw weights are 1 and 0.25, which become 0.8
            // and 0.2 after division by 1.25.
            wts(j, t) = std::pow(d, -q);
            sum += wts(j, t);
        }
        if (coincident != 0) {
            // The target sits on a source: that source's value is the answer.
            for (int j = 1; j <= ldim; ++j) wts(j, t) = 0.0f;
            wts(coincident, t) = 1.0f;
        } else if (sum > 0.0f) {
            for (int j = 1; j <= ldim; ++j) wts(j, t) /= sum;
        }
    }
}

void interp_lincor_wts(int ntargets, const vec1<int>& nlist, const mat1<int>& list, const vec1<float>& xt,
                       const vec1<float>& yt, int m, const vec1<float>& xs, const vec1<float>& ys,
                       mat1<float>& wts) {
    const int ldim = static_cast<int>(wts.size1());
    for (int t = 1; t <= ntargets; ++t) {
        for (int j = 1; j <= ldim; ++j) wts(j, t) = 0.0f;
        // First and second moments of the offsets from sources to target, summed in double because
        // det below is a difference of products that can nearly cancel.
        double rx = 0, ry = 0, ixx = 0, iyy = 0, ixy = 0;
        for (int j = 1; j <= nlist(t); ++j) {
            const int s = list(j, t);
            if (s < 1 || s > m) continue;
            const double dx = xt(t) - xs(s), dy = yt(t) - ys(s);
            rx += dx;
            ry += dy;
            ixx += dx * dx;
            iyy += dy * dy;
            ixy += dx * dy;
        }
        // sum_s w_s (dx_s, dy_s) = 0 with w_s = 1 + lx dx_s + ly dy_s:
        //   ixx lx + ixy ly = -rx,  ixy lx + iyy ly = -ry.
        double lx = 0.0, ly = 0.0;
        const double det = ixx * iyy - ixy * ixy;
        const double scale = ixx * iyy;
        // The test is relative to scale, so it does not depend on the length unit. If it fails, lx
        // and ly stay 0 and all valid sources weigh the same.
        if (scale > 0.0 && std::fabs(det) > 1.0e-9 * scale) {
            lx = (-rx * iyy + ry * ixy) / det;
            ly = (-ry * ixx + rx * ixy) / det;
        }
        double sum = 0.0;
        for (int j = 1; j <= nlist(t); ++j) {
            const int s = list(j, t);
            if (s < 1 || s > m) continue;
            // Offsets (1, 0), (0, 1), (-1, -2) give lx = -1/3 and ly = 1/3, so weights 2/3, 4/3,
            // 2/3, or 0.25, 0.5, 0.25 once normalised; the weighted offsets then cancel in x and
            // y. Nothing keeps w positive, so a weight can be negative.
            const double w = 1.0 + lx * (xt(t) - xs(s)) + ly * (yt(t) - ys(s));
            wts(j, t) = static_cast<float>(w);
            sum += w;
        }
        // Without any valid source the sum is 0 and the column stays zero.
        if (sum != 0.0) {
            for (int j = 1; j <= ldim; ++j) wts(j, t) = static_cast<float>(wts(j, t) / sum);
        }
    }
}

}  // namespace qel
