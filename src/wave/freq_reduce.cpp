// Frequency-bin reduction of the incident spectrum of a pass: the 1-D
// spectrum and its peak; without wind the weak tails cut and their energy
// moved into the peak bin; with wind the directional weights of the wind
// input and, for a spectrum too small to matter, a wind-sea start spectrum;
// the merge of three neighbouring bins into one when 18 or more are in use;
// with wind a bin added above (and in strong wind one below); finally the
// densities turned into bin energies and the height computed again.
#include <algorithm>
#include <array>
#include <cmath>

#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

// "label v1 v2 ..." with the values of a list in free form.
std::string list_line(const std::string& label, const float* v, int first, int last) {
    std::string l = wave_line(label);
    for (int f = first; f <= last; ++f) l += " " + free_number(v[f]);
    return l;
}

// The normalised 1-D spectrum over bins first..last.
std::string norm_line(const wave_pass_data& p, int first, int last) {
    std::string l = wave_line("Normalized 1-D spec =");
    const float e = p.e_peak;
    for (int f = first; f <= last; ++f)
        l += " " + free_number(e > 0.0f ? p.spec1d[static_cast<std::size_t>(f)] / e : 0.0f);
    return l;
}

// Two bin widths that differ only by the rounding of the frequencies in
// single precision are the same width.
bool same_width(float a, float b) {
    return std::fabs(a - b) <= 1.0e-4f * std::max(std::fabs(a), std::fabs(b));
}

struct reducer {
    wave_spectrum_in& s;
    wave_pass_data& p;
    const wave_options& o;
    float* F;   // freqs_rec, 1-based
    float* df;  // bin widths, 1-based

    // spectrum of frequency bin f and direction bin k
    float& S(int f, int k) { return s.spec(k, f); }

    // The bins first..last hold densities for the widths w0(f); each keeps
    // its energy S(f) w0(f) in the central widths df' of the bins
    // first..last as a list of their own: S(f) := S(f) w0(f) / df'(f), and
    // df(f) := df'(f). Widths that agree to rounding are left as they are.
    void keep_energy(int first, int last, const float* w0) {
        std::array<float, spec_nf_room + 1> w{};
        spectrum_central_widths(F + (first - 1), w.data(), last - first + 1);
        float* s1 = p.spec1d.data();
        for (int f = first; f <= last; ++f) {
            const float wn = w[static_cast<std::size_t>(f - first + 1)];
            if (same_width(w0[f], wn)) continue;
            const float r = w0[f] / wn;
            s1[f] *= r;
            for (int k = s.ndc1; k <= s.ndc; ++k) S(f, k) *= r;
            if (f == p.ipeak) p.e_peak *= r;
            df[f] = wn;
        }
    }

    void fold(int f, int into, float r) {
        for (int k = s.ndc1; k <= s.ndc; ++k) S(into, k) += r * S(f, k);
    }

    // Cut of the weak tails (no wind), their energy moved into the peak bin.
    void truncate() {
        float* s1 = p.spec1d.data();
        const int ip = p.ipeak;
        // low tail
        int lo = 1;
        bool stopped = false;
        float sum1 = 0.0f;
        for (int f = 1; f <= ip - 2; ++f) {
            if (s1[f] / p.e_peak > 0.05f) {
                lo = f;
                stopped = true;
                break;
            }
            // E(f) moves to the peak bin: S(ip) += (df(f)/df(ip)) S(f)
            const float r = df[f] / df[ip];
            sum1 += r * s1[f];
            fold(f, ip, r);
        }
        if (!stopped) lo = ip - 1;
        if (lo == ip) lo = ip - 1;
        if (lo <= 0) lo = 1;
        p.e_peak += sum1;
        // high tail
        int hi = s.nfc;
        float sum2 = 0.0f;
        if (s.nfc >= ip + 2) {
            stopped = false;
            for (int f = s.nfc; f >= ip + 2; --f) {
                if (s1[f] / p.e_peak > 0.05f) {
                    hi = f;
                    stopped = true;
                    break;
                }
                const float r = df[f] / df[ip];
                sum2 += r * s1[f];
                fold(f, ip, r);
            }
            if (!stopped) hi = ip + 1;
        }
        if (hi == ip) hi = ip + 1;
        p.e_peak += sum2;
        hi = std::min(hi, s.nfc);
        s1[ip] = p.e_peak;

        if (hi - lo + 1 >= s.nfc) {
            wave_print({"NO CHANGE OF INPUT SPECTRUM"});
            return;
        }
        // The cut list's end bins may be narrower or wider than they were in
        // the whole list (a list of uneven spacing): the kept bins keep their
        // energies.
        keep_energy(lo, hi, df);
        wave_print({" ", wave_line("Renew frequency bin =", hi - lo + 1),
                    list_line("Write frequency bin =", F, lo, hi), norm_line(p, lo, hi),
                    wave_line("New Peak Index=", ip - lo + 1, F[ip])});
        if (o.ibnd > 0) s.peak_freq = F[ip];
        double e = 0.0;
        for (int k = s.ndc1; k <= s.ndc; ++k)
            for (int f = lo; f <= hi; ++f) e += static_cast<double>(S(f, k)) * df[f];
        wave_print(
            {wave_line("Truncated 4*sqrt(E) =", 4.0f * std::sqrt(s.dtheta * static_cast<float>(e)), "m")});
        s.nfc = hi - lo + 1;
        p.ipeak = ip - lo + 1;
        if (lo > 1) {
            const int sh = lo - 1;
            for (int f = 1; f <= s.nfc; ++f) {
                F[f] = F[f + sh];
                df[f] = df[f + sh];
                s1[f] = s1[f + sh];
                for (int k = s.ndc1; k <= s.ndc; ++k) S(f, k) = S(f + sh, k);
            }
        }
    }

