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

// Thickness of layer l of cell i at the start of the step, with its low part.
double start_thickness(const sed_state& ss, int i, int l) {
    const double d = ss.db1(i, l);
    return ss.db_low.size1() == ss.db1.size1() && ss.db_low.size2() == ss.db1.size2() ? d + ss.db_low(i, l)
                                                                                      : d;
}

// The root d >= 0 of sum_k g_k / (d + m_k) = 1, g_k = gm[3k - 2], m_k =
// gm[3k - 1] (k = 1..nsed, both at least 0), hi = sum_k g_k: the sum falls
// with d, and is at most hi / d, so the root lies in [0, hi]; 0 where the
// sum is at most 1 at d = 0. Newton's steps, kept within the bracket.
double sand_left(int nsed, const std::vector<float>& gm, double hi) {
    const auto f = [&](double d, double& df) {
        double s = 0.0;
        df = 0.0;
        for (int k = 1; k <= nsed; ++k) {
            const double g = gm[static_cast<std::size_t>(3 * (k - 1) + 1)];
            const double m = gm[static_cast<std::size_t>(3 * (k - 1) + 2)];
            if (!(g > 0.0)) continue;
            const double r = 1.0 / (d + m);
            s += g * r;
            df -= g * r * r;
        }
        return s - 1.0;
    };
    if (!(hi > 0.0)) return 0.0;
    double df = 0.0, lo = 0.0;
    if (!(f(0.0, df) > 0.0)) return 0.0;
    double d = 0.5 * hi;
    for (int it = 0; it < 100; ++it) {
        const double v = f(d, df);
        if (v == 0.0) break;
        if (v > 0.0)
            lo = d;
        else
            hi = d;
        double next = df < 0.0 ? d - v / df : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - d) <= 1.0e-12 * hi) {
            d = next;
            break;
        }
        d = next;
    }
    return d;
}

}  // namespace

void substrate_top(const sed_params& sp, sed_state& ss, int i, double x) {
    const int nsed = sp.nsed;
    const int nl = static_cast<int>(std::min(ss.pbk.size(), ss.db1.size2()));
    const mat1<float>& p2 = ss.pbk[1];
    if (!(x > start_thickness(ss, i, 2)) || nl < 3) {
        for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) = p2(i, k);
        return;
    }
    // content of each class in the top x: sum over the layers it reaches of
    // the part taken times the layer's fractions
    for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) = 0.0f;
    double left = x, taken = 0.0;
    for (int l = 2; l <= nl && left > 0.0; ++l) {
        const double t = std::min(left, start_thickness(ss, i, l));
        if (!(t > 0.0)) continue;
        const mat1<float>& P = ss.pbk[static_cast<std::size_t>(l - 1)];
        for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) += static_cast<float>(t * P(i, k));
        left -= t;
        taken += t;
    }
    for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) = static_cast<float>(ss.pbkx(i, k) / taken);
}

mixing_bottom mixing_layer_bottom(const sed_params& sp, sed_state& ss, int i, float X, float dzb) {
    const float delta = ss.db(i, 1), delta1 = ss.db1(i, 1);
    if (!(X > 0.0f)) {
        for (int k = 1; k <= sp.nsed; ++k) ss.pbkx(i, k) = ss.pbk1(i, k);
        return {X, delta, false};
    }
    const float below = sand_beneath(ss, i);
    const bool out = X > below;
    if (out) X = below;
    substrate_top(sp, ss, i, X);
    if (!out) return {X, delta, false};
    // the layer holds what is left of the sand: delta1 + X + dzb
    const float left = delta1 + X + dzb;
    return {X, left > 0.0f ? left : 0.0f, true};
}

