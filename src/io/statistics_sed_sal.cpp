/*
 * Gathers transport, residual and salinity samples per cell and turns them into window statistics.
 * At each output step the statistics function first takes a due sample, then asks whether the
 * window ends; until then the group's arrays hold raw sums, the largest transport and wet counts.
 * At the end the sums are divided in place by the sample count and written over the cells that
 * were ever wet. Sampling can also be called alone, without averaging or writing.
 */
#include "io/statistics_sed_sal.hpp"

#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "grid/grid_geom.hpp"
#include "io/statistics_flow.hpp"

namespace qel {

namespace {

// Cells are numbered from 1, so a field of size i still holds cell i; i must be at least 1. A null
// field, or one too short for the cell, gives 0 and leaves the sums unchanged.
float at(const vec1<float>* a, int i) {
    return a != nullptr && a->size() >= static_cast<std::size_t>(i) ? (*a)(i) : 0.0f;
}

// 1 when cell i holds water at this sample (every cell without the flow's fields).
float wet_at(const vec1<int>* iwet, const vec1<float>* eta, int i) {
    const auto n = static_cast<std::size_t>(i);
    if (iwet == nullptr || eta == nullptr || iwet->size() < n || eta->size() < n) return 1.0f;
    return stat_cell_wet(*iwet, *eta, i) ? 1.0f : 0.0f;
}

// The cells that held water at one sample at least, from a group's count.
vec1<int> cells_ever_wet(const vec1<float>& count, int n) {
    // Entries past n stay 0, so such cells count as never wet whatever their count holds.
    vec1<int> w(count.size(), 0);
    for (int i = 1; i <= n; ++i) w(i) = count(i) > 0.0f ? 1 : 0;
    return w;
}

}  // namespace

bool sed_stat_sample(stat_ctl& sc, const sed_stat_inputs& in) {
    stat_group& grp = sc.sediment;
    if (!stat_sample_due(grp, in.timesecs, in.reach)) return false;
    ++grp.nsamples;
    const int n = in.grid.ncells;
    const bool first = grp.nsamples == 1;
    // Each pass changes only the entries of its own cell, so the cells can be worked in any order.
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        const float qx = at(in.qtx, i), qy = at(in.qty, i);
        // |q| = sqrt(qx^2 + qy^2); the largest sampled, with the transport of that sample
        const float q = std::sqrt(qx * qx + qy * qy);
        // The first sample is taken whatever the array held before. Later ones must be strictly
        // larger, so for magnitudes 0.2, 0.5, 0.5 the vector of the second sample stays.
        if (first || q > sc.sa(sa_max_mag)(i)) {
            sc.sa(sa_max_x)(i) = qx;
            sc.sa(sa_max_y)(i) = qy;
            sc.sa(sa_max_mag)(i) = q;
        }
        sc.sa(sa_net_x)(i) += qx;
        sc.sa(sa_net_y)(i) += qy;
        sc.sa(sa_gross_mag)(i) += q;
        sc.sa(sa_conc_res)(i) += at(in.rsconc, i);
        sc.sa(sa_wet)(i) += wet_at(in.iwet, in.eta, i);
    });
    return true;
}