    // Directional weights of the wind input and the wind-sea start spectrum.
    void wind_input(float g, float theta_w, float U) {
        p.omega_c = std::min(two_pi_f, 0.9f * g / U);
        // D(k) = A cos^4((theta_k - theta_w) / 2), A = 0.0002666 g / pi
        const float A = 0.0002666f * g / pi_f;
        float b = theta_w + half_pi_f;
        if (o.iview >= 1) b += s.dtheta / 2.0f;
        for (int k = s.ndc1; k <= s.ndc; ++k) {
            const float c = std::cos((static_cast<float>(k) * s.dtheta - b) / 2.0f);
            p.wind_spread[static_cast<std::size_t>(k)] = A * c * c * c * c;
        }
        if (s.hs0 >= 0.05f) return;
        // S(f, k) = 2000 g D(k) / P, P = exp(0.74 min(10, (fpk/f)^4)) omega^5 / (dtheta dF)
        const float fpk = std::min(0.33f, 3.0f * p.omega_c / two_pi_f);
        const float dF = s.nfc >= 2 ? F[s.nfc] - F[s.nfc - 1] : df[1];
        for (int f = 1; f <= s.nfc; ++f) {
            const float w = two_pi_f * F[f];
            const float q = fpk / F[f];
            const float P =
                std::exp(0.74f * std::min(10.0f, q * q * q * q)) * std::pow(w, 5.0f) / (s.dtheta * dF);
            for (int k = s.ndc1; k <= s.ndc; ++k)
                if (std::fabs(static_cast<float>(k) * s.dtheta - half_pi_f - (theta_w + s.dtheta) / 2.0f) <
                    half_pi_f)
                    S(f, k) = 2000.0f * g * p.wind_spread[static_cast<std::size_t>(k)] / P;
        }
    }

