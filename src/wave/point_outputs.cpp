#include "wave/point_outputs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "wave/cycle_counters.hpp"
#include "wave/text_outputs.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

std::string wave_point_id(int wave_date, int wave_index) {
    if (wave_date <= 0) return "     " + format_i(wave_index, 8);
    return wave_field_header(wave_date, wave_index);
}

namespace {

std::size_t z(int k) {
    return static_cast<std::size_t>(k);
}

}  // namespace

std::vector<float> wave_point_spectrum(const wave_spectrum_in& s, const wave_array3<float>& spec, int p,
                                       int iview) {
    const int nf = s.nf, nd = s.nd, nfc = s.nfc, ndc = std::max(s.ndc, 1);
    const bool spread = s.fast_mode >= 2;
    const int nw = spread ? ndc : nd;  // direction bins of the working spectrum
    std::vector<float> rows(z(nf) * z(nd), 0.0f);
    if (nfc < 1 || nf < 1 || nd < 1) return rows;
    const float* Fw = s.freqs_rec.data();  // working frequencies, 1-based
    const float* dw = s.df.data();         // their widths, as the solver took them
    const float* fi = s.freqs.data();      // input frequencies, 1-based
    std::array<float, spec_nf_max + 1> din{};
    spectrum_central_widths(fi, din.data(), nf);
    // working density of bin t, direction c (1-based)
    auto W = [&](int t, int c) -> float { return c <= spec.n3() ? spec(p, t, c) : 0.0f; };
    // the working density at input frequency m: linear between the working
    // frequencies t(m) and t(m) + 1, the end values beyond them
    std::array<int, spec_nf_max + 1> lower{};
    std::array<float, spec_nf_max + 1> below{}, above{};
    for (int m = 1; m <= nf; ++m) {
        const float f = fi[m];
        int t = 1;
        float b = 0.0f;
        if (nfc >= 2 && f >= Fw[nfc]) {
            t = nfc - 1;
            b = 1.0f;
        } else if (nfc >= 2 && f > Fw[1]) {
            while (t + 1 < nfc && !(Fw[t] < f && f <= Fw[t + 1])) ++t;
            b = (f - Fw[t]) / (Fw[t + 1] - Fw[t]);
        }
        lower[z(m)] = t;
        above[z(m)] = b;
        below[z(m)] = 1.0f - b;
    }
    auto shape = [&](int m, int c) -> float {
        const int t = lower[z(m)];
        return nfc >= 2 ? below[z(m)] * W(t, c) + above[z(m)] * W(t + 1, c) : W(1, c);
    };

    // Each working bin t covers the frequencies from the midpoint with the
    // bin below to the midpoint with the bin above (the end bins half their
    // width beyond their frequency). Its energy E(t) = S(t) dw(t) goes to the
    // input frequencies m inside that band, shared as the interpolated
    // density there: S'(m) = E(t) S~(m) / sum S~ din over the band. So every
    // written spectrum integrates, with the input list's central widths, to
    // the energy the parent computed at the point, and input frequencies
    // outside the computed band hold nothing. A working bin that holds no
    // input frequency gives its energy to the nearest one.
    std::vector<float> rw(z(nf + 1) * z(nw + 1), 0.0f);  // rows on the working direction bins
    auto R = [&](int m, int c) -> float& { return rw[z(m) * z(nw + 1) + z(c)]; };
    for (int t = 1; t <= nfc; ++t) {
        const float lo = t == 1 ? Fw[1] - 0.5f * dw[1] : 0.5f * (Fw[t - 1] + Fw[t]);
        const float hi = t == nfc ? Fw[nfc] + 0.5f * dw[nfc] : 0.5f * (Fw[t] + Fw[t + 1]);
        int m0 = 0, m1 = -1;
        for (int m = 1; m <= nf; ++m)
            if (fi[m] >= lo && fi[m] < hi) {
                if (m0 == 0) m0 = m;
                m1 = m;
            }
        if (m0 == 0) {
            m0 = 1;
            for (int m = 2; m <= nf; ++m)
                if (std::fabs(fi[m] - Fw[t]) < std::fabs(fi[m0] - Fw[t])) m0 = m;
            m1 = m0;
        }
        for (int c = 1; c <= nw; ++c) {
            const float e = W(t, c) * dw[t];
            if (e <= 0.0f) continue;
            float sum = 0.0f, width = 0.0f;
            for (int m = m0; m <= m1; ++m) {
                sum += shape(m, c) * din[z(m)];
                width += din[z(m)];
            }
            for (int m = m0; m <= m1; ++m) R(m, c) += sum > 0.0f ? e * shape(m, c) / sum : e / width;
        }
    }

    if (!spread) {
        for (int m = 1; m <= nf; ++m)
            for (int q = 0; q < nd; ++q) rows[z(m - 1) * z(nd) + z(q)] = R(m, q + 1);
        return rows;
    }
    // Merged direction bins spread back onto the nd input bins, q = 0..nd-1:
    // S(q) ~ w S(c) + (1 - w) S(c + 1), r = (nd - 1)/(ndc - 1), c = floor(q/r) + 1,
    // w = (r c - q)/r; each row then keeps its energy: sum S(q) dtheta_in =
    // sum S(c) dtheta_w, the input bins 180/(nd + 1) wide (180/nd with iview).
    const float r = ndc >= 2 ? static_cast<float>(nd - 1) / static_cast<float>(ndc - 1) : 1.0f;
    const float dth_ratio = iview >= 1 ? static_cast<float>(ndc) / static_cast<float>(nd)
                                       : static_cast<float>(ndc + 1) / static_cast<float>(nd + 1);
    for (int m = 1; m <= nf; ++m) {
        float* row = rows.data() + z(m - 1) * z(nd);
        float target = 0.0f, have = 0.0f;
        for (int c = 1; c <= ndc; ++c) target += R(m, c);
        if (target <= 0.0f) continue;
        for (int q = 0; q < nd; ++q) {
            if (ndc < 2) {
                row[q] = R(m, 1);
            } else {
                const int c = std::min(static_cast<int>(std::floor(static_cast<float>(q) / r)) + 1, ndc);
                const float w = (r * static_cast<float>(c) - static_cast<float>(q)) / r;
                row[q] = w * R(m, c) + (1.0f - w) * R(m, std::min(c + 1, ndc));
            }
            have += row[q];
        }
        // sum row dtheta_in = target dtheta_w
        const float f = have > 0.0f ? target / (have * dth_ratio) : 0.0f;
        for (int q = 0; q < nd; ++q) row[q] *= f;
    }
    return rows;
}

