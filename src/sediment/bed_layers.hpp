#pragma once
// Bed change of a graded bed and the update of its layer stack.
//
// The bed of a graded sediment is a stack of nlayers layers per cell:
// layer 1 the mixing layer that exchanges with the flow, layer 2 beneath it
// taking up or giving the material that crosses the bottom of the mixing
// layer, layers 3..nlayers older deposits down to the bottom layer. During
// the step db1 and pbk1 hold the thicknesses and mixing-layer fractions of
// the start of the step; layers 2..nlayers of pbk change only in bedgrad.
#include <limits>

#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

// The sand beneath cell i's mixing layer that the step can reach (m): the
// sand its bed holds (sand_held) less the mixing layer of the start of the
// step, at least 0; without limit where sand_held is not kept.
inline float sand_beneath(const sed_state& ss, int i) {
    if (ss.sand_held.size() < static_cast<std::size_t>(i)) return std::numeric_limits<float>::infinity();
    const float s = ss.sand_held(i) - ss.db1(i, 1);
    return s > 0.0f ? s : 0.0f;
}

// pbkx(i, .) := the composition of the top x (m) of the layers beneath
// cell i's mixing layer as they stand at the start of the step (layer 2
// down): layer 2's alone while x lies within it (x <= 0 included).
void substrate_top(const sed_params& sp, sed_state& ss, int i, double x);

// The bottom of cell i's mixing layer in a step whose bed change is dzb:
// it moves down by X = delta - delta1 - dzb, but no deeper than the sand
// beneath (sand_beneath), and pbkx(i, .) takes the composition of what
// crosses it: the start-of-step mixing layer pbk1 where it rises, the top
// X of the layers beneath where it sinks. The layer then holds
//   delta p_k = pbkx_k X + pbk1_k delta1 + dzbk:
// delta, or where the sand beneath has run out (ran_out) what is left of
// the cell's sand, delta1 + X + dzb (0 once it has given it all).
struct mixing_bottom {
    float X = 0.0f, delta = 0.0f;
    bool ran_out = false;
};
mixing_bottom mixing_layer_bottom(const sed_params& sp, sed_state& ss, int i, float X, float dzb);

// Bed change per class and new mixing-layer composition of every wet cell,
// solved together for all classes:
//   (1 - n) rho_s dzbk = morfac dt (alpha_t w_s,k (Ctk - p_k Cp_k) + Sb_k)
//   delta p_k = delta1 pbk1_k + dzbk + pbkx_k (delta - delta1 - dzb),  sum_k dzbk = dzb
// with Cp_k = Ctkstar / pbk(., k, 1) the capacity of a bed of class k alone
// and pbkx the composition crossing the bottom of the mixing layer (the
// start-of-step mixing layer where that bottom rises, the top of the
// layers beneath where it sinks). Whether it sinks does not depend on what
// crosses it: X = delta - delta1 - dzb has the sign of delta - delta1 - n0,
// n0 the bed change with the bottom at rest, so the composition is chosen
// by the bed change this evaluation gives, and the fractions follow from
// its X. (Chosen by the previous evaluation's, a step that erodes many
// times its mixing layer swings the fractions between 0 and 1 from one
// iteration to the next and the iteration never settles.) The new
// fractions are under-relaxed by one half, kept at 1e-20 or more and
// normalised. Dry cells get no bed change. Writes dzb, dzbk, pbkx,
// pbk(., ., 1) and raises sp.errpbk to the largest change of a
// mixing-layer fraction (a NaN change sticks, so such an iteration never
// counts as converged); pbk_work holds the fractions before the call.
void bedchangesort(const grid_geom& g, const flow_state& fs, const flow_ctrl& fc, sed_params& sp,
                   sed_state& ss);

// The graded bed's change of the step where the iteration ends: every wet
// cell's bed takes of each class just the exchange the class's last solve
// had with it, with the capacity C* that solve used,
//   (1 - n) rho_s dzbk = morfac dt (alpha_t w_s,k (Ctk - Ctkstar) + Sb_k),
// dzb = sum_k dzbk. Where the sorting has come to rest this is what
// bedchangesort gives; where the iteration stopped before, the bed neither
// makes nor loses the difference. Dry cells keep theirs.
void bedchange_exchange(const grid_geom& g, const flow_state& fs, const flow_ctrl& fc, const sed_params& sp,
                        sed_state& ss);

// The mixing layer of every wet cell holds what the bed change of the step
// left in it: with X the downward movement of its bottom and pbkx the
// composition crossing it (mixing_layer_bottom),
//   p_k = (pbkx_k X + pbk1_k delta1 + dzbk) / delta,
// which sum to 1; a class the bed change took more of than the layer held
// is kept at 1e-20 and the fractions normalised. Where the sand beneath the
// layer has run out, the layer is what is left of the cell's sand: its
// thickness db(., 1) becomes that (the fractions stay once it is 0), and
// the cell's sand_short flag is raised. Writes pbkx, pbk(., ., 1).
void mixing_layer_content(const grid_geom& g, const flow_state& fs, const sed_params& sp, sed_state& ss);

// Layer update after the iteration of a step: layer 2 takes up (or gives)
// the material R = db(1) - db1(1) - dzb that crossed the bottom of the
// mixing layer, with the composition pbkx. Layer 2 is kept between the
// minimum and maximum layer thickness (bounds inclusive):
//   too thick: the two lowest layers merge, the others move down one, and
//     a deposit thicker than layer_ref_thick becomes layer 2 of its own,
//     else old layer 2 and the deposit become two layers of equal thickness;
//   too thin: layer 2 merges with layer 3, the layers below move up one and
//     the bottom layer is split into two halves of its composition;
//   sunk through layer 2: the layers it went through are taken, the one it
//     ended in keeps the rest (merged with the next where thinner than the
//     minimum), the layers left move up and the slots they free at the
//     bottom take equal parts of the lowest of them; a bed that has given
//     all its sand keeps empty layers.
// Every class's content, sum over layers of db pbk, thus changes only by
// that class's bed change. The thicknesses are worked in double from
// db1 + db_low and kept as db with its low part db_low (sized when it is
// not), so that an exchange below the rounding of a thickness is not lost.
// A dry cell gets back all its thicknesses of the start of the step, but
// for one that dried in the step with a deposit (dzb not 0). Needs
// nlayers >= 5, as the set-up of a graded bed makes it.
void bedgrad(const grid_geom& g, const flow_state& fs, const sed_params& sp, sed_state& ss);

}  // namespace qel
