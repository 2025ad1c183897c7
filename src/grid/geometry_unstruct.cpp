/*
 * Turns the nodes and connectivity of a polygon mesh into the cell and face geometry that
 * grid_geom holds. The steps run in a fixed order and hand data on through g: active cells are
 * worked out from their nodes, ghost cells are mirrored from those, and the distances across faces
 * then combine the values of both sides. The owned faces and the extended stencil rest on the
 * connectivity, not on the distances. Cells, faces and nodes count from 1, while the plain vectors
 * used as buffers are reached with k - 1.
 */
#include "grid/geometry_unstruct.hpp"

#include <array>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "grid/mesh_reader.hpp"
#include "grid/polygon_geometry.hpp"

namespace qel {

namespace {

constexpr int stencil_capacity = 12;

std::string cell_nodes_text(const grid_geom& g, int i) {
    std::string s = "  Nodes:";
    for (int k = 1; k <= g.ncface(i); ++k) s += ' ' + std::to_string(g.cell2node(k, i));
    return s;
}

// Sizes the arrays for active and ghost cells together. A triangle on a mesh with nmaxfaces 4
// leaves its fourth slot at 0, so loops over faces must stop at ncface(i).
void allocate(grid_geom& g) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    for (auto* a : {&g.zb, &g.dzbx, &g.dzby, &g.x, &g.y, &g.areap}) a->assign(nt, 0.0f);
    for (auto* a : {&g.zbk, &g.fnx, &g.fny, &g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx,
                    &g.rpy, &g.dpn, &g.dsxy, &g.dn, &g.dnx, &g.dny}) {
        a->resize(nf, nt, 0.0f);
    }
}

void active_cells(grid_geom& g) {
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    std::vector<float> px(nf), py(nf);
    std::vector<polygon_face> faces(nf);
    for (int i = 1; i <= g.ncells; ++i) {
        const int n = g.ncface(i);
        // The upper bound keeps the node loop below inside px, py and faces, which hold nmaxfaces
        // entries.
        if (n < 3 || n > g.nmaxfaces) {
            diag_error("Degenerate mesh cell: fewer than three nodes", "  Cell: " + std::to_string(i),
                       cell_nodes_text(g, i));
        }
        for (int k = 1; k <= n; ++k) {
            const int node = g.cell2node(k, i);
            px[static_cast<std::size_t>(k - 1)] = g.node_x(node);
            py[static_cast<std::size_t>(k - 1)] = g.node_y(node);
        }
        // Comes after the node count check because mesh_cell_bed divides by the number of nodes.
        g.zb(i) = mesh_cell_bed(g, i);
        // The buffers are reused from cell to cell, so the spans are cut to n: a triangle
        // following a quadrilateral would otherwise still see the old fourth node.
        const std::size_t un = static_cast<std::size_t>(n);
        float area = 0.0f, xc = 0.0f, yc = 0.0f;
        if (!polygon_props(std::span<const float>(px.data(), un), std::span<const float>(py.data(), un), area,
                           xc, yc, std::span<polygon_face>(faces.data(), un))) {
            diag_error("Degenerate mesh cell: zero area or a face of zero length",
                       "  Cell: " + std::to_string(i), cell_nodes_text(g, i), "  Area: " + free_number(area));
        }
        g.areap(i) = area;
        g.x(i) = xc;
        g.y(i) = yc;
        for (int k = 1; k <= n; ++k) {
            const polygon_face& f = faces[static_cast<std::size_t>(k - 1)];
            g.fnx(k, i) = f.fnx;
            g.fny(k, i) = f.fny;
            g.ds(k, i) = f.ds;
            g.dsx(k, i) = f.dsx;
            g.dsy(k, i) = f.dsy;
            g.rx(k, i) = f.rx;
            g.ry(k, i) = f.ry;
            g.rnx(k, i) = f.rnx;
            g.rny(k, i) = f.rny;
            g.rpx(k, i) = f.rpx;
            g.rpy(k, i) = f.rpy;
        }
    }
}

// A ghost cell lies opposite its active cell v across face u: its centre is
// v's centre moved by twice v's normal step to the face. Its face values
// are v's with the opposite sign (0 - v, so that a zero stays +0).
void ghost_cells(grid_geom& g) {
    for (int gh = g.ncells + 1; gh <= g.ncells_total; ++gh) {
        const int v = g.cell2cell(1, gh);
        const int u = g.cell2cell_back(1, gh);
        // Checked before v and u serve as indices below: v must be an active cell, whose geometry
        // is already complete, and u one of its faces.
        if (v < 1 || v > g.ncells || u < 1 || u > g.ncface(v)) {
            diag_error("Problem calculating backwards cell to cell connectivity",
                       "  Cell: " + std::to_string(gh), "  Neighbor: " + std::to_string(v),
                       "  In " + grid_source_file(g) + ": " + cell_text(g, gh) + " is not linked back to it");
        }
        g.areap(gh) = g.areap(v);
        g.zb(gh) = g.zb(v);
        g.ds(1, gh) = g.ds(u, v);
        // With v's centre at x = 10 and a normal step of 2 the face lies at 12 and the ghost
        // centre at 14.
        g.x(gh) = g.x(v) + 2.0f * g.rnx(u, v);
        g.y(gh) = g.y(v) + 2.0f * g.rny(u, v);
        // Measured from the new ghost centre to the same face point that v uses, so x(gh) and
        // y(gh) must be set first. In the example above, with rx(u, v) = 2, this gives 10 + 2 - 14
        // = -2.
        g.rx(1, gh) = g.x(v) + g.rx(u, v) - g.x(gh);
        g.ry(1, gh) = g.y(v) + g.ry(u, v) - g.y(gh);
        g.fnx(1, gh) = 0.0f - g.fnx(u, v);
        g.fny(1, gh) = 0.0f - g.fny(u, v);
        g.rnx(1, gh) = 0.0f - g.rnx(u, v);
        g.rny(1, gh) = 0.0f - g.rny(u, v);
        g.rpx(1, gh) = 0.0f - g.rpx(u, v);
        g.rpy(1, gh) = 0.0f - g.rpy(u, v);
        g.dsx(1, gh) = 0.0f - g.dsx(u, v);
        g.dsy(1, gh) = 0.0f - g.dsy(u, v);
    }
}

// Needs the ghost cells' centres and normal steps, because the loop reads both sides of each face
// and also visits the ghost cells themselves.
void face_distances(grid_geom& g) {
    for (int i = 1; i <= g.ncells_total; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            const int kb = g.cell2cell_back(k, i);
            const float ddx = g.x(i) - g.x(j), ddy = g.y(i) - g.y(j);
            g.dpn(k, i) = std::sqrt(ddx * ddx + ddy * ddy);
            // Adds the normal steps of both cells, so steps of 2 and 3 give dn = 5, and a face of
            // length 10 then gets dsxy = 2. dpn is the direct line between the centres and differs
            // from dn when that line is not perpendicular to the face.
            const float dn = std::sqrt(g.rnx(k, i) * g.rnx(k, i) + g.rny(k, i) * g.rny(k, i)) +
                             std::sqrt(g.rnx(kb, j) * g.rnx(kb, j) + g.rny(kb, j) * g.rny(kb, j));
            // Written as a negated comparison so that a NaN is stopped too, before the division by
            // dn.
            if (!(dn > 0.0f)) {
                diag_error("Degenerate mesh cell: a face passes through the cell centres",
                           "  Cell: " + std::to_string(i), "  Face: " + std::to_string(k),
                           "  Neighbor: " + std::to_string(j));
            }
            g.dn(k, i) = dn;
            g.dnx(k, i) = g.fnx(k, i) * dn;
            g.dny(k, i) = g.fny(k, i) * dn;
            g.dsxy(k, i) = g.ds(k, i) / dn;
        }
    }
}