void bedchangesort(const grid_geom& g, const flow_state& fs, const flow_ctrl& fc, sed_params& sp,
                   sed_state& ss) {
    const int nsed = sp.nsed;
    const float M = sp.morfac * fc.dtime;
    const float A = sp.rhosed * (1.0f - sp.porosity);
    mat1<float>& p1 = ss.pbk[0];
    // The largest change of a fraction over the cells; nbd holds N0_k, D_k
    // and M a_k Cp_k of a cell (each thread works on a copy of its own).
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
            const auto at = [&nbd](int k, int j) -> float& {
                return nbd[static_cast<std::size_t>(3 * (k - 1) + j)];
            };

            // Per class, with the bottom of the mixing layer at rest (X = 0):
            //   D_k dzbk0 = N0_k,  D_k = a M Cp + A delta,  a = alpha_t w_s,k,
            //   N0_k = M (Sb delta + a (Ctk delta - Cp pbk1 delta1)),
            // Cp = Ctkstar / pbk(., k, 1) the capacity of a bed of the class alone.
            float n0 = 0.0f;
            for (int k = 1; k <= nsed; ++k) {
                const float Cp = ss.Ctkstar(i, k) / p1(i, k);
                const float a = ss.alphat(i) * ss.wsfall(k);
                const float D = a * M * Cp + A * delta;
                const float N0 =
                    M * (ss.Sb(i, k) * delta + a * (ss.Ctk(i, k) * delta - Cp * ss.pbk1(i, k) * delta1));
                at(k, 0) = N0;
                at(k, 1) = D;
                at(k, 2) = a * M * Cp;
                n0 += N0 / D;
            }
            // With pbkx crossing the bottom, D_k dzbk = N0_k - pbkx_k M a Cp X
            // and sum_k dzbk = ddelta - X give
            //   X = (ddelta - n0) / sum_k pbkx_k A delta / D_k,  n0 = sum_k N0_k / D_k:
            // the bottom sinks exactly where ddelta exceeds n0, whatever crosses it.
            const auto bottom = [&] {
                float s = 0.0f;
                for (int k = 1; k <= nsed; ++k) s += ss.pbkx(i, k) * (A * delta / at(k, 1));
                return (ddelta - n0) / s;
            };
            float X = 0.0f;
            if (ddelta > n0) {
                // layer 2 crosses it, or the top X of the layers beneath where X
                // reaches below layer 2
                substrate_top(sp, ss, i, 0.0);
                X = bottom();
                if (X > ss.db1(i, 2)) {
                    substrate_top(sp, ss, i, std::min(X, sand_beneath(ss, i)));
                    X = bottom();
                }
            } else {
                for (int k = 1; k <= nsed; ++k) ss.pbkx(i, k) = ss.pbk1(i, k);
                X = bottom();
            }
            const float below = sand_beneath(ss, i);
            float sum = 0.0f;
            if (X > below) {
                // The sand beneath the layer runs out: the layer is all that is
                // left, delta' = delta1 + below + dzb, holding of each class
                //   c_k = G_k + dzbk,  G_k = pbk1_k delta1 + pbkx_k below,
                // pbkx the layers beneath. With p_k = c_k / delta' in the
                // exchange, c_k = g_k delta' / (delta' + m_k), g_k = G_k +
                // M (a Ctk + Sb) / A, m_k = M a Cp / A, and delta' the root of
                //   sum_k g_k / (delta' + m_k) = 1,
                // 0 where the flow takes all of it.
                substrate_top(sp, ss, i, below);
                double hi = 0.0;
                for (int k = 1; k <= nsed; ++k) {
                    const double a = static_cast<double>(ss.alphat(i)) * ss.wsfall(k);
                    const double G = static_cast<double>(ss.pbk1(i, k)) * delta1 +
                                     static_cast<double>(ss.pbkx(i, k)) * below;
                    const double gk = std::max(G + M * (a * ss.Ctk(i, k) + ss.Sb(i, k)) / A, 0.0);
                    at(k, 0) = static_cast<float>(G);
                    at(k, 1) = static_cast<float>(gk);
                    at(k, 2) = at(k, 2) / A;
                    hi += gk;
                }
                const double d = sand_left(nsed, nbd, hi);
                float dzb_left = 0.0f;
                for (int k = 1; k <= nsed; ++k) {
                    const double c = d > 0.0 ? at(k, 1) * d / (d + at(k, 2)) : 0.0;
                    ss.dzbk(i, k) = static_cast<float>(c - at(k, 0));
                    dzb_left += ss.dzbk(i, k);
                    const float q = p1(i, k);
                    ss.pbk_work(i, k) = q;
                    const float p = d > 0.0 ? static_cast<float>(at(k, 1) / (d + at(k, 2))) : q;
                    const float r = max_bound(0.5f * p + 0.5f * q, 1.0e-20f);
                    p1(i, k) = r;
                    sum += r;
                }
                ss.dzb(i) = dzb_left;
            } else {
                // dzbk = (N0_k - pbkx_k M a Cp X) / D_k, dzb their sum (= ddelta - X)
                float dzb = 0.0f;
                for (int k = 1; k <= nsed; ++k) {
                    ss.dzbk(i, k) = (at(k, 0) - ss.pbkx(i, k) * at(k, 2) * X) / at(k, 1);
                    dzb += ss.dzbk(i, k);
                }
                ss.dzb(i) = dzb;
                // New fractions p = (pbkx X + pbk1 delta1 + dzbk) / delta, half relaxed
                const mixing_bottom mb = mixing_layer_bottom(sp, ss, i, X, dzb);
                for (int k = 1; k <= nsed; ++k) {
                    const float q = p1(i, k);
                    ss.pbk_work(i, k) = q;
                    const float p =
                        (ss.pbkx(i, k) * mb.X + ss.pbk1(i, k) * delta1 + ss.dzbk(i, k)) / mb.delta;
                    const float r = max_bound(0.5f * p + 0.5f * q, 1.0e-20f);
                    p1(i, k) = r;
                    sum += r;
                }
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
    const bool flag = ss.sand_short.size() >= static_cast<std::size_t>(g.ncells);
    each_cell(1, g.ncells, work_kind::heavy_cells, [&](int i) {
        if (fs.iwet(i) == 0) return;
        const float delta1 = ss.db1(i, 1);
        const mixing_bottom mb = mixing_layer_bottom(sp, ss, i, ss.db(i, 1) - delta1 - ss.dzb(i), ss.dzb(i));
        if (mb.ran_out) {
            // the mixing layer is what is left of the cell's sand
            ss.db(i, 1) = mb.delta;
            if (flag) ss.sand_short[static_cast<std::size_t>(i) - 1] = 1;
            if (!(mb.delta > 0.0f)) return;  // none: the fractions stay
        }
        float sum = 0.0f;
        for (int k = 1; k <= nsed; ++k) {
            const float p = (ss.pbkx(i, k) * mb.X + ss.pbk1(i, k) * delta1 + ss.dzbk(i, k)) / mb.delta;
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
            if (h2 > 0.0)  // an empty layer keeps its fractions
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
        } else if (R > h0) {
            // The mixing layer's bottom sank through layer 2: it took the top
            // R of the layers beneath (pbkx is their composition), layer 2
            // and the layers below it down to the one it ended in, which
            // keeps the rest. The layers left move up to layer 2 on, and the
            // slots they free at the bottom take equal parts of the lowest
            // of them; where a layer left is thinner than the minimum, it
            // merges with the one beneath first, as layer 2 does below. A
            // bed that has given all its sand keeps empty layers.
            double left = R;
            int l = 2;  // the first layer not taken whole
            while (l <= nl && left >= d1(l)) left -= d1(l++);
            int to = 2;
            double rest = 0.0;
            if (l <= nl) {
                rest = d1(l) - left;
                if (rest < thmin && l < nl) {
                    // merges with the layer beneath
                    const double d = d1(l + 1), merged = rest + d;
                    mat1<float>&from = P(l), &below = P(l + 1), &top = P(2);
                    for (int k = 1; k <= nsed; ++k)
                        top(i, k) = static_cast<float>(
                            merged > 0.0 ? (from(i, k) * rest + below(i, k) * d) / merged : below(i, k));
                    set(2, merged);
                    ++l;
                } else {
                    mat1<float>&from = P(l), &top = P(2);
                    if (l != 2)
                        for (int k = 1; k <= nsed; ++k) top(i, k) = from(i, k);
                    set(2, rest);
                }
                to = 3;
                for (int m = l + 1; m <= nl; ++m, ++to) {
                    set(to, d1(m));
                    mat1<float>&from = P(m), &dst = P(to);
                    for (int k = 1; k <= nsed; ++k) dst(i, k) = from(i, k);
                }
                // slots to..nl: the lowest layer left, to - 1, split into equal parts
                const int low_layer = to - 1;
                const int parts = nl - low_layer + 1;
                const double part = static_cast<double>(ss.db(i, low_layer)) + low(i, low_layer);
                const double each = part / parts;
                for (int m = low_layer; m <= nl; ++m) {
                    set(m, each);
                    if (m == low_layer) continue;
                    mat1<float>&from = P(low_layer), &dst = P(m);
                    for (int k = 1; k <= nsed; ++k) dst(i, k) = from(i, k);
                }
            } else {
                for (int m = 2; m <= nl; ++m) set(m, 0.0);
            }
        } else {
            // Too thin (or a NaN thickness): layer 2 with the exchange merges
            // with layer 3, the layers below move up one, and the bottom
            // layer is split into two halves of its composition.
            const double d3 = d1(3);
            const double dmerge = h2 + d3;
            mat1<float>& P3 = P(3);
            if (dmerge > 0.0)  // an empty layer keeps its fractions
                for (int k = 1; k <= nsed; ++k)
                    P2(i, k) =
                        static_cast<float>((P3(i, k) * d3 + P2(i, k) * h0 - ss.pbkx(i, k) * R) / dmerge);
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
