#include "sediment/bed_layers.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "control/nan_minmax.hpp"
#include "control/team_region.hpp"
#include "sediment/bed_change.hpp"

namespace qel {

namespace {

// e := the larger of e and c; a NaN, once met, stays.
void raise_change(float& e, float c) {
    if (std::isnan(e)) return;
    if (std::isnan(c) || c > e) e = c;
}

}  // namespace

void bedchangesort(const grid_geom& g, const flow_state& fs, const flow_ctrl& fc, sed_params& sp,
                   sed_state& ss) {
    const int nsed = sp.nsed;
    const float M = sp.morfac * fc.dtime;
    const float A = sp.rhosed * (1.0f - sp.porosity);
    mat1<float>& p1 = ss.pbk[0];
    const mat1<float>& p2 = ss.pbk[1];
    // The largest change of a fraction over the cells; nbd holds N_k, B_k,
    // D_k of a cell (each thread works on a copy of its own).
    const float err = reduce_cells(
        1, g.ncells, work_kind::heavy_cells, std::numeric_limits<float>::lowest(),
        [&, nbd = std::vector<float>(static_cast<std::size_t>(3 * nsed))](float& e, int i) mutable {
            if (fs.iwet(i) == 0) {
                ss.dzb(i) = 0.0f;
                for (int k = 1; k <= nsed; ++k) ss.dzbk(i, k) = 0.0f;
                return;
            }
            const float delta = ss.db(i, 1), delta1 = ss.db1(i, 1);
            const float ddelta = delta - delta1;
            // X: downward movement of the bottom of the mixing layer
            const float X = ddelta - ss.dzb(i);
            for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) = X <= 0.0f ? ss.pbk1(i, k) : p2(i, k);

            // Per class: D dzbk = N_k + B_k dzb, with
            //   D   = a M Cp + A delta,  a = alpha_t w_s,k
            //   N_k = M (Sb delta + a (Ctk delta - Cp (pbkx ddelta + pbk1 delta1)))
            //   B_k = pbkx M a Cp
            const auto terms = [&](int k, float& N, float& B, float& D) {
                const float Cp = ss.Ctkstar(i, k) / p1(i, k);
                const float a = ss.alphat(i) * ss.wsfall(k);
                D = a * M * Cp + A * delta;
                N = M * (ss.Sb(i, k) * delta +
                         a * (ss.Ctk(i, k) * delta - Cp * (ss.pbkx(i, k) * ddelta + ss.pbk1(i, k) * delta1)));
                B = ss.pbkx(i, k) * M * a * Cp;
            };
            // dzb = (sum N_k / D) / (1 - sum B_k / D)
            float sn = 0.0f, sb = 0.0f;
            for (int k = 1; k <= nsed; ++k) {
                float* t = &nbd[static_cast<std::size_t>(3 * (k - 1))];
                terms(k, t[0], t[1], t[2]);
                sn += t[0] / t[2];
                sb += t[1] / t[2];
            }
            const float dzb = sn / (1.0f - sb);
            for (int k = 1; k <= nsed; ++k) {
                const float* t = &nbd[static_cast<std::size_t>(3 * (k - 1))];
                ss.dzbk(i, k) = (t[1] * dzb + t[0]) / t[2];
            }
            ss.dzb(i) = dzb;

            // New fractions p = (pbkx X + pbk1 delta1 + dzbk) / delta, half relaxed
            float sum = 0.0f;
            for (int k = 1; k <= nsed; ++k) {
                const float q = p1(i, k);
                ss.pbk_work(i, k) = q;
                const float p = (ss.pbkx(i, k) * X + ss.pbk1(i, k) * delta1 + ss.dzbk(i, k)) / delta;
                const float r = max_bound(0.5f * p + 0.5f * q, 1.0e-20f);
                p1(i, k) = r;
                sum += r;
            }
            float change = 0.0f;
            for (int k = 1; k <= nsed; ++k) {
                p1(i, k) /= sum;
                raise_change(change, std::fabs(p1(i, k) - ss.pbk_work(i, k)));
            }
            raise_change(e, change);
        },
        raise_change);
    raise_change(sp.errpbk, err);
}

void bedchange_exchange(const grid_geom& g, const flow_state& fs, const flow_ctrl& fc, const sed_params& sp,
                        sed_state& ss) {
    const int nsed = sp.nsed;
    // (1 - n) rho_s dzbk = M (alpha_t w_s,k (Ctk - Ctkstar) + Sb_k), M = morfac dt
    const float f = sp.morfac * fc.dtime / (sp.rhosed * (1.0f - sp.porosity));
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        if (fs.iwet(i) == 0) return;
        float dzb = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            const float dz = f * (ss.alphat(i) * ss.wsfall(k) * (ss.Ctk(i, k) - ss.Ctkstar(i, k)) + ss.Sb(i, k));
            ss.dzbk(i, k) = dz;
            dzb += dz;
        }
        ss.dzb(i) = dzb;
    });
}

void mixing_layer_content(const grid_geom& g, const flow_state& fs, const sed_params& sp, sed_state& ss) {
    const int nsed = sp.nsed;
    mat1<float>& p1 = ss.pbk[0];
    const mat1<float>& p2 = ss.pbk[1];
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        if (fs.iwet(i) == 0) return;
        const float delta = ss.db(i, 1), delta1 = ss.db1(i, 1);
        const float X = delta - delta1 - ss.dzb(i);
        float sum = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            ss.pbkx(i, k) = X <= 0.0f ? ss.pbk1(i, k) : p2(i, k);
            const float p = (ss.pbkx(i, k) * X + ss.pbk1(i, k) * delta1 + ss.dzbk(i, k)) / delta;
            p1(i, k) = max_bound(p, 1.0e-20f);
            sum += p1(i, k);
        }
        for (int k = 1; k <= nsed; ++k) p1(i, k) /= sum;
    });
}