// Each face goes to the first of its two cells in cell order; a face towards
// a ghost cell to its active cell.
void owned_faces(grid_geom& g) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    g.nfaces_own.assign(nt, 0);
    g.faces_own.resize(nf, nt, 0);
    mat1<char> free_face(nf, nt, 1);
    // Stops at the active cells, so the lists of ghost cells stay empty.
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            if (!free_face(k, i)) continue;
            free_face(k, i) = 0;
            // Strikes out the same face as seen from the neighbour. Without this a face between
            // cells 3 and 7 would be listed under both, and a loop over the owned faces would
            // handle it twice.
            free_face(g.cell2cell_back(k, i), g.cell2cell(k, i)) = 0;
            g.faces_own(++g.nfaces_own(i), i) = k;
        }
    }
}

// A map coordinate of a message, in m with two decimals.
std::string coordinate(float v) {
    // The field is 20 wide, so its leading blanks are cut: 1234.5 becomes 1234.50.
    const std::string t = format_f(v, 20, 2);
    return t.substr(t.find_first_not_of(' '));
}

// Cells sharing a node with cell i but not one of its faces, in node order
// and, around each node, in node2cell order. A cell touching two of i's
// nodes is listed twice.
void extended_stencil(grid_geom& g) {
    g.nmaxcells_ext = stencil_capacity;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    g.ncell_ext.assign(nt, 0);
    g.cell2cell_ext.resize(static_cast<std::size_t>(stencil_capacity), nt, 0);
    for (int i = 1; i <= g.ncells_total; ++i) {
        const int nface = g.ncface(i);
        bool full = false;
        for (int m = 1; m <= nface && !full; ++m) {
            const int p = g.cell2node(m, i);
            // Entries that name no node are skipped before p is used as an index.
            if (p < 1 || p > g.nnodes) continue;
            for (int l = 1; l <= g.nncell(p); ++l) {
                const int c = g.node2cell(l, p);
                if (c == 0 || c == i) continue;
                bool neighbour = false;
                // Face neighbours are already in cell2cell, so only cells that meet i at a corner
                // go on to the list.
                for (int k = 1; k <= nface; ++k) neighbour = neighbour || g.cell2cell(k, i) == c;
                if (neighbour) continue;
                // Tested only when a further cell is about to be added, so a cell with exactly
                // twelve entries gives no warning. A cell listed twice takes two of the places.
                if (g.ncell_ext(i) == stencil_capacity) {
                    // the cell and the node where the thirteenth cell was
                    // met, so that the mesh can be mended around it
                    diag_warning("Reached limit for extended stencil", "  Cell: " + cell_text(g, i),
                                 "  Node " + std::to_string(p) + " at (" + coordinate(g.node_x(p)) + ", " +
                                     coordinate(g.node_y(p)) + ") is shared by " +
                                     std::to_string(g.nncell(p)) + " elements",
                                 "  The cell's gradients are fitted over the first " +
                                     std::to_string(stencil_capacity) +
                                     " cells that share only a node with it; remesh around that node");
                    // The break leaves only the loop around this node; the flag ends the loop over
                    // the nodes as well, so a cell is reported once.
                    full = true;
                    break;
                }
                g.cell2cell_ext(++g.ncell_ext(i), i) = c;
            }
        }
    }
}

