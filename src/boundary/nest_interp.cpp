#include "boundary/nest_interp.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "boundary/parent_snapshots.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/lagrange.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "io/ts_file_writers.hpp"

namespace qel {

namespace {

constexpr float wet_parent = -90.0f;    // a parent value above it is wet
constexpr float min_space_wt = 1e-4f;   // smaller stencil weight sum: missing
constexpr float valid_cached = -99.0f;  // a cached value above it counts in time
constexpr float min_time_wt = 1e-15f;
constexpr float empty_cache = 1e-5f;  // hours
constexpr float large_velocity = 3.0f;

// Stencil sum of parent snapshot s at boundary cell k:
//   P_k = sum_j w_j P(i_j, s) / sum_j w_j   over wet P(i_j, s)
float stencil_value(const nest_coef& coef, int nintp, const mat1<float>& pv, int s, int k) {
    int m = coef.index(1, k);
    if (m == 0 && coef.index(2, k) > 0) m = 1;  // the nearest point, weighted by its taper
    if (m > nintp) m = nintp;
    float sw = 0.0f, swp = 0.0f;
    for (int j = 1; j <= m; ++j) {
        const int i = coef.index(j + 1, k);
        if (i < 1) continue;
        const float v = pv(i, s);
        if (!(v > wet_parent)) continue;
        const float w = coef.weight(j, k);
        sw += w;
        swp += w * v;
    }
    return sw < min_space_wt ? nest_missing : swp / sw;
}

// The cells of one record without a value (their parent cells dry at that
// record, or outside the parent) take it along the string from the
// nearest cells with a value at the same record, linearly by position
// between two, the nearest one beyond the last:
//   v_i = (1 - f) v_k + f v_m,  f = (i - k) / (m - k).
// So no cell ever takes a level of another record. A record without any
// value along the string stays missing.
void fill_record(mat1<float>& snap, int col, int n) {
    int k = 0;  // the last position with a value
    for (int i = 1; i <= n; ++i) {
        if (snap(i, col) == nest_missing) continue;
        if (k == 0) {
            for (int j = 1; j < i; ++j) snap(j, col) = snap(i, col);
        } else {
            for (int j = k + 1; j < i; ++j) {
                const float f = static_cast<float>(j - k) / static_cast<float>(i - k);
                snap(j, col) = (1.0f - f) * snap(k, col) + f * snap(i, col);
            }
        }
        k = i;
    }
    if (k > 0)
        for (int j = k + 1; j <= n; ++j) snap(j, col) = snap(k, col);
}

template <class Rec>
void snapshot_to_cells(const Rec& r, const mat1<float>& pv, int s, mat1<float>& snap, int col) {
    for (int k = 1; k <= r.nbcells; ++k) snap(k, col) = stencil_value(r.intpcoef, r.nintp, pv, s, k);
    fill_record(snap, col, r.nbcells);
}

// Moves the cache of order l forward to the time t: fill(s, c) places parent
// snapshot s in cache column c, shift() moves the columns down by one and
// add(c) sees every snapshot entering the cache (c = 0: a new cache).
template <class Fill, class Shift, class Add>
void advance_cache(const vec1<float>& ptimes, int pn, int l, float t, vec1<float>& snaptimes, Fill&& fill,
                   Shift&& shift, Add&& add) {
    if (snaptimes(2) < empty_cache) {
        for (int s = 1; s <= l + 1; ++s) {
            fill(s, s);
            snaptimes(s) = ptimes(s);
        }
        add(0);
    }
    const int i = l > 2 ? l : 2;
    while (snaptimes(i) < t) {
        // the first parent snapshot after the cached ones; none at the
        // parent's end, where the cache holds its last snapshot
        int k = 0;
        for (int s = 1; s <= pn + 1 && k == 0; ++s)
            if (ptimes(s) > snaptimes(l + 1)) k = s;
        if (k == 0) break;
        shift();
        for (int j = 1; j <= l; ++j) snaptimes(j) = snaptimes(j + 1);
        snaptimes(l + 1) = ptimes(k);
        fill(k, l + 1);
        add(l + 1);
    }
}

void shift_columns(mat1<float>& snap, int n, int l) {
    for (int j = 1; j <= l; ++j)
        for (int k = 1; k <= n; ++k) snap(k, j) = snap(k, j + 1);
}

// Time weights over the cache at t (first and last snapshot outside it).
struct time_fit {
    int first = 1;  // start column
    int m = -1;     // order used; -1: take column `first` as it is
    std::array<float, 3> w{};
};

time_fit fit_cache(const vec1<float>& snaptimes, int l, float t, float tol) {
    time_fit f;
    if (t <= snaptimes(1) + tol) return f;
    if (t >= snaptimes(l + 1)) {
        f.first = l + 1;
        return f;
    }
    int s = 1;
    f.m = plagr_fit(std::span<const float>(snaptimes.data(), static_cast<std::size_t>(l + 1)), t, f.w, l, s);
    f.first = s;
    return f;
}

// value_c = sum_j w_j C(c, s + j) / sum_j w_j over the records of the
// stencil; missing (-999) when a record of the stencil holds no value:
// the records' gaps are filled along the string as they enter the cache,
// and a value is never made up of the other records alone.
float time_value(const time_fit& f, const mat1<float>& snap, int k) {
    if (f.m < 0) return snap(k, f.first);
    float sw = 0.0f, swv = 0.0f;
    for (int j = 0; j <= f.m; ++j) {
        if (f.w[static_cast<std::size_t>(j)] == 0.0f) continue;  // a record the time falls on
        const float v = snap(k, f.first + j);
        if (!(v > valid_cached)) return nest_missing;
        sw += f.w[static_cast<std::size_t>(j)];
        swv += f.w[static_cast<std::size_t>(j)] * v;
    }
    return std::fabs(sw) < min_time_wt ? nest_missing : swv / sw;
}

bool cell_wet(const vec1<int>& iwet, int c) {
    return iwet.empty() || (c >= 1 && static_cast<std::size_t>(c) <= iwet.size() && iwet(c) == 1);
}

// Wet cells without a value take it from the nearest cells with values
// along the string, linearly by position; the gaps are marked first, so a
// filled cell never serves as a neighbour, and a dry cell without a value
// never lends its -999.
void fill_gaps(const vec1<int>& iwet, const vec1<int>& bcells, int n, vec1<float>& v) {
    // scratch kept between calls: no allocation once the longest string is seen
    thread_local std::vector<int> before, after;
    const std::size_t sz = static_cast<std::size_t>(n) + 2;
    if (before.size() < sz) {
        before.resize(sz);
        after.resize(sz);
    }
    const auto gap = [&](int i) { return v(i) == nest_missing && cell_wet(iwet, bcells(i)); };
    // nearest cell holding a value before and after each position (a dry
    // cell without one is none); the sweeps see the values before any filling
    bool any = false;
    int last = 0;
    for (int i = 1; i <= n; ++i) {
        before[static_cast<std::size_t>(i)] = last;
        if (v(i) != nest_missing) last = i;
        any = any || gap(i);
    }
    if (!any) return;
    last = 0;
    for (int i = n; i >= 1; --i) {
        after[static_cast<std::size_t>(i)] = last;
        if (v(i) != nest_missing) last = i;
    }
    for (int i = 1; i <= n; ++i) {
        if (!gap(i)) continue;
        const int k = before[static_cast<std::size_t>(i)], m = after[static_cast<std::size_t>(i)];
        if (k > 0 && m > 0) {
            // v_i = (1 - f) v_k + f v_m,  f = (i - k) / (m - k)
            const float f = static_cast<float>(i - k) / static_cast<float>(m - k);
            v(i) = (1.0f - f) * v(k) + f * v(m);
        } else if (m > 0) {
            v(i) = v(m);
        } else if (k > 0) {
            v(i) = v(k);
        } else {
            diag_warning("Could not fill-in gap", "  Boundary String Cell:" + format_i(i, 6));
        }
    }
}

// The records of a series file (each the time and nvalues values, over
// one line or more) whose time lies before `before` seconds.
std::string series_rows_before(const std::string& file, int nvalues, float before) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> l;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        l.push_back(line);
    }
    const std::size_t per = 1 + (static_cast<std::size_t>(std::max(nvalues, 1)) - 1) / ts_values_per_line;
    std::string kept;
    constexpr float half_ms = 5.0e-4f;  // the times stand with 3 decimals
    for (std::size_t k = 2; k + per <= l.size(); k += per) {
        float t = 0.0f;
        if (free_reader(l[k]).read(t) != read_status::ok || !(t < before - half_ms)) break;
        for (std::size_t j = 0; j < per; ++j) kept += l[k + j] + '\n';
    }
    return kept;
}

