// Structure initialisation once the grid exists: rubble-mound entries and
// their Forchheimer coefficients, cell lists to active cells, the bed at
// structure cells, and the flow sides of gates and weirs.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/grid_maps.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "structures/struct_card_values.hpp"
#include "structures/structure_card_blocks.hpp"
#include "structures/structures_cards.hpp"

namespace qel {

namespace {

// The input-grid id of an active cell, for messages.
int shown_id(const grid_geom& g, int c) {
    return c >= 1 && static_cast<std::size_t>(c) <= g.cell_id.size() ? g.cell_id(c) : c;
}

// A structure without one of its values: the readers leave a value no card
// has given not-a-number (a cell 0, an ORIENTATION or METH 0).
[[noreturn]] void missing_value(std::string_view kind, int s, std::string_view card, std::string_view needs,
                                const std::string& where) {
    diag_error(std::string(kind) + " " + std::to_string(s) + " has no " + std::string(card), needs,
               "  Card: " + where);
}

void check_gates_complete(const tidegate& tg) {
    const std::string_view needs =
        "  A tide gate needs NUM_CELL_TIDE_GATE, CELLS, DISTRIBUTION_COEFFICIENT, ORIENTATION, "
        "FLOW_COEFFICIENT, OPEN_HEIGHT, BOTTOM_ELEVATION and METH";
    for (int s = 1; s <= tg.ntidegate; ++s) {
        const auto missing = [&](std::string_view card) {
            missing_value("Tide gate", s, card, needs, tg.where);
        };
        const int j0 = tg.cells_made ? tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1 : 1;
        const int j1 = tg.cells_made ? tg.tg_ncell[static_cast<std::size_t>(s)] : 0;
        if (!tg.cells_made) missing("NUM_CELL_TIDE_GATE");
        if (j1 < j0) missing("cells: NUM_CELL_TIDE_GATE gives it 0");
        for (int j = j0; j <= j1; ++j)
            if (tg.tg_cell(j) == 0) missing("CELLS");
        for (int j = j0; j <= j1; ++j)
            if (std::isnan(tg.tg_distcoef(j))) missing("DISTRIBUTION_COEFFICIENT");
        if (tg.tg_orient(s) == 0) missing("ORIENTATION");
        if (std::isnan(tg.tg_flowcoef(s, 1)) || std::isnan(tg.tg_flowcoef(s, 2))) missing("FLOW_COEFFICIENT");
        if (std::isnan(tg.tg_openh(s))) missing("OPEN_HEIGHT");
        if (std::isnan(tg.tg_botelev(s))) missing("BOTTOM_ELEVATION");
        if (tg.tg_meth(s) == 0) missing("METH");
    }
}

void check_weirs_complete(const weir& wr) {
    const std::string_view needs =
        "  A weir needs NUM_CELL_WEIRS, CELLS, DISTRIBUTION_COEFFICIENT, ORIENTATION, FLOW_COEFFICIENT, "
        "CREST_ELEVATION and METH";
    for (int s = 1; s <= wr.nweir; ++s) {
        const auto missing = [&](std::string_view card) { missing_value("Weir", s, card, needs, wr.where); };
        const int j0 = wr.cells_made ? wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1 : 1;
        const int j1 = wr.cells_made ? wr.wr_ncell[static_cast<std::size_t>(s)] : 0;
        if (!wr.cells_made) missing("NUM_CELL_WEIRS");
        if (j1 < j0) missing("cells: NUM_CELL_WEIRS gives it 0");
        for (int j = j0; j <= j1; ++j)
            if (wr.wr_cell(j) == 0) missing("CELLS");
        for (int j = j0; j <= j1; ++j)
            if (std::isnan(wr.wr_distcoef(j))) missing("DISTRIBUTION_COEFFICIENT");
        if (wr.wr_orient(s) == 0) missing("ORIENTATION");
        if (std::isnan(wr.wr_flowcoef(s, 1)) || std::isnan(wr.wr_flowcoef(s, 2))) missing("FLOW_COEFFICIENT");
        if (std::isnan(wr.wr_crest(s))) missing("CREST_ELEVATION");
        if (wr.wr_meth(s) == 0) missing("METH");
    }
}

void read_rubble_dataset(const grid_geom& g, const struct_dataset& ds, std::string_view what,
                         vec1<float>& work) {
    work.assign(static_cast<std::size_t>(g.ncells), 0.0f);
    int status = 0;
    read_kolf_scal(g, ds.file, ds.path, work, status);
    if (status < 0) {
        diag_error("Could not read the rubble-mound " + std::string(what) + " dataset", "  File: " + ds.file,
                   "  Path: " + ds.path);
    }
}

// The block form: one entry per cell with a positive mask value, its
// properties from a constant above 0 or else from its dataset.
void rubble_entries(const grid_geom& g, rubblemound& rm, float viscos) {
    if (rm.rm_mask_dset.file.empty()) {
        diag_error("The rubble mounds have no RUBBLE_MOUND_DATASET",
                   "  The dataset's cells above 0 are the mound cells", "  Block: " + rm.where);
    }
    // Each property needs a constant above 0 or a dataset.
    struct property {
        float constant;
        const struct_dataset& dataset;
        const char *what, *constant_card, *dataset_card;
    };
    const property props[4] = {{rm.rm_diam_const, rm.rm_diam_dset, "rock diameter", "ROCK_DIAMETER_CONSTANT",
                                "ROCK_DIAMETER_DATASET"},
                               {rm.rm_poros_const, rm.rm_poros_dset, "porosity",
                                "STRUCTURE_POROSITY_CONSTANT", "STRUCTURE_POROSITY_DATASET"},
                               {rm.rm_basedep_const, rm.rm_basedep_dset, "base depth",
                                "STRUCTURE_BASE_DEPTH_CONSTANT", "STRUCTURE_BASE_DEPTH_DATASET"},
                               {rm.rm_method_const, rm.rm_method_dset, "Forchheimer coefficient method",
                                "FORCHHEIMER_COEFF_METHOD", "FORCHHEIMER_COEFF_METHOD_DATASET"}};
    for (std::size_t k = 0; k < 4; ++k) {
        const property& p = props[k];
        if (p.constant > 0.0f || !p.dataset.file.empty()) continue;
        if (!rm.const_card[k].empty()) {
            diag_error("Invalid Card Specification: " + rm.const_card[k],
                       "  " + std::string(p.constant_card) + " must be above 0 where no " + p.dataset_card +
                           " is given: " + free_number(p.constant),
                       rm.const_place[k]);
        }
        diag_error("The rubble mounds have no " + std::string(p.what),
                   "  Give " + std::string(p.constant_card) + " (above 0) or " + p.dataset_card,
                   "  Block: " + rm.where);
    }
    read_rubble_dataset(g, rm.rm_mask_dset, "mask", rm.work_mask);
    int n = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        // A mask value is a number: NaN or an infinity marks no cell as
        // mound or not.
        if (!std::isfinite(rm.work_mask(i)))
            diag_error(
                "Rubble-mound mask value is not a finite number", "  File: " + rm.rm_mask_dset.file,
                "  Path: " + rm.rm_mask_dset.path,
                "  Cell: " + std::to_string(shown_id(g, i)) + ", value " + free_number(rm.work_mask(i)),
                "  A mound cell has a value above 0, any other cell 0");
        if (rm.work_mask(i) > 0.0f) ++n;
    }
    rm.nrubble = n;
    if (n == 0) return;

