#include <cmath>
#include <cstdlib>

#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "hydro/time_weights.hpp"
#include "structures/struct_sides.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

// Outward sign of a face code: +1 towards +y (1) and +x (2), -1 otherwise.
float code_sign(int f) {
    return f == 1 || f == 2 ? 1.0f : -1.0f;
}

// Calls f(j, c, s) for every cell j (cell c) of the METH-1 gates that is
// open and of the METH-1 weirs, with the structure's side codes and q.
template <class F>
void meth1_cells(const struct_state& ss, F&& f) {
    const tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            if (tg.tg_open(j) == 1)
                f(tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tg.tg_q(j), tg.tg_dq_up(j),
                  tg.tg_dq_dn(j));
    }
    const weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j)
            f(wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), wr.wr_q(j), wr.wr_dq_up(j), wr.wr_dq_dn(j));
    }
}

// Jet and outflow loss at the neighbours of a METH-1 structure cell c; every
// link to c is cut.
void jet_terms(const grid_geom& g, int c, int face_a, int face_b, float q, flow_state& fs) {
    const float qp = std::max(0.0f, q), qm = std::max(0.0f, -q);
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int f = g.face_side(k, c);
        const int nb = g.cell2cell(k, c);
        const int kb = g.cell2cell_back(k, c);
        const float len = g.ds(k, c);
        const float qf = f == face_b ? qm : (f == face_a ? qp : 0.0f);
        // momentum of the water leaving the structure: sigma L qf^2 / h; loss L |q|
        const float jet = code_sign(f) * len * qf * qf / fs.h(nb);
        if (f % 2 == 0) {
            fs.su(nb) += jet;
            fs.spu(nb) -= len * std::abs(q);
            fs.spv(nb) -= fs.acoef(kb, nb);
        } else {
            fs.sv(nb) += jet;
            fs.spv(nb) -= len * std::abs(q);
            fs.spu(nb) -= fs.acoef(kb, nb);
        }
        fs.acoef(kb, nb) = 0.0f;
    }
}

// Manning drag g n^2 |u| A / h^(1/3) of an open-channel structure cell and
// its flow-side neighbours.
void channel_drag(const grid_geom& g, int c, int face_a, int face_b, const mat1<float>& flowcoef, int s,
                  float distcoef, flow_state& fs) {
    const side_levels sl = struct_side_levels(g, fs, c, face_a, face_b);
    const float mu = sl.eta_b < sl.eta_a ? flowcoef(s, 2) : flowcoef(s, 1);
    const float n = distcoef * mu;
    const auto drag = [&](int x) {
        const float r = fs.uv(x) * g.areap(x) * static_cast<float>(fs.iwet(x)) * flow_grav * n * n /
                        std::pow(fs.h(x), 0.33333f);
        fs.spu(x) -= r;
        fs.spv(x) -= r;
    };
    drag(c);
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int f = g.face_side(k, c);
        if (f == face_a || f == face_b) drag(g.cell2cell(k, c));
    }
}

}  // namespace

