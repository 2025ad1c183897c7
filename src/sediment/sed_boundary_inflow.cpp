#include "sediment/sed_boundary_inflow.hpp"

#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// The ghost cell behind face k of active cell i; 0 when the pair is not an
// open face of the grid.
int ghost_of(const grid_geom& g, int i, int k) {
    if (i < 1 || i > g.ncells || k < 1 || k > g.ncface(i)) return 0;
    const int gh = g.cell2cell(k, i);
    return gh > g.ncells && gh <= g.ncells_total ? gh : 0;
}

// A face that carries sediment in: water entering from the ghost into a wet
// cell with a depth and a current to carry it.
bool carries_inflow(const flow_state& fs, int i, int k) {
    return fs.flux(k, i) < 0.0f && fs.iwet(i) != 0 && fs.h(i) > 0.0f && fs.uv(i) > 0.0f;
}

// The (cell, face) pairs of a boundary string or of a sediment flux string.
struct face_list {
    int n;
    const vec1<int>& cells;
    const vec1<int>& faces;
};

// L_in: the length of the faces of a string that carry sediment in (m).
float inflow_length(const grid_geom& g, const flow_state& fs, const face_list& s) {
    float len = 0.0f;
    for (int j = 1; j <= s.n; ++j) {
        const int i = s.cells(j), k = s.faces(j);
        if (ghost_of(g, i, k) > 0 && carries_inflow(fs, i, k)) len += g.ds(k, i);
    }
    return len;
}

// C_in = Q / (L_in h u): the rate per unit face length Q / L_in carried by
// the interior cell's depth h and speed u (kg/m^3); 0 on a face that
// carries nothing in.
float inflow_conc(const flow_state& fs, int i, int k, float rate, float len) {
    if (!carries_inflow(fs, i, k) || !(len > 0.0f)) return 0.0f;
    return rate / (len * fs.h(i) * fs.uv(i));
}

// Every open boundary by the "SEDIMENT_INFLOW_BC" rule.
void boundary_capacity(const grid_geom& g, const flow_state& fs, const bnd_state& bnd, const sed_params& sp,
                       sed_state& ss) {
    const int nsed = sp.nsed;
    for (int b = 1; b <= bnd.nbndstr; ++b) {
        const bnd_ghost& r = bnd.bndstr(b);
        const face_list s{r.nbcells, r.bcells, r.bfaces};
        const float len = sp.inflow_bc == 2 ? inflow_length(g, fs, s) : 0.0f;
        for (int j = 1; j <= s.n; ++j) {
            const int i = s.cells(j), k = s.faces(j), gh = ghost_of(g, i, k);
            if (gh == 0 || !(fs.flux(k, i) < 0.0f)) continue;
            if (sp.inflow_bc == 2) {
                // C*_P,ghost = Q / (L_in h u), every class: the classes enter
                // in the proportions p1 of the cell's top layer.
                const float cin = inflow_conc(fs, i, k, sp.inflow_rate, len);
                for (int c = 1; c <= nsed; ++c) ss.CtstarP(gh, c) = cin;
            } else {
                // C*_P,ghost = f_load C*_P,i
                for (int c = 1; c <= nsed; ++c) ss.CtstarP(gh, c) = ss.CtstarP(i, c) * sp.inflow_load;
            }
        }
    }
}

std::string hours_text(float t) {
    return format_f(t, 12, 4);
}

// The rates of flux string r at time t into row r of sedstr_rate; the
// specified total Q (kg/s).
float string_rates(const grid_geom& g, int r, sed_cellstring& s, float t, float ramp, const sed_params& sp,
                   sed_state& ss) {
    const int nsed = sp.nsed;
    const sed_series_point p = sed_series_place(s, t);
    if (p.outside && !s.outside_told) {
        s.outside_told = true;
        diag_warning(
            "Time outside the sediment inflow series, its end value is held",
            "  Sediment flux string: " + std::to_string(r),
            "  Series (hrs): " + hours_text(s.sed_times(1)) + " to " + hours_text(s.sed_times(s.ntimes)),
            "  Time (hrs):   " + hours_text(t));
    }
    // Q(t) = ramp f_load ((1 - w) Q_j + w Q_j+1), written Q_j + w (Q_j+1 - Q_j)
    // so that a constant stretch of the series is exact.
    const float f = ramp * sp.inflow_load;
    const auto at = [&](int c) {
        const float a = s.sed_rates(p.j, c), b = s.sed_rates(p.j2, c);
        return f * (a + p.w * (b - a));
    };
    if (s.ratefmt != 1) {
        float q = 0.0f;
        for (int c = 1; c <= nsed; ++c) {
            ss.sedstr_rate(r, c) = at(c);
            q += ss.sedstr_rate(r, c);
        }
        return q;
    }
    // One total: Q_c = Q F_c, F_c the mean top-layer fraction of the
    // string's cells at the previous step; each ghost takes its cell's
    // fractions.
    const float q = at(1);
    if (ss.pbk1.size() == 0) {  // single size
        for (int c = 1; c <= nsed; ++c) ss.sedstr_rate(r, c) = q;
        return q;
    }
    mat1<float>& p1 = ss.pbk.front();
    for (int c = 1; c <= nsed; ++c) {
        float sum = 0.0f;
        for (int m = 1; m <= s.nstrcells; ++m) sum += ss.pbk1(s.strcells(m), c);
        ss.sedstr_rate(r, c) = q * (sum / static_cast<float>(s.nstrcells));
    }
    for (int m = 1; m <= s.nstrcells; ++m) {
        const int i = s.strcells(m), gh = ghost_of(g, i, s.strfaces(m));
        if (gh == 0) continue;
        for (int c = 1; c <= nsed; ++c) p1(gh, c) = ss.pbk1(i, c);
    }
    return q;
}