    const auto un = static_cast<std::size_t>(n);
    rm.rm_ncell.assign(un + 1, 0);
    for (int e = 0; e <= n; ++e) rm.rm_ncell[static_cast<std::size_t>(e)] = e;
    rm.rm_cell.assign(un, 0);
    for (vec1<float>* a :
         {&rm.rm_diam, &rm.rm_poros, &rm.rm_acoef, &rm.rm_bcoef, &rm.rm_method, &rm.rm_basedep})
        a->assign(un, 0.0f);
    // The entries hold active cells in index order from the start.
    int e = 0;
    for (int i = 1; i <= g.ncells; ++i)
        if (rm.work_mask(i) > 0.0f) rm.rm_cell(++e) = i;

    const auto fill = [&](float constant, const struct_dataset& ds, std::string_view what, vec1<float>& work,
                          vec1<float>& dst) {
        if (constant > 0.0f) {
            dst.fill(constant);
            return;
        }
        read_rubble_dataset(g, ds, what, work);
        for (int k = 1; k <= n; ++k) dst(k) = work(rm.rm_cell(k));
    };
    fill(rm.rm_diam_const, rm.rm_diam_dset, "rock diameter", rm.work_diam, rm.rm_diam);
    fill(rm.rm_poros_const, rm.rm_poros_dset, "porosity", rm.work_poros, rm.rm_poros);
    fill(rm.rm_basedep_const, rm.rm_basedep_dset, "base depth", rm.work_basedep, rm.rm_basedep);
    fill(rm.rm_method_const, rm.rm_method_dset, "coefficient method", rm.work_method, rm.rm_method);

