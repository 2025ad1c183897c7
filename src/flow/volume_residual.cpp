#include "flow/volume_residual.hpp"

#include <cstddef>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "flow/drying_water.hpp"
#include "hydro/time_weights.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

namespace {

float share_at(std::span<const float> share, int i) {
    return share.size() >= static_cast<std::size_t>(i) ? share[static_cast<std::size_t>(i) - 1] : 1.0f;
}

// Faces of cell j towards active cells that store water.
int storing_faces(const grid_geom& g, std::span<const float> share, int j) {
    int n = 0;
    for (int k = 1; k <= g.ncface(j); ++k) {
        const int nb = g.cell2cell(k, j);
        if (nb >= 1 && nb <= g.ncells && share_at(share, nb) > 0.0f) ++n;
    }
    return n;
}

// The rain that the neighbours of cell i which store no water (the dry
// cells of gates and weirs) pass on to it, as a depth over its area: each
// such neighbour j gives R A_j / n_j through each of its n_j faces towards
// cells that store water.
float rain_passed_to(const grid_geom& g, std::span<const float> share, float rain, int i) {
    if (share.empty()) return 0.0f;
    float v = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i);
        if (j < 1 || j > g.ncells || share_at(share, j) > 0.0f) continue;
        v += rain * g.areap(j) / static_cast<float>(storing_faces(g, share, j));
    }
    return v / g.areap(i);
}

}  // namespace

void flow_volres(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, vec1<float>& res) {
    const int n = g.ncells;
    const float dt = fc.dtime;
    const bool three_level = fc.time_levels != 1 && fs.h2.size() == fs.h.size();
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        float out = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) out += fs.flux(k, i);
        const float dh = three_level ? static_cast<float>(three_level_change(cell_time_weights(fc, fs, i),
                                                                             fs.h(i), fs.h1(i), fs.h2(i)))
                                     : fs.h(i) - fs.h1(i);
        res(i) = dh * g.areap(i) + dt * out;
    });
    if (fs.rain_got.size() != static_cast<std::size_t>(n)) return;
    each_cell(1, n, work_kind::light_cells,
              [&](int i) { res(i) = res(i) - g.areap(i) * (fs.rain_got(i) - fs.evap_got(i)); });
}

namespace {

// Adds the depth d (m, over the area of active cell i that stores water, s
// its storing share) to the water the cell holds; dp is the pressure of the
// step's own depth, g R or -g E. A dry cell's pressure follows the step,
// p += dp (its level follows its wet neighbours, not its water), and it
// holds the water in its depth, h = max(hmin, h + d / s), until it wets. A
// wet cell's pressure and depth move by d / s; `whole` (s = 1 and d the
// step's own depth) takes p += dp and h = max(hmin, p / g - zb). With three
// time levels the water d / s a cell takes is its storage term's,
// t0 dh = d / s: its depth (and a wet cell's level) rises by d / (s t0), t0
// the weight of the cell's new level (1 with two levels). A dry cell's
// depth then carries on its storage term without faces, t0 h - t1 h1 + t2
// h2 = 0 (dry_cells_keep_depth); a wet cell's level the step's close would
// otherwise move back by d (t0 - 1) / (s t0), which it took as water its
// faces did not carry and repeated a rainy step at half its length. A dry
// cell's depth is kept above dry_floor: hmin, or with three levels the
// floor dry_cells_keep_depth keeps (a cell that dries may hold less than
// hmin, and raising it to hmin made the difference).
void hold_depth(const grid_geom& g, float hmin, float dry_floor, float d, float s, bool whole, float dp, float t0,
                int i, flow_state& fs) {
    if (fs.iwet(i) != 1) {
        fs.p(i) = fs.p(i) + dp;
        const float h = fs.h(i) + (whole ? dp * flow_grav_inv : d / s) / t0;
        fs.h(i) = dry_floor > h ? dry_floor : h;
        return;
    }
    if (whole) {
        fs.p(i) = fs.p(i) + dp / t0;
        fs.eta(i) = fs.p(i) * flow_grav_inv;
        const float h = fs.eta(i) - g.zb(i);
        fs.h(i) = hmin > h ? hmin : h;
        return;
    }
    const float dh = d / s / t0;
    fs.p(i) = fs.p(i) + flow_grav * dh;
    fs.eta(i) = fs.p(i) * flow_grav_inv;
    const float h = fs.h(i) + dh;
    fs.h(i) = hmin > h ? hmin : h;
}

// A ghost cell's level follows the rain (or evaporation) of the cells it
// borders: p += dp, and a wet ghost's level and depth with it.
void ghost_depth(const grid_geom& g, float hmin, float dp, int i, flow_state& fs) {
    fs.p(i) = fs.p(i) + dp;
    if (fs.iwet(i) != 1) return;
    fs.eta(i) = fs.p(i) * flow_grav_inv;
    const float h = fs.eta(i) - g.zb(i);
    fs.h(i) = hmin > h ? hmin : h;
}

// The step's rain and evaporation of each active cell, sized at the first
// call of a run.
void size_rain_records(int nact, flow_state& fs) {
    if (fs.rain_got.size() == static_cast<std::size_t>(nact)) return;
    fs.rain_got.assign(static_cast<std::size_t>(nact), 0.0f);
    fs.evap_got.assign(static_cast<std::size_t>(nact), 0.0f);
    fs.rain_dh.assign(static_cast<std::size_t>(nact), 0.0f);
}

}  // namespace