// A new series file; a continued run (from its hot start) keeps the
// records the file holds from before `first` seconds, the time of the
// first record it writes itself, and writes on from there.
void start_series(const std::string& file, const char* title, int nvalues, double start_day, bool continued,
                  float first) {
    input_guard_check_output(file, std::string("nest output file (") + title + ")");
    std::error_code ec;
    const std::string kept = continued && std::filesystem::is_regular_file(file, ec)
                                 ? series_rows_before(file, nvalues, first)
                                 : std::string();
    create_ts_file(file, title, "Unassigned", nvalues, 0, start_day, kept);
}

template <class Rec>
void wse_interp(const parent_sim& p, const vec1<int>& iwet, float t, double start_day, bool continued,
                Rec& r) {
    const int n = r.nbcells;
    const int l = r.torder;
    if (n < 1 || l < 1) return;
    advance_cache(
        p.ptimes, p.porder, l, t, r.wsetimes,
        [&](int s, int col) { snapshot_to_cells(r, p.pwsesnap, s, r.wsesnap, col); },
        [&] { shift_columns(r.wsesnap, n, l); },
        [&](int col) {
            if (!r.wseout) return;
            if (col == 0) {
                start_series(r.wseoutfile, "Boundary WSE", n, start_day, continued, r.wsetimes(1) * 3600.0f);
                for (int s = 1; s <= l + 1; ++s)
                    append_ts_file(r.wseoutfile, r.wsetimes(s) * 3600.0f,
                                   std::span<const float>(r.wsesnap.column(s), static_cast<std::size_t>(n)));
            } else {
                append_ts_file(r.wseoutfile, r.wsetimes(col) * 3600.0f,
                               std::span<const float>(r.wsesnap.column(col), static_cast<std::size_t>(n)));
            }
        });
    const time_fit f = fit_cache(r.wsetimes, l, t, empty_cache);
    for (int k = 1; k <= n; ++k) r.wsebnd(k) = time_value(f, r.wsesnap, k);
    fill_gaps(iwet, r.bcells, n, r.wsebnd);
}