void struct_bound_uv(const grid_geom& g, const flow_ctrl& fc, struct_state& ss, flow_state& fs) {
    const tidegate& tg = ss.tg;
    const weir& wr = ss.wr;
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j) {
            if (tg.tg_open(j) != 1) continue;
            if (tg.tg_meth(s) == 1)
                jet_terms(g, tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tg.tg_q(j), fs);
            else if (tg.tg_meth(s) == 2)
                channel_drag(g, tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tg.tg_flowcoef, s,
                             tg.tg_distcoef(j), fs);
        }
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j) {
            if (wr.wr_meth(s) == 1)
                jet_terms(g, wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), wr.wr_q(j), fs);
            else if (wr.wr_meth(s) == 2)
                channel_drag(g, wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), wr.wr_flowcoef, s,
                             wr.wr_distcoef(j), fs);
        }

    // culvert jet at the outflow end: |V Q| along the end's angle, loss |Q|
    const culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        const float q = cv.cv_q(c);
        const int x = q >= 0.0f ? cv.cv_cell(c, 2) : cv.cv_cell(c, 1);
        const float th = q >= 0.0f ? cv.cv_angle2(c) : cv.cv_angle1(c);
        if (std::abs(th - pi_f) > pi_f) continue;  // no jet at this end
        const float m = std::abs(cv.cv_vel(c) * q);
        fs.su(x) += std::cos(th) * m;
        fs.sv(x) += std::sin(th) * m;
        fs.spu(x) -= std::abs(q);
        fs.spv(x) -= std::abs(q);
    }

    // rubble mounds: time term, pressure gradient and Forchheimer resistance
    // (a + b |u|) g h A; half of it at the neighbours outside the entry
    rubblemound& rm = ss.rm;
    if (rm.nrubble > 0 && rm.rm_entry.size() != static_cast<std::size_t>(g.ncells_total))
        rm_entry_build(g.ncells_total, rm);
    vec1<float>& su_t = fs.src_static[0];
    vec1<float>& sv_t = fs.src_static[1];
    vec1<float>& sp_t = fs.src_static[2];
    for (int s = 1; s <= rm.nrubble; ++s) {
        const float a = rm.rm_acoef(s), b = rm.rm_bcoef(s);
        const int j0 = first_cell(rm.rm_ncell, s), j1 = last_cell(rm.rm_ncell, s);
        for (int j = j0; j <= j1; ++j) {
            const int c = rm.rm_cell(j);
            const float area = g.areap(c);
            if (fc.time_levels == 2) {
                const float x = area / fc.dtime;
                const time_weights w = cell_time_weights(fc, fs, c);
                const float p1 = fs.h1(c) * w.t1 * x;
                const float p2 = fs.h2(c) * w.t2 * x;
                sp_t(c) = p2 - p1;
                su_t(c) = fs.u1(c) * p1 - fs.u2(c) * p2;
                sv_t(c) = fs.v1(c) * p1 - fs.v2(c) * p2;
            } else {
                const float x = fs.h1(c) * area / fc.dtime;
                sp_t(c) = -x;
                su_t(c) = fs.u1(c) * x;
                sv_t(c) = fs.v1(c) * x;
            }
            fs.su(c) = su_t(c) - fs.dpx(c) * fs.h(c) * area;
            fs.sv(c) = sv_t(c) - fs.dpy(c) * fs.h(c) * area;
            const float d = (a + b * fs.uv(c)) * flow_grav * fs.h(c) * area * static_cast<float>(fs.iwet(c));
            fs.spu(c) -= d;
            fs.spv(c) -= d;
            for (int k = 1; k <= g.ncface(c); ++k) {
                const int nb = g.cell2cell(k, c);
                if (nb < 1 || nb > g.ncells) continue;
                if (rm.rm_entry(nb) == s) continue;
                const float dn = (a + b * fs.uv(nb)) * (0.5f * flow_grav) * fs.h(nb) * g.areap(nb) *
                                 static_cast<float>(fs.iwet(nb));
                fs.spu(nb) -= dn;
                fs.spv(nb) -= dn;
            }
        }
    }
}

void struct_bound_pp(const grid_geom& g, const flow_ctrl& fc, struct_state& ss, flow_state& fs) {
    // Gates and weirs: the structure cell c joins its two sides as a node
    // of the system without storage. Through a face of length L on side B
    //     q L + a (pp_nb - pp_c)
    // enters c, and through a face on side A as much leaves it,
    //     q L + a (pp_c - pp_nb),  a = 2 |dq| L / g,
    // so that c's own row (no storage) passes on all it takes: the sink on
    // side B is the source on side A, whatever the solve leaves, and for the
    // cell as a whole the discharge follows q + |dq| (d eta_B - d eta_A).
    vec1<int>& rows = ss.pp_rows;
    if (ss.tg.ntidegate > 0 || ss.wr.nweir > 0) rows = fs.iwet;
    meth1_cells(ss, [&](int c, int face_a, int face_b, float q, float dq_up, float dq_dn) {
        const float d = 2.0f * std::max(std::abs(dq_up), std::abs(dq_dn)) * flow_grav_inv;
        float net = 0.0f;  // explicit inflow to c
        bool linked = false;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            if (f != face_a && f != face_b) continue;
            const int nb = g.cell2cell(k, c);
            const float len = g.ds(k, c);
            const float qf = f == face_b ? q * len : -q * len;  // into c
            fs.su(nb) -= qf;
            net += qf;
            const int kb = g.cell2cell_back(k, c);
            if (d > 0.0f && nb >= 1 && nb <= g.ncells && kb >= 1) {
                fs.acoef(k, c) = d * len;
                fs.acoef(kb, nb) = d * len;
                linked = true;
            }
        }
        if (linked) {
            fs.su(c) = net;
            fs.sp(c) = 0.0f;
            rows(c) = 1;
        }
    });

    // culverts: Q out of end 1 and into end 2; own-level derivative implicit,
    // the other end's with the last correction
    const culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        const int c1 = cv.cv_cell(c, 1), c2 = cv.cv_cell(c, 2);
        const float q = cv.cv_q(c);
        const float d1 = cv.cv_dq1(c) * flow_grav_inv, d2 = cv.cv_dq2(c) * flow_grav_inv;
        fs.su(c1) -= q;
        fs.su(c2) += q;
        fs.sp(c1) -= d1;
        fs.su(c1) -= d2 * fs.pp(c2);
        fs.sp(c2) += d2;
        fs.su(c2) += d1 * fs.pp(c1);
    }

    // rubble mounds: the solid fraction (1 - n) of the cell stores no water.
    // The cell's storage term -A (t0 p - t1 p1* + t2 p2*) / (g dt), with the
    // old levels p1*, p2* its continuity starts from (a cell that has just
    // wetted starts from the water it holds, g (zb + h1), not from the
    // level it followed while dry), is sp0p t0 p + su0p; the solid takes
    // X (t0 p - t1 p1* + t2 p2*) of it back, X = (1 - n) A / (g dt).
    const rubblemound& rm = ss.rm;
    const vec1<float>& sp0p = fs.src_static[3];
    const vec1<float>& su0p = fs.src_static[4];
    const bool three = fc.time_levels == 2;
    for (int s = 1; s <= rm.nrubble; ++s)
        for (int j = first_cell(rm.rm_ncell, s); j <= last_cell(rm.rm_ncell, s); ++j) {
            const int c = rm.rm_cell(j);
            if (fs.iwet(c) != 1) continue;
            const float solid = 1.0f - rm.rm_poros(s);
            const float t0 = three ? cell_time_weights(fc, fs, c).t0 : 1.0f;
            fs.sp(c) -= solid * sp0p(c);
            fs.su(c) -= solid * (t0 * sp0p(c) * fs.p(c) + su0p(c));
        }
}