    for (int k = 1; k <= n; ++k) {
        const int c = rm.rm_cell(k);
        if (!rock_diameter_range.holds(rm.rm_diam(k))) {
            diag_error("Rubble-mound rock diameter must be " + rock_diameter_range.describe(),
                       "  Cell: " + std::to_string(shown_id(g, c)),
                       "  Diameter: " + number_text(rm.rm_diam(k)));
        }
        if (!(rm.rm_poros(k) > 0.0f && rm.rm_poros(k) < 1.0f)) {
            diag_error("Rubble-mound porosity must lie between 0 and 1",
                       "  Cell: " + std::to_string(shown_id(g, c)),
                       "  Porosity: " + std::to_string(rm.rm_poros(k)));
        }
        if (!std::isfinite(rm.rm_basedep(k))) {
            diag_error("Rubble-mound base depth must be a finite number",
                       "  Cell: " + std::to_string(shown_id(g, c)),
                       "  Base depth: " + free_number(rm.rm_basedep(k)));
        }
        if (!elevation_range.holds(rm.rm_basedep(k))) {
            diag_error("Rubble-mound base depth must be " + elevation_range.describe(),
                       "  Cell: " + std::to_string(shown_id(g, c)),
                       "  Base depth: " + number_text(rm.rm_basedep(k)));
        }
        // Method 2 gives formula set 2, method 3 set 3, every other code set 1.
        const float m = rm.rm_method(k);
        const int set = m == 2.0f ? 2 : m == 3.0f ? 3 : 1;
        forchheimer_coefs(set, rm.rm_diam(k), rm.rm_poros(k), viscos, rm.rm_acoef(k), rm.rm_bcoef(k));
    }
}

// Input-grid ids to active cells; an id of no active cell ends the run
// naming the card that gave it and the grid file that has no such active
// cell (the card may be right and the grid changed).
void map_list(const grid_geom& g, int* ids, int n, const std::string& where) {
    for (int k = 0; k < n; ++k) {
        const int a = active_of_cell_id(g, ids[k]);
        if (a == 0) {
            const bool mesh = g.grid_type == 2;
            const int count = mesh ? g.ncells : g.ncells_full;
            const std::string& file = g.grid_type == 1 && !g.tel_file.empty() ? g.tel_file : g.grid_file;
            const bool in_grid = ids[k] >= 1 && ids[k] <= count;
            diag_error("Problem mapping cell from full grid to active", "  Cell: " + std::to_string(ids[k]),
                       "  Card: " + where,
                       "  Grid: " + (file.empty() ? std::string() : file + ", ") + "cells 1 to " +
                           std::to_string(count) + ": cell " +
                           std::to_string(ids[k]) + (in_grid ? " is inactive" : " is not one of them"),
                       "  Check all cell references including cell strings and structures.");
        }
        ids[k] = a;
    }
}

// Neighbours of cell c across faces on side `side`.
int side_count(const grid_geom& g, int c, int side) {
    int n = 0;
    for (int k = 1; k <= g.ncface(c); ++k)
        if (g.cell2cell(k, c) > 0 && g.face_side(k, c) == side) ++n;
    return n;
}

// Every cell of a gate or weir needs a neighbour on each of its flow sides.
void check_flow_sides(const grid_geom& g, std::string_view kind, int s, int c, int face, int face_opp) {
    const bool sides = !g.face_dir.empty();
    for (const int side : {face, face_opp}) {
        if (sides && side_count(g, c, side) > 0) continue;
        diag_error(std::string(kind) + " " + std::to_string(s) + " has no neighbour on flow side " +
                       std::to_string(side) + " of a cell",
                   "  Cell: " + std::to_string(shown_id(g, c)),
                   "  Every tide-gate and weir cell needs neighbours across its ORIENTATION face and the "
                   "opposite face.");
    }
}

// A cell of a tide gate that is also a weir cell: the two discharges would
// both pass its water.
void check_gate_weir_overlap(const grid_geom& g, const tidegate& tg, const weir& wr) {
    if (tg.ntidegate < 1 || wr.nweir < 1) return;
    // the gate of each cell (the owners without the weirs)
    const std::vector<int> gate_of = struct_gate_weir_owner(g, tg, weir{});
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= wr.wr_ncell[static_cast<std::size_t>(s)]; ++j) {
            const int c = wr.wr_cell(j);
            const int gate = gate_of[static_cast<std::size_t>(c)];
            if (gate == 0) continue;
            diag_error("Cell " + std::to_string(shown_id(g, c)) + " is a cell of tide gate " +
                           std::to_string(gate) + " and of weir " + std::to_string(s),
                       "  Tide gate: " + tg.cells_where, "  Weir: " + wr.cells_where,
                       "  A cell is a cell of one gate or weir.");
        }
}