void velocity_warning(const char* head, const bnd_nestwsevel& r, int k) {
    std::string idx = "   Interpolation Index: ", wts = "   Interpolation Coeff: ";
    for (int j = 1; j <= r.nintp + 1; ++j) idx += format_i(r.intpcoef.index(j, k), 8);
    for (int j = 1; j <= r.nintp; ++j) wts += free_number(r.intpcoef.weight(j, k)) + " ";
    diag_warning(head, "   Cell: " + format_i(k, 6),
                 "   Velocities: " + free_number(r.ubnd(k)) + " " + free_number(r.vbnd(k)), idx, wts);
}

bool too_fast(float u, float v) {
    const auto big = [](float x) { return x > valid_cached && std::fabs(x) > large_velocity; };
    return big(u) || big(v);
}

}  // namespace

void bnd_wse_interp(const parent_sim& p, const vec1<int>& iwet, float t, double start_day, bnd_nestwse& r,
                    bool continued) {
    wse_interp(p, iwet, t, start_day, continued, r);
}

void bnd_wse_interp(const parent_sim& p, const vec1<int>& iwet, float t, double start_day, bnd_nestwsevel& r,
                    bool continued) {
    wse_interp(p, iwet, t, start_day, continued, r);
}

void bnd_vel_interp(const parent_sim& p, const vec1<int>& iwet, float t, double start_day, bnd_nestwsevel& r,
                    bool continued) {
    const int n = r.nbcells;
    const int l = r.vtorder;
    if (n < 1 || l < 1) return;
    advance_cache(
        p.pvtimes, p.pvorder, l, t, r.veltimes,
        [&](int s, int col) {
            snapshot_to_cells(r, p.pusnap, s, r.usnap, col);
            snapshot_to_cells(r, p.pvsnap, s, r.vsnap, col);
        },
        [&] {
            shift_columns(r.usnap, n, l);
            shift_columns(r.vsnap, n, l);
        },
        [&](int col) {
            if (!r.velout) return;
            std::vector<float> pairs(2 * static_cast<std::size_t>(n));
            const auto append = [&](int c) {
                for (int k = 1; k <= n; ++k) {
                    pairs[2 * static_cast<std::size_t>(k - 1)] = r.usnap(k, c);
                    pairs[2 * static_cast<std::size_t>(k - 1) + 1] = r.vsnap(k, c);
                }
                append_ts_file(r.veloutfile, r.veltimes(c) * 3600.0f, pairs);
            };
            if (col == 0) {
                start_series(r.veloutfile, "Boundary Vel", 2 * n, start_day, continued,
                             r.veltimes(1) * 3600.0f);
                for (int c = 1; c <= l + 1; ++c) append(c);
            } else {
                append(col);
            }
        });
    // Only an exact match takes the first snapshot unchanged.
    const time_fit f = fit_cache(r.veltimes, l, t, 0.0f);
    for (int k = 1; k <= n; ++k) {
        r.ubnd(k) = time_value(f, r.usnap, k);
        r.vbnd(k) = time_value(f, r.vsnap, k);
    }
    const char* head =
        f.m < 0 && f.first == 1 ? "Large forcing velocities" : "Large forcing velocities found";
    for (int k = 1; k <= n; ++k)
        if (too_fast(r.ubnd(k), r.vbnd(k))) velocity_warning(head, r, k);
    for (int k = 1; k <= n; ++k)
        if (too_fast(r.ubnd(k), r.vbnd(k))) velocity_warning("Large forcing velocities found", r, k);
    fill_gaps(iwet, r.bcells, n, r.ubnd);
    fill_gaps(iwet, r.bcells, n, r.vbnd);
    for (int k = 1; k <= n; ++k) {
        if (r.ubnd(k) == nest_missing) r.ubnd(k) = 0.0f;
        if (r.vbnd(k) == nest_missing) r.vbnd(k) = 0.0f;
    }
}

