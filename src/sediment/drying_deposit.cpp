#include "sediment/drying_deposit.hpp"

#include <algorithm>
#include <cstddef>

#include "control/nan_minmax.hpp"
#include "sediment/bed_layers.hpp"
#include "structures/struct_transport.hpp"

namespace qel {

void drying_load(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int nsed, sed_state& ss) {
    std::vector<int>& dried = ss.drying_cells;
    dried.clear();
    ss.drying_kept.clear();
    const int n = g.ncells;
    if (static_cast<int>(fs.iwet1.size()) < n || static_cast<int>(ss.dry_load.size1()) < n) return;
    // Few cells dry in a step: one pass finds them.
    for (int i = 1; i <= n; ++i)
        if (fs.iwet1(i) != 0 && fs.iwet(i) == 0) dried.push_back(i);
    const bool three = sed_three_levels(fc) && fs.h2.size() >= fs.h.size() &&
                       ss.Ctk2.size() == ss.Ctk1.size() && ss.btk2.size() == ss.btk1.size();
    // L_k = A h1 C1_k / beta1_k, the load of the last wet step; with three
    // levels the load its time terms kept, L_k = A (c1 h1 C1_k / beta1_k -
    // c3 m2_k) in the form of the last step, c1 = 1 + b1, c3 = b1: the
    // weights t1 and t2 of this step, in which the cell keeps its water in
    // the two-level form (b = 0)
    for (const int i : dried)
        for (int k = 1; k <= nsed; ++k) {
            const time_weights w = cell_time_weights(fc, fs, i);
            const float c1 = w.t1 - (w.t0 - 1.0f), c3 = w.t2;
            ss.dry_load(i, k) = three ? g.areap(i) * (c1 * fs.h1(i) * ss.Ctk1(i, k) / ss.btk1(i, k) -
                                                      c3 * older_load(g, fs, ss, i, k))
                                      : g.areap(i) * fs.h1(i) * ss.Ctk1(i, k) / ss.btk1(i, k);
            ss.drying_kept.push_back(ss.dry_load(i, k));
        }
}

void drawn_load(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int nsed, sed_state& ss) {
    const int n = g.ncells;
    if (fs.drew_cells.empty() || static_cast<int>(ss.dry_load.size1()) < n) return;
    std::vector<int>& dried = ss.drying_cells;
    std::vector<float>& kept = ss.drying_kept;
    const bool with_kept = kept.size() == dried.size() * static_cast<std::size_t>(nsed);
    const double dt = fc.dtime;
    for (const int i : fs.drew_cells) {
        if (i < 1 || i > n || fs.iwet(i) != 0) continue;
        // L_k += -dt sum_j F_j C_jk over the faces from wet cells
        bool drew = false;
        for (int f = 1; f <= g.ncface(i); ++f) {
            const int nb = g.cell2cell(f, i);
            const float q = fs.flux(f, i);
            if (nb > n || fs.iwet(nb) != 1 || !(q < 0.0f)) continue;
            drew = true;
            for (int k = 1; k <= nsed; ++k)
                ss.dry_load(i, k) = static_cast<float>(ss.dry_load(i, k) - dt * q * ss.Ctk(nb, k));
        }
        if (!drew) continue;
        // listed among the cells whose load settles, in increasing order
        const auto at = std::lower_bound(dried.begin(), dried.end(), i);
        if (at != dried.end() && *at == i) continue;
        const std::size_t j = static_cast<std::size_t>(at - dried.begin());
        dried.insert(at, i);
        if (with_kept)
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(j * static_cast<std::size_t>(nsed)),
                        static_cast<std::size_t>(nsed), 0.0f);
    }
}

double drying_deposit(const grid_geom& g, const sed_params& sp, const struct_state* st, sed_state& ss) {
    const std::vector<int>& dried = ss.drying_cells;
    const int nsed = sp.nsed;
    double settled = 0.0;
    if (dried.empty()) return settled;
    if (!sp.morph_now) {
        // The bed takes the load without moving, as it takes every exchange
        // before the morphology starts.
        for (const int i : dried)
            for (int k = 1; k <= nsed; ++k) {
                settled += ss.dry_load(i, k);
                ss.dry_load(i, k) = 0.0f;
            }
        return settled;
    }
    const bool graded = nsed > 1;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    if (ss.dep_z.size() != nt) ss.dep_z.assign(nt, 0.0f);
    if (graded && (ss.dep_zk.size1() != nt || ss.dep_zk.size2() != static_cast<std::size_t>(nsed)))
        ss.dep_zk.resize(nt, static_cast<std::size_t>(nsed), 0.0f);

    // dzb_k = morfac L_k / (A rho_s (1 - n)), dzb = sum_k dzb_k
    const float f = sp.morfac / (sp.rhosed * sp.solid_frac);
    for (const int i : dried) {
        float z = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            const float dz = f * ss.dry_load(i, k) / g.areap(i);
            if (graded) ss.dep_zk(i, k) = dz;
            z += dz;
        }
        ss.dep_z(i) = z;
    }
    // The structures' rule, as for any bed change: none at a tide gate or
    // weir, the rubble mound's pores filled.
    if (st != nullptr) struct_sed_zero(*st, nsed, ss.dep_z, ss.dep_zk);

    for (const int i : dried) {
        const float z = ss.dep_z(i);
        ss.dep_z(i) = 0.0f;
        // A bed held fixed: the load stays with the cell's water.
        if (z == 0.0f) {
            if (graded)
                for (int k = 1; k <= nsed; ++k) ss.dep_zk(i, k) = 0.0f;
            continue;
        }
        for (int k = 1; k <= nsed; ++k) {
            settled += ss.dry_load(i, k);
            ss.dry_load(i, k) = 0.0f;
        }
        ss.dzb(i) += z;
        if (!graded) continue;
        // The mixing layer takes the deposit: with X the downward movement
        // of its bottom (mixing_layer_bottom),
        //   p_k = (pbkx_k X + pbk1_k delta1 + dzb_k) / delta
        mat1<float>& p1 = ss.pbk[0];
        const float delta1 = ss.db1(i, 1);
        for (int k = 1; k <= nsed; ++k) {
            ss.dzbk(i, k) += ss.dep_zk(i, k);
            ss.dep_zk(i, k) = 0.0f;
        }
        const mixing_bottom mb = mixing_layer_bottom(sp, ss, i, ss.db(i, 1) - delta1 - ss.dzb(i), ss.dzb(i));
        // where the sand beneath has run out, the layer is what is left
        if (mb.ran_out) ss.db(i, 1) = mb.delta;
        if (!(mb.delta > 0.0f)) continue;
        float sum = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            const float p = (ss.pbkx(i, k) * mb.X + ss.pbk1(i, k) * delta1 + ss.dzbk(i, k)) / mb.delta;
            p1(i, k) = max_bound(p, 1.0e-20f);
            sum += p1(i, k);
        }
        for (int k = 1; k <= nsed; ++k) p1(i, k) /= sum;
    }
    return settled;
}

}  // namespace qel
