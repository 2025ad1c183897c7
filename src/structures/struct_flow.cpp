#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "structures/struct_sides.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

constexpr float sqrt_2g = 4.429447f;  // sqrt(2 g)
const float sqrt_g = std::sqrt(flow_grav);
constexpr float tiny = 1.0e-15f;
// Level difference below which the root laws of the gate and culvert
// discharges are taken as straight lines through zero: d(sqrt(dh))/d(dh)
// grows without bound at slack water, and would put ~1e15 on the
// pressure-correction diagonal, while a derivative merely floored there lets
// the iterations overshoot the steep root and never settle.
constexpr float dq_head_floor = 1.0e-4f;

struct root_law {
    float q = 0.0f, dq = 0.0f;
};

// q = c sqrt(dh) and dq/d(dh); below the floor head h0 the straight line
// q = c dh / sqrt(h0) through zero, so that the iterations of a step settle
// at slack water instead of overshooting the steep root.
root_law root_head(float c, float dh) {
    if (dh >= dq_head_floor) {
        const float r = std::sqrt(dh);
        return {c * r, 0.5f * c / r};
    }
    const float s = c / std::sqrt(dq_head_floor);
    return {s * dh, s};
}

// The side levels of gates and weirs are taken no lower than each
// neighbour's floor, zb + hmin (struct_side_levels): the drain to the floor
// holds a wet cell there at the end of its step, whatever its level in the
// iterations, and a discharge formed from a level an iteration took below
// the floor is one the cell never stands at. A channel cell whose bed is the
// sill of a gate, held at its floor while the river it passes over a step
// into the sea needs less than the floor's depth, sank some 2 cm below it in
// every solve: the gate saw that much head, passed 7 % more than the river
// and drew the lagoon down to the channel's floor, where its EBB test shut
// it (equal levels); the channel cell then dried, and the gate passed the
// river in bursts of twice its discharge.
void gate_flow(const grid_geom& g, float hmin, const flow_state& fs, tidegate& tg) {
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        const float a = tg.tg_openh(s);
        const bool one_way = tidegate_one_way(tg, s);
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j) {
            if (tg.tg_open(j) != 1) {
                tg.tg_q(j) = tg.tg_dq_dn(j) = tg.tg_dq_up(j) = 0.0f;
                continue;
            }
            const int c = tg.tg_cell(j);
            const side_levels sl = struct_side_levels(g, fs, c, tg.tg_face(s), tg.tg_face_opp(s), hmin);
            const float g0 = sqrt_2g * a * tg.tg_distcoef(j) * sl.wet;
            // A one-way gate shuts against water standing higher beyond its
            // ORIENTATION face, however it was opened and whichever side is
            // dry: no discharge and no link of its sides in the solve (a
            // link kept there lets the solve move the water back).
            if (one_way && sl.eta_b < sl.eta_a) {
                tg.tg_q(j) = tg.tg_dq_dn(j) = tg.tg_dq_up(j) = 0.0f;
                continue;
            }
            float eta_u, eta_d, mu, sgn;
            if (sl.eta_b < sl.eta_a) {
                eta_u = sl.eta_a, eta_d = sl.eta_b, mu = tg.tg_flowcoef(s, 2), sgn = -1.0f;
            } else {
                eta_u = sl.eta_b, eta_d = sl.eta_a, mu = tg.tg_flowcoef(s, 1), sgn = 1.0f;
            }
            const float dep = std::max(0.0f, eta_u - g.zb(c));
            const float hg = std::max(tiny, eta_u - tg.tg_botelev(s));
            // q = mu min(a, dep) min(1, dep/hg) sqrt(2 g (eta_u - eta_d)) distcoef
            const float fa = std::min(1.0f, dep / a), fh = std::min(1.0f, dep / hg);
            const float gc = fa * mu * fh * g0;
            const root_law r = root_head(gc, eta_u - eta_d);
            // The depth factors grow with the upstream level as well (dep and
            // hg both rise with eta_u): over a sill the head over it governs
            // the discharge, q ~ dep, far more than the root of the level
            // difference does, and a derivative without them lets the
            // iterations overshoot the head back and forth,
            //   dq/d eta_u = (d(fa fh)/d eta_u) mu g0 sqrt(dh) + the root's.
            const float dfa = dep < a ? 1.0f / a : 0.0f;
            const float dfh = dep < hg ? (hg - dep) / (hg * hg) : 0.0f;
            const float dgc = (dfa * fh + fa * dfh) * mu * g0;
            const float dq_depth = gc > 0.0f ? dgc * r.q / gc : 0.0f;
            tg.tg_q(j) = sgn * r.q;
            tg.tg_dq_up(j) = sgn * (r.dq + dq_depth);
            tg.tg_dq_dn(j) = -sgn * r.dq;
        }
    }
}