void wave_open_point_outputs(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.kout == 0 || o.ikolf == 2) return;
    if (o.kout > 0) {
        t.spec.create(wm.files.obse_file);
        t.spec.line(free_line(wm.spc.nf, wm.spc.nd));
        std::vector<float> f(wm.spc.freqs.begin() + 1, wm.spc.freqs.begin() + 1 + wm.spc.nf);
        for (const auto& l :
             values_per_line(std::span<const float>(f), 5, [](float v) { return format_f(v, 15, 7); }))
            t.spec.line(l);
        t.spec.commit();
    }
    t.selht.create(wm.files.selht_file);
    t.selht.commit();
}

namespace {

// q with a current: the mean of h |u| (m2/s) over the 15 cells up to (i, j)
// along i with water.
float current_mean(const wave_model& wm, int i, int j) {
    const wave_grid& g = wm.grid;
    float sum = 0.0f;
    int n = 0;
    for (int m = std::max(1, i - 14); m <= i; ++m) {
        const float h = g.depth_wl(m, j);
        if (h < 0.01f) continue;
        const float u = wm.solver.cell_u(m, j), v = wm.solver.cell_v(m, j);
        sum += h * std::sqrt(u * u + v * v);
        ++n;
    }
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

// The mean overtopping rate (l/s per m of crest) of waves of height Hm0
// reaching a crest Rc above the still water (EurOtop 2018, the upper
// limit for non-breaking waves on a smooth slope):
//   q = 0.09 sqrt(g Hm0^3) exp(-(1.5 Rc / Hm0)^1.3)       Rc >= 0
// A crest below the water adds the flow over a broad-crested weir:
//   q = 0.09 sqrt(g Hm0^3) + 0.54 sqrt(g |Rc|^3)          Rc < 0
}  // namespace

float wave_overtopping_rate(float hm0, float rc) {
    const double g = wave_grav;
    const double h = std::max(0.0f, hm0);
    double q = 0.0;
    if (h > 0.0) q = 0.09 * std::sqrt(g * h * h * h) * std::exp(-std::pow(1.5 * std::max(0.0f, rc) / h, 1.3));
    if (rc < 0.0f) q += 0.54 * std::sqrt(g * std::pow(-static_cast<double>(rc), 3.0));
    return static_cast<float>(1000.0 * q);
}

namespace {

// The overtopping rate at the structure or run-up cell (i, j) of input
// cell (I, J): the crest is the cell's top above the still water, the
// height that of the first cell seaward with water (the toe).
float overtopping_at(const wave_model& wm, int i, int j, int I, int J) {
    const wave_grid& g = wm.grid;
    float rc = -(g.depth_in(I, J) + wm.spc.water_level);
    // a mound's crest against the record's level (its submergence v, negated)
    const auto& mounds = wm.structs.mounds;
    for (std::size_t k = 0; k < mounds.size() && k < wm.pass.mound_depth.size(); ++k)
        if (mounds[k].i == I && mounds[k].j == J) rc = -wm.pass.mound_depth[k];
    float hm0 = 0.0f;
    for (int m = i - 1; m >= std::max(1, i - 14); --m)
        if (g.depth_wl(m, j) >= 0.01f) {
            hm0 = wm.solver.fields.wave_height(m, j);
            break;
        }
    return wave_overtopping_rate(hm0, rc);
}

bool runup_or_mound(const struct_cells& sc, int I, int J) {
    for (const auto& r : sc.runup)
        if (r.i == I && r.j == J) return true;
    for (const auto& r : sc.mounds)
        if (r.i == I && r.j == J) return true;
    return false;
}

}  // namespace

void wave_write_point_outputs(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.kout == 0 || o.ikolf == 2 || wm.state.npass == 1) return;
    const wave_grid& g = wm.grid;
    const wave_fields& f = wm.solver.fields;
    const bool odd = g.imod == 1 || g.imod == 3;
    const int NI = odd ? g.nj : g.ni, NJ = odd ? g.ni : g.nj;
    const std::string id = wave_point_id(wm.state.wave_date, wm.state.wave_index);
    const int nobs = std::min(std::abs(o.kout), static_cast<int>(o.obs_cells.size()));

