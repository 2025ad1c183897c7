#include "structures/tidegate_status.hpp"

#include <cmath>

#include "control/gravity.hpp"
#include "structures/struct_dry_side.hpp"

namespace qel {

namespace {

// Re-wets structure cell c when a wet neighbour's level stands above
// zb(c) + hmin.
void rewet(const grid_geom& g, float hmin, int c, flow_state& fs) {
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb > 0 && fs.iwet(nb) == 1 && g.zb(c) + hmin < fs.p(nb) * flow_grav_inv) fs.iwet(c) = 1;
    }
}

}  // namespace

bool tidegate_is_open(const grid_geom& g, const tidegate& tg, int gate, double t, const flow_state& fs) {
    const int k0 = tg.tg_nctl[static_cast<std::size_t>(gate) - 1];
    const int k1 = tg.tg_nctl[static_cast<std::size_t>(gate)];
    switch (tg.tg_optype(gate)) {
        case 1: {
            // phase = (x - floor x) T with x = (t - start)/T: periodic both
            // ways. Formed as (t - start) - floor(x) T, which is exact where
            // the window's end falls on a step: (x - floor x) T rounds the
            // fraction first and lands a hair past the duration (start 30 h,
            // period 7 h, duration 2.5 h: 2.5000000000000004 at t = 4.5 h),
            // closing the window one step early.
            const double start = tg.tg_sched(k0 + 1);
            const double period = tg.tg_sched(k0 + 2);
            const double duration = tg.tg_sched(k0 + 3);
            const double x = (t - start) / period;
            return (t - start) - std::floor(x) * period <= duration;
        }
        case 2:
            // open on start_i <= t <= start_i + duration_i, ends included
            for (int i = 1; i <= (k1 - k0) / 2; ++i) {
                const double start = tg.tg_sched(k0 + 2 * i - 1);
                const double duration = tg.tg_sched(k0 + 2 * i);
                if (start <= t && t <= start + duration) return true;
            }
            return false;
        case 3: {
            // mean level of side A (ORIENTATION face) < mean of side B (opposite)
            double sum_a = 0.0, sum_b = 0.0;
            int n_a = 0, n_b = 0;
            for (int j = tg.tg_ncell[static_cast<std::size_t>(gate) - 1] + 1;
                 j <= tg.tg_ncell[static_cast<std::size_t>(gate)]; ++j) {
                const int c = tg.tg_cell(j);
                for (int k = 1; k <= g.ncface(c); ++k) {
                    const int nb = g.cell2cell(k, c);
                    if (nb < 1) continue;
                    const int side = g.face_side(k, c);
                    if (side == tg.tg_face_opp(gate)) {
                        sum_b += fs.p(nb) * flow_grav_inv;
                        ++n_b;
                    } else if (side == tg.tg_face(gate)) {
                        sum_a += fs.p(nb) * flow_grav_inv;
                        ++n_a;
                    }
                }
            }
            // The set-up makes sure both sides have neighbours.
            return n_a > 0 && n_b > 0 && sum_a / n_a < sum_b / n_b;
        }
        case 4:
            return true;
        default:
            return false;
    }
}

void tidegate_status(const grid_geom& g, float hmin, double t, struct_state& ss, flow_state& fs) {
    tidegate& tg = ss.tg;
    const weir& wr = ss.wr;
    tg.tg_open.fill(0);
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (!tidegate_is_open(g, tg, s, t, fs)) continue;
        for (int j = tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= tg.tg_ncell[static_cast<std::size_t>(s)]; ++j)
            tg.tg_open(j) = 1;
    }
    // Gates before weirs, cells in order: a structure neighbour counts with
    // the flag it has just been given.
    for (int s = 1; s <= tg.ntidegate; ++s) {
        for (int j = tg.tg_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= tg.tg_ncell[static_cast<std::size_t>(s)]; ++j) {
            const int c = tg.tg_cell(j);
            fs.iwet(c) = 0;
            if (tg.tg_open(j) != 0 && tg.tg_meth(s) == 2) rewet(g, hmin, c, fs);
        }
    }
    for (int s = 1; s <= wr.nweir; ++s) {
        for (int j = wr.wr_ncell[static_cast<std::size_t>(s) - 1] + 1;
             j <= wr.wr_ncell[static_cast<std::size_t>(s)]; ++j) {
            const int c = wr.wr_cell(j);
            fs.iwet(c) = 0;
            if (wr.wr_meth(s) == 2) rewet(g, hmin, c, fs);
        }
    }
}

void struct_wetdry(const grid_geom& g, const struct_state& ss, const vec1<int>& src, vec1<int>& dst) {
    const auto mark = [&](int c) {
        dst(c) = src(c);
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int nb = g.cell2cell(k, c);
            if (nb > 0 && src(nb) == 1) dst(nb) = 1;
        }
    };
    const tidegate& tg = ss.tg;
    const weir& wr = ss.wr;
    if (tg.ntidegate > 0)
        for (int j = 1; j <= tg.tg_ncell[static_cast<std::size_t>(tg.ntidegate)]; ++j) mark(tg.tg_cell(j));
    if (wr.nweir > 0)
        for (int j = 1; j <= wr.wr_ncell[static_cast<std::size_t>(wr.nweir)]; ++j) mark(wr.wr_cell(j));
    for (int s = 1; s <= ss.cv.nculvert; ++s) {
        dst(ss.cv.cv_cell(s, 1)) = src(ss.cv.cv_cell(s, 1));
        dst(ss.cv.cv_cell(s, 2)) = src(ss.cv.cv_cell(s, 2));
    }
}

void struct_link_wetdry(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, struct_state& ss,
                        wetdry_links& links) {
    if (ss.tg.ntidegate + ss.wr.nweir > 0) {
        links.tidegate_status = [&g, &hp, &fc, &ss](flow_state& fs) {
            tidegate_status(g, hp.hmin, fc.timehrs, ss, fs);
        };
    }
    if (ss.tg.ntidegate + ss.wr.nweir + ss.cv.nculvert > 0) {
        links.struct_feed = [&g, &hp, &ss](flow_state& fs, vec1<int>& held) {
            struct_feed_dry(g, hp.hmin, ss, fs, held);
        };
        links.struct_wetdry = [&g, &ss](const vec1<int>& src, vec1<int>& dst) {
            struct_wetdry(g, ss, src, dst);
        };
    }
}

}  // namespace qel