// The gate or weir of an owner code of struct_gate_weir_owner ("tide gate
// 2", "weir 1"), and the line naming its CELLS card.
std::string owner_name(int o) {
    return (o > 0 ? "tide gate " : "weir ") + std::to_string(o > 0 ? o : -o);
}
std::string owner_card(int o, const tidegate& tg, const weir& wr) {
    return o > 0 ? "  Tide gate: " + tg.cells_where : "  Weir: " + wr.cells_where;
}

// A culvert end in a cell of a tide gate or weir: the cell's water passes
// across the structure (a METH-1 cell stays dry), so the barrel would draw
// from or give to a cell that holds none.
void check_culvert_ends_free(const grid_geom& g, const tidegate& tg, const weir& wr, const culvert& cv) {
    if (cv.nculvert < 1 || tg.ntidegate + wr.nweir < 1) return;
    const std::vector<int> owner = struct_gate_weir_owner(g, tg, wr);
    for (int k = 1; k <= cv.nculvert; ++k)
        for (int e = 1; e <= 2; ++e) {
            const int c = cv.cv_cell(k, e);
            const int o = owner[static_cast<std::size_t>(c)];
            if (o == 0) continue;
            diag_error("Cell " + std::to_string(shown_id(g, c)) + " is a cell of " + owner_name(o) +
                           " and an end of culvert " + std::to_string(k),
                       owner_card(o, tg, wr), "  Culvert: " + cv.cells_where,
                       "  A culvert's ends are cells of the open channel, not cells of a gate or weir.");
        }
}

// A rubble-mound cell that is also a gate or weir cell: the mound's
// porous-flow resistance and the structure's discharge would both act on
// the water of the cell.
void check_rubble_off_gates_weirs(const grid_geom& g, const tidegate& tg, const weir& wr,
                                  const rubblemound& rm) {
    if (rm.nrubble < 1 || tg.ntidegate + wr.nweir < 1) return;
    const std::vector<int> owner = struct_gate_weir_owner(g, tg, wr);
    const std::string mound_where = rm.cells_where.empty() ? rm.where : rm.cells_where;
    for (int s = 1; s <= rm.nrubble; ++s)
        for (int j = rm.rm_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= rm.rm_ncell[static_cast<std::size_t>(s)]; ++j) {
            const int c = rm.rm_cell(j);
            const int o = c >= 1 && c <= g.ncells_total ? owner[static_cast<std::size_t>(c)] : 0;
            if (o == 0) continue;
            diag_error("Cell " + std::to_string(shown_id(g, c)) + " is a cell of " + owner_name(o) +
                           " and of rubble mound " + std::to_string(s),
                       owner_card(o, tg, wr), "  Rubble mound: " + mound_where,
                       "  A cell is a cell of a gate or weir, or of a rubble mound, not of both.");
        }
}

