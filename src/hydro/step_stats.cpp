#include "hydro/step_stats.hpp"

#include <cmath>
#include <cstdio>

#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

namespace {

// Takes (value, cell) when its magnitude is larger, or equal at a lower cell:
// the merged result is the one a serial search in cell order finds.
inline void take_abs(float a, int ia, float& best, int& ib) {
    const float fa = std::fabs(a), fb = std::fabs(best);
    if (fa > fb || (fa == fb && ia < ib && fa > 0.0f)) {
        best = a;
        ib = ia;
    }
}

inline void take_max(float a, int ia, float& best, int& ib) {
    if (a > best || (a == best && ia < ib && a > 0.0f)) {
        best = a;
        ib = ia;
    }
}

// Integer right-aligned in w columns; asterisks when it does not fit.
std::string fmt_i(int v, int w) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%*d", w, v);
    return n > w ? std::string(static_cast<std::size_t>(w), '*') : std::string(buf);
}

std::string fmt_text(const std::string& t, int w) {
    return static_cast<int>(t.size()) <= w ? std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t
                                            : std::string(static_cast<std::size_t>(w), '*');
}

// Fixed point in w columns with d decimals; the leading zero is dropped when
// only that makes the number fit, asterisks when nothing does.
std::string fmt_f(float v, int w, int d) {
    if (std::isnan(v)) return fmt_text("NaN", w);
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%*.*f", w, d, static_cast<double>(v));
    if (n > w) {
        std::string s(buf);
        const auto p = s.find("0.");
        if (p != std::string::npos && (p == 0 || (p == 1 && s[0] == '-'))) s.erase(p, 1);
        return fmt_text(s, w);
    }
    return std::string(buf);
}

}  // namespace

void flow_step_stat(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, step_stats& st,
                    int print) {
    const bool regular = g.ncells_regular > 0;
    const float dt = fc.dtime;

    // The extremes of each thread's cells, then merged: the merge keeps the
    // cell a serial search in cell order finds.
    st = reduce_cells(
        1, g.ncells, work_kind::flow_cells, step_stats{},
        [&](step_stats& loc, int i) {
            if (fs.iwet(i) != 1) return;
            if (std::fabs(fs.p(i)) > std::fabs(loc.stat_p)) {
                loc.stat_p = fs.p(i);
                loc.stat_ip = i;
            }
            if (std::fabs(fs.u(i)) > std::fabs(loc.stat_u)) {
                loc.stat_u = fs.u(i);
                loc.stat_iu = i;
            }
            if (std::fabs(fs.v(i)) > std::fabs(loc.stat_v)) {
                loc.stat_v = fs.v(i);
                loc.stat_iv = i;
            }
            const float c = std::sqrt(flow_grav * fs.h(i));
            const float au = std::fabs(fs.u(i)) + c, av = std::fabs(fs.v(i)) + c;
            float cr;
            if (regular) {
                const float cx = au / g.cell_dx(i), cy = av / g.cell_dy(i);
                cr = dt * (cx > cy ? cx : cy);
            } else {
                cr = dt * (au > av ? au : av) / std::sqrt(g.areap(i));
            }
            if (cr > loc.stat_cr) {
                loc.stat_cr = cr;
                loc.stat_icr = i;
            }
        },
        [](step_stats& all, const step_stats& loc) {
            take_abs(loc.stat_p, loc.stat_ip, all.stat_p, all.stat_ip);
            take_abs(loc.stat_u, loc.stat_iu, all.stat_u, all.stat_iu);
            take_abs(loc.stat_v, loc.stat_iv, all.stat_v, all.stat_iv);
            take_max(loc.stat_cr, loc.stat_icr, all.stat_cr, all.stat_icr);
        });

    if (!g.cell_id.empty()) {
        auto id = [&g](int i) {
            return i >= 1 && static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i;
        };
        st.stat_ip = id(st.stat_ip);
        st.stat_iu = id(st.stat_iu);
        st.stat_iv = id(st.stat_iv);
        st.stat_icr = id(st.stat_icr);
    }

    if (print != 0) diag_message(step_stat_line(st, fc.solution_scheme));
}

std::string step_stat_line(const step_stats& st, int solution_scheme) {
    std::string s = "  WSE(" + fmt_i(st.stat_ip, 6) + ")=" + fmt_f(st.stat_p * flow_grav_inv, 9, 4) + ", U(" +
                    fmt_i(st.stat_iu, 6) + ")=" + fmt_f(st.stat_u, 7, 3) + ", V(" + fmt_i(st.stat_iv, 6) +
                    ")=" + fmt_f(st.stat_v, 7, 3);
    if (solution_scheme != 0) s += ", CR(" + fmt_i(st.stat_icr, 6) + ")=" + fmt_f(st.stat_cr, 6, 3);
    return s;
}

}  // namespace qel
