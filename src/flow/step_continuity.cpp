#include "flow/step_continuity.hpp"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "boundary/bnd_kinds.hpp"
#include "boundary/boundary_hooks.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "hydro/time_weights.hpp"

namespace qel {

namespace {

bool three_levels(const flow_ctrl& fc, const flow_state& fs) {
    return fc.time_levels != 1 && fs.h2.size() == fs.h.size();
}

float share_of(std::span<const float> share, int c) {
    const std::size_t i = static_cast<std::size_t>(c);
    return share.size() >= i ? share[i - 1] : 1.0f;
}

// One rounding unit of the depth x, the step from x to the next float up.
float depth_unit(float x) {
    return std::nextafter(x, 2.0f * x + 1.0f) - x;
}

}  // namespace

double depth_slack(const flow_ctrl& fc, const flow_state& fs, int c) {
    if (!three_levels(fc, fs)) return depth_unit(fs.h(c));
    const time_weights t = cell_time_weights(fc, fs, c);
    const double w = static_cast<double>(t.t0) * depth_unit(fs.h(c)) +
                     static_cast<double>(t.t1) * depth_unit(fs.h1(c)) +
                     static_cast<double>(t.t2) * depth_unit(fs.h2(c));
    return w / (2.0 * t.t0);
}

namespace {

// The level of wet cell c moved by the volume v (m^3) over its storing
// area: p += g v / (A s t0), h = max(hmin, p / g - zb). A move within the
// rounding its depths can carry (depth_slack) is not made (the cell
// already holds its water as closely as its depths can, and forming the
// depth again from the level would only round it anew; with three levels
// such moves, made on the rounding of the older depths, passed it into the
// level step after step, and a closed basin's water wandered with it):
// false.
bool move_level(const grid_geom& g, const flow_ctrl& fc, float hmin, float t0, float s, double v, int c,
                flow_state& fs) {
    const double dh = v / (g.areap(c) * s * t0);
    if (!(std::fabs(dh) > depth_slack(fc, fs, c))) return false;
    fs.p(c) += static_cast<float>(flow_grav * dh);
    const float h = fs.p(c) * flow_grav_inv - g.zb(c);
    fs.h(c) = hmin > h ? hmin : h;
    return true;
}

// The norm of the moves of p, g v / (A s t0), over the active cells, as
// the residual norms are taken (t0 of each cell, t0_of).
template <class T0>
double moved_norm(const grid_geom& g, T0 t0_of, std::span<const float> share,
                  const std::vector<double>& moved) {
    const int n = g.ncells;
    double sum = 0.0;
    for (int c = 1; c <= n; ++c) {
        const double v = moved[static_cast<std::size_t>(c)];
        if (v == 0.0) continue;
        const double dp = flow_grav * v / (g.areap(c) * share_of(share, c) * t0_of(c));
        sum += dp * dp;
    }
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

}  // namespace

double cell_continuity_residual(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, int c,
                                std::span<const float> share, const cell_links* links) {
    // The change of depth as the water balance weighs it.
    const double dh = three_levels(fc, fs)
                          ? three_level_change(cell_time_weights(fc, fs, c), fs.h(c), fs.h1(c), fs.h2(c))
                          : static_cast<double>(fs.h(c) - fs.h1(c));
    const double area = g.areap(c);
    // The rain the cell took less the water evaporation took from it.
    const float rain =
        fs.rain_got.size() >= static_cast<std::size_t>(c) ? fs.rain_got(c) - fs.evap_got(c) : 0.0f;
    // r = A (s dh - P) / dt + sum_k F_k + sum_links w q
    double r = area * (static_cast<double>(share_of(share, c)) * dh - rain) / fc.dtime;
    for (int k = 1; k <= g.ncface(c); ++k) r += fs.flux(k, c);
    if (links != nullptr) {
        for (std::size_t l = 0; l < links->size(); ++l)
            for (int e = links->first[l]; e < links->first[l + 1]; ++e)
                if (links->cell[static_cast<std::size_t>(e)] == c)
                    r += static_cast<double>(links->w[static_cast<std::size_t>(e)]) * links->q[l];
    }
    return r;
}

double open_faces_from_storage(const grid_geom& g, const flow_ctrl& fc, const bnd_state& bs,
                               std::span<const float> share, const cell_links* links, flow_state& fs) {
    const int n = g.ncells;
    double moved = 0.0;
    const auto from_storage = [&](int c, int k) {
        if (c < 1 || c > n || k < 1 || k > g.ncface(c) || fs.iwet(c) != 1) return;
        const double r = cell_continuity_residual(g, fc, fs, c, share, links);
        // F = F - r on the cell's side, -F on the ghost's.
        const float f = static_cast<float>(fs.flux(k, c) - r);
        fs.flux(k, c) = f;
        fs.flux(g.cell2cell_back(k, c), g.cell2cell(k, c)) = -f;
        moved += std::fabs(r) * fc.dtime;
    };
    bnd_each_level_string(bs, [&](const auto& b) {
        for (int j = 1; j <= b.nbcells; ++j) from_storage(b.bcells(j), b.bfaces(j));
    });
    // A cross-shore string holds the level at its outflow faces (its inflow
    // faces carry the string's velocity): those take their discharge from
    // the storage as a level string's do.
    for (const bnd_xshore& b : bs.xshstr)
        for (int j = 1; j <= b.nbcells; ++j)
            if (bnd_xshore_outflow(g, fs, b, j)) from_storage(b.bcells(j), b.bfaces(j));
    return moved;
}

double levels_from_fluxes(const grid_geom& g, const flow_ctrl& fc, float hmin, std::span<const float> share,
                          const cell_links* links, flow_state& fs) {
    const int n = g.ncells;
    const bool three = three_levels(fc, fs);
    const auto t0_of = [&](int c) { return three ? cell_time_weights(fc, fs, c).t0 : 1.0f; };
    const double dt = fc.dtime;
    // The volume each cell takes, -r dt: the faces (the residual without the
    // links), then the links end by end. A cell's share reads only its own
    // depths and faces, so the cells share out over the step's team.
    std::vector<double>& moved = fs.close_moved;
    moved.assign(static_cast<std::size_t>(n) + 1, 0.0);
    const auto stores = [&](int c) { return fs.iwet(c) == 1 && share_of(share, c) > 0.0f; };
    each_cell(1, n, work_kind::flow_cells, [&](int c) {
        if (stores(c))
            moved[static_cast<std::size_t>(c)] = -cell_continuity_residual(g, fc, fs, c, share, nullptr) * dt;
    });
    if (links != nullptr)
        for (std::size_t l = 0; l < links->size(); ++l)
            for (int e = links->first[l]; e < links->first[l + 1]; ++e) {
                const int c = links->cell[static_cast<std::size_t>(e)];
                if (c >= 1 && c <= n && stores(c))
                    moved[static_cast<std::size_t>(c)] -=
                        static_cast<double>(links->w[static_cast<std::size_t>(e)]) * links->q[l] * dt;
            }
    // The level moves by -r dt / (A s t0).
    each_cell(1, n, work_kind::flow_cells, [&](int c) {
        double& v = moved[static_cast<std::size_t>(c)];
        if (v != 0.0 && !move_level(g, fc, hmin, t0_of(c), share_of(share, c), v, c, fs)) v = 0.0;
    });
    return moved_norm(g, t0_of, share, moved);
}

void flow_steps_summary(const step_tally& t, const above_target_next& after, double base_step, double flow_secs,
                        const std::string& span) {
    // Said once each, as notes of the run's end, not warnings.
    if (t.accepted > 0)
        diag_message(" " + std::to_string(t.accepted) + " flow steps were accepted over " + number_text(flow_secs) +
                     " s" + span + ": " + number_text(t.accepted_secs / static_cast<double>(t.accepted)) +
                     " s on average, the shortest " + number_text(t.shortest) + " s, against HYDRO_TIMESTEP " +
                     number_text(base_step) + " s");
    const long repeated = t.repeated();
    if (repeated > 0) {
        std::vector<std::string> lines{" " + std::to_string(repeated) + " of " +
                                       std::to_string(t.accepted + repeated) +
                                       " attempts at a flow step were thrown away and repeated at a shorter step:"};
        const auto cause = [&](long n, const std::string& why) {
            if (n > 0) lines.push_back("  " + std::to_string(n) + " " + why);
        };
        cause(t.repeat_diverged, "whose residuals diverged");
        cause(t.repeat_above_limit,
              "whose residuals were above their limits at the last outer iteration (PRESSURE_MAX_RESIDUAL, "
              "VELOCITY_MAX_RESIDUAL)");
        cause(t.repeat_water,
              "whose levels did not hold the water their faces carried (the levels that keep it lay further "
              "than PRESSURE_MAX_RESIDUAL from those of the iterations)");
        cause(t.repeat_solve, "whose linear solve failed (not a number, or the solver diverged)");
        cause(t.repeat_debug, "beyond the limits of the debug mode");
        lines.emplace_back(
            "  Each was computed again from the start of its step at half its length (docs/numerics.md, "
            "\"When a step has converged\", gives what the inlet example took at each base step)");
        diag_print_lines(lines);
    }
    const std::string of = " of " + std::to_string(t.accepted);
    if (t.above_targets > 0) {
        // What their next steps were: halved, or not halved (at a sixteenth
        // of the base step or shorter already, or none after the last).
        std::string next;
        const long last = after.last ? 1 : 0;
        const long short_already = t.above_targets - after.halved - last;
        if (after.halved == t.above_targets) {
            next = ", and each halved the step after it";
        } else {
            next = "; " + std::to_string(after.halved) + " of them halved the step after it";
            if (short_already > 0)
                next += ", " + std::to_string(short_already) +
                        " came at HYDRO_TIMESTEP / 16 or shorter, which such a step does not halve";
            if (last > 0) next += ", and the run's last step was one of them";
        }
        diag_message(" " + std::to_string(t.above_targets) + of +
                         " flow steps were accepted with residuals above their targets",
                     "  Their last outer iteration left a residual above its target (below its limit); like "
                     "every step, they keep their water" +
                         next,
                     "  Smaller time steps (or more iterations) let the steps converge");
    }
    if (t.within_targets > 0)
        diag_message(
            " " + std::to_string(t.within_targets) + of +
                " flow steps used every outer iteration with their residuals within their targets",
            "  No fault: their residuals met the targets and were still falling when "
            "HYDRO_MAX_ITERATIONS ran out");
}

}  // namespace qel
