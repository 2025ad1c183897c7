#include "sediment/sed_balance_log.hpp"

#include <algorithm>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/bed_supply.hpp"
#include "sediment/bnd_open_faces.hpp"
#include "sediment/drying_deposit.hpp"
#include "structures/struct_state.hpp"

namespace qel {

namespace {

// A bed volume v to bedvol and to erosion (v <= 0) or deposition.
void add_bed(sed_balance& b, double v) {
    b.bed_change += v;
    if (v > 0.0)
        b.deposition += v;
    else
        b.erosion += v;
}

// balance = bedvol/m + efflux + storage; errnorm = (dep - ero)/m + |storage| + |efflux|,
// the exchange the water had with the bed and the boundaries
void close_entry(sed_balance& b, double efflux, double m, double shallow) {
    b.balance = b.bed_change / m + efflux + b.storage - shallow;
    b.normaliser = (b.deposition - b.erosion) / m + std::fabs(b.storage) + std::fabs(efflux);
    b.pct_error = 100.0 * b.balance / std::max(b.normaliser, 1.0e-25);
}

void clear_sums(sed_balance& b) {
    b.storage = b.bed_change = b.erosion = b.deposition = b.net_efflux = 0.0;
}

// Label of 15 characters, then each value as 1X, ES13.6: seven digits, so
// that the net of erosion and deposition shows.
std::string row(const std::string& label, double storage, double efflux, double erosion, double deposition,
                double balance, double pct) {
    std::string l = label;
    for (double v : {storage, efflux, erosion, deposition, balance, pct}) l += ' ' + format_es(v, 13, 6);
    return l;
}

std::string row(const std::string& label, const sed_balance& b) {
    return row(label, b.storage, b.net_efflux, b.erosion, b.deposition, b.balance, b.pct_error);
}

}  // namespace

double sed_bed_area(const grid_geom& g, const struct_state* st, int i) {
    const double a = g.areap(i);
    if (st == nullptr || st->rm.nrubble < 1 ||
        st->rm.rm_entry.size() != static_cast<std::size_t>(g.ncells_total))
        return a;
    const rubblemound& rm = st->rm;
    return rm.rm_entry(i) < 1 ? a : a * rm.rm_poros(rm.rm_entry(i));
}

std::vector<std::string> sed_balance_table(const sed_state& ss, int nsed) {
    std::vector<std::string> t{" Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)",
                               "                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error "};
    // A continued run's sums go on from its hot start: say whence they count.
    if (ss.bal_continued)
        t[0] += "; Cumulative and Net rows since the cold start of the runs this one continues";
    t.push_back(row(" Current       ", ss.bal_step[0]));
    if (nsed > 1)
        for (int k = 1; k <= nsed; ++k)
            t.push_back(row(" Current_" + format_i(k, 2, 2) + "    ", ss.bal_step[static_cast<std::size_t>(k)]));
    t.push_back(row(" Cumulative    ", ss.bal_cum[0]));
    if (nsed > 1)
        for (int k = 1; k <= nsed; ++k)
            t.push_back(row(" Cummulative_" + format_i(k, 2, 2), ss.bal_cum[static_cast<std::size_t>(k)]));
    const sed_balance& n = ss.bal_net[0];
    t.push_back(row(" Net           ", n.storage, ss.bal_cum[0].net_efflux, n.erosion, n.deposition, n.balance,
                    n.pct_error));
    // Shallow cells, at most twice the drying depth deep, keep their
    // concentration when a bed change alters their depth: the load their
    // water gained so, as storage and as balance, against the cumulative
    // exchange. Shown once there is such a load.
    if (!ss.shallow_cum.empty() && ss.shallow_cum[0] != 0.0) {
        const double v = ss.shallow_cum[0];
        const double norm = ss.bal_cum[0].normaliser;
        t.push_back(row(" Unscaled Load ", v, 0.0, 0.0, 0.0, v, 100.0 * v / std::max(norm, 1.0e-25)));
    }
    // Concentrations bounded to 0 <= C <= cap_max after the solves: the
    // load that gave the water and the bed, as storage and as balance.
    // Shown once there is such a load.
    if (!ss.clip_cum.empty() && ss.clip_cum[0] != 0.0) {
        const double v = ss.clip_cum[0];
        const double norm = ss.bal_cum[0].normaliser;
        t.push_back(row(" Bounded Conc. ", v, 0.0, 0.0, 0.0, v, 100.0 * v / std::max(norm, 1.0e-25)));
    }
    // A graded bed: the sediment its change took beyond the exchange the
    // concentration equations had with it, as balance. Shown once there is
    // such an amount.
    if (!ss.sort_cum.empty() && ss.sort_cum[0] != 0.0) {
        const double v = ss.sort_cum[0];
        const double norm = ss.bal_cum[0].normaliser;
        t.push_back(row(" Bed Sorting   ", 0.0, 0.0, 0.0, 0.0, v, 100.0 * v / std::max(norm, 1.0e-25)));
    }
    return t;
}

void sed_balance_log(sed_step_env& e, const sed_params& sp, sed_state& ss) {
    const int nsed = sp.nsed;
    const std::size_t ne = static_cast<std::size_t>(nsed) + 1;
    if (nsed < 1 || ss.bal_step.size() < ne || ss.bal_cum.size() < ne || ss.bal_net.size() < ne) return;
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    const flow_ctrl& fc = e.ctrl;
    const int n = g.ncells;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    const double rrho = 1.0 / static_cast<double>(sp.rhosed);
    const double solid = sp.solid_frac;
    for (std::size_t k = 0; k < ne; ++k) {
        clear_sums(ss.bal_step[k]);
        clear_sums(ss.bal_net[k]);
    }

    // Water column, a = A / rhos, of every active cell: a wet cell holds
    // a h C/beta, a dry one the load it kept, L/rhos.
    //   net  the load now;
    //   step a (h C/beta - h1 C1/beta1), or with three levels
    //        a (c1 h C/beta - c2 h1 C1/beta1 + c3 m2), m2 = h2 C2/beta2 or,
    //        of a cell dry two steps back, its kept load L/A;
    //        a cell that has wet: a h C/beta - L/rhos (with three levels
    //        c1 a h C/beta - (c2 - c3) L/rhos); one that has dried: its load
    //        now less the load its water held on drying, a h1 C1/beta1 (with
    //        three levels that of the time term, drying_kept), 0
    const bool three = sed_three_levels(fc) && ss.Ctk2.size() >= nt * ss.Ctk.size2() &&
                       ss.btk2.size() >= nt * ss.btk.size2() && fs.h2.size() >= nt;
    const bool kept = ss.dry_load.size1() >= static_cast<std::size_t>(n) && fs.iwet1.size() >= static_cast<std::size_t>(n);
    const auto was_wet = [&](int i) { return !kept || fs.iwet1(i) != 0; };
    // The net entry holds the load against that at the start of the first
    // balance step (the level before it), where the cumulative sums start.
    const bool first = ss.bal_start.size() != ne;
    if (first) ss.bal_start.assign(ne, 0.0);
    const std::vector<int>& dried = ss.drying_cells;
    const bool dried_kept = ss.drying_kept.size() == dried.size() * static_cast<std::size_t>(nsed);
    for (int k = 1; k <= nsed; ++k) {
        double now = 0.0, change = 0.0, before = 0.0;
        std::size_t j = 0;  // the next drying cell (ascending)
        for (int i = 1; i <= n; ++i) {
            const double a = static_cast<double>(g.areap(i)) * rrho;
            const time_weights w = cell_time_weights(fc, fs, i);
            const double c1 = three ? w.t0 : 1.0, c2 = three ? w.t1 : 1.0, c3 = three ? w.t2 : 0.0;
            const bool wet = fs.iwet(i) != 0, wet1 = was_wet(i);
            const double lk = kept ? static_cast<double>(ss.dry_load(i, k)) * rrho : 0.0;
            double m0 = 0.0, m1 = lk;
            if (wet) m0 = a * static_cast<double>(fs.h(i)) * ss.Ctk(i, k) / ss.btk(i, k);
            else if (kept) m0 = lk;
            if (wet1) m1 = a * static_cast<double>(fs.h1(i)) * ss.Ctk1(i, k) / ss.btk1(i, k);
            double d = 0.0;
            if (wet && wet1) {
                d = c1 * m0 - c2 * m1;
                if (three) d += c3 * a * static_cast<double>(older_load(g, fs, ss, i, k));
            } else if (wet) {
                d = c1 * m0 - (c2 - c3) * m1;
            } else if (wet1) {
                while (j < dried.size() && dried[j] < i) ++j;
                const bool listed = three && dried_kept && j < dried.size() && dried[j] == i;
                const double q1 =
                    listed ? static_cast<double>(ss.drying_kept[j * static_cast<std::size_t>(nsed) +
                                                                static_cast<std::size_t>(k - 1)]) *
                                 rrho
                           : m1;
                d = m0 - q1;
            }
            now += m0;
            change += d;
            before += m1;
        }
        const std::size_t kk = static_cast<std::size_t>(k);
        if (first) {
            ss.bal_start[kk] = before;
            ss.bal_start[0] += before;
        }
        ss.bal_net[kk].storage = now - ss.bal_start[kk];
        ss.bal_step[kk].storage = change;
        ss.bal_net[0].storage += now - ss.bal_start[kk];
        ss.bal_step[0].storage += change;
    }

    // The part of a cell's area the bed change fills (sed_bed_area).
    const auto bed_area = [&](int i) { return sed_bed_area(g, e.structs, i); };

    // Bed against the start of the balance, all classes: (zb - zb0) (1 - n)
    // A, of the bed as kept (zb with its low part), zb0 that of the first
    // balance step (the run's start bed where it has none)
    const bool bed0 = ss.bal_bed0.size() >= static_cast<std::size_t>(n);
    for (int i = 1; i <= n; ++i) {
        const double z0 = bed0 ? ss.bal_bed0[static_cast<std::size_t>(i) - 1] : static_cast<double>(ss.zb0(i));
        add_bed(ss.bal_net[0], (bed_kept(g, ss, i) - z0) * solid * bed_area(i));
    }

    // Bed change of the step: (1 - n) A dzb, per class dzbk when graded
    const bool graded = nsed > 1 && ss.dzbk.size() >= nt * static_cast<std::size_t>(nsed);
    for (int k = 1; k <= nsed; ++k) {
        sed_balance& bk = ss.bal_step[static_cast<std::size_t>(k)];
        for (int i = 1; i <= n; ++i) {
            const double dz = graded ? ss.dzbk(i, k) : (nsed == 1 ? ss.dzb(i) : 0.0);
            const double v = dz * solid * bed_area(i);
            add_bed(bk, v);
            add_bed(ss.bal_step[0], v);
        }
    }

    // Open boundaries: F C_ghost dt / rhos through every boundary face, F
    // the face's volume flux (outward positive) as the concentration
    // equation used it, the ghost holding the concentration the face
    // carried in its last solve (the cell's where water leaves), and where
    // water enters the diffusion against it, (a_k + F)(C - C_ghost) dt /
    // rhos of the solved C (inflow_diff_step); and the
    // wave-induced transport through them, Qws dt / rhos of the step's
    // last bed change.
    const double dt = fc.dtime;
    each_open_face(g, e.bnd, [&](int c, int f, int gh) {
        if (gh < 1) return;
        const double q = static_cast<double>(fs.flux(f, c)) * dt * rrho;
        for (int k = 1; k <= nsed; ++k) {
            const double v = q * ss.Ctk(gh, k);
            ss.bal_step[static_cast<std::size_t>(k)].net_efflux += v;
            ss.bal_step[0].net_efflux += v;
        }
    });
    // and where water enters, the diffusion against the inflow
    if (ss.inflow_diff_step.size() == ne)
        for (std::size_t k = 0; k < ne; ++k) ss.bal_step[k].net_efflux += ss.inflow_diff_step[k];
    if (sp.wave_sed_on && ss.wave_efflux.size() >= static_cast<std::size_t>(nsed))
        for (int k = 1; k <= nsed; ++k) {
            const double v = ss.wave_efflux[static_cast<std::size_t>(k - 1)] * dt * rrho;
            ss.bal_step[static_cast<std::size_t>(k)].net_efflux += v;
            ss.bal_step[0].net_efflux += v;
        }

    // Accumulate, then close every entry; the load shallow cells gained
    // with their depth is the balance of a row of its own.
    if (ss.shallow_cum.size() != ne) ss.shallow_cum.assign(ne, 0.0);
    if (ss.clip_cum.size() != ne) ss.clip_cum.assign(ne, 0.0);
    if (ss.sort_cum.size() != ne) ss.sort_cum.assign(ne, 0.0);
    // the bounded load of all classes
    if (ss.clip_step.size() == ne) {
        ss.clip_step[0] = 0.0;
        for (std::size_t k = 1; k < ne; ++k) ss.clip_step[0] += ss.clip_step[k];
    }
    const double m = std::max(static_cast<double>(sp.morfac), 1.0);
    for (std::size_t k = 0; k < ne; ++k) {
        sed_balance& s = ss.bal_step[k];
        sed_balance& c = ss.bal_cum[k];
        sed_balance& t = ss.bal_net[k];
        c.storage += s.storage;
        c.bed_change += s.bed_change;
        c.erosion += s.erosion;
        c.deposition += s.deposition;
        c.net_efflux += s.net_efflux;
        const double sh = ss.shallow_step.size() == ne ? ss.shallow_step[k] : 0.0;
        const double cl = ss.clip_step.size() == ne ? ss.clip_step[k] : 0.0;
        const double so = ss.sort_step.size() == ne ? ss.sort_step[k] : 0.0;
        ss.shallow_cum[k] += sh;
        ss.clip_cum[k] += cl;
        ss.sort_cum[k] += so;
        const double rows = ss.shallow_cum[k] + ss.clip_cum[k] + ss.sort_cum[k];
        close_entry(s, s.net_efflux, m, sh + cl + so);
        close_entry(c, c.net_efflux, m, rows);
        close_entry(t, c.net_efflux, m, rows);
    }

    diag_print_lines(sed_balance_table(ss, nsed));
}

void sed_run_summary(const grid_geom& g, const sed_params& sp, const sed_state& ss) {
    const std::vector<std::string> out = sand_out_summary(g, ss);
    if (!out.empty()) diag_message_lines(out);
    if (!sp.balance_on || ss.bal_cum.empty()) return;
    const double norm = ss.bal_cum[0].normaliser;
    const auto value = [](double v) { return number_text(v, 4); };
    // The Cumulative row itself: what the water, the beds and the
    // boundaries account for closes to the rounding of the fields (a few
    // millionths of the exchange); beyond sed_row_warn_percent sediment
    // went missing or was made.
    if (const double b = ss.bal_cum[0].balance; std::fabs(b) > 1.0e-2 * sed_row_warn_percent * norm)
        diag_warning("The run's sediment balance is off by more than " + number_text(sed_row_warn_percent) +
                         " % of the sediment exchanged",
                     "  Balance (of the Cumulative row): " + value(b) + " m^3, exchange: " + value(norm) + " m^3",
                     "  The water, the beds and the boundaries do not account for this sediment: check the time "
                     "step, wetting and drying, the structures and the boundaries");
    const struct {
        const char* label;
        const std::vector<double>& cum;
    } rows[] = {
        {"Unscaled Load", ss.shallow_cum}, {"Bounded Conc.", ss.clip_cum}, {"Bed Sorting", ss.sort_cum}};
    for (const auto& r : rows) {
        if (r.cum.empty()) continue;
        const double v = r.cum[0];
        if (std::fabs(v) <= 1.0e-2 * sed_row_warn_percent * norm) continue;
        diag_warning(
            std::string("The run's sediment balance: ") + r.label + " is more than " +
                number_text(sed_row_warn_percent) + " % of the sediment exchanged",
            "  " + std::string(r.label) + ": " + value(v) +
                " m^3, exchange (of the Cumulative row): " + value(norm) + " m^3",
            "  The method made or lost this sediment, not a flow through a face: see the rows after Net "
            "in the sediment balance table");
    }
}

}  // namespace qel