void weir_flow(const grid_geom& g, float hmin, const flow_state& fs, weir& wr) {
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j) {
            const int c = wr.wr_cell(j);
            const side_levels sl = struct_side_levels(g, fs, c, wr.wr_face(s), wr.wr_face_opp(s), hmin);
            float eta_u, eta_d, mu, sgn;
            if (sl.eta_b < sl.eta_a) {
                eta_u = sl.eta_a, eta_d = sl.eta_b, mu = wr.wr_flowcoef(s, 2), sgn = -1.0f;
            } else {
                eta_u = sl.eta_b, eta_d = sl.eta_a, mu = wr.wr_flowcoef(s, 1), sgn = 1.0f;
            }
            const float dd = eta_u - eta_d;
            const float h = std::max(0.0f, eta_u - g.zb(c));  // head over the crest
            const float hs = h + tiny;
            // q = (1 - exp(-8.5 D/H)) mu sqrt(g) H^1.5
            const float e = std::exp(-8.5f * dd / hs);
            const float k = mu * sqrt_g * wr.wr_distcoef(j) * sl.wet * std::sqrt(h);
            const float q0 = h * k;
            wr.wr_q(j) = sgn * (1.0f - e) * q0;
            wr.wr_dq_dn(j) = -sgn * (8.5f * e / hs) * q0;
            wr.wr_dq_up(j) = sgn * (8.5f * e * (hs - dd) / (hs * hs) * q0 + (1.0f - e) * 1.5f * k);
        }
    }
}

struct culvert_q {
    float q = 0.0f, dq_up = 0.0f, dq_dn = 0.0f, area = 0.0f;
};

// Discharge of culvert c from end u (level eta_u, invert zu, entry loss ke)
// to end d (eta_d, zd, exit loss kx), by its flow regime.
culvert_q culvert_regime(const culvert& cv, int c, float eta_u, float eta_d, float zu, float zd, float ke,
                         float kx) {
    culvert_q r;
    const float dh = eta_u - eta_d;
    const float d = cv.cv_height(c);
    const float len = cv.cv_length(c);
    float a, rh;
    if (cv.cv_type(c) == 1) {
        const float rad = cv.cv_radius(c);
        a = pi_f * rad * rad;
        rh = 0.5f * rad;
    } else {
        a = d * cv.cv_width(c);
        rh = 0.5f * a / (d + cv.cv_width(c));
    }
    const bool inlet_submerged = eta_u > 1.5f * d + zu;
    if (eta_d > zd + d) {
        // full flow: Q = A sqrt(2 g dh / (Ke + Kx + f L / (4 Rh)))
        const float k = std::sqrt((2.0f * flow_grav) / (ke + kx + cv.cv_darcy(c) * len / (4.0f * rh))) * a;
        const root_law l = root_head(k, dh);
        r.q = l.q;
        r.dq_up = l.dq;
        r.dq_dn = -r.dq_up;
        r.area = a;
    } else if (inlet_submerged && eta_u > zd + d) {
        // pressure flow, free outlet: Q = A sqrt(2 g Hf / (Ke + 1 + f L / (4 Rh)))
        const float hf = eta_u - zd - d;
        const float k = std::sqrt((2.0f * flow_grav) / (ke + 1.0f + cv.cv_darcy(c) * len / (4.0f * rh))) * a;
        r.q = k * std::sqrt(hf);
        r.dq_up = 0.5f * k / (std::sqrt(hf) + tiny);
        r.dq_dn = 0.0f;
        r.area = a;
    } else {
        // free surface in the barrel at depth y, critical over the inlet's
        // invert; a barrel that rises to an outlet whose crown stands above
        // the water upstream (so it cannot run full there) is controlled at
        // the outlet's invert: y = 2/3 (eta_u - zd), never above the barrel
        const float zc = inlet_submerged ? zd : zu;
        const float y = std::min(d, std::max(0.6666f * (eta_u - zc), eta_d - zd));
        float p, t, dtdy;
        if (cv.cv_type(c) == 1) {
            const float rad = cv.cv_radius(c);
            const float sw = std::sqrt(std::max(0.0f, rad * rad - (y - rad) * (y - rad)));
            const float th = y <= rad ? std::acos((rad - y) / rad) : pi_f - std::acos((y - rad) / rad);
            a = rad * rad * th - (rad - y) * sw;
            p = 2.0f * rad * th;
            t = 2.0f * sw + tiny;
            dtdy = 2.0f * (rad - y) / (sw + tiny);
        } else {
            const float w = cv.cv_width(c);
            a = y * w;
            p = 2.0f * y + w;
            t = w;
            dtdy = 0.0f;
        }
        // critical discharge Qc = A sqrt(g A / T); Manning friction
        const float qc = a * std::sqrt(flow_grav * a / t);
        rh = a / (p + tiny);
        const float n = cv.cv_manning(c);
        const float k = std::sqrt((2.0f * flow_grav) /
                                  (ke + kx + len * (2.0f * flow_grav) * n * n / std::pow(rh, 1.3333f))) *
                        a;
        const root_law l = root_head(k, dh);
        r.q = l.q;
        r.area = a;
        // Q = min(Qc, K sqrt(eta_u - eta_d)): the barrel's friction limits
        // the flow whether or not the water beyond stands above the outlet's
        // invert
        if (qc < r.q) {
            r.q = qc;
            r.dq_up = 0.5f * std::sqrt(flow_grav * a / (t * t * t)) * (3.0f * t * t - a * dtdy);
            r.dq_dn = 0.0f;
        } else {
            r.dq_up = l.dq;
            r.dq_dn = -r.dq_up;
        }
    }
    return r;
}

