#include <algorithm>
#include <cmath>

#include "structures/struct_sides.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

// f(cell, face_a, face_b, q) for the cells of the open METH-1 tide gates
// and the METH-1 weirs, q the cell's discharge (per unit face length, from
// side B to side A for q > 0).
template <class F>
void each_side_cell(struct_state& ss, F&& f) {
    tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            if (tg.tg_open(j) == 1) f(tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tg.tg_q(j));
    }
    weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j)
            f(wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), wr.wr_q(j));
    }
}

// The link of gate or weir cell c of discharge q (per unit face length,
// from side B to side A for q > 0): it draws q L_k from each neighbour of
// the giving side and feeds the taking side's neighbours q L_k, scaled so
// that the two sides' weights agree.
void add_side_link(const grid_geom& g, int c, int face_a, int face_b, float& q, struct_state& ss) {
    cell_links& links = ss.floor_links;
    const int give = q >= 0.0f ? face_b : face_a, take = q >= 0.0f ? face_a : face_b;
    float len_give = 0.0f, len_take = 0.0f;
    for (int k = 1; k <= g.ncface(c); ++k) {
        if (g.cell2cell(k, c) < 1) continue;
        if (g.face_side(k, c) == give) len_give += g.ds(k, c);
        if (g.face_side(k, c) == take) len_take += g.ds(k, c);
    }
    if (!(len_give > 0.0f) || !(len_take > 0.0f)) return;
    links.add_link(std::abs(q));
    ss.floor_records.push_back({&q, nullptr});
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb < 1) continue;
        if (g.face_side(k, c) == give) links.add_end(nb, g.ds(k, c));
        if (g.face_side(k, c) == take) links.add_end(nb, -g.ds(k, c) * len_give / len_take);
    }
}

// Water (m^3/s) cell i can give in a step of dt without falling below its
// floor: what it held above hmin at the start, (h1 - hmin) A / dt, plus its
// net inflow through its faces at the current fluxes.
float can_give(const grid_geom& g, float hmin, float dt, const flow_state& fs, int i) {
    if (i < 1 || i > g.ncells) return 1.0e30f;
    float in = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) in -= fs.flux(k, i);
    const float held = fs.h1(i) - hmin;
    const float v = (held > 0.0f ? held : 0.0f) * g.areap(i) / dt + in;
    return v > 0.0f ? v : 0.0f;
}

// The discharge q (per unit face length, from side B to side A for q > 0)
// of gate or weir cell c cut to what the cells on its giving side can give.
// The derivatives of the discharge are left as they are: holding a cut
// discharge fixed through the iteration (derivatives 0) lets a draining
// marsh diverge.
void cap_side(const grid_geom& g, float hmin, float dt, const flow_state& fs, int c, int face_a, int face_b,
              float& q) {
    const int give = q >= 0.0f ? face_b : face_a;
    float cap = 1.0e30f;
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb < 1 || g.face_side(k, c) != give || !(g.ds(k, c) > 0.0f)) continue;
        cap = std::min(cap, can_give(g, hmin, dt, fs, nb) / g.ds(k, c));
    }
    if (std::abs(q) <= cap) return;
    q = q >= 0.0f ? cap : -cap;
}

}  // namespace

void struct_flow_cap(const grid_geom& g, float hmin, float dt, const flow_state& fs, struct_state& ss) {
    if (!(dt > 0.0f) || fs.h1.size() < fs.h.size()) return;
    each_side_cell(ss, [&](int c, int face_a, int face_b, float& q) {
        cap_side(g, hmin, dt, fs, c, face_a, face_b, q);
    });
    culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        const float q = cv.cv_q(c);
        const float cap = can_give(g, hmin, dt, fs, q >= 0.0f ? cv.cv_cell(c, 1) : cv.cv_cell(c, 2));
        if (std::abs(q) <= cap) continue;
        const float k = cap / std::abs(q);
        cv.cv_q(c) = q * k;
        cv.cv_vel(c) *= k;
    }
}

cell_links& struct_floor_links(const grid_geom& g, struct_state& ss) {
    cell_links& links = ss.floor_links;
    links.clear();
    ss.floor_records.clear();
    each_side_cell(
        ss, [&](int c, int face_a, int face_b, float& q) { add_side_link(g, c, face_a, face_b, q, ss); });
    culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        // Q out of end 1 into end 2 (or back for Q < 0)
        const float q = cv.cv_q(c);
        links.add_link(std::abs(q));
        ss.floor_records.push_back({&cv.cv_q(c), &cv.cv_vel(c)});
        links.add_end(cv.cv_cell(c, 1), q >= 0.0f ? 1.0f : -1.0f);
        links.add_end(cv.cv_cell(c, 2), q >= 0.0f ? -1.0f : 1.0f);
    }
    return links;
}

void struct_floor_kept(struct_state& ss) {
    const cell_links& links = ss.floor_links;
    for (std::size_t l = 0; l < links.size() && l < ss.floor_records.size(); ++l) {
        const float k = links.keep[l];
        if (k == 1.0f) continue;
        for (float* v : ss.floor_records[l])
            if (v != nullptr) *v *= k;
    }
}

}  // namespace qel
