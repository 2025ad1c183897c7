/*
 * Derives the face geometry of a Cartesian grid from cell sizes, centres and neighbour lists, and
 * stores it in the same grid_geom. Faces are held per cell, with face_dir giving the side: 1 is
 * +y, 2 is +x, 3 is -y and 4 is -x. The order of the steps matters: the back links come first and
 * prove the neighbour numbers valid, face ownership uses those links, and the face vectors need
 * the face lengths. Broken connectivity or a face without positive length ends the run.
 */
#include "grid/geometry_cart.hpp"

#include <cmath>
#include <string>

#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "grid/geometry_unstruct.hpp"

namespace qel {

namespace {

void check_units(const grid_geom& g) {
    // The unit code must be 2, metres: the steps below take positions and sizes as they stand and
    // convert nothing.
    if (g.grid_proj.hunits != 2) diag_error("Input horizontal units must be meters");
}

void cell_areas(grid_geom& g) {
    // Ghost cells get an area too, so cell_dx and cell_dy must already hold ncells_total values.
    g.areap.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
    for (int i = 1; i <= g.ncells_total; ++i) g.areap(i) = g.cell_dx(i) * g.cell_dy(i);
    grid_area_statistics(g);
}

// Finds the face number under which each neighbour sees the cell. If face 2 of cell 5 leads to
// cell 6, and cell 6 lists cell 5 as its fourth neighbour, cell2cell_back(2, 5) is 4. Columns of
// ghost cells stay 0.
void backward_connectivity(grid_geom& g) {
    g.cell2cell_back.resize(g.nmaxfaces, g.ncells_total, 0);
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            int back = 0;
            if (j >= 1 && j <= g.ncells) {
                for (int m = 1; m <= g.ncface(j); ++m) {
                    if (g.cell2cell(m, j) == i) back = m;
                }
            } else if (j > g.ncells && j <= g.ncells_total) {
                // A ghost cell's own neighbour list is not searched; the side opposite face_dir
                // serves as its face number.
                back = grid_geom::side_opposite(g.face_dir(k, i));
            }
            // Zero is left by a neighbour number out of range as well as by a one-sided link.
            // Stopping here lets the later steps index by cell2cell without testing it again.
            if (back == 0) {
                diag_error("Problem is calculating backwards cell to cell connectivity",
                           "  In " + grid_source_file(g) + ": " + cell_text(g, i) + " has " +
                               cell_text(g, j) + " as a neighbor, which does not have it back");
            }
            g.cell2cell_back(k, i) = back;
        }
    }
}

void face_lengths(grid_geom& g) {
    g.ds.resize(g.nmaxfaces, g.ncells_total, 0.0f);
    g.dpn.resize(g.nmaxfaces, g.ncells_total, 0.0f);
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            const int d = g.face_dir(k, i);
            // Sides 1 and 3 run along x, so their length comes from the widths. The smaller cell
            // limits the shared face: widths of 10 and 5 share a face of 5.
            const float len = (d == 1 || d == 3) ? std::fmin(g.cell_dx(i), g.cell_dx(j))
                                                 : std::fmin(g.cell_dy(i), g.cell_dy(j));
            g.ds(k, i) = len;
            // Also catches a NaN size, which fmin would pass on.
            if (!(len >= 1e-20f)) {
                const std::string neighbour = j <= g.ncells ? std::to_string(g.cell_id(j)) : "ghost cell";
                diag_error(
                    "Problem in calculating cell face length at: ", "  Cell: " + std::to_string(g.cell_id(i)),
                    "  Face: " + std::to_string(k), "  Neighbor: " + neighbour,
                    "  In " + grid_source_file(g) + ": " + cell_text(g, i) + " and " + cell_text(g, j) +
                        " share a face of zero or negative length (a column width or row height is not above "
                        "0)");
            }
        }
    }
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            // dpn is the straight distance between the centres: offsets of 3 and 4 give 5. The dn
            // set in face_vectors is only the part across the face.
            const float ddx = g.x(i) - g.x(j), ddy = g.y(i) - g.y(j);
            g.dpn(k, i) = std::sqrt(ddx * ddx + ddy * ddy);
        }
    }
}