    // Three neighbouring bins into one, the peak bin a group's centre.
    void merge() {
        float* s1 = p.spec1d.data();
        const int n_in = s.nfc;
        int a = p.ipeak % 3;
        if (a == 0) {
            a = 3;
            fold(1, 2, 1.0f);
            s1[2] += s1[1];
        }
        int n = 0;
        float last_wh = 0.0f, last_w = 1.0f;
        int last_m = 0;
        std::array<float, spec_nd_max + 1> col{};
        // the width each new bin's density is given for: W of its group, or
        // three times the end bins' width for a group of two
        std::array<float, spec_nf_room + 1> width{};
        for (int m = a; m <= n_in; m += 3) {
            ++n;
            float fn = 0.0f, s1n = 0.0f;
            if (m == 1 || m == n_in) {
                // an end group of two bins
                const int m0 = m == 1 ? 1 : n_in - 1, m1 = m0 + 1;
                fn = F[m];
                s1n = (s1[m0] + s1[m1]) / 3.0f;
                for (int k = s.ndc1; k <= s.ndc; ++k)
                    col[static_cast<std::size_t>(k)] = (S(m0, k) + S(m1, k)) / 3.0f;
                last_wh = 0.0f;
                width[static_cast<std::size_t>(n)] =
                    3.0f * (m == 1 ? (F[3] - F[1]) / 2.0f : (F[n_in] - F[n_in - 2]) / 2.0f);
            } else {
                // widths of the three members from the frequencies
                const float wc = (F[m + 1] - F[m - 1]) / 2.0f;
                const float wl = m == 2 ? wc : (F[m] - F[m - 2]) / 2.0f;
                const float wh = m + 1 == n_in ? wc : (F[m + 2] - F[m]) / 2.0f;
                const float W = wl + wc + wh;
                fn = F[m];
                s1n = (wc * s1[m] + wl * s1[m - 1] + wh * s1[m + 1]) / W;
                for (int k = s.ndc1; k <= s.ndc; ++k)
                    col[static_cast<std::size_t>(k)] =
                        (wh * S(m + 1, k) + wl * S(m - 1, k) + wc * S(m, k)) / W;
                last_wh = wh;
                last_w = W;
                width[static_cast<std::size_t>(n)] = W;
            }
            F[n] = fn;
            s1[n] = s1n;
            for (int k = s.ndc1; k <= s.ndc; ++k) S(n, k) = col[static_cast<std::size_t>(k)];
            if (m == p.ipeak) {
                p.ipeak = n;
                p.e_peak = s1n;
            }
            last_m = m;
        }
        // a last bin beyond the last group joins it
        if (last_m == n_in - 2) {
            s1[n] += last_wh * s1[n_in] / last_w;
            for (int k = s.ndc1; k <= s.ndc; ++k) S(n, k) += last_wh * S(n_in, k) / last_w;
        }
        // On a list of uneven spacing the merged list's central widths differ
        // from the groups' own: each new bin keeps its group's energy.
        keep_energy(1, n, width.data());
        s.nfc = n;
        p.ipeak = std::min(p.ipeak, s.nfc);
        wave_print({" ", wave_line("New group total frequency bin =", s.nfc),
                    list_line("New group fixed frequency bin =", F, 1, s.nfc), norm_line(p, 1, s.nfc),
                    wave_line("New Peak Index=", p.ipeak, F[p.ipeak])});
        if (o.ibnd > 0) s.peak_freq = F[p.ipeak];
    }

    // A bin above the highest (and in strong wind one below the lowest).
    void extend(float U) {
        float* s1 = p.spec1d.data();
        // the widths the densities are given for, in the list before it grows
        std::array<float, spec_nf_room + 2> w0{};
        spectrum_central_widths(F, w0.data(), s.nfc);
        int added_top = 0;
        if (s.nfc < spec_nf_room) {
            const int n = s.nfc;
            for (int k = s.ndc1; k <= s.ndc; ++k) S(n + 1, k) = 0.5f * S(n, k);
            F[n + 1] = F[n] + (n >= 2 ? F[n] - F[n - 1] : df[1]);
            s.nfc = n + 1;
            s1[s.nfc] = 0.5f * s1[s.nfc - 1];
            added_top = s.nfc;
        }
        const float f0 = 2.0f * F[1] - F[2];
        bool added_bottom = false;
        if (U >= 25.0f && f0 > 0.001f && F[1] > 0.1f && s.nfc < spec_nf_room) {
            for (int f = s.nfc; f >= 1; --f) {
                F[f + 1] = F[f];
                s1[f + 1] = s1[f];
                w0[static_cast<std::size_t>(f + 1)] = w0[static_cast<std::size_t>(f)];
                for (int k = s.ndc1; k <= s.ndc; ++k) S(f + 1, k) = S(f, k);
            }
            F[1] = f0;
            for (int k = s.ndc1; k <= s.ndc; ++k) S(1, k) = 0.0f;
            s1[1] = 0.0f;
            ++s.nfc;
            ++p.ipeak;
            added_bottom = true;
            if (added_top > 0) ++added_top;
        }
        // The bins that were the ends of the list are ends no longer: on a
        // list of uneven spacing their widths change, and they keep their
        // energies (the added bins are new energy, given as they are).
        std::array<float, spec_nf_room + 2> wn{};
        spectrum_central_widths(F, wn.data(), s.nfc);
        if (added_top > 0) w0[static_cast<std::size_t>(added_top)] = wn[static_cast<std::size_t>(added_top)];
        if (added_bottom) w0[1] = wn[1];
        keep_energy(1, s.nfc, w0.data());
        wave_print({" ", wave_line("Final total frequency bin =", s.nfc),
                    list_line("Final fixed frequency bin =", F, 1, s.nfc), norm_line(p, 1, s.nfc),
                    wave_line("New Peak Index=", p.ipeak, F[p.ipeak])});
        if (o.ibnd > 0) s.peak_freq = F[p.ipeak];
    }

