#include "structures/struct_dry_side.hpp"

#include <algorithm>

#include "control/gravity.hpp"
#include "structures/struct_sides.hpp"

namespace qel {

namespace {

// Depth of the water dry cell i holds, never below the floor hmin: h1 when
// it was dry at the end of the last step (its level followed its
// neighbours), else its depth now.
float held_depth(float hmin, const flow_state& fs, int i) {
    const bool steps = fs.iwet1.size() >= fs.h.size() && fs.h1.size() >= fs.h.size();
    const float d = steps && fs.iwet1(i) == 0 ? fs.h1(i) : fs.h(i);
    return d > hmin ? d : hmin;
}

// Level (m) of the water dry cell i holds.
float held_level(const grid_geom& g, float hmin, const flow_state& fs, int i) {
    return g.zb(i) + held_depth(hmin, fs, i);
}

// Wets dry cell i at the level of the water it holds, zb + h (h1 for a
// cell dry at the end of the last step, whose level followed its
// neighbours; for one that has just dried its level, raised to the floor).
void wet_at_held_level(const grid_geom& g, float hmin, flow_state& fs, int i) {
    if (fs.iwet(i) == 1) return;
    const float d = held_depth(hmin, fs, i);
    fs.h(i) = d;
    fs.p(i) = flow_grav * (g.zb(i) + d);
    fs.iwet(i) = 1;
}

struct side_state {
    int n = 0, wet = 0;
    float level = 0.0f;  // mean level of the neighbours (m)
};

side_state side_of(const grid_geom& g, const flow_state& fs, int c, int face) {
    side_state s;
    for (int k = 1; k <= g.ncface(c); ++k) {
        if (g.face_side(k, c) != face) continue;
        const int nb = g.cell2cell(k, c);
        if (nb < 1) continue;
        ++s.n;
        s.wet += fs.iwet(nb);
        s.level += fs.p(nb) * flow_grav_inv;
    }
    if (s.n > 0) s.level /= static_cast<float>(s.n);
    return s;
}

// Gate or weir cell c between sides A (face_a) and B (face_b): the dry
// neighbours on one side take water from the other side when that side is
// wet throughout and stands above the crest or floor zb(c) and above the
// level of the water they hold; a one-way structure feeds side A only. Both
// sides wet: their cells are held. Any head over the crest or floor, and
// over the water held beyond it, feeds: the discharge grows from zero with
// that head, and a river spilling over a sill settles at the head that
// passes it, which may be less than hmin. (A dry cell waiting for hmin of
// head beyond the water it held let a lagoon rise that much above a channel
// cell on the sill before the gate passed anything, and the gate then
// passed twice the river until the lagoon had sunk back.)
void feed_across(const grid_geom& g, float hmin, int c, int face_a, int face_b, bool one_way, flow_state& fs,
                 std::vector<int>& held) {
    for (const auto& [up, down] : {std::pair{face_a, face_b}, std::pair{face_b, face_a}}) {
        if (one_way && up == face_a) continue;
        const side_state u = side_of(g, fs, c, up);
        if (u.n == 0 || u.wet < u.n || !(u.level > g.zb(c))) continue;
        for (int k = 1; k <= g.ncface(c); ++k) {
            if (g.face_side(k, c) != down) continue;
            const int nb = g.cell2cell(k, c);
            if (nb < 1 || nb > g.ncells || fs.iwet(nb) == 1) continue;
            if (u.level > held_level(g, hmin, fs, nb)) wet_at_held_level(g, hmin, fs, nb);
        }
    }
    const side_state a = side_of(g, fs, c, face_a), b = side_of(g, fs, c, face_b);
    if (a.n == 0 || b.n == 0 || a.wet < a.n || b.wet < b.n) return;
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int f = g.face_side(k, c);
        const int nb = g.cell2cell(k, c);
        if ((f == face_a || f == face_b) && nb >= 1 && nb <= g.ncells) held.push_back(nb);
    }
}

}  // namespace

void struct_feed_dry(const grid_geom& g, float hmin, struct_state& ss, flow_state& fs, vec1<int>& held) {
    std::vector<int>& cells = ss.held_cells;
    for (const int i : cells) held(i) = 0;
    cells.clear();

    const tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            if (tg.tg_open(j) == 1)
                feed_across(g, hmin, tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tidegate_one_way(tg, s),
                            fs, cells);
    }
    const weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j)
            feed_across(g, hmin, wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), false, fs, cells);
    }

    const culvert& cv = ss.cv;
    for (int s = 1; s <= cv.nculvert; ++s) {
        const int c1 = cv.cv_cell(s, 1), c2 = cv.cv_cell(s, 2);
        const float top = std::max(cv.cv_invert1(s), cv.cv_invert2(s));
        const bool flap = cv.cv_flap(s) == 1;
        // from end u into dry end d (a flap gate passes end 1 to end 2 only)
        const auto feed = [&](int u, int d) {
            if (fs.iwet(u) != 1 || fs.iwet(d) == 1) return;
            const float eta_u = fs.p(u) * flow_grav_inv;
            if (eta_u > std::max(top, held_level(g, hmin, fs, d)) + hmin) wet_at_held_level(g, hmin, fs, d);
        };
        feed(c1, c2);
        if (!flap) feed(c2, c1);
        if (fs.iwet(c1) == 1 && fs.iwet(c2) == 1 && (!flap || fs.p(c1) >= fs.p(c2))) {
            cells.push_back(c1);
            cells.push_back(c2);
        }
    }
    for (const int i : cells) held(i) = 1;
}

}  // namespace qel