// A cell is joint when an active neighbour is more than 1.2 or less than 0.8
// times its size along their common face; both cells of such a face are.
void regular_and_joint(grid_geom& g) {
    vec1<char> joint(static_cast<std::size_t>(g.ncells_total), 0);
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            if (j > g.ncells) continue;
            const int d = g.face_dir(k, i);
            const float r = (d == 2 || d == 4) ? g.cell_dy(i) / g.cell_dy(j) : g.cell_dx(i) / g.cell_dx(j);
            // Both cells are marked because the limits are not reciprocal: widths of 12.3 and 10
            // give 1.23 from one side, above 1.2, but about 0.81 from the other, which is not
            // below 0.8. Marking only cell i would split such a pair.
            if (r > 1.2f || r < 0.8f) joint(i) = joint(j) = 1;
        }
    }
    // njoint is used twice, first as the count that sizes the lists and then as the fill position.
    // Both lists come out in ascending cell order.
    int njoint = 0;
    for (int i = 1; i <= g.ncells; ++i) njoint += joint(i);
    g.ncells_joint = njoint;
    g.ncells_regular = g.ncells - njoint;
    g.cells_regular.assign(static_cast<std::size_t>(g.ncells_regular), 0);
    g.cells_joint.assign(static_cast<std::size_t>(g.ncells_joint), 0);
    int nreg = 0;
    njoint = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        if (joint(i)) {
            g.cells_joint(++njoint) = i;
        } else {
            g.cells_regular(++nreg) = i;
        }
    }
    if (nreg + njoint != g.ncells || nreg != g.ncells_regular || njoint != g.ncells_joint) {
        diag_error("Problem simple and joint cells", "  Simple cells: " + std::to_string(g.ncells_regular),
                   "  Joint cells: " + std::to_string(g.ncells_joint),
                   "  Total cells: " + std::to_string(g.ncells));
    }
}

// Each face goes to the first of its two cells in cell order; a face towards
// a ghost cell to its active cell.
void owned_faces(grid_geom& g) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    const std::size_t na = static_cast<std::size_t>(g.nmaxcells_axis);
    g.nfaces_own.assign(nt, 0);
    g.nfaces_own_x.assign(nt, 0);
    g.nfaces_own_y.assign(nt, 0);
    g.faces_own.resize(nf, nt, 0);
    g.faces_own_x.resize(na, nt, 0);
    g.faces_own_y.resize(na, nt, 0);
    mat1<char> free_face(nf, nt, 1);
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            if (!free_face(k, i)) continue;
            free_face(k, i) = 0;
            // If face 2 of cell 1 leads to cell 2, cell 1 takes it; clearing the flag on the
            // neighbour's side makes the loop skip the face when it reaches cell 2. This needs
            // cell2cell_back to be filled.
            free_face(g.cell2cell_back(k, i), g.cell2cell(k, i)) = 0;
            g.faces_own(++g.nfaces_own(i), i) = k;
            const int d = g.face_dir(k, i);
            // The reference selects the counter for the face's axis. It is raised only after the
            // test below, so the write stays within the nmaxcells_axis rows.
            int& count = (d == 2 || d == 4) ? g.nfaces_own_x(i) : g.nfaces_own_y(i);
            // The readers give at most two faces per side; a side list that
            // would overflow means the connectivity is not a grid's.
            if (d < 1 || d > 4 || count >= g.nmaxcells_axis) {
                diag_error("Problem calculating unit vectors for Cartesian grid");
            }
            ((d == 2 || d == 4) ? g.faces_own_x : g.faces_own_y)(++count, i) = k;
        }
    }
}

