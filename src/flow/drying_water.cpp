#include "flow/drying_water.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "hydro/time_weights.hpp"

namespace qel {

namespace {

// Shares out what cell i draws among its wet neighbours: in proportion to
// the water each holds above its floor, above(nb); where every wet
// neighbour stands at its floor (a drying front: it dries next), alike
// from each, the water behind them then giving what they lack. Calls
// give(k, nb, w / sum) for each face k that gives; false where no
// neighbour is wet.
template <class Wet, class Above, class Give>
bool share_draw(const grid_geom& g, int i, const Wet& wet, const Above& above, const Give& give) {
    float sum = 0.0f;
    int nwet = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
        sum += above(g.cell2cell(k, i));
        nwet += wet(g.cell2cell(k, i)) ? 1 : 0;
    }
    if (nwet == 0) return false;
    const bool alike = !(sum > 0.0f);
    if (alike) sum = static_cast<float>(nwet);
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        const float w = alike ? (wet(nb) ? 1.0f : 0.0f) : above(nb);
        if (w == 0.0f) continue;
        give(k, nb, w / sum);
    }
    return true;
}

}  // namespace

void dry_cells_keep_depth(const grid_geom& g, const flow_ctrl& fc, float hmin, flow_state& fs) {
    if (fs.iwet1.size() < fs.h.size() || fs.h1.size() < fs.h.size()) return;
    if (fc.time_levels == 2 && fs.h2.size() >= fs.h.size()) {
        // h = h1 - (t2/t0) (h2 - h1): t0 h - t1 h1 + t2 h2 = 0
        const float floor = dry_depth_floor(hmin);
        if (fs.dry_lack.size() != fs.h.size()) fs.dry_lack.resize(fs.h.size());
        each_cell(1, g.ncells, work_kind::light_cells, [&](int i) {
            fs.dry_lack(i) = 0.0f;
            if (fs.iwet(i) != 0) return;
            const time_weights w = cell_time_weights(fc, fs, i);
            const float r = w.t2 / w.t0;
            const float h = fs.h1(i) - r * (fs.h2(i) - fs.h1(i));
            fs.h(i) = h > floor ? h : floor;
            // the water the floor gave it, t0 (floor - h)
            if (h < floor) fs.dry_lack(i) = w.t0 * (floor - h);
        });
        return;
    }
    if (!fs.dry_lack.empty()) fs.dry_lack.fill(0.0f);
    each_cell(1, g.ncells, work_kind::light_cells, [&](int i) {
        if (fs.iwet(i) == 0 && fs.iwet1(i) == 0) fs.h(i) = fs.h1(i);
    });
}

double dry_cells_draw(const grid_geom& g, const flow_ctrl& fc, float hmin, flow_state& fs,
                      std::span<const float> share) {
    const int n = g.ncells;
    fs.drew_cells.clear();
    if (fc.time_levels != 2 || fs.dry_lack.size() < static_cast<std::size_t>(n)) return 0.0;
    const auto share_of = [&](int i) {
        const std::size_t k = static_cast<std::size_t>(i);
        return share.size() >= k ? share[k - 1] : 1.0f;
    };
    // A wet active cell that stores water, and the water it holds above
    // the floor, d - hmin.
    const auto wet = [&](int nb) { return nb >= 1 && nb <= n && fs.iwet(nb) == 1 && share_of(nb) > 0.0f; };
    const auto above = [&](int nb) {
        if (!wet(nb)) return 0.0f;
        const float a = fs.p(nb) * flow_grav_inv - g.zb(nb) - hmin;
        return a > 0.0f ? a : 0.0f;
    };
    const double dt = fc.dtime;
    double drawn = 0.0;
    for (int i = 1; i <= n; ++i) {
        const float lack = fs.dry_lack(i);
        if (!(lack > 0.0f) || fs.iwet(i) != 0) continue;
        fs.dry_lack(i) = 0.0f;
        // a cell that stores no water (a dry structure cell) keeps none
        const float s = share_of(i);
        if (!(s > 0.0f)) continue;
        // V = t0 (floor - h) A s over the step, F = -V / dt into the cell;
        // the drain then takes what a neighbour at its floor lacks from the
        // cells it drained into
        const double v = static_cast<double>(lack) * g.areap(i) * s;
        const bool drew = share_draw(g, i, wet, above, [&](int k, int nb, float part) {
            const double dv = v * part;
            fs.flux(k, i) -= static_cast<float>(dv / dt);
            fs.flux(g.cell2cell_back(k, i), nb) = -fs.flux(k, i);
            // the neighbour's level drops by dv / (A s t0)
            const float t0 = cell_time_weights(fc, fs, nb).t0;
            fs.p(nb) -= static_cast<float>(flow_grav * dv / (static_cast<double>(g.areap(nb)) * share_of(nb) * t0));
            const float h = fs.p(nb) * flow_grav_inv - g.zb(nb);
            fs.h(nb) = hmin > h ? hmin : h;
            drawn += dv;
        });
        if (drew) fs.drew_cells.push_back(i);
    }
    return drawn;
}