// A barrel wider than a cell it joins: the whole flow of the barrel goes
// into the end cell across a section wider than the cell, and the cell's
// level cannot follow it. A still channel of 20 m cells with a box culvert
// of WIDTH 25 between two of its cells no longer settles within a step at
// any step length. The width of a cell is the square root of its area.
void check_culvert_widths(const grid_geom& g, const culvert& cv) {
    for (int k = 1; k <= cv.nculvert; ++k)
        for (int e = 1; e <= 2; ++e) {
            const int c = cv.cv_cell(k, e);
            if (c < 1 || static_cast<std::size_t>(c) > g.areap.size()) continue;
            const float w = cv.cv_type(k) == 1 ? 2.0f * cv.cv_radius(k) : cv.cv_width(k);
            const float cell = std::sqrt(g.areap(c));
            if (!(w > cell * 1.0001f)) continue;
            diag_error("Culvert " + std::to_string(k) + " is wider than the cell of its end " + std::to_string(e) +
                           ": cell " + std::to_string(shown_id(g, c)),
                       "  Barrel width: " + free_number(w) + " m (" +
                           (cv.cv_type(k) == 1 ? "twice the RADIUS" : "WIDTH") + "), width of the cell: " +
                           free_number(cell) + " m (the square root of its area)",
                       "  Culvert: " + cv.cells_where,
                       "  A barrel is at most as wide as the cells it joins: give several culverts, or ends "
                       "in larger cells.");
        }
}

}  // namespace

std::vector<int> struct_gate_weir_owner(const grid_geom& g, const tidegate& tg, const weir& wr) {
    std::vector<int> owner(static_cast<std::size_t>(std::max(g.ncells_total, 0)) + 1, 0);
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= tg.tg_ncell[static_cast<std::size_t>(s)]; ++j)
            owner[static_cast<std::size_t>(tg.tg_cell(j))] = s;
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= wr.wr_ncell[static_cast<std::size_t>(s)]; ++j)
            owner[static_cast<std::size_t>(wr.wr_cell(j))] = -s;
    return owner;
}

