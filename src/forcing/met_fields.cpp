#include "forcing/met_fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/time_calendar.hpp"
#include "forcing/met_readers.hpp"
#include "forcing/met_stations.hpp"
#include "forcing/wind_drag.hpp"
#include "numerics/der_eval.hpp"
#include "numerics/face_slope_fit.hpp"
#include "numerics/interp_wind.hpp"
#include "numerics/series_utils.hpp"
#include "numerics/smooth_flowgrid.hpp"

namespace qel {

namespace {

constexpr float pres_nodata = -9999.0f;

void copy_cells(int n, const vec1<float>& from, vec1<float>& to) {
    each_cell(1, n, work_kind::light_cells, [&](int c) { to(c) = from(c); });
}

// Both wind-grid components times a.
void scale_record(float a, met_state& ms) {
    const std::size_t np = ms.wgrid_u.size();
    float* u = ms.wgrid_u.data();
    float* v = ms.wgrid_v.data();
    for (std::size_t q = 0; q < np; ++q) {
        u[q] *= a;
        v[q] *= a;
    }
}

curv_validity vel_validity(const met_state& ms) {
    return {ms.vel_undef, ms.vel_min, ms.vel_max, ms.vel_default};
}
curv_validity pres_validity(const met_state& ms) {
    return {ms.pres_undef, ms.pres_min, ms.pres_max, met_pres_default(ms)};
}

// Wind components of the record outside the valid range (after the wind
// factor) are not used: each cell takes the valid corners of its wind-grid
// cell, or the default wind where none is. The first record holding any is
// named with their number.
void check_wind_range(met_state& ms) {
    if (ms.vel_range_warned) return;
    long count = 0;
    int fi = 0, fj = 0;
    float first = 0.0f;
    for (int i = 1; i <= ms.wgrid_ni; ++i)
        for (int j = 1; j <= ms.wgrid_nj; ++j)
            for (const float w : {ms.wgrid_u(i, j), ms.wgrid_v(i, j)}) {
                if (std::fabs(w - ms.vel_undef) <= 0.001f || (w >= ms.vel_min && w <= ms.vel_max)) continue;
                if (count++ == 0) {
                    fi = i;
                    fj = j;
                    first = w;
                }
            }
    if (count == 0) return;
    ms.vel_range_warned = true;
    diag_warning("Gridded wind outside the valid range of " + free_number(ms.vel_min) + " to " +
                     free_number(ms.vel_max) + " m/s: " + ms.wnd_file,
                 "  Components outside it: " + std::to_string(count) + " in the record at " +
                     free_number(ms.wnd_t2) + " hrs; the first, " + free_number(first) + " m/s, at row " +
                     std::to_string(fi) + ", column " + std::to_string(fj),
                 "  They are not used: a cell takes the valid corners around it, or " +
                     free_number(ms.vel_default) + " m/s where none is valid",
                 "  Values outside the range in later records are not named");
}

// The new record's wind on the cells, in grid axes.
void wind_to_cells(const grid_geom& g, met_state& ms) {
    check_wind_range(ms);
    const int nt = g.ncells_total;
    interp_vec_curv2tel(ms.wgrid_ni, ms.wgrid_nj, nt, nt, ms.wgrid_cell, ms.wgrid_wt, vel_validity(ms),
                        ms.wgrid_u, ms.wndx_next, ms.wgrid_v, ms.wndy_next);
    rotate_vector(g.ncells, g.grid_angle, ms.wndx_next, ms.wndy_next);
}

// Pressures of the record outside the valid range are not used: each cell
// takes the valid corners of its wind-grid cell, or the default pressure
// where none is. The first record holding any is named with their number.
void check_pres_range(const std::string& file, met_state& ms) {
    if (ms.pres_range_warned) return;
    long count = 0;
    int fi = 0, fj = 0;
    for (int i = 1; i <= ms.wgrid_ni; ++i)
        for (int j = 1; j <= ms.wgrid_nj; ++j) {
            const float p = ms.wgrid_p(i, j);
            if (std::fabs(p - ms.pres_undef) <= 0.001f || (p >= ms.pres_min && p <= ms.pres_max)) continue;
            if (count++ == 0) {
                fi = i;
                fj = j;
            }
        }
    if (count == 0) return;
    ms.pres_range_warned = true;
    const auto hpa = [](float pa) { return free_number(pa / 100.0f); };
    // The first value as the file gives it: an Oceanweather pressure in hPa
    // as read (its value in Pa may lie beyond the largest real), a single
    // file's from Pa.
    const std::vector<float>& block = ms.pres_stream.buf;
    const std::size_t at = static_cast<std::size_t>(fi - 1) * static_cast<std::size_t>(ms.wgrid_nj) +
                           static_cast<std::size_t>(fj - 1);
    const bool as_read = ms.wndtype == 0 && block.size() == ms.wgrid_p.size();
    const std::string first = as_read ? free_number(block[at]) : hpa(ms.wgrid_p(fi, fj));
    diag_warning("Gridded pressure outside the valid range of " + hpa(ms.pres_min) + " to " +
                     hpa(ms.pres_max) + " hPa: " + file,
                 "  Values outside it: " + std::to_string(count) + " in the record at " +
                     free_number(ms.pres_t2) + " hrs; the first, " + first + " hPa, at row " +
                     std::to_string(fi) + ", column " + std::to_string(fj),
                 "  They are not used: a cell takes the valid corners around it, or " +
                     free_number(met_pres_default(ms)) + " Pa where none is valid",
                 "  Values outside the range in later records are not named");
}

// The departures from the ambient pressure are kept where the gradient is
// taken from them (every grid whose pressure field is read).
bool keeps_departures(const met_state& ms, int nt) {
    return static_cast<long>(ms.patm_dep.size()) >= nt;
}

void pres_to_cells(const grid_geom& g, const std::string& file, met_state& ms) {
    check_pres_range(file, ms);
    const int nt = g.ncells_total;
    interp_scal_curv2tel(ms.wgrid_ni, ms.wgrid_nj, nt, nt, ms.wgrid_cell, ms.wgrid_wt, pres_validity(ms),
                         ms.wgrid_p, ms.patm_next);
    if (keeps_departures(ms, nt))
        interp_scal_curv2tel_departure(nt, ms.wgrid_cell, ms.wgrid_wt, pres_validity(ms), ms.wgrid_p,
                                       ms.patm_amb, ms.patm_dep_next);
}

// The next record's pressures become the previous record's.
void shift_pressure(int nt, met_state& ms) {
    copy_cells(nt, ms.patm_next, ms.patm_prev);
    if (keeps_departures(ms, nt)) copy_cells(nt, ms.patm_dep_next, ms.patm_dep_prev);
}

void shift_wind(int nt, met_state& ms) {
    copy_cells(nt, ms.wndx_next, ms.wndx_prev);
    copy_cells(nt, ms.wndy_next, ms.wndy_prev);
}

// The first record of a file, read: one after the end of the run ends it,
// one after its start is said (until then the field moves from no wind, or
// the ambient pressure, at the run's start to that record).
void first_record_said(const met_clock& clk, const met_stream& s, const std::string& until) {
    if (s.complete != 1 || !(s.first_time > met_time_tol)) return;
    const std::string first = "  Its first record lies at " + met_date_text(clk, s.first_time) +
                              "; the run's time goes " + met_run_span(clk);
    if (clk.run_duration > 0.0f && s.first_time > clk.run_duration + met_time_tol)
        diag_error("The meteorological file starts after the end of the run: " + s.name, first,
                   "  No record of it would act on the run: check its dates and STARTING_DATE_TIME");
    diag_warning("The meteorological file starts after the start of the run: " + s.name, first,
                 "  Until that record the " + until);
}

// Reads wind records of a wind-only file forward while the next one lies
// before T, each scaled by a and put on the cells; ends at a failed read.
template <class Reader>
void read_wind_records(const grid_geom& g, const met_clock& clk, float T, float a, Reader read,
                       met_state& ms) {
    const int nt = g.ncells_total;
    int st = 0;
    while (ms.wnd_t2 < T) {
        ms.wnd_t1 = ms.wnd_t2;
        shift_wind(nt, ms);
        read(ms.wnd_stream, ms.wgrid_ni, ms.wgrid_nj, clk.start_day, ms.wnd_t2, ms.wgrid_u, ms.wgrid_v, st);
        if (st != 0) break;
        first_record_said(clk, ms.wnd_stream, "wind rises from 0 at the start of the run to it");
        scale_record(a, ms);
        wind_to_cells(g, ms);
    }
}

// Reads forward while the next record lies before T.
void read_records(const grid_geom& g, const met_clock& clk, float T, float a, met_state& ms) {
    const int nt = g.ncells_total;
    const int ni = ms.wgrid_ni, nj = ms.wgrid_nj;
    int st = 0;
    switch (ms.wndtype) {
        case 0:
            read_wind_records(g, clk, T, a, ow_wind_read, ms);
            if (!ms.presfld_on) break;
            while (st == 0 && ms.pres_t2 < T) {
                ms.pres_t1 = ms.pres_t2;
                shift_pressure(nt, ms);
                ow_pres_read(ms.pres_stream, ni, nj, clk.start_day, ms.pres_t2, ms.wgrid_p, st);
                if (st != 0) break;
                first_record_said(clk, ms.pres_stream,
                                  "pressure moves from the ambient pressure at the start of the run to it");
                pres_to_cells(g, ms.pres_file, ms);
            }
            break;
        case 3:
            read_wind_records(g, clk, T, a, met_fleet_read, ms);
            break;
        case 6:
        case 7:
            // the first record read belongs to time 0
            if (ms.wnd_stream.complete == 0 && ms.wnd_stream.is_open()) ms.wnd_t2 = -ms.wnd_dt;
            while (st == 0 && ms.wnd_t2 < T) {
                ms.wnd_t1 = ms.wnd_t2;
                ms.pres_t1 = ms.wnd_t2;
                shift_wind(nt, ms);
                shift_pressure(nt, ms);
                met_single_read(ms.wnd_stream, ni, nj, ms.wnd_t2, ms.wgrid_u, ms.wgrid_v, ms.wgrid_p,
                                ms.wnd_dt, st);
                if (st != 0) break;
                scale_record(a, ms);
                ms.pres_t2 = ms.wnd_t2;
                wind_to_cells(g, ms);
                pres_to_cells(g, ms.wnd_file, ms);
            }
            break;
        case 1:
            ms.vel_undef = -9999.0f;
            while (ms.wnd_t2 < T) {
                ms.wnd_t1 = ms.wnd_t2;
                ms.wnd_t2 = ms.wnd_t2 + 6.0f;
                shift_wind(nt, ms);
                bsw_read(ms.bsw_folder, ms.bsw_prefix, ni, nj, clk.start_day, ms.wnd_t2, ms.wgrid_u,
                         ms.wgrid_v, st);
                ms.pres_t1 = ms.wnd_t1;
                ms.pres_t2 = ms.wnd_t2;
                scale_record(a, ms);
                wind_to_cells(g, ms);
            }
            break;
        default:
            break;
    }
}

template <int NV>
void blend(float t, float t1, float t2, float r, int n, vec1<float>* const* out,
           const vec1<float>* const* prev, const vec1<float>* const* next) {
    if (t <= t1) {
        each_cell(1, n, work_kind::light_cells, [&](int c) {
            for (int q = 0; q < NV; ++q) (*out[q])(c) = r * (*prev[q])(c);
        });
    } else if (t <= t2) {
        const float w = std::clamp((t - t1) / (t2 - t1), 0.0f, 1.0f);
        // (1 - w) r prev + w r next
        const float wp = (1.0f - w) * r, wn = w * r;
        each_cell(1, n, work_kind::light_cells, [&](int c) {
            for (int q = 0; q < NV; ++q) (*out[q])(c) = wp * (*prev[q])(c) + wn * (*next[q])(c);
        });
    } else {
        each_cell(1, n, work_kind::light_cells, [&](int c) {
            for (int q = 0; q < NV; ++q) (*out[q])(c) = r * (*next[q])(c);
        });
    }
}

}  // namespace

std::string met_date_text(const met_clock& clk, float t) {
    // to the minute: the dates of the records are whole minutes
    long long minutes = std::llround(clk.start_day * 1440.0 + static_cast<double>(t) * 60.0);
    long long day = minutes / 1440;
    minutes -= day * 1440;
    if (minutes < 0) {
        minutes += 1440;
        --day;
    }
    const calendar_date d = day_to_ymd(static_cast<int>(day));
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day,
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return std::string(b) + " (" + free_number(t) + " hrs)";
}

std::string met_run_span(const met_clock& clk) {
    return "from " + met_date_text(clk, 0.0f) + " to " + met_date_text(clk, clk.run_duration);
}

void met_file_ended(const met_clock& clk, const std::string& field, const met_stream& s,
                    const std::string& title) {
    if (s.complete == 0)
        diag_error("The meteorological file holds no complete record: " + s.name, "  " + title,
                   "  A file of " + field + " gives at least one record");
    const std::string span = "  Its records lie from " + met_date_text(clk, s.first_time) + " to " +
                             met_date_text(clk, s.held_time) + "; the run's time goes " + met_run_span(clk);
    // A file wholly before the run would hold its last record for all of it.
    if (s.held_time < -met_time_tol)
        diag_error("The meteorological file ends before the start of the run: " + s.name, span,
                   "  Its last record would stand for the whole run: check its dates and STARTING_DATE_TIME");
    // A file that reaches the end of the run holds nothing past its time:
    // its end, met at the last step, is no news.
    if (clk.run_duration > 0.0f && s.held_time >= clk.run_duration - met_time_tol) return;
    diag_warning(title, "  File: " + s.name, span,
                 "  The " + field + " of its last record holds from " + free_number(s.held_time) +
                     " hrs to the end of the run");
}

namespace {

// A ghost cell outside the wind grid (beyond an edge the grid stops at)
// continues the pressure of its active cell linearly, with the slope of the
// active cell from its neighbours the grid covers,
//   p_g = p_c + G . (x_g - x_c),  G = M^-1 sum_k (p_k - p_c) ds_k,
//   M = sum_k ds_k (x_k - x_c)^T,
// so that the gradient at the edge is that of the field and not of the
// nearest grid point's value. Where those neighbours give no slope in both
// directions the ghost takes the active cell's value.
void ghost_pressures_off_grid(const grid_geom& g, const met_state& ms, vec1<float>& pres) {
    if (ms.wgrid_ghosts_off.empty()) return;
    const int n = g.ncells;
    auto off = [&](int c) {
        return c > n && std::binary_search(ms.wgrid_ghosts_off.begin(), ms.wgrid_ghosts_off.end(), c);
    };
    for (const int gh : ms.wgrid_ghosts_off) {
        int c = 0;
        for (int k = 1; k <= g.ncface(gh) && c == 0; ++k) {
            const int nb = g.cell2cell(k, gh);
            if (nb >= 1 && nb <= n) c = nb;
        }
        if (c == 0) continue;
        const float pc = pres(c);
        face_slope_fit fit;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int nb = g.cell2cell(k, c);
            if (nb < 1 || off(nb)) continue;
            fit.add(g.dsx(k, c), g.dsy(k, c), pres(nb) - pc, g.x(nb) - g.x(c), g.y(nb) - g.y(c));
        }
        float p = pc, gx = 0.0f, gy = 0.0f;
        if (fit.solve(0.01f * g.areap(c) * g.areap(c), gx, gy))
            p = pc + gx * (g.x(gh) - g.x(c)) + gy * (g.y(gh) - g.y(c));
        pres(gh) = p;
    }
}

// The pressure gradient of every polygonal cell in the form the flow
// takes the surface slope (face values at the share f of the way to each
// neighbour's centre, M = sum_k ds_k (f_k (x_N - x_P))^T), so that a linear
// pressure field gives its gradient exactly, as the level that balances it:
//   grad p_a = M^-1 sum_k f_k (p_N - p_P) ds_k.
// A cell whose faces span the plane poorly keeps the Green-Gauss value.
// pres is the pressure's departure from the ambient pressure: the absolute
// pressure in single precision is rounded to 1/128 Pa, a difference of a
// tenth of a pascal between neighbours (1 hPa per 100 km over 100 m cells)
// by a tenth of itself, and the cells' rounding, which no level balances,
// drives a current along the walls of a basin at rest.
void poly_pressure_gradient(const grid_geom& g, const vec1<float>& pres, met_state& ms) {
    each_cell(1, g.ncells_poly, work_kind::light_cells, [&](int c) {
        const float pc = pres(c);
        face_slope_fit fit;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int nb = g.cell2cell(k, c);
            if (nb < 1) continue;
            const int kb = g.cell2cell_back(k, c);
            const float dpn = std::sqrt(g.rnx(k, c) * g.rnx(k, c) + g.rny(k, c) * g.rny(k, c));
            const float dnn = std::sqrt(g.rnx(kb, nb) * g.rnx(kb, nb) + g.rny(kb, nb) * g.rny(kb, nb));
            const float w = dpn / (dpn + dnn);
            fit.add(g.dsx(k, c), g.dsy(k, c), w * (pres(nb) - pc), w * (g.x(nb) - g.x(c)),
                    w * (g.y(nb) - g.y(c)));
        }
        const float a = g.areap(c);
        fit.solve(0.25f * a * a, ms.dpatmx(c), ms.dpatmy(c));
    });
}

}  // namespace