double drain_to_floor(const grid_geom& g, float hmin, float dt, float t0, flow_state& fs, cell_links* links,
                      std::span<const float> share, const flow_ctrl* fc) {
    const int n = g.ncells;
    // The area of cell i that stores water, A s (s: the storing share, 1
    // but at structures; a cell that stores none takes its whole area).
    const auto storing_area = [&](int i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const float s = share.size() >= k ? share[k - 1] : 1.0f;
        return s > 0.0f ? g.areap(i) * s : g.areap(i);
    };
    double moved = 0.0;
    // Most steps drain no cell below the floor: nothing to do.
    const bool below = reduce_cells(
        1, n, work_kind::light_cells, false,
        [&](bool& b, int i) { b = b || (fs.iwet(i) == 1 && fs.p(i) * flow_grav_inv - g.zb(i) < hmin); },
        or_into);
    if (!below) return moved;
    // Each pass decides every cut from the state at its start and then
    // applies them all, so the result does not depend on the order of the
    // cells. A cut lowers the cells downstream, which may then lie below the
    // floor themselves; a handful of passes settles every chain of cells.
    // Only a cell whose level a pass changed can be cut in the next one, so
    // each pass looks at those cells alone (in the order of their numbers).
    std::vector<int>& cells = fs.drain_cells;
    std::vector<float>& cut = fs.drain_cut;
    std::vector<double>& dv = fs.drain_dv;
    // With three time levels (t0 > 1) the storage term carries on the fall
    // of a cell's level without any outflow, t0 h = t1 h1 - t2 h2 - dt sum F / A:
    // a cell whose level fell in the last step may end below the floor with
    // less outflow than it lacks, or none. The rest it draws from its wet
    // neighbours that hold water above the floor; the second half of the
    // cut buffer holds these draws (m^3/s). So does, with the per-cell
    // forms, a cell that wets holding less than the floor (a dry cell
    // keeps the water of its storage term, which may lie below hmin): its
    // continuity starts from that water, and its depth, held at the floor
    // with its level below it, made the difference.
    const bool per_cell = fc != nullptr && fc->time_levels == 2;
    const auto t0_of = [&](int i) { return per_cell ? cell_time_weights(*fc, fs, i).t0 : t0; };
    const bool draws = per_cell || t0 > 1.0f;
    const std::size_t n1 = static_cast<std::size_t>(n) + 1;
    cut.assign(draws ? 2 * n1 : n1, 0.0f);
    float* draw = cut.data() + (draws ? n1 : 0);
    dv.assign(static_cast<std::size_t>(n) + 1, 0.0);
    cells.clear();
    for (int i = 1; i <= n; ++i)
        if (fs.iwet(i) == 1 && fs.p(i) * flow_grav_inv - g.zb(i) < hmin) cells.push_back(i);
    // Outflow of each cell through the links (structures) that draw from it.
    const std::size_t nlinks = links != nullptr ? links->size() : 0;
    std::vector<float>& link_out = fs.drain_link_out;
    if (nlinks > 0) link_out.assign(static_cast<std::size_t>(n) + 1, 0.0f);
    const auto each_end = [&](std::size_t l, auto&& f) {
        for (int e = links->first[l]; e < links->first[l + 1]; ++e)
            f(links->cell[static_cast<std::size_t>(e)], links->w[static_cast<std::size_t>(e)]);
    };
    // A face towards a dry active cell carries only the water that cell
    // draws (dry_cells_draw): it is not cut, the cell keeps what it drew.
    const auto cut_face = [&](int k, int i) {
        const int nb = g.cell2cell(k, i);
        return fs.flux(k, i) > 0.0f && !(nb >= 1 && nb <= n && fs.iwet(nb) == 0);
    };
    for (int pass = 0; pass < 50 && !cells.empty(); ++pass) {
        bool any = false;
        for (std::size_t l = 0; l < nlinks; ++l)
            each_end(l, [&](int c, float w) {
                if (w > 0.0f && c >= 1 && c <= n) link_out[static_cast<std::size_t>(c)] += w * links->q[l];
            });
        for (const int i : cells) {
            cut[static_cast<std::size_t>(i)] = 0.0f;
            if (fs.iwet(i) != 1) continue;
            const float d = fs.p(i) * flow_grav_inv - g.zb(i);
            if (!(d < hmin)) continue;
            float out = nlinks > 0 ? link_out[static_cast<std::size_t>(i)] : 0.0f;
            for (int k = 1; k <= g.ncface(i); ++k)
                if (cut_face(k, i)) out += fs.flux(k, i);
            if (!(out > 0.0f) && !draws) continue;
            // Outflow (m^3/s) the cell lacks to end at the floor:
            //   (hmin - d) A s t0 / dt, as a share of its outflow.
            const float lack = (hmin - d) * storing_area(i) * t0_of(i) / dt;
            if (out > 0.0f) cut[static_cast<std::size_t>(i)] = lack < out ? lack / out : 1.0f;
            if (draws && lack > out) draw[static_cast<std::size_t>(i)] = out > 0.0f ? lack - out : lack;
            any = true;
        }
        for (std::size_t l = 0; l < nlinks; ++l)
            each_end(l, [&](int c, float) {
                if (c >= 1 && c <= n) link_out[static_cast<std::size_t>(c)] = 0.0f;
            });
        if (!any) break;
        // The cut of the links: a link gives each cell it draws from at
        // least that cell's share, and the cells it feeds receive as much
        // less (its weights sum to 0).
        std::vector<int>& next = fs.drain_next;
        next.clear();
        for (std::size_t l = 0; l < nlinks; ++l) {
            float s = 0.0f;
            each_end(l, [&](int c, float w) {
                if (w > 0.0f && c >= 1 && c <= n) s = std::max(s, cut[static_cast<std::size_t>(c)]);
            });
            if (!(s > 0.0f)) continue;
            const float dq = s * links->q[l];
            links->q[l] -= dq;
            links->keep[l] *= 1.0f - s;
            each_end(l, [&](int c, float w) {
                const double v = static_cast<double>(w) * static_cast<double>(dq) * dt;
                if (w > 0.0f) moved += v;
                if (c < 1 || c > n) return;
                dv[static_cast<std::size_t>(c)] += v;
                next.push_back(c);
            });
        }
        for (const int i : cells) {
            const float s = cut[static_cast<std::size_t>(i)];
            if (s == 0.0f) continue;
            // The cell's velocity is what drove its outflow: it runs as its
            // faces let the water go, s less.
            fs.u(i) *= 1.0f - s;
            fs.v(i) *= 1.0f - s;
            for (int k = 1; k <= g.ncface(i); ++k) {
                if (!cut_face(k, i)) continue;
                const float f = fs.flux(k, i);
                const float df = s * f;
                const int nb = g.cell2cell(k, i);
                fs.flux(k, i) = f - df;
                fs.flux(g.cell2cell_back(k, i), nb) = -fs.flux(k, i);
                // The cell keeps the water, the neighbour receives that
                // much less.
                dv[static_cast<std::size_t>(i)] += static_cast<double>(df) * dt;
                if (nb <= n) dv[static_cast<std::size_t>(nb)] -= static_cast<double>(df) * dt;
                moved += static_cast<double>(df) * dt;
            }
        }
        // The rest a cell lacks comes from its wet active neighbours, in
        // proportion to the water each holds above the floor, d - hmin.
        for (const int i : cells) {
            if (!draws) break;
            const float r = draw[static_cast<std::size_t>(i)];
            if (r == 0.0f) continue;
            draw[static_cast<std::size_t>(i)] = 0.0f;
            const auto wet = [&](int nb) { return nb >= 1 && nb <= n && fs.iwet(nb) == 1; };
            const auto above = [&](int nb) {
                if (!wet(nb)) return 0.0f;
                const float a = fs.p(nb) * flow_grav_inv - g.zb(nb) - hmin;
                return a > 0.0f ? a : 0.0f;
            };
            // (where every wet neighbour stands at its floor too, the next
            // pass draws what they then lack from the water behind them)
            const bool drew = share_draw(g, i, wet, above, [&](int k, int nb, float part) {
                const float df = r * part;
                fs.flux(k, i) -= df;
                fs.flux(g.cell2cell_back(k, i), nb) = -fs.flux(k, i);
                dv[static_cast<std::size_t>(i)] += static_cast<double>(df) * dt;
                dv[static_cast<std::size_t>(nb)] -= static_cast<double>(df) * dt;
                moved += static_cast<double>(df) * dt;
                next.push_back(nb);
            });
            if (drew) next.push_back(i);
        }
        // The cells whose level moved: the cut ones, their neighbours and
        // the ends of the cut links.
        for (const int i : cells) {
            if (cut[static_cast<std::size_t>(i)] == 0.0f) continue;
            next.push_back(i);
            for (int k = 1; k <= g.ncface(i); ++k)
                if (const int nb = g.cell2cell(k, i); nb <= n) next.push_back(nb);
        }
        for (const int i : cells) cut[static_cast<std::size_t>(i)] = 0.0f;
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        cells.clear();
        for (const int i : next) {
            double& v = dv[static_cast<std::size_t>(i)];
            if (v == 0.0) continue;
            fs.p(i) += static_cast<float>(flow_grav * v / (storing_area(i) * t0_of(i)));
            const float h = fs.p(i) * flow_grav_inv - g.zb(i);
            fs.h(i) = hmin > h ? hmin : h;
            v = 0.0;
            cells.push_back(i);
        }
    }
    return moved;
}

}  // namespace qel