// The ghosts of flux string r: the class rates spread over its carrying
// faces, its outflow faces copying the interior capacities. Returns the
// calculated total Q_c = sum h u ds C_in (kg/s).
float string_ghosts(const grid_geom& g, const flow_state& fs, int r, const sed_cellstring& s, int nsed,
                    sed_state& ss) {
    const mat1<float>& p1 = ss.pbk.front();
    const float len = inflow_length(g, fs, {s.nstrcells, s.strcells, s.strfaces});
    double qc = 0.0;
    for (int m = 1; m <= s.nstrcells; ++m) {
        const int i = s.strcells(m), k = s.strfaces(m), gh = ghost_of(g, i, k);
        if (gh == 0 || fs.iwet(i) == 0) continue;
        if (fs.flux(k, i) >= 0.0f) {
            for (int c = 1; c <= nsed; ++c) {
                ss.Ctkstar(gh, c) = ss.Ctkstar(i, c);
                ss.CtstarP(gh, c) = ss.CtstarP(i, c);
            }
            continue;
        }
        for (int c = 1; c <= nsed; ++c) {
            // C_in = Q_c / (L_in h u); the solve takes p1 C*_P,ghost = C_in,
            // so a class missing from the cell's top layer gets none.
            const float cin = inflow_conc(fs, i, k, ss.sedstr_rate(r, c), len);
            const bool enters = cin > 0.0f && p1(i, c) > 0.0f;
            ss.Ctkstar(gh, c) = enters ? cin : 0.0f;
            ss.CtstarP(gh, c) = enters ? cin / p1(i, c) : 0.0f;
            if (enters) qc += static_cast<double>(fs.h(i)) * fs.uv(i) * g.ds(k, i) * cin;
        }
    }
    return static_cast<float>(qc);
}

}  // namespace

sed_series_point sed_series_place(sed_cellstring& s, float t) {
    sed_series_point p;
    const int n = s.ntimes;
    if (n < 1) return p;
    const float tt = t + 1.0e-20f;
    if (tt < s.sed_times(1)) {
        p.outside = true;  // before the series: its first values
        return p;
    }
    int j = s.itime < 1 ? 1 : (s.itime > n ? n : s.itime);
    while (j < n && s.sed_times(j + 1) <= tt) ++j;
    s.itime = j;
    p.j = j;
    if (j == n) {  // at or after the last time: its values
        p.j2 = n;
        p.outside = t > s.sed_times(n);
        return p;
    }
    p.j2 = j + 1;
    p.w = (t - s.sed_times(j)) / (s.sed_times(j + 1) - s.sed_times(j));
    return p;
}

std::string sed_inflow_line(bool specified, float rate) {
    return free_line(specified ? "Specified Total Inflow Sediment Transport Rate: "
                               : "Calculated Total Inflow Sediment Transport Rate: ",
                     rate, " kg/sec");
}

void sed_inflow_dist(sed_step_env& e, const sed_params& sp, sed_state& ss) {
    const grid_geom& g = e.g;
    const flow_state& fs = e.fs;
    boundary_capacity(g, fs, e.bnd, sp, ss);
    // Then the flux strings, so that their values replace the rule's on
    // the strings' faces.
    const int nstr = static_cast<int>(ss.sedflux_str.size());
    for (int r = 1; r <= sp.nsedflux && r <= nstr; ++r) {
        sed_cellstring& s = ss.sedflux_str[static_cast<std::size_t>(r - 1)];
        if (s.nstrcells < 1 || s.ntimes < 1) continue;
        const float q = string_rates(g, r, s, e.ctrl.timehrs, e.ctrl.ramp, sp, ss);
        diag_message(sed_inflow_line(true, q));
        const float qc = string_ghosts(g, fs, r, s, sp.nsed, ss);
        diag_message(sed_inflow_line(false, qc));
    }
}

void sed_bnd_bedchange(sed_step_env& e, const sed_params&, sed_state& ss) {
    grid_geom& g = e.g;
    for (int b = 1; b <= e.bnd.nbndstr; ++b) {
        const bnd_ghost& r = e.bnd.bndstr(b);
        for (int j = 1; j <= r.nbcells; ++j) {
            const int i = r.bcells(j), gh = ghost_of(g, i, r.bfaces(j));
            if (gh == 0) continue;
            // the ghost follows its cell: dzb_g = dzb_i, zb_g = zb_i
            ss.dzb(gh) = ss.dzb(i);
            g.zb(gh) = g.zb(i);
        }
    }
}

}  // namespace qel
