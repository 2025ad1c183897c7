#pragma once
// A cell that dries lets the sediment its water held in suspension settle
// on its bed, in the step it dries: its water is clear when it wets again.
//
// While a cell is dry the wet cells around it exchange nothing with it, so
// the load its water held in its last wet step,
//   L_k = A h1 C1_k / beta1_k   (kg, class k),
// is all it holds (dry_load). Under the three-level scheme the load the
// concentration equation keeps is that of its time term,
//   L_k = A (c1 h1 C1_k / beta1_k - c3 m2_k),
// m2 = h2 C2/beta2 of the second previous step, or the load a cell dry then
// held, dry_load / A: the sum of that term's steps, c1 (m - m1) - c3 (m1 -
// m2), comes to c1 m - c3 m1, and it is that load, not m1 alone, that the
// cell's water then holds. The same m2 stands in the time term of a cell
// that was dry two steps back. Once the morphology runs, the step in which
// the cell dries puts that load on its bed as any deposit is put there:
//   (1 - n) rho_s dzb_k = morfac L_k / A,
// through dzb (one class) or dzbk and the mixing layer's fractions (a
// graded bed), so that the bed update, the layers and the balance take it
// as they take the exchange of the concentration equations. The
// morphologic factor scales it as it scales every exchange of the water
// with the bed: the balance counts the bed's change divided by it, and so
// counts this deposit once, as the load that left the water. The cell's
// water then holds no load (dry_load 0) and a wetting cell starts from
// clear water. Before the morphology starts the bed takes the load without
// moving, as it takes every exchange then. A cell whose bed a structure
// holds fixed (a tide gate or weir cell) keeps the load for its water and
// hands it back when it wets.
#include <vector>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/time_weights.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"
#include "structures/struct_state.hpp"

namespace qel {

// The concentration equations of a three-level run take three levels in
// every step that has a second previous level, also in the step after a
// change of the time step, where the flow takes two: the sum of their time
// terms then comes to c1 m - c3 m1 over any run of steps, and a step of two
// levels between three-level ones would lose c3 (m - 2 m1 + m2) of each
// cell's load.
inline bool sed_three_levels(const flow_ctrl& fc) {
    return fc.weighting > 1.0e-4f && fc.nstep + fc.nstep_before > 1;
}

// The cells that have dried in the step (wet at the end of the last step,
// dry now), in increasing order, into ss.drying_cells, with the load L_k
// of each into dry_load (and into drying_kept, nsed values a drying cell,
// for the balance). Nothing when the flow keeps no previous wet flag.
void drying_load(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int nsed, sed_state& ss);

// The load of the water the dry cells drew at the flow's close (fs.drew_cells,
// dry_cells_draw): each face F_j < 0 into such a cell from a wet cell
// carried -F_j dt of that cell's water, which its concentration equation
// gave up through its faces with its load, -F_j dt C_jk of class k. The
// dry cell's water holds it,
//   L_k += -dt sum_j F_j C_jk,
// so the step's deposit settles it on that cell's bed as it settles the
// load of a cell that dries (a cell dry before is listed in
// ss.drying_cells, its drying_kept 0). Before, the drawn water's load was
// lost. After the last solve of the step, before drying_deposit.
void drawn_load(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int nsed, sed_state& ss);

// The load of the second previous step of cell i, class k, per area (kg/m2),
// that the three-level time term takes: h2 C2/beta2 of a cell wet then, the
// load it kept, dry_load / A, of one dry then.
inline float older_load(const grid_geom& g, const flow_state& fs, const sed_state& ss, int i, int k) {
    if (fs.iwet2.size() >= fs.iwet.size() && fs.iwet2(i) == 0 &&
        ss.dry_load.size1() >= static_cast<std::size_t>(i))
        return ss.dry_load(i, k) / g.areap(i);
    return fs.h2(i) * ss.Ctk2(i, k) / ss.btk2(i, k);
}

// The deposit of the drying cells, after the bed change of the step's last
// iteration (dzb, dzbk of those cells then hold the change of a dry cell,
// dzbk 0): when the morphology runs (sp.morph_now), dzb_k = morfac L_k /
// (A rho_s (1 - n)) is added to the cell's bed change, the structures'
// rule applied to it as to any bed change, and on a graded bed the mixing
// layer takes it,
//   p_k = (pbkx_k X + pbk1_k delta1 + dzb_k) / delta,  X = delta - delta1 - dzb,
// pbkx the composition crossing the mixing layer's bottom (pbk1 where it
// rises, layer 2 where it sinks). dry_load of the cell is then 0, except
// where a structure holds the bed. Returns the deposit (kg, all classes).
double drying_deposit(const grid_geom& g, const sed_params& sp, const struct_state* st, sed_state& ss);

}  // namespace qel