    // Bin energies and the height of the reduced spectrum.
    void energies() {
        if (s.nfc >= 2) spectrum_bin_widths(s);
        double e = 0.0, ex = 0.0, ey = 0.0;
        for (int k = s.ndc1; k <= s.ndc; ++k)
            for (int f = 1; f <= s.nfc; ++f) {
                // E(f, k) = S(f, k) dtheta df(f)
                const float v = S(f, k) * s.dtheta * df[f];
                S(f, k) = v;
                e += v;
                ex += static_cast<double>(v) * s.theta_cos[static_cast<std::size_t>(k)];
                ey += static_cast<double>(v) * s.theta_sin[static_cast<std::size_t>(k)];
            }
        p.ex = static_cast<float>(ex);
        p.ey = static_cast<float>(ey);
        s.hs0 = 4.0f * std::sqrt(static_cast<float>(e));
        wave_print({" ", wave_line("Check 4*sqrt(E) =", s.hs0, "m")});
    }
};

}  // namespace

void wave_freq_reduce(wave_model& wm, int run_mode) {
    wave_spectrum_in& s = wm.spc;
    wave_pass_data& p = wm.pass;
    wave_options& o = wm.opts;
    reducer r{s, p, o, s.freqs_rec.data(), s.df.data()};
    const float U = s.wind_speed;
    p.h0 = s.hs0;

    // 1-D spectrum, peak and the seed of an empty spectrum.
    const float theta_w = s.wind_dir * deg2rad_f;
    if (s.hs0 < 1.0e-4f) {
        int ks = (s.nd + 1) / 2;
        if (U >= 0.1f)
            ks = std::max(s.ndc1, std::min(s.ndc, static_cast<int>((theta_w + half_pi_f) / s.dtheta)));
        r.S(s.nfc, ks) = 1.0e-4f;
        s.peak_freq = s.freqs_rec[static_cast<std::size_t>(s.nfc)];
    }
    p.ipeak = s.nfc;
    p.e_peak = 0.0f;
    for (int f = 1; f <= s.nfc; ++f) {
        float v = 0.0f;
        for (int k = s.ndc1; k <= s.ndc; ++k) v += r.S(f, k);
        p.spec1d[static_cast<std::size_t>(f)] = v;
    }
    for (int f = 1; f <= s.nfc; ++f)
        if (p.spec1d[static_cast<std::size_t>(f)] > p.e_peak) {
            p.e_peak = p.spec1d[static_cast<std::size_t>(f)];
            p.ipeak = f;
        }
    const float* F = s.freqs_rec.data();
    wave_print_coupled(
        {wave_line("Total frequency bin =", s.nfc), list_line("exist frequency bin =", F, 1, s.nfc),
         norm_line(p, 1, s.nfc), wave_line("Peak Index=", p.ipeak, s.peak_freq, F[p.ipeak])},
        run_mode == 3 && wm.cpl.wave_rec == 1);
    if (s.peak_freq == 0.0f) s.peak_freq = F[p.ipeak];
    if ((U > 10.0f || wm.cycles.wind_on) && o.iwvb != 2) {
        wave_option_reset(
            o, "iwvb",
            "iwvb " + std::to_string(o.iwvb) + " is not used with " +
                (wm.cycles.wind_on ? std::string("a wind file")
                                   : "the wind speed " + free_number(U) + " m/s (above 10)"),
            "iwvb 2: Hb k = 0.88 tanh((0.76 kh + 0.29) kh / 0.88), the exponential breaking fraction");
        o.iwvb = 2;
    }
    s.wind_dir = theta_w;  // radians from here on
    wm.state.wind_dir_rad = true;

    if (U < 0.1f) {
        r.truncate();
    } else {
        r.wind_input(wm.cst.g, theta_w, U);
    }
    if (s.nfc >= 18 && s.df[2] <= 2.0f) r.merge();
    if (U >= 0.1f) r.extend(U);
    r.energies();
}

}  // namespace qel