void struct_init(grid_geom& g, struct_state& ss, float viscos) {
    tidegate& tg = ss.tg;
    weir& wr = ss.wr;
    culvert& cv = ss.cv;
    rubblemound& rm = ss.rm;
    const bool rubble_block = rm.rm_on == 1;

    // 0. Every gate and weir has each of its values.
    check_gates_complete(tg);
    check_weirs_complete(wr);

    // 1. Rubble-mound entries of the block form.
    if (rubble_block) rubble_entries(g, rm, viscos);

    // 2. Cell lists to active cells.
    if (tg.ntidegate > 0)
        map_list(g, tg.tg_cell.data(), tg.tg_ncell[static_cast<std::size_t>(tg.ntidegate)], tg.cells_where);
    if (wr.nweir > 0)
        map_list(g, wr.wr_cell.data(), wr.wr_ncell[static_cast<std::size_t>(wr.nweir)], wr.cells_where);
    if (cv.nculvert > 0) {
        map_list(g, cv.cv_cell.column(1), cv.nculvert, cv.cells_where);
        map_list(g, cv.cv_cell.column(2), cv.nculvert, cv.cells_where);
    }
    check_gate_weir_overlap(g, tg, wr);
    check_culvert_ends_free(g, tg, wr, cv);
    check_culvert_widths(g, cv);
    if (!rubble_block && rm.nrubble > 0) {
        map_list(g, rm.rm_cell.data(), rm.rm_ncell[static_cast<std::size_t>(rm.nrubble)], rm.cells_where);
        // Mounds of the one-line card: their own method codes 1 to 4.
        for (int k = 1; k <= rm.nrubble; ++k) {
            forchheimer_coefs(static_cast<int>(rm.rm_method(k)), rm.rm_diam(k), rm.rm_poros(k), viscos,
                              rm.rm_acoef(k), rm.rm_bcoef(k));
        }
    }
    check_rubble_off_gates_weirs(g, tg, wr, rm);
    // The mound of every cell, whose porosity is the share of the cell that
    // holds water: formed once, for the flow, the salinity and the balances.
    if (rm.nrubble > 0) rm_entry_build(g.ncells_total, rm);

    // 3. Bed at structure cells, in this order: gates and weirs raised to
    // their bottom and crest, culvert ends lowered to the inverts, mound cells
    // of the block form set to their base.
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= tg.tg_ncell[static_cast<std::size_t>(s)]; ++j)
            g.zb(tg.tg_cell(j)) = std::max(g.zb(tg.tg_cell(j)), tg.tg_botelev(s));
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= wr.wr_ncell[static_cast<std::size_t>(s)]; ++j)
            g.zb(wr.wr_cell(j)) = std::max(g.zb(wr.wr_cell(j)), wr.wr_crest(s));
    cv.lowered.clear();
    for (int s = 1; s <= cv.nculvert; ++s)
        for (int e = 1; e <= 2; ++e) {
            const int c = cv.cv_cell(s, e);
            const float invert = e == 1 ? cv.cv_invert1(s) : cv.cv_invert2(s);
            if (invert < g.zb(c)) cv.lowered.push_back({s, e, c, g.zb(c), invert});
            g.zb(c) = std::min(g.zb(c), invert);
        }
    // Mounds of the one-line card give no base: their bed stays.
    if (rubble_block)
        for (int s = 1; s <= rm.nrubble; ++s)
            for (int j = rm.rm_ncell[static_cast<std::size_t>(s) - 1] + 1;
                 j <= rm.rm_ncell[static_cast<std::size_t>(s)]; ++j)
                g.zb(rm.rm_cell(j)) = -rm.rm_basedep(s);

    // 4. Flow sides of gates and weirs: the side codes of a Cartesian or
    // telescoping grid's faces (a mesh's polygons have none).
    if (g.grid_type == 2 || g.ncells_poly > 0) {
        const auto refuse = [](const std::string& what, const std::string& where) {
            diag_error(
                what + " cannot sit on an unstructured mesh", "  Card: " + where,
                "  A tide gate or weir passes water across the ORIENTATION face of its cells and the "
                "opposite face, which only the cells of a Cartesian or telescoping grid have; on a mesh "
                "join the two sides by a culvert.");
        };
        if (tg.ntidegate > 0) refuse("Tide gate 1", tg.cells_where);
        if (wr.nweir > 0) refuse("Weir 1", wr.cells_where);
    }
    for (int s = 1; s <= tg.ntidegate; ++s)
        if (tg.tg_orient(s) == 0) diag_error("Tide gate " + std::to_string(s) + " has no ORIENTATION");
    for (int s = 1; s <= wr.nweir; ++s)
        if (wr.wr_orient(s) == 0) diag_error("Weir " + std::to_string(s) + " has no ORIENTATION");
    for (int s = 1; s <= tg.ntidegate; ++s) {
        tg.tg_face(s) = tg.tg_orient(s);
        tg.tg_face_opp(s) = struct_face_opposite(tg.tg_orient(s));
    }
    for (int s = 1; s <= wr.nweir; ++s) {
        wr.wr_face(s) = wr.wr_orient(s);
        wr.wr_face_opp(s) = struct_face_opposite(wr.wr_orient(s));
    }
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= tg.tg_ncell[static_cast<std::size_t>(s)]; ++j)
            check_flow_sides(g, "Tide gate", s, tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s));
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= wr.wr_ncell[static_cast<std::size_t>(s)]; ++j)
            check_flow_sides(g, "Weir", s, wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s));
}

}  // namespace qel