void struct_pp_solved(const grid_geom& g, struct_state& ss, flow_state& fs) {
    if (ss.pp_rows.size() != fs.iwet.size()) return;
    // q of a linked cell c: what entered it from side B in the solve,
    //     sum_B (q L + a (pp_nb - pp_c)) / sum_B L.
    const auto moved = [&](int c, int face_b, float& q) {
        if (ss.pp_rows(c) != 1 || fs.iwet(c) != 0) return;
        float in = 0.0f, len = 0.0f;
        for (int k = 1; k <= g.ncface(c); ++k) {
            if (g.face_side(k, c) != face_b) continue;
            const float l = g.ds(k, c);
            in += q * l + fs.acoef(k, c) * (fs.pp(g.cell2cell(k, c)) - fs.pp(c));
            len += l;
        }
        if (len > 0.0f) q = in / len;
        fs.pp(c) = 0.0f;
    };
    tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            if (tg.tg_open(j) == 1) moved(tg.tg_cell(j), tg.tg_face_opp(s), tg.tg_q(j));
    }
    weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j)
            moved(wr.wr_cell(j), wr.wr_face_opp(s), wr.wr_q(j));
    }
}

const vec1<int>& struct_pp_rows(const struct_state& ss, const flow_state& fs) {
    return ss.pp_rows.size() == fs.iwet.size() ? ss.pp_rows : fs.iwet;
}

void struct_velface(const grid_geom& g, const struct_state& ss, flow_state& fs) {
    // The water of a METH-1 gate or weir passes between the two flow-side
    // neighbours of its cell as a source and a sink, not through their faces
    // to it (flux 0). Their velocities normal to those faces are set to carry
    // the structure's discharge q L (from side B to side A for q > 0) over
    // the face of length L: u_n = s_A q / h, s_A the sign of side A's normal.
    // The tangential velocity stays as the step made it.
    meth1_cells(ss, [&](int c, int face_a, int face_b, float q, float, float) {
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            if (f != face_a && f != face_b) continue;
            const int nb = g.cell2cell(k, c);
            if (nb < 1 || nb > g.ncells || fs.iwet(nb) != 1) continue;
            const float un = code_sign(face_a) * q / fs.h(nb);
            if (f % 2 == 0)
                fs.u(nb) = un;
            else
                fs.v(nb) = un;
        }
    });
}

void struct_link_eddyvis(const grid_geom& g, const struct_state& ss, eddy_links& links) {
    if (ss.rm.nrubble > 0) links.struct_eddyvis = [&g, &ss](flow_state& fs) { struct_eddyvis(g, ss, fs); };
}

void struct_eddyvis(const grid_geom& g, const struct_state& ss, flow_state& fs) {
    const rubblemound& rm = ss.rm;
    for (int s = 1; s <= rm.nrubble; ++s)
        for (int j = first_cell(rm.rm_ncell, s); j <= last_cell(rm.rm_ncell, s); ++j) {
            const int c = rm.rm_cell(j);
            for (int k = 1; k <= g.ncface(c); ++k) {
                const int nb = g.cell2cell(k, c);
                fs.visk(k, c) = 0.0f;
                if (nb >= 1) fs.visk(g.cell2cell_back(k, c), nb) = 0.0f;
            }
        }
}

}  // namespace qel