void geometry_listing(const grid_geom& g, const std::string& file) {
    write_listing(file, [&](std::ostream& out) {
        out << free_line(g.ncells_total, g.nmaxfaces) << '\n';
        std::string line;
        for (int i = 1; i <= g.ncells_total; ++i) {
            out << "     i,       x,          y,        areap,   ncface\n";
            out << format_i(i, 6) << format_es(g.x(i), 12, 4) << format_es(g.y(i), 12, 4)
                << format_es(g.areap(i), 12, 4) << format_i(g.ncface(i), 4) << '\n';
            out << "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
                   "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,       "
                   "dn\n";
            for (int k = 1; k <= g.ncface(i); ++k) {
                line = "        " + format_i(k, 2) + format_i(g.cell2cell(k, i), 8) + "  " +
                       format_f(g.fnx(k, i), 10, 5) + format_f(g.fny(k, i), 10, 5);
                // The arrays stand in the order of the column titles printed above; a column added
                // here needs its title there.
                for (const mat1<float>* a :
                     {&g.ds, &g.dsx, &g.dsy, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx, &g.rpy, &g.dsxy, &g.dn}) {
                    line += format_es((*a)(k, i), 12, 4);
                }
                out << line << '\n';
            }
        }
    });
}

}  // namespace

void geometry_unstruct(grid_geom& g, bool geo_output_on, const std::string& listing_prefix) {
    allocate(g);
    active_cells(g);
    ghost_cells(g);
    grid_area_statistics(g);
    face_distances(g);
    g.ncells_poly = g.ncells;
    owned_faces(g);
    extended_stencil(g);
    // Comes last, when every array it prints has been filled.
    if (geo_output_on) geometry_listing(g, listing_prefix + "_geo.txt");
}

float mesh_cell_bed(const grid_geom& g, int i) {
    const int n = g.ncface(i);
    float zsum = 0.0f;
    for (int k = 1; k <= n; ++k) zsum += g.node_zb(g.cell2node(k, i));
    return zsum / static_cast<float>(n);
}

// Reads only the areas of active cells. Ghost cells hold copies of their neighbour's area and
// would count boundary cells more than once.
void grid_area_statistics(grid_geom& g) {
    double sum = 0.0;  // double, so that the mean of a large grid keeps its digits
    float amin = 0.0f, amax = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) {
        const float a = g.areap(i);
        sum += a;
        // The first cell sets both limits; starting from 0 alone would leave the minimum at 0. A
        // grid without active cells keeps 0 for all three values.
        if (i == 1 || a < amin) amin = a;
        if (i == 1 || a > amax) amax = a;
    }
    g.area_avg = g.ncells > 0 ? static_cast<float>(sum / g.ncells) : 0.0f;
    g.area_min = amin;
    g.area_max = amax;
}

}  // namespace qel
