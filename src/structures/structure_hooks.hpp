#pragma once
// What the flow step asks of the hydraulic structures: their discharges, their
// terms in the momentum and pressure-correction systems, the end-of-step
// velocity adjustment and report. With no structures defined every routine
// leaves the flow state as it is.
#include <span>
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Discharges of the METH-1 gates and weirs (per unit face length) and of the
// culverts, with their derivatives by the levels on the two sides. Writes
// only the structure records; culvert discharges are relaxed by one half at
// every call. hmin: minimum depth (m); a gate or weir sees each neighbour's
// level no lower than its floor, zb + hmin. With culverts_only the gate and
// weir discharges stay as they are (after a solve: the water it moved, see
// struct_pp_solved).
void struct_flow(const grid_geom& g, float hmin, const flow_state& fs, struct_state& ss,
                 bool culverts_only = false);

// The gate and weir discharges of struct_flow alone, from the levels as they
// stand: at the start of a step they are those of its start, as a hot start
// at that time has them.
void struct_flow_gates_weirs(const grid_geom& g, float hmin, const flow_state& fs, struct_state& ss);

// Structure terms of the u and v momentum systems (acoef, su, sv, spu, spv),
// and the time terms of rubble-mound cells (the step-constant su0, sv0, sp0
// of the cell). Builds the rubble-mound cell index on first use.
void struct_bound_uv(const grid_geom& g, const flow_ctrl& fc, struct_state& ss, flow_state& fs);

// Structure discharges as sources of the pressure-correction system, and
// the solid part of rubble-mound cells taken out of their storage (the
// storage part of the cell's continuity as the step formed it, the
// step-constant sp0p and su0p of fs.src_static, scaled by the porosity:
// a mound cell that has just wetted starts from the water it holds). The cell
// of an open METH-1 gate or weir joins its two sides as a row without
// storage (links of 2 |dq| L / g to each side), so that what one side loses
// the other gains; such rows are marked in the rows flags (struct_pp_rows).
void struct_bound_pp(const grid_geom& g, const flow_ctrl& fc, struct_state& ss, flow_state& fs);

// The rows the pressure-correction solve counts: the wet cells and the
// structure cells struct_bound_pp linked.
const vec1<int>& struct_pp_rows(const struct_state& ss, const flow_state& fs);

// After the pressure-correction solve: the discharge of every linked gate
// and weir cell becomes the water the solve moved through it,
//     q = sum over its side-B faces of (q L + a (pp_nb - pp_c)) / sum L,
// which its side A received, and the correction of the cell goes (the
// cell stays dry at its level).
void struct_pp_solved(const grid_geom& g, struct_state& ss, flow_state& fs);

// In every iteration after struct_flow: a structure draws from a cell no
// more than it can give in the step dt without falling below the floor hmin
// (the water it held above hmin at the start of the step, h1, plus its net
// inflow through its faces at the current fluxes). A gate or weir cell's
// discharge is cut to the least its giving side's cells can give per unit
// face length, a culvert's to what its upstream end can give; a cut
// discharge keeps its derivatives (held fixed, a draining marsh diverges).
void struct_flow_cap(const grid_geom& g, float hmin, float dt, const flow_state& fs, struct_state& ss);

// End of step, before the drain to the floor: the discharges of the open
// METH-1 gates, the METH-1 weirs and the culverts as links between the cells
// they join (cell_links), each drawing from its upstream side what it
// feeds the downstream side.
cell_links& struct_floor_links(const grid_geom& g, struct_state& ss);

// After the drain to the floor: every discharge (and a culvert's barrel
// velocity) scaled by the share of its link the drain kept, so that what a
// structure reports and carries is the water that crossed.
void struct_floor_kept(struct_state& ss);

// End of step: the velocity normal to the structure of the wet cells next to
// open METH-1 gates and METH-1 weirs carries the structure's discharge,
// q / h along the flow from side B to side A.
void struct_velface(const grid_geom& g, const struct_state& ss, flow_state& fs);

// No eddy viscosity across the faces of rubble-mound cells.
void struct_eddyvis(const grid_geom& g, const struct_state& ss, flow_state& fs);

// Where the four structure outputs go: files prefix + "_gate_meth1.txt",
// "_gate_meth2.txt", "_weir_meth1.txt", "_weir_meth2.txt". A cold start
// replaces them at their first record, a hot start appends to them (after
// the hot start has cut them to the steps up to its start time).
void struct_report_to(const std::string& prefix, bool cold_start, struct_state& ss);

// The four structure output files (none before struct_report_to).
std::vector<std::string> struct_output_files(const struct_state& ss);

// End of step: totals of every gate and weir appended to their output (one
// record per structure, flushed), and one line per culvert to the console
// and the log.
void struct_update(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, struct_state& ss);

// Points the eddy-viscosity hook at struct_eddyvis when there are rubble
// mounds; the records must outlive the link.
void struct_link_eddyvis(const grid_geom& g, const struct_state& ss, eddy_links& links);

// The part of each cell's area that stores water (cells 1..ncells, in a
// span from index 0): 0 at a dry gate or weir cell, the porosity at a
// rubble-mound cell, wet or dry (rm_pore_share: its stone stores none), 1
// elsewhere; empty without such structures.
std::span<const float> struct_storage_share(const grid_geom& g, struct_state& ss, const flow_state& fs);

// One culvert's report line, 38 characters.
std::string culvert_line(int i, float q);

}  // namespace qel
