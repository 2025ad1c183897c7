/*
 * Turns the records of a telescoping file into the cell, face and ghost arrays of grid_geom in two
 * passes. The first pass numbers the active cells and works on a local copy of the neighbour
 * slots, marking there where a ghost cell is needed. The marks give the total cell count, so the
 * arrays are sized once before the second pass fills them. That pass walks cells and slots in the
 * same order and numbers the ghosts after the last active cell. Both passes must therefore agree
 * on what a mark means.
 */
#include <cmath>
#include <string>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "grid/telescoping_reader.hpp"

namespace qel {

namespace {

// Slot value of a side that gets a ghost cell.
constexpr int ghost_slot = -99;

// Side of each slot and the other slot of the same side.
constexpr int slot_side[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
constexpr int slot_partner[9] = {0, 2, 1, 4, 3, 6, 5, 8, 7};

// Centre of a half-size ghost cell in units of the cell's size, by slot.
constexpr double half_ghost_x[9] = {0, -0.25, 0.25, 0.75, 0.75, 0.25, -0.25, -0.75, -0.75};
// Example for slot 1 of a 100 m cell centred at (0, 0): the ghost's centre is (-25, 75) and its
// size 50, so its south edge lies at y = 50, on the cell's north edge.
constexpr double half_ghost_y[9] = {0, 0.75, 0.75, 0.25, -0.25, -0.75, -0.75, -0.25, 0.25};

// Centre of a full-size ghost cell in units of the cell's size, by side.
constexpr double full_ghost_x[5] = {0, 0, 1, 0, -1};
constexpr double full_ghost_y[5] = {0, 1, 0, -1, 0};

}  // namespace

// The tolerance is smaller than the spacing of doubles near 999 (about 1.1e-13), so only a depth
// of exactly -999 counts as inactive.
bool tel_inactive_depth(double depth) {
    return std::fabs(depth + 999.0) < 1e-15;
}

void tel_connectivity(grid_geom& g, const vec1<tel_cell>& cells, const std::string& file) {
    g.nmaxfaces = 6;
    g.nmaxcells_axis = 4;
    const int ncell_file = static_cast<int>(cells.size());
    g.ncells_full = ncell_file;

    // Slot value 0 and numbers outside the file count as not active, so a slot can be tested
    // without a range check first.
    auto active = [&](int v) { return v >= 1 && v <= ncell_file && !tel_inactive_depth(cells(v).depth); };

    // First pass: active numbers and the sides that need a ghost cell.
    g.full2act.assign(static_cast<std::size_t>(ncell_file), 0);
    vec1<std::array<int, 9>> slots(static_cast<std::size_t>(ncell_file));
    int nact = 0, nmarks = 0;
    for (int c = 1; c <= ncell_file; ++c) {
        // An inactive cell keeps full2act 0, which is how the second pass recognises and skips it.
        if (tel_inactive_depth(cells(c).depth)) continue;
        g.full2act(c) = ++nact;
        auto& s = slots(c);
        for (int k = 1; k <= 8; ++k) s[k] = cells(c).nbr[k - 1];
        int nfaces = 0;
        for (int a = 1; a <= 7; a += 2) {
            const int b = a + 1;
            const bool act_a = active(s[a]), act_b = active(s[b]);
            // With no active neighbour the side gets one full-size ghost: slots (0, 0) become
            // (-99, 0). The zero in the second slot later selects the full size.
            if (!act_a && !act_b) {
                s[a] = ghost_slot;
                s[b] = 0;
                ++nmarks;
            } else if (!act_a && s[a] != 0) {
                // The other slot is active here, so only this half is open: an inactive 7 beside
                // an active 12 gives (-99, 12). A slot that was 0 stays 0, and the side has the
                // single face to 12.
                s[a] = ghost_slot;
                ++nmarks;
            } else if (!act_b && s[b] != 0) {
                s[b] = ghost_slot;
                ++nmarks;
            }
            for (int k : {a, b}) nfaces += (s[k] == ghost_slot || active(s[k])) ? 1 : 0;
        }
        // cell2cell, face_dir and zbk have six rows, so a seventh face would be written outside
        // them.
        if (nfaces > g.nmaxfaces) {
            diag_error("Too many faces for a cell in telescoping file: " + file,
                       "  Line: " + std::to_string(cells(c).line), "  Cell: " + std::to_string(c),
                       "  Faces: " + std::to_string(nfaces) + " (at most 6)");
        }
    }
    g.ncells = nact;
    g.ncells_total = nact + nmarks;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);

