/*
 * Copies, blends and ramps the wave fields, reaching the arrays through wave_level_of so that one
 * loop serves whichever level is asked for. In a flow step wave_blend rewrites the current level
 * from the two steering levels, which it leaves untouched, and wave_ramp then scales the result in
 * place. Nothing here sizes an array: they must already hold n cells.
 */
#include "steering/wave_levels.hpp"

#include <cmath>

#include "control/team_region.hpp"

namespace qel {

// The result points into wf and copies nothing, so writing through it changes wf, which must
// outlive it. The order in each list must match wave_field_id; a level other than 1 or 2 gives the
// current one.
wave_level wave_level_of(wave_forcing& wf, int level) {
    switch (level) {
        case 1:
            return {{&wf.whgt_w1, &wf.wper_w1, &wf.wdiss_w1, &wf.wbrkind_w1, &wf.wavestrx_w1, &wf.wavestry_w1,
                     &wf.wunitx_w1, &wf.wunity_w1}};
        case 2:
            return {{&wf.whgt_w2, &wf.wper_w2, &wf.wdiss_w2, &wf.wbrkind_w2, &wf.wavestrx_w2, &wf.wavestry_w2,
                     &wf.wunitx_w2, &wf.wunity_w2}};
        default:
            return {{&wf.whgt, &wf.wper, &wf.wdiss, &wf.wbrkind, &wf.wavestrx, &wf.wavestry, &wf.wunitx,
                     &wf.wunity}};
    }
}

namespace {

void copy_wave_level(wave_forcing& wf, int from, int to, int n) {
    const wave_level a = wave_level_of(wf, from), b = wave_level_of(wf, to);
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        for (int k = 0; k < wave_nfields; ++k) b[k](i) = a[k](i);
    });
}

}  // namespace

void wave_shift_levels(wave_forcing& wf, int n) {
    copy_wave_level(wf, 2, 1, n);
}

void wave_copy_old_to_new(wave_forcing& wf, int n) {
    copy_wave_level(wf, 1, 2, n);
}

void wave_current_from_level(wave_forcing& wf, int level, float ramp, int n) {
    const wave_level a = wave_level_of(wf, level), c = wave_level_of(wf, 0);
    // Energy goes with the height squared, so a ramp of 0.25 halves the height and quarters the
    // forcing. The ramp must not be negative, or the height becomes NaN.
    const float s = std::sqrt(ramp);
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        c[wf_hgt](i) = a[wf_hgt](i) * s;
        c[wf_per](i) = a[wf_per](i);
        c[wf_diss](i) = a[wf_diss](i) * ramp;
        c[wf_brk](i) = a[wf_brk](i);
        c[wf_strx](i) = a[wf_strx](i) * ramp;
        c[wf_stry](i) = a[wf_stry](i) * ramp;
        c[wf_unitx](i) = a[wf_unitx](i);
        c[wf_unity](i) = a[wf_unity](i);
    });
}

void wave_blend(float t, float t1, float t2, bool temporal_interp, wave_forcing& wf, int n) {
    const wave_level a = wave_level_of(wf, 1), b = wave_level_of(wf, 2), c = wave_level_of(wf, 0);
    // w = (t - T1) / (T2 - T1), the level at T1 before T1 and the one at T2
    // after T2; held at 0 without the blend in time
    float w = 0.0f;
    if (t <= t1) {
        w = 0.0f;
    } else if (t >= t2) {
        w = 1.0f;
    } else if (temporal_interp) {
        // Here t1 < t < t2, so the divisor is positive: t1 = 3600, t2 = 7200 and t = 4500 give w =
        // 900 / 3600 = 0.25.
        w = (t - t1) / ((1.0e-15f - t1) + t2);
    }
    // At either end the level is copied as it stands, free of rounding and of a NaN in the other
    // level. With t = t1 = t2 the older level wins.
    const bool pure1 = w == 0.0f, pure2 = t > t1 && t >= t2;
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        for (int k = 0; k < wave_nfields; ++k) {
            const float f1 = a[k](i), f2 = b[k](i);
            c[k](i) = pure2 ? f2 : pure1 ? f1 : f1 + (f2 - f1) * w;
        }
        // the direction: a unit vector again, |e| floored at 1e-5
        float e = std::sqrt(wf.wunitx(i) * wf.wunitx(i) + wf.wunity(i) * wf.wunity(i));
        // Opposite directions can cancel in the blend; the floor then gives 0 / 1e-5 = 0 instead
        // of NaN.
        if (e <= 1.0e-5f) e = 1.0e-5f;
        wf.wunitx(i) /= e;
        wf.wunity(i) /= e;
        wf.wang(i) = std::atan2(wf.wunity(i), wf.wunitx(i));
    });
}

// Scales in place, so a second call without a new blend compounds: 0.25 twice leaves 0.0625 of the
// forcing.
void wave_ramp(float ramp, bool roller_energy, wave_forcing& wf, int ncells) {
    // H = sqrt(r) H, F = r F: the energy and its gradients grow with r
    const float s = ramp < 1.0e-10f ? 0.0f : std::sqrt(ramp);
    each_cell(1, ncells, work_kind::heavy_cells, [&](int i) {
        if (wf.wper(i) <= 1.0f) wf.wper(i) = 1.0f;
        wf.wavestrx(i) *= ramp;
        wf.wavestry(i) *= ramp;
        wf.whgt(i) *= s;
        if (roller_energy) wf.rol_energy(i) *= ramp;
    });
}

}  // namespace qel