void bedgrad(const grid_geom& g, const flow_state& fs, const sed_params& sp, sed_state& ss) {
    const int nsed = sp.nsed;
    const int nl = sp.nlayers;
    const double thmin = sp.layer_min_thick, thmax = sp.layer_max_thick, thnew = sp.layer_ref_thick;
    auto& pbk = ss.pbk;
    const auto P = [&pbk](int l) -> mat1<float>& { return pbk[static_cast<std::size_t>(l - 1)]; };
    if (ss.db_low.size1() != ss.db.size1() || ss.db_low.size2() != ss.db.size2())
        ss.db_low.resize(ss.db.size1(), ss.db.size2(), 0.0f);
    mat1<float>& low = ss.db_low;

    // The thicknesses are worked in double, from those of the start of the
    // step with their low parts, and kept as db with its low part db_low, so
    // that an exchange smaller than the rounding of a layer's thickness
    // still changes it.
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        // A dry cell keeps its layers, unless it dried in the step and its
        // water's load settled on it (drying_deposit.hpp).
        if (fs.iwet(i) == 0 && ss.dzb(i) == 0.0f) {
            for (int l = 1; l <= nl; ++l) ss.db(i, l) = ss.db1(i, l);
            return;
        }
        // Thickness of layer l at the start of the step; a layer l takes d.
        // Every d1(l) below is read before layer l is set.
        const auto d1 = [&](int l) { return static_cast<double>(ss.db1(i, l)) + low(i, l); };
        const auto set = [&](int l, double d) { split_low(d, ss.db(i, l), low(i, l)); };
        // R: material that crossed the bottom of the mixing layer into it
        // (R < 0: the bottom rose, layer 2 receives -R)
        const double R = static_cast<double>(ss.db(i, 1)) - d1(1) - ss.dzb(i);
        const double h0 = d1(2);
        const double h2 = h0 - R;
        mat1<float>& P2 = P(2);
        // the mixing layer is set afresh every step: no low part
        low(i, 1) = 0.0f;

        if (h2 >= thmin && h2 <= thmax) {
            // Layer 2 takes up the exchange.
            set(2, h2);
            for (int k = 1; k <= nsed; ++k)
                P2(i, k) = static_cast<float>((P2(i, k) * h0 - ss.pbkx(i, k) * R) / h2);
            for (int l = 3; l <= nl; ++l) ss.db(i, l) = ss.db1(i, l);
        } else if (h2 > thmax) {
            // Too thick: the two lowest layers merge into the bottom layer,
            // layers 3..nl-2 move down one (deepest first, so each is read
            // before it is overwritten).
            const double dn1 = d1(nl - 1), dn = d1(nl);
            const double dmerge = dn1 + dn;
            mat1<float>&Pn1 = P(nl - 1), &Pn = P(nl);
            for (int k = 1; k <= nsed; ++k)
                Pn(i, k) = static_cast<float>((Pn1(i, k) * dn1 + Pn(i, k) * dn) / dmerge);
            set(nl, dmerge);
            for (int l = nl - 2; l >= 3; --l) {
                set(l + 1, d1(l));
                mat1<float>&from = P(l), &to = P(l + 1);
                for (int k = 1; k <= nsed; ++k) to(i, k) = from(i, k);
            }
            mat1<float>& P3 = P(3);
            if (-R > thnew) {
                // The deposit becomes layer 2, old layer 2 becomes layer 3.
                set(2, -R);
                set(3, h0);
                for (int k = 1; k <= nsed; ++k) {
                    P3(i, k) = P2(i, k);
                    P2(i, k) = ss.pbkx(i, k);
                }
            } else {
                // Old layer 2 and the exchange make two layers of h2 / 2.
                const double h = 0.5 * h2;
                set(2, h);
                set(3, h);
                for (int k = 1; k <= nsed; ++k) {
                    P3(i, k) = P2(i, k);
                    P2(i, k) = static_cast<float>((P3(i, k) * (R + h) - ss.pbkx(i, k) * R) / h);
                }
            }
        } else {
            // Too thin (or a NaN thickness): layer 2 with the exchange merges
            // with layer 3, the layers below move up one, and the bottom
            // layer is split into two halves of its composition.
            const double d3 = d1(3);
            const double dmerge = h2 + d3;
            mat1<float>& P3 = P(3);
            for (int k = 1; k <= nsed; ++k)
                P2(i, k) = static_cast<float>((P3(i, k) * d3 + P2(i, k) * h0 - ss.pbkx(i, k) * R) / dmerge);
            set(2, dmerge);
            for (int l = 3; l <= nl - 1; ++l) {
                set(l, d1(l + 1));
                mat1<float>&from = P(l + 1), &to = P(l);
                for (int k = 1; k <= nsed; ++k) to(i, k) = from(i, k);
            }
            const double half = 0.5 * d1(nl);
            set(nl - 1, half);
            set(nl, half);
        }

        // p_k := max(p_k, 1e-20) / sum_j max(p_j, 1e-20) in layers 2..nl: the
        // fractions are rounded to single precision at every update, and
        // would drift off a sum of 1 by that rounding from step to step.
        for (int l = 2; l <= nl; ++l) {
            mat1<float>& Pl = P(l);
            float sum = 0.0f;
            for (int k = 1; k <= nsed; ++k) {
                Pl(i, k) = max_bound(Pl(i, k), 1.0e-20f);
                sum += Pl(i, k);
            }
            for (int k = 1; k <= nsed; ++k) Pl(i, k) /= sum;
        }
    });
}

}  // namespace qel