    g.cell_id.assign(nt, 0);
    g.ncface.assign(nt, 0);
    g.cell2cell.resize(6, nt, 0);
    g.face_dir.resize(6, nt, 0);
    g.zb.assign(nt, 0.0f);
    g.zbk.resize(6, nt, 0.0f);
    g.x.assign(nt, 0.0f);
    g.y.assign(nt, 0.0f);
    g.cell_dx.assign(nt, 0.0f);
    g.cell_dy.assign(nt, 0.0f);

    // Second pass: cells, faces clockwise from north, ghost cells.
    int ghost = g.ncells;
    for (int c = 1; c <= ncell_file; ++c) {
        const int n = g.full2act(c);
        if (n == 0) continue;
        const tel_cell& r = cells(c);
        g.x(n) = static_cast<float>(r.x);
        g.y(n) = static_cast<float>(r.y);
        g.cell_dx(n) = static_cast<float>(r.dx);
        g.cell_dy(n) = static_cast<float>(r.dy);
        g.zb(n) = static_cast<float>(-r.depth);
        g.cell_id(n) = c;
        const auto& s = slots(c);
        int f = 0;
        for (int k = 1; k <= 8; ++k) {
            const int side = slot_side[k];
            if (s[k] == ghost_slot) {
                const int gc = ++ghost;
                ++f;
                g.cell2cell(f, n) = gc;
                g.face_dir(f, n) = side;
                g.ncface(n) = f;
                g.ncface(gc) = 4;
                g.zb(gc) = g.zb(n);
                // The ghost's row is the side that looks back at the cell. Its face_dir stays 0
                // here.
                g.cell2cell(grid_geom::side_opposite(side), gc) = n;
                // The partner of a mark is either 0 or an active cell, so this value alone decides
                // between a full-size and a half-size ghost.
                const int other = s[slot_partner[k]];
                if (other == 0) {
                    g.cell_dx(gc) = static_cast<float>(r.dx);
                    g.cell_dy(gc) = static_cast<float>(r.dy);
                    g.x(gc) = static_cast<float>(r.x + full_ghost_x[side] * r.dx);
                    g.y(gc) = static_cast<float>(r.y + full_ghost_y[side] * r.dy);
                } else {
                    g.cell_dx(gc) = static_cast<float>(r.dx / 2);
                    g.cell_dy(gc) = static_cast<float>(r.dy / 2);
                    g.x(gc) = static_cast<float>(r.x + half_ghost_x[k] * r.dx);
                    g.y(gc) = static_cast<float>(r.y + half_ghost_y[k] * r.dy);
                }
            } else if (s[k] >= 1 && g.full2act(s[k]) > 0) {
                ++f;
                g.cell2cell(f, n) = g.full2act(s[k]);
                g.face_dir(f, n) = side;
                g.ncface(n) = f;
            }
        }
    }
    // Each mark of the first pass must have produced one ghost, or the sizes chosen above would
    // not fit the numbering.
    if (ghost != g.ncells_total) diag_error("Problem reading telescoping file");

    // A cell with no active neighbour at all cannot exchange water.
    const double theta = static_cast<double>(g.grid_angle * deg2rad_f);
    for (int n = 1; n <= g.ncells; ++n) {
        bool isolated = true;
        for (int f = 1; f <= 4; ++f) isolated = isolated && g.cell2cell(f, n) > g.ncells;
        if (isolated) {
            // Rotates the centre by the grid angle and adds the origin, so the message gives
            // coordinates outside the grid frame.
            const double xm = g.grid_origin[0] + g.x(n) * std::cos(theta) - g.y(n) * std::sin(theta);
            const double ym = g.grid_origin[1] + g.x(n) * std::sin(theta) + g.y(n) * std::cos(theta);
            diag_error("Invalid ocean cell ", "  id=" + format_i(g.cell_id(n), 6),
                       "   Coordinates: " + free_number(static_cast<float>(xm)) + " " +
                           free_number(static_cast<float>(ym)));
        }
    }
}

}  // namespace qel