    if (o.kout >= 1 && t.spec.is_open()) {
        for (int p = 1; p <= nobs; ++p) {
            const auto& c = o.obs_cells[static_cast<std::size_t>(p - 1)];
            int i = 0, j = 0;
            orient_cell(g.imod, NI, NJ, c.i, c.j, i, j);
            t.spec.line(id + format_i(c.i, 5) + format_i(c.j, 5) + format_i(g.imod * 90, 5) +
                        format_f(f.wave_height(i, j), 8, 3));
            const auto rows = wave_point_spectrum(wm.spc, wm.solver.obs_spectra, p, o.iview);
            const int nd = wm.spc.nd;
            for (int m = 0; m < wm.spc.nf; ++m) {
                std::vector<float> row(rows.begin() + m * nd, rows.begin() + (m + 1) * nd);
                for (const auto& l : values_per_line(std::span<const float>(row), 17,
                                                     [](float v) { return " " + format_f(v, 8, 3); }))
                    t.spec.line(l);
            }
        }
        t.spec.flush();
    }
    if (!t.selht.is_open()) return;
    for (int p = 1; p <= nobs; ++p) {
        const auto& c = o.obs_cells[static_cast<std::size_t>(p - 1)];
        int i = 0, j = 0;
        orient_cell(g.imod, NI, NJ, c.i, c.j, i, j);
        // the record's run-up level (none before a write step has set it)
        const wave_array<float>& R = wm.runup.runup_level;
        const float runup = R.n1() == g.ni && R.n2() == g.nj ? R(i, j) : 0.0f;
        float q = 0.0f;
        if (g.depth_wl(i, j) > 0.001f) {
            if (o.icur >= 1)
                q = current_mean(wm, i, j);
            else if (runup_or_mound(wm.structs, c.i, c.j))
                q = overtopping_at(wm, i, j, c.i, c.j);
        }
        t.selht.line(id + " " + format_i(c.i, 4) + " " + format_i(c.j, 4) +
                     format_f(f.wave_height(i, j), 7, 3) + format_f(f.wave_period(i, j), 6, 2) +
                     format_f(f.wave_dir(i, j), 7, 1) + " " + format_f(f.swell_height(i, j), 7, 2) +
                     format_f(f.swell_period(i, j), 6, 2) + format_f(f.swell_dir(i, j), 7, 1) + " " +
                     format_f(f.sea_height(i, j), 7, 2) + format_f(f.sea_period(i, j), 6, 2) +
                     format_f(f.sea_dir(i, j), 7, 1) + format_i(f.break_flag(i, j), 6) +
                     format_f(runup, 7, 3) + format_f(q, 7, 2));
    }
    t.selht.flush();
}