void face_vectors(grid_geom& g) {
    for (auto* a : {&g.fnx, &g.fny, &g.dn, &g.rx, &g.ry, &g.dnx, &g.dny, &g.rnx, &g.rny, &g.rpx, &g.rpy,
                    &g.dsx, &g.dsy, &g.dsxy}) {
        a->resize(g.nmaxfaces, g.ncells_total, 0.0f);
    }
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            // (rx, ry) leads from the centre of cell i to the face: half the cell size across it,
            // and along it the offset to the neighbour's centre.
            float fx, fy, dn, rx, ry;
            switch (g.face_dir(k, i)) {
                case 1:
                    fx = 0.0f, fy = 1.0f, dn = std::fabs(g.y(j) - g.y(i));
                    rx = g.x(j) - g.x(i), ry = 0.5f * g.cell_dy(i);
                    break;
                case 2:
                    fx = 1.0f, fy = 0.0f, dn = std::fabs(g.x(j) - g.x(i));
                    rx = 0.5f * g.cell_dx(i), ry = g.y(j) - g.y(i);
                    break;
                case 3:
                    fx = 0.0f, fy = -1.0f, dn = std::fabs(g.y(j) - g.y(i));
                    rx = g.x(j) - g.x(i), ry = -0.5f * g.cell_dy(i);
                    break;
                case 4:
                    fx = -1.0f, fy = 0.0f, dn = std::fabs(g.x(j) - g.x(i));
                    rx = -0.5f * g.cell_dx(i), ry = g.y(j) - g.y(i);
                    break;
                default:
                    diag_error("Problem calculating unit vectors for Cartesian grid");
            }
            g.fnx(k, i) = fx;
            g.fny(k, i) = fy;
            g.dn(k, i) = dn;
            g.rx(k, i) = rx;
            g.ry(k, i) = ry;
            g.dnx(k, i) = fx * dn;
            g.dny(k, i) = fy * dn;
            // The offset is split into a part along the normal (rnx, rny) and the rest along the
            // face (rpx, rpy). fabs drops the sign because the normal already carries it: on side
            // 4 with a width of 10, rx = -5 and fx = -1 give rnx = -5 and rpx = 0.
            g.rnx(k, i) = std::fabs(rx) * fx;
            g.rny(k, i) = std::fabs(ry) * fy;
            g.rpx(k, i) = rx - g.rnx(k, i);
            g.rpy(k, i) = ry - g.rny(k, i);
            g.dsx(k, i) = fx * g.ds(k, i);
            g.dsy(k, i) = fy * g.ds(k, i);
            g.dsxy(k, i) = g.ds(k, i) / dn;
        }
    }
}

// Centres on the map: the grid turned by grid_angle about its origin.
void map_coordinates(grid_geom& g) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    g.xglobal.assign(nt, 0.0f);
    g.yglobal.assign(nt, 0.0f);
    const double theta = static_cast<double>(g.grid_angle * deg2rad_f);
    const double c = std::cos(theta), s = std::sin(theta);
    for (int i = 1; i <= g.ncells_total; ++i) {
        // A positive angle turns counter-clockwise: at 90 degrees the point (10, 0) lands 10 above
        // the origin. The sum is formed in double and rounded to float once, at the end.
        const double x = g.x(i), y = g.y(i);
        g.xglobal(i) = static_cast<float>(g.grid_origin[0] + x * c - y * s);
        g.yglobal(i) = static_cast<float>(g.grid_origin[1] + x * s + y * c);
    }
}

void projection_texts(grid_geom& g) {
    const proj_record& p = g.grid_proj;
    g.hproj_text = " " + std::string(proj_name(hdatum_names, p.hdatum)) + " " +
                   std::string(proj_name(hsystem_names, p.hsystem)) + " " + std::to_string(p.hzone) + " " +
                   std::string(proj_name(hunits_names, p.hunits));
    g.vproj_text = " " + std::string(proj_name(vdatum_names, p.vdatum)) + " " +
                   std::string(proj_name(vunits_names, p.vunits));
}

}  // namespace

void geometry_cart(grid_geom& g) {
    check_units(g);
    cell_areas(g);
    backward_connectivity(g);
    face_lengths(g);
    regular_and_joint(g);
    owned_faces(g);
    face_vectors(g);
    map_coordinates(g);
    projection_texts(g);
    // These two only get their size and a zero for each cell, ghost cells included.
    g.dzbx.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
    g.dzby.assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
}

}  // namespace qel
