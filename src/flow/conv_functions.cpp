/*
 * Evaluates the face formulas of the convection schemes, and three selectors turn a scheme index
 * into a function pointer that can be picked once and then called per face. Coefficients add the
 * upwind inflow to a part that sees only |F|. Weights, limiters and slope averages are closed
 * formulas whose branches also keep poles out of reach. No state is kept, so calls need no order.
 */
#include "flow/conv_functions.hpp"

#include <cmath>

namespace qel {

namespace {

// Larger and smaller of two finite values (the second wins a tie).
inline float larger(float a, float b) {
    return a > b ? a : b;
}
inline float smaller(float a, float b) {
    return a < b ? a : b;
}

// Zero counts as positive; the callers have already returned when a * b is tiny, so a is not zero
// there.
inline float sign_of(float a) {
    return a < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

float conv_none(float, float) {
    return 0.0f;
}

float conv_upwind(float d, float f) {
    return conv_upwind_part(d, std::fabs(f)) + conv_inflow(f);
}

// With D = 1 and F = -1 the result is 1 + 0.5 = 1.5; from |F| = 2D on the diffusive part is cut to
// 0 and only the inflow remains.
float conv_hybrid(float d, float f) {
    return conv_inflow(f) + conv_hybrid_part(d, std::fabs(f));
}

float conv_powerlaw(float d, float f) {
    return conv_powerlaw_part(d, std::fabs(f)) + conv_inflow(f);
}

float conv_exponential(float d, float f) {
    return conv_inflow(f) + conv_exponential_part(d, std::fabs(f));
}

conv_fn conv_for_momentum(int advection_scheme) {
    switch (advection_scheme) {
        case 0:
            return conv_none;
        case 2:
            return conv_hybrid;
        case 3:
            return conv_powerlaw;
        case 4:
            return conv_exponential;
        default:
            return conv_upwind;
    }
}

conv_fn conv_for_transport(int advection_scheme) {
    switch (advection_scheme) {
        case 2:
            return conv_hybrid;
        case 3:
            return conv_powerlaw;
        case 4:
            return conv_exponential;
        // Index 0 lands here too, so transport keeps its upwind coupling where the momentum
        // selector returns zero coefficients.
        default:
            return conv_upwind;
    }
}

float nvd_gamma(float x) {
    if (x <= 0.0f || x > 1.0f) return 0.0f;
    if (x <= 0.5f) return 2.0f * x;
    return 1.0f;
}

float nvd_cubista(float x) {
    if (x <= 0.0f || x > 1.0f) return 0.0f;
    // The pieces join without a jump: both give 0.9 at x = 0.375, and the next reaches 1.5 at x =
    // 0.75. The constant beyond keeps the pole at x = 1 from being evaluated.
    if (x <= 0.375f) return 1.5f * x / (1.0f - x);
    if (x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
    return 1.5f;
}

float nvd_alvsmart(float x) {
    if (x <= 0.0f || x > 1.0f) return 0.0f;
    if (x <= 0.25f) return 2.5f * x / (1.0f - x);
    if (x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
    return 1.5f;
}

float nvd_hoab(float x) {
    if (x <= 0.0f || x > 1.0f) return 0.0f;
    if (x <= 0.1667f) return 5.0f * x / (1.0f - x);
    if (x <= 0.5f) return 1.0f;
    if (x <= 0.75f) return 0.5f / (1.0f - x);
    return 2.0f;
}

nvd_fn nvd_for_scheme(int advection_scheme) {
    switch (advection_scheme) {
        case 6:
            return nvd_gamma;
        case 7:
            return nvd_cubista;
        case 8:
            return nvd_alvsmart;
        case 9:
            return nvd_hoab;
        default:
            // Callers must test for null before calling through the pointer.
            return nullptr;
    }
}

float tvd_superbee(float r) {
    return larger(0.0f, larger(smaller(1.0f, 2.0f * r), smaller(2.0f, r)));
}
float tvd_minmod(float r) {
    return larger(0.0f, smaller(1.0f, r));
}
float tvd_clamp2(float r) {
    return larger(0.0f, smaller(2.0f, r));
}
float tvd_vanleer(float r) {
    // For r <= 0 the numerator cancels to 0; r = 3 gives 6 / 4 = 1.5.
    return (r + std::fabs(r)) / (1.0f + std::fabs(r));
}
float tvd_charm(float r) {
    return r > 0.0f ? r * (1.0f + 3.0f * r) / ((r + 1.0f) * (r + 1.0f)) : 0.0f;
}
// For r <= 0 the numerator r + |r| vanishes; returning 0 there also avoids
// the 0/0 at the pole of the denominator.
float tvd_hcus(float r) {
    return r > 0.0f ? 1.5f * (r + std::fabs(r)) / (r + 2.0f) : 0.0f;
}
float tvd_hquick(float r) {
    return r > 0.0f ? 2.0f * (r + std::fabs(r)) / (r + 3.0f) : 0.0f;
}
float tvd_ospre(float r) {
    // The denominator never falls below 0.75, so no guard is needed, but r between -1 and 0 gives
    // a negative value: r = -0.5 yields -0.5.
    return 1.5f * (r + r * r) / (1.0f + r + r * r);
}
float tvd_koren(float r) {
    return larger(0.0f, smaller(2.0f * r, smaller(0.3333333f * r + 0.6666667f, 2.0f)));
}
float tvd_vanalbada(float r) {
    return (r + r * r) / (1.0f + r * r);
}
float tvd_smart(float r) {
    return larger(0.0f, smaller(2.0f * r, smaller(0.75f * r + 0.25f, 4.0f)));
}

float avg_minmod(float a, float b) {
    if (a * b < 1.0e-15f) return 0.0f;
    return sign_of(a) * smaller(std::fabs(a), std::fabs(b));
}
float avg_mean(float a, float b) {
    return (a + b) / 2.0f;
}
float avg_harmonic(float a, float b) {
    // Rejects opposite signs and tiny products, which also keeps a + b away from zero.
    if (a * b < 1.0e-15f) return 0.0f;
    return 2.0f * a * b / (a + b);
}
float avg_vanalbada(float a, float b) {
    const float eps = 1.0e-15f;
    return (a * (eps + b * b) + b * (eps + a * a)) / (2.0f * eps + a * a + b * b);
}
float avg_mc(float a, float b) {
    if (a * b < 1.0e-15f) return 0.0f;
    const float aa = std::fabs(a), ab = std::fabs(b);
    // Slopes 1 and 4 give min(2, 8, 2.5) = 2.
    return sign_of(a) * smaller(smaller(2.0f * aa, 2.0f * ab), (aa + ab) / 2.0f);
}

}  // namespace qel