void bnd_nest_read(float t, bnd_state& bs) {
    if (bs.nesthstr.empty() && bs.nesthvstr.empty()) return;
    for (int i = 1; i <= bs.nparsim; ++i) {
        parent_sim& p = bs.parsim(i);
        if (p.npts < 1) continue;
        parent_wse_read(t, p);
        if (p.pvel) parent_vel_read(t, p);
    }
}

namespace {

// value = (1 - ramp) start + ramp target
inline float ramp_blend(float ramp, float start, float target) {
    return (1.0f - ramp) * start + ramp * target;
}

// The levels plus the offset, blended from the start levels; a level still
// missing holds the start level.
template <class Rec>
void ramped_levels(float ramp, Rec& b) {
    for (int k = 1; k <= b.nbcells; ++k) {
        const float v = b.wsebnd(k);
        b.wsebnd(k) = v == nest_missing ? b.wse0(k) : ramp_blend(ramp, b.wse0(k), v + b.wseoff);
    }
}

}  // namespace

void bnd_nest_string(float t, float ramp, double start_day, float, const vec1<int>& iwet, const bnd_state& bs,
                     bnd_nestwse& b) {
    if (b.iparent < 1 || b.iparent > bs.nparsim) return;
    bnd_wse_interp(bs.parsim(b.iparent), iwet, t, start_day, b, bs.nest_series_continue);
    ramped_levels(ramp, b);
}

void bnd_nest_string(float t, float ramp, double start_day, float grid_angle, const vec1<int>& iwet,
                     const bnd_state& bs, bnd_nestwsevel& b) {
    if (b.iparent < 1 || b.iparent > bs.nparsim) return;
    const parent_sim& p = bs.parsim(b.iparent);
    bnd_wse_interp(p, iwet, t, start_day, b, bs.nest_series_continue);
    ramped_levels(ramp, b);
    bnd_vel_interp(p, iwet, t, start_day, b, bs.nest_series_continue);
    // Parent axes (a grid of this model turned by pangle, or east and
    // north) into the grid's: a turn by the difference a of the angles,
    //   u' = u cos a + v sin a,  v' = v cos a - u sin a
    // (a serial loop: a string is far too short for threads to pay).
    const float a = (grid_angle - (p.ptype == 1 ? p.pangle : 0.0f)) * deg2rad_f;
    const float ca = std::cos(a), sa = std::sin(a);
    for (int k = 1; k <= b.nbcells; ++k) {
        const float u = b.ubnd(k), v = b.vbnd(k);
        b.ubnd(k) = ramp_blend(ramp, b.ubnd0(k), ca * u + sa * v);
        b.vbnd(k) = ramp_blend(ramp, b.vbnd0(k), ca * v - sa * u);
    }
}

void bnd_nest_update(float t, float ramp, double start_day, float grid_angle, const vec1<int>& iwet,
                     bnd_state& bs) {
    bnd_nest_read(t, bs);
    for (bnd_nestwse& b : bs.nesthstr) bnd_nest_string(t, ramp, start_day, grid_angle, iwet, bs, b);
    for (bnd_nestwsevel& b : bs.nesthvstr) bnd_nest_string(t, ramp, start_day, grid_angle, iwet, bs, b);
}

}  // namespace qel