namespace {

// nf, nd, inest and azimuth, then the frequencies five a line.
void nest_header(const wave_model& wm, wave_text_file& f) {
    f.line(free_line(wm.spc.nf, wm.spc.nd, wm.opts.inest, wm.grid.azimuth));
    std::vector<float> fr(wm.spc.freqs.begin() + 1, wm.spc.freqs.begin() + 1 + wm.spc.nf);
    for (const auto& l :
         values_per_line(std::span<const float>(fr), 5, [](float v) { return format_f(v, 15, 7); }))
        f.line(l);
}

}  // namespace

void wave_open_nest_outputs(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.inest == 0) return;
    t.nest.create(wm.files.nest_file);
    if (o.inest > 0) nest_header(wm, t.nest);
    t.nest.commit();
    if (o.inest <= 0) return;
    const bool steering = sim_steering(wm.sim_name);
    const bool first_cycle = steering && sim_steering_cycle(wm.sim_name) == 1;
    std::error_code ec;
    if (o.iview >= 1) {
        if (steering && !first_cycle && std::filesystem::exists("wav.spc", ec)) {
            t.wavspc.append("wav.spc");
        } else {
            t.wavspc.create("wav.spc");
            nest_header(wm, t.wavspc);
            t.wavspc.commit();
        }
    }
    if (first_cycle) {
        wave_text_file f;
        f.create("nst.dat");
        nest_header(wm, f);
        f.close();
    }
    if (std::filesystem::exists("nst.dat", ec)) t.nstdat.append("nst.dat");
}

void wave_write_nest_outputs(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_outputs& t = wm.outs;
    if (o.inest < 1) return;
    const wave_grid& g = wm.grid;
    const wave_fields& f = wm.solver.fields;
    const bool odd = g.imod == 1 || g.imod == 3;
    const int NI = odd ? g.nj : g.ni, NJ = odd ? g.ni : g.nj;
    const std::string id = wave_point_id(wm.state.wave_date, wm.state.wave_index);
    const int nobs = std::abs(o.kout);
    const wave_spectrum_in& s = wm.spc;
    // the wind direction in degrees, whatever the pass holds it in
    const float wdir = wm.state.wind_dir_rad ? s.wind_dir / deg2rad_f : s.wind_dir;
    const int npts = std::min(o.inest, static_cast<int>(o.nest_points.size()));
    for (int l = 1; l <= npts; ++l) {
        const auto& c = o.nest_points[static_cast<std::size_t>(l - 1)];
        // position of the cell centre, turned by the azimuth
        float x = 0.0f, y = 0.0f;
        for (int m = 1; m < c.i; ++m) x += g.dx_arr(m, 1);
        for (int m = 1; m < c.j; ++m) y += g.dy_arr(m, 1);
        x += 0.5f * g.dx_arr(c.i, 1);
        y += 0.5f * g.dy_arr(c.j, 1);
        const float X = g.x0 + x * g.azimuth_cos - y * g.azimuth_sin;
        const float Y = g.y0 + x * g.azimuth_sin + y * g.azimuth_cos;
        int i = 0, j = 0;
        orient_cell(g.imod, NI, NJ, c.i, c.j, i, j);
        const float T = f.wave_period(i, j);
        const std::string rec = id + format_f(s.wind_speed, 8, 2) + format_f(wdir, 8, 2) +
                                format_f(T != 0.0f ? 1.0f / T : 0.0f, 8, 4) + format_f(s.water_level, 8, 2) +
                                format_f(X, 15, 2) + format_f(Y, 15, 2) +
                                format_f(f.march_height(i, j), 8, 3);
        std::vector<std::string> lines{rec};
        const auto rows = wave_point_spectrum(s, wm.solver.obs_spectra, nobs + l, o.iview);
        for (int m = 0; m < s.nf; ++m) {
            std::vector<float> row(rows.begin() + m * s.nd, rows.begin() + (m + 1) * s.nd);
            for (auto& r : values_per_line(std::span<const float>(row), 17,
                                           [](float v) { return " " + format_f(v, 8, 3); }))
                lines.push_back(std::move(r));
        }
        auto put = [&](wave_text_file& file) {
            for (const auto& ln : lines) file.line(ln);
        };
        if (wm.state.npass < 2) {
            put(t.nest);
            if (t.nstdat.is_open()) put(t.nstdat);
        } else {
            put(t.wavspc);
        }
    }
    for (auto* file : {&t.nest, &t.nstdat, &t.wavspc}) file->flush();
}

