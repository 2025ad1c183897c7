/*
 * Stateless formulas for wind drag, height correction and a linear ramp; lower limits on speed and
 * height keep the logarithms and the quotient finite in calm wind or at zero height.
 */
#include "forcing/wind_drag.hpp"

#include <algorithm>
#include <cmath>

namespace qel {

float wind_drag_coef(float U, float dragfac) {
    // The two laws nearly meet at 30 m/s: with dragfac 0.4 this one gives about 0.00266, as does
    // the linear one.
    if (U <= 30.0f) {
        // Cd = (kappa / (14.56 - 2 ln U))^2
        const float d = dragfac / (14.56f - 2.0f * std::log(std::max(U, 0.01f)));
        return d * d;
    }
    // The floor takes over from 59 m/s.
    return std::max(0.00386f - 4.0e-5f * U, 0.0015f);
}

float wind_height_factor(float z, float zref, float p) {
    return std::pow(zref / std::max(z, 0.01f), p);
}

float wind_drag_z0(float wx, float wy) {
    const float w = std::sqrt(wx * wx + wy * wy);
    const float cd = wind_drag_coef(w, default_dragfac);
    return std::exp(1.0f - 0.4f / std::sqrt(cd));
}

float wind_drag_coef2(float U, float z) {
    const float d =
        0.4f / (16.11f - 0.5f * std::log(std::max(z, 0.001f)) - 2.48f * std::log(std::max(U, 0.01f)));
    return d * d;
}

float lin_ramp(float a, float b, float c, float s, float e) {
    // With b equal to c the division below is never reached.
    if (a <= b) return s;
    if (a <= c) return s + (e - s) * (a - b) / (c - b);
    return e;
}

}  // namespace qel