void flow_rain(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
               std::span<const float> share, flow_state& fs) {
    const float dp = flow_grav * fc.ramp * met.rain_rate * fc.dtime / 3600.0f;
    // The depth of rain R of the step over a cell's area.
    const float rain = fc.ramp * met.rain_rate * fc.dtime / 3600.0f;
    const bool three = fc.time_levels == 2;
    const float dry_floor = fc.weighting > 1.0e-4f ? dry_depth_floor(hp.hmin) : hp.hmin;
    const int nact = g.ncells;
    const float hmin = hp.hmin;
    size_rain_records(nact, fs);
    each_cell(1, g.ncells_total, work_kind::flow_cells, [&](int i) {
        if (i > nact) return ghost_depth(g, hmin, dp, i, fs);
        fs.evap_got(i) = 0.0f;
        const float s = share_at(share, i);
        if (!(s > 0.0f)) {
            // A cell that stores no water (the dry cell of a gate or weir)
            // passes its rain to its neighbours that do.
            fs.p(i) = fs.p(i) + dp;
            fs.rain_got(i) = fs.rain_dh(i) = 0.0f;
            return;
        }
        // The cell takes its own rain and what its neighbours pass on.
        const float r = rain + rain_passed_to(g, share, rain, i);
        hold_depth(g, hmin, dry_floor, r, s, s == 1.0f && r == rain, dp, three ? cell_time_weights(fc, fs, i).t0 : 1.0f,
                   i, fs);
        fs.rain_got(i) = r;
        fs.rain_dh(i) = r / s;
    });
}

void flow_evap(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
               std::span<const float> share, flow_state& fs) {
    const float dp = -flow_grav * fc.ramp * met.evap_rate * fc.dtime / 3600.0f;
    // The depth of evaporation E of the step over a cell's area.
    const float evap = fc.ramp * met.evap_rate * fc.dtime / 3600.0f;
    const bool three = fc.time_levels == 2;
    const float dry_floor = fc.weighting > 1.0e-4f ? dry_depth_floor(hp.hmin) : hp.hmin;
    const int nact = g.ncells;
    const float hmin = hp.hmin;
    size_rain_records(nact, fs);
    each_cell(1, g.ncells_total, work_kind::flow_cells, [&](int i) {
        if (i > nact) return ghost_depth(g, hmin, dp, i, fs);
        const float s = share_at(share, i);
        if (!(s > 0.0f)) {
            // nothing evaporates from a cell that stores no water
            fs.evap_got(i) = 0.0f;
            return;
        }
        // e = min(E, s (h - hmin)): no more than the water the cell holds
        // above its floor.
        const float held = s * (fs.h(i) - hmin);
        const float e = evap < held ? evap : (held > 0.0f ? held : 0.0f);
        hold_depth(g, hmin, dry_floor, -e, s, s == 1.0f && e == evap, dp, three ? cell_time_weights(fc, fs, i).t0 : 1.0f,
                   i, fs);
        fs.evap_got(i) = e;
        fs.rain_dh(i) -= e / s;
    });
}

}  // namespace qel