void wave_write_grid_points(wave_model& wm) {
    const wave_grid& g = wm.grid;
    if (g.imod != 0 || wm.state.npass == 1) return;
    std::ifstream in("simgrid.dat");
    float x0s = 0.0f, y0s = 0.0f, unused = 0.0f, sp = 0.0f;
    int nx = 0, ny = 0;
    if (!in || !(in >> x0s >> y0s >> unused >> nx >> ny >> sp)) return;
    const wave_fields& f = wm.solver.fields;
    const int ni = g.ni, nj = g.nj;
    std::vector<float> xc(static_cast<std::size_t>(ni) + 1), yc(static_cast<std::size_t>(nj) + 1);
    float acc = 0.0f;
    for (int i = 1; i <= ni; ++i) {
        xc[static_cast<std::size_t>(i)] = acc + 0.5f * g.dx_c(i, 1);
        acc += g.dx_c(i, 1);
    }
    acc = 0.0f;
    for (int j = 1; j <= nj; ++j) {
        yc[static_cast<std::size_t>(j)] = acc + 0.5f * g.dy_c(j, 1);
        acc += g.dy_c(j, 1);
    }
    wave_text_file& out = wm.outs.pts;
    if (!out.is_open()) {
        out.create("wave.pts");
        out.commit();
    }
    out.line(wave_field_header(wm.state.wave_date, wm.state.wave_index));
    for (int m = 1; m <= nx; ++m)
        for (int n = 1; n <= ny; ++n) {
            const float X = x0s + sp * (static_cast<float>(m) - 0.5f);
            const float Y = y0s + sp * (static_cast<float>(n) - 0.5f);
            // into the grid frame: relative to the origin, turned by -azimuth
            const float rx = X - g.x0, ry = Y - g.y0;
            const float x = rx * g.azimuth_cos + ry * g.azimuth_sin;
            const float y = -rx * g.azimuth_sin + ry * g.azimuth_cos;
            int A = 0, B = 0;
            for (int b = 1; b <= nj - 1 && A == 0; ++b)
                for (int a = 1; a <= ni - 1; ++a)
                    if ((x - xc[static_cast<std::size_t>(a)]) * (x - xc[static_cast<std::size_t>(a) + 1]) <=
                            0.0f &&
                        (y - yc[static_cast<std::size_t>(b)]) * (y - yc[static_cast<std::size_t>(b) + 1]) <=
                            0.0f) {
                        A = a;
                        B = b;
                        break;
                    }
            float H = 0.0f, T = 1.0f, D = 0.0f;
            if (A > 0) {
                // bilinear weights: the area opposite each corner
                float ws = 0.0f, hs = 0.0f, ts = 0.0f, sx = 0.0f, sy = 0.0f;
                for (int da = 0; da <= 1; ++da)
                    for (int db = 0; db <= 1; ++db) {
                        const int a = A + da, b = B + db, ao = A + 1 - da, bo = B + 1 - db;
                        float w = std::fabs((x - xc[static_cast<std::size_t>(ao)]) *
                                            (y - yc[static_cast<std::size_t>(bo)]));
                        if (f.wave_height(a, b) < 0.001f && f.wave_period(a, b) < 1.01f) w = 0.0f;
                        const float th = (f.wave_dir(a, b) + g.azimuth) * deg2rad_f;
                        ws += w;
                        hs += w * f.wave_height(a, b);
                        ts += w * f.wave_period(a, b);
                        sx += w * f.wave_height(a, b) * std::cos(th);
                        sy += w * f.wave_height(a, b) * std::sin(th);
                    }
                if (ws > 0.01f) {
                    H = hs / ws;
                    T = ts / ws;
                    D = std::atan2(sy, sx) / deg2rad_f;
                }
            }
            out.line(format_f(X, 12, 3) + format_f(Y, 12, 3) + format_f(H, 7, 2) + format_f(T, 7, 1) +
                     format_f(D, 7, 1));
        }
    out.flush();
}

}  // namespace qel
