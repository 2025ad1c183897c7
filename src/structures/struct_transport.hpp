#pragma once
// Hydraulic structures in the transport of salt and suspended sediment and
// in the bed change. The equations are those of a cell's concentration with
// the time term on the old depth: continuity already takes the water that
// leaves a cell, so only the cell that receives water across a structure
// gets a term (the inflow with the giving side's concentration, and the
// inflow on its diagonal); links to METH-1 gate and weir cells are cut.
#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// Salt through open METH-1 gates, METH-1 weirs and culverts, into the
// salinity system being assembled (acoef, its kept source susal, sp): the
// two parts below with the one salinity field sal.
void struct_sal(const grid_geom& g, const struct_state& ss, const vec1<float>& sal, mat1<float>& acoef,
                vec1<float>& susal, vec1<float>& sp);

// The parts of the salt terms that do not depend on the salinity: the
// receiving cells' inflow on their diagonal and the cut links.
void struct_sal_links(const grid_geom& g, const struct_state& ss, mat1<float>& acoef, vec1<float>& sp);

// The inflow's salt at the receiving cells, su += q_in L S_m (culvert:
// |Q| S of the giving end). The salinity step adds it at every iteration
// from the current iterate: the giving cell's salt leaves with its water
// through continuity at the new salinity, and the receiving cell must take
// the same.
void struct_sal_inflow(const grid_geom& g, const struct_state& ss, const vec1<float>& sal, vec1<float>& su);

// Suspended sediment of class ks through the same structures: ctk(cell,
// class) concentrations, rsk(cell, class) suspended fractions. Only the
// suspended part r C passes: the receiver takes su += r C q_in L (of the
// giving side's mean) and sp -= q_in L. Continuity takes q_out L C from the
// giving cell with its water, so the giving cell gets back the part that
// stays behind, sp += (1 - r) q_out L (culvert: (1 - r) |Q|), and nothing
// for a wholly suspended load, as for salt. Called before every solve of
// the class, the two ends then agree on the converged concentration.
void struct_sed(const grid_geom& g, const struct_state& ss, int ks, const mat1<float>& ctk,
                const mat1<float>& rsk, mat1<float>& acoef, vec1<float>& su, vec1<float>& sp);

// The bed of a gate or weir cell neither gives nor takes (struct_sed_zero),
// so nothing else may exchange sediment with it: its water exchanges none,
// alpha_t = 0 at every cell of every gate (whatever its method or state) and
// every weir, and the load the water carries over it passes on whole; and
// the slope of the bed carries none across its faces, fixed = 1 there (the
// cells of a bed held fixed; sized ncells_total at the first call). A METH-2
// cell, wet and open channel, would otherwise settle and lift sand that no
// bed change books. Without gates and weirs fixed is left as it is.
void struct_sed_fixed_bed(const struct_state& ss, vec1<float>& alphat, vec1<int>& fixed);

// No bed change in gate and weir cells; the bed change of rubble-mound cells
// fills the pores (divided by the porosity). dzbk only with nsed > 1.
void struct_sed_zero(const struct_state& ss, int nsed, vec1<float>& dzb, mat1<float>& dzbk);

// The hard bottom of every gate cell raised to the gate's bottom elevation.
void struct_sed_init(const struct_state& ss, vec1<float>& zhb);

}  // namespace qel