void sed_stat(stat_ctl& sc, const sed_stat_inputs& in, const kolf_write_env& env) {
    stat_group& grp = sc.sediment;
    if (!grp.on) return;
    sed_stat_sample(sc, in);
    // The window's end is looked at only when the group counts as sampled at this time, so the
    // means include the last sample.
    if (!stat_sampled_at(grp, in.timesecs)) return;
    if (!stat_window_ends(grp, in.timesecs, in.reach, "Sediment", in.timehrs)) return;

    const grid_geom& g = in.grid;
    const int n = g.ncells;
    // At least 1, so a group without samples is not divided by zero.
    const float rn = std::max(static_cast<float>(grp.nsamples), 1.0f);
    const std::size_t nt = static_cast<std::size_t>(std::max(g.ncells_total, 0));
    const vec1<float> zero(nt, 0.0f), ones(nt, 1.0f);
    // The means overwrite the sums, so this loop may run only once per window.
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        // net and gross transport: the means over the window's samples,
        // (1/n) sum q and (1/n) sum |q|
        sc.sa(sa_net_x)(i) /= rn;
        sc.sa(sa_net_y)(i) /= rn;
        sc.sa(sa_gross_mag)(i) /= rn;
        const float nx = sc.sa(sa_net_x)(i), ny = sc.sa(sa_net_y)(i);
        // Magnitude of the mean vector, not the mean of the magnitudes: qx of 3 and -1 with qy 0
        // gives net 1 but gross 2.
        sc.sa(sa_net_mag)(i) = std::sqrt(nx * nx + ny * ny);
        sc.sa(sa_conc_res)(i) /= rn;
    });
    stat_to_hours(grp);
    const vec1<int> ever_wet = cells_ever_wet(sc.sa(sa_wet), n);
    const stat_pair_writer w{env, sc, grp, zero};
    w.scalar("Ones", ones, ones, "none");
    w.vector_over_wet("Sed_Transp_Max", sc.sa(sa_max_x), sc.sa(sa_max_y), ever_wet, "kg/m/s");
    w.over_wet("Sed_Transp_Max_Mag", sc.sa(sa_max_mag), ever_wet, "kg/m/s");
    w.vector_over_wet("Sed_Transp_Net", sc.sa(sa_net_x), sc.sa(sa_net_y), ever_wet, "kg/m/s");
    w.over_wet("Sed_Transp_Net_Mag", sc.sa(sa_net_mag), ever_wet, "kg/m/s");
    w.over_wet("Sed_Transp_Gross_Mag", sc.sa(sa_gross_mag), ever_wet, "kg/m/s");
    w.over_wet("Conc_Norm_Res", sc.sa(sa_conc_res), ever_wet, "kg/m^3");
}

bool sal_stat_sample(stat_ctl& sc, const sal_stat_inputs& in) {
    stat_group& grp = sc.salinity;
    if (!stat_sample_due(grp, in.timesecs, in.reach)) return false;
    ++grp.nsamples;
    // Only sums are kept here, so the first sample needs no case of its own; the arrays must start
    // from zero or from restored sums.
    for (int i = 1; i <= in.grid.ncells; ++i) {
        sc.la(la_avg)(i) += at(in.sal, i);
        sc.la(la_res)(i) += at(in.rssal, i);
        sc.la(la_wet)(i) += wet_at(in.iwet, in.eta, i);
    }
    return true;
}

void sal_stat(stat_ctl& sc, const sal_stat_inputs& in, const kolf_write_env& env) {
    stat_group& grp = sc.salinity;
    if (!grp.on) return;
    sal_stat_sample(sc, in);
    if (!stat_sampled_at(grp, in.timesecs)) return;
    if (!stat_window_ends(grp, in.timesecs, in.reach, "Salinity", in.timehrs)) return;
    // The same order as for sediment: divide the sums, convert the group's times, then write.
    const float rn = std::max(static_cast<float>(grp.nsamples), 1.0f);
    for (int i = 1; i <= in.grid.ncells; ++i) {
        sc.la(la_avg)(i) /= rn;
        sc.la(la_res)(i) /= rn;
    }
    const vec1<float> zero(static_cast<std::size_t>(std::max(in.grid.ncells_total, 0)), 0.0f);
    stat_to_hours(grp);
    const vec1<int> ever_wet = cells_ever_wet(sc.la(la_wet), in.grid.ncells);
    const stat_pair_writer w{env, sc, grp, zero};
    w.over_wet("Salinity_Avg", sc.la(la_avg), ever_wet, "ppt");
    w.over_wet("Salinity_Norm_Res", sc.la(la_res), ever_wet, "ppt");
}

}  // namespace qel
