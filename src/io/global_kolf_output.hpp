#pragma once
// Global model-data output: at the output times of each group, the flow
// solution and the fields of the modules that are on, one time step per
// dataset, into the group's model-data file under the simulation label
// (Simulation/Water_Elevation with the default label). Groups in the order
// WSE, VEL, EDDY, SED, MORPH, SALT, WAVE, MET, BEDCOMP, SEDFRAC, FRIC; which
// datasets a group writes is set by the output switches. Datasets written
// for wet cells carry -999 in dry cells.
#include <string>

#include "io/output_cards.hpp"
#include "io/output_sources.hpp"
#include "io/output_step.hpp"

namespace qel {

// Layer text of bed-layer dataset names: " (l)", one digit below 10, two from 10 on.
std::string layer_text(int layer);
// Class text of size-class dataset names: "_" and two digits ("_01").
std::string class_text(int cls);
// "D" and the percentile in two characters, right-aligned ("D16", "D 5").
std::string percentile_name(int pct);
// "Fraction", the class text padded to five and the layer text padded to
// five characters, without trailing blanks ("Fraction_01   (1)").
std::string fraction_name(int cls, int layer);

// The cells that hold water at an output: wet at the step's start and not
// dried during it. A cell whose depth fell to the drying depth in the step
// keeps its wet flag to the next step, with the level -999 and no velocity;
// every wet-only value of the outputs leaves it out, as it leaves out a dry
// cell. Sized to the cells of the wet flags.
void output_wet_flags(const flow_state& fs, vec1<int>& wet);

// The same for the text outputs, which write the ghost cells too (Tecplot,
// the ASCII datasets in debug mode): the active cells that hold water, and
// the ghost cells flagged wet (a ghost cell's level is not kept up by the
// step). A cell without water carries the dry marker -999 in every value
// the model-data files write for wet cells only: level, depth, velocity and
// the fields of the water (viscosity, concentration, salinity, waves).
void text_wet_flags(const grid_geom& g, const flow_state& fs, vec1<int>& wet);

// Whether active cell i holds water at an output (output_wet_flags).
bool cell_holds_water(const flow_state& fs, int i);

// How the global output forms the values of a mesh's nodes, for every
// file that writes them. The dry nodes of the state (no wet cell around the
// node, or a level below the node's bed), which carry -999 in a wet-only
// dataset: false, and nothing set, on a grid without polygonal cells or
// without node weights. The level of a node is that of its cells that hold
// water (output_wet_flags).
bool global_node_dry(const grid_geom& g, const mat1<float>* nodewt, const flow_state& fs,
                     vec1<int>& node_dry);
// The depth (-bed) at the nodes, formed at the nodes themselves
// (mesh_node_bed); false, and nothing set, where there are no nodes.
bool global_node_depth(const grid_geom& g, const mat1<float>* nodewt, vec1<float>& depth);

void write_global_kolf(output_ctl& oc, flow_ctrl& fc, const output_sources& src, output_pass& pass);

}  // namespace qel