void culvert_flow(float hmin, const flow_state& fs, culvert& cv) {
    for (int c = 1; c <= cv.nculvert; ++c) {
        const int c1 = cv.cv_cell(c, 1), c2 = cv.cv_cell(c, 2);
        const float eta1 = fs.p(c1) * flow_grav_inv, eta2 = fs.p(c2) * flow_grav_inv;
        const float qold = cv.cv_q(c);
        float qnew = 0.0f, d1 = 0.0f, d2 = 0.0f;
        if (eta1 <= eta2 + tiny && eta2 <= eta1 + tiny) {
            cv.cv_vel(c) = 0.0f;
        } else {
            const bool from1 = eta1 > eta2 + tiny;
            const auto zero_all = [&] { cv.cv_q(c) = cv.cv_dq1(c) = cv.cv_dq2(c) = cv.cv_vel(c) = 0.0f; };
            // a flap gate passes flow from end 1 to end 2 only
            if (!from1 && cv.cv_flap(c) == 1) {
                zero_all();
                continue;
            }
            const float eta_u = from1 ? eta1 : eta2;
            if (eta_u <= std::max(cv.cv_invert1(c), cv.cv_invert2(c)) + hmin) {
                zero_all();
                continue;
            }
            const culvert_q r = from1 ? culvert_regime(cv, c, eta1, eta2, cv.cv_invert1(c), cv.cv_invert2(c),
                                                       cv.cv_entry1(c), cv.cv_exit2(c))
                                      : culvert_regime(cv, c, eta2, eta1, cv.cv_invert2(c), cv.cv_invert1(c),
                                                       cv.cv_entry2(c), cv.cv_exit1(c));
            const float sgn = from1 ? 1.0f : -1.0f;
            qnew = sgn * r.q;
            d1 = sgn * (from1 ? r.dq_up : r.dq_dn);
            d2 = sgn * (from1 ? r.dq_dn : r.dq_up);
            cv.cv_vel(c) = qnew / (r.area + tiny);
        }
        const float wet = static_cast<float>(fs.iwet(c1) * fs.iwet(c2));
        // relaxed by one half over the calls of the step
        cv.cv_q(c) = 0.5f * (qold + qnew) * wet;
        cv.cv_dq1(c) = d1 * wet;
        cv.cv_dq2(c) = d2 * wet;
    }
}

}  // namespace

void struct_flow_gates_weirs(const grid_geom& g, float hmin, const flow_state& fs, struct_state& ss) {
    gate_flow(g, hmin, fs, ss.tg);
    weir_flow(g, hmin, fs, ss.wr);
}

void struct_flow(const grid_geom& g, float hmin, const flow_state& fs, struct_state& ss, bool culverts_only) {
    if (!culverts_only) {
        gate_flow(g, hmin, fs, ss.tg);
        weir_flow(g, hmin, fs, ss.wr);
    }
    culvert_flow(hmin, fs, ss.cv);
}

}  // namespace qel