float met_pres_default(const met_state& ms) {
    return std::fabs(ms.pres_default - pres_nodata) < 0.001f ? ms.patm_amb : ms.pres_default;
}

void interp_met2hr(float t, float t1, float t2, float r, int n, vec1<float>& out, const vec1<float>& prev,
                   const vec1<float>& next) {
    vec1<float>* o[1] = {&out};
    const vec1<float>* p[1] = {&prev};
    const vec1<float>* x[1] = {&next};
    blend<1>(t, t1, t2, r, n, o, p, x);
}

void interp_met2hr(float t, float t1, float t2, float r, int n, vec1<float>& outx, const vec1<float>& prevx,
                   const vec1<float>& nextx, vec1<float>& outy, const vec1<float>& prevy,
                   const vec1<float>& nexty) {
    vec1<float>* o[2] = {&outx, &outy};
    const vec1<float>* p[2] = {&prevx, &prevy};
    const vec1<float>* x[2] = {&nextx, &nexty};
    blend<2>(t, t1, t2, r, n, o, p, x);
}

void windpresfield_eval(const grid_geom& g, const met_clock& clk, der_state* ders, met_state& ms,
                        const vec1<int>* iwet) {
    const int n = g.ncells, nt = g.ncells_total;
    // a = windfac (10 / anemht)^(1/7)
    const float a = ms.windfac * wind_height_factor(ms.anemht);
    const float T = clk.timehrs + 1.0e-5f;
    read_records(g, clk, T, a, ms);

    if (ms.wndfld_on) {
        interp_met2hr(clk.timehrs, ms.wnd_t1, ms.wnd_t2, clk.ramp, nt, ms.wndvelx, ms.wndx_prev, ms.wndx_next,
                      ms.wndvely, ms.wndy_prev, ms.wndy_next);
        smooth_flowgrid_vec(g, smooth_wet_flags(iwet, nt, ms.smooth_scratch), ms.wndvelx, ms.wndvely,
                            ms.wnd_smooth, ms.smooth_scratch);
        const bool stress_file = ms.wndtype == 7;
        if (stress_file || ms.wndframe == 0) {
            const float ratio = ms.rhoa_rhow, df = ms.dragfac;
            each_cell(1, n, work_kind::light_cells, [&](int c) {
                if (stress_file) {
                    ms.tauwindx(c) = ms.wndvelx(c);
                    ms.tauwindy(c) = ms.wndvely(c);
                    return;
                }
                // tau = (rho_a / rho_w) Cd(|W|) |W| W
                const float U = std::sqrt(ms.wndvelx(c) * ms.wndvelx(c) + ms.wndvely(c) * ms.wndvely(c));
                const float k = ratio * U * wind_drag_coef(U, df);
                ms.tauwindx(c) = ms.wndvelx(c) * k;
                ms.tauwindy(c) = ms.wndvely(c) * k;
            });
        }
    }
    if (ms.presfld_on) {
        interp_met2hr(clk.timehrs, ms.pres_t1, ms.pres_t2, clk.ramp, nt, ms.pressatm, ms.patm_prev,
                      ms.patm_next);
        // the ambient pressure phased out by the ramp: p += (1 - ramp) p_amb
        const float pa = (1.0f - clk.ramp) * ms.patm_amb;
        each_cell(1, nt, work_kind::light_cells, [&](int c) { ms.pressatm(c) += pa; });
        ghost_pressures_off_grid(g, ms, ms.pressatm);
        // The departure from the ambient pressure, p - p_amb = r (p_rec - p_amb).
        const bool dep = keeps_departures(ms, nt);
        if (dep) {
            interp_met2hr(clk.timehrs, ms.pres_t1, ms.pres_t2, clk.ramp, nt, ms.patm_dep, ms.patm_dep_prev,
                          ms.patm_dep_next);
            ghost_pressures_off_grid(g, ms, ms.patm_dep);
        }
        if (ders != nullptr) {
            // grad p_a from the departures, p - p_amb: the absolute pressure
            // in single precision is rounded to 1/128 Pa, which no level
            // balances (see poly_pressure_gradient).
            der_grad_eval(*ders, ders->grad_op_all, g, 0, dep ? ms.patm_dep : ms.pressatm, ms.dpatmx,
                          ms.dpatmy);
            poly_pressure_gradient(g, dep ? ms.patm_dep : ms.pressatm, ms);
            smooth_flowgrid_vec(g, smooth_wet_flags(iwet, nt, ms.smooth_scratch), ms.dpatmx, ms.dpatmy,
                                ms.pres_smooth, ms.smooth_scratch);
        }
    }
}

}  // namespace qel
