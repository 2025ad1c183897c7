#include "flow/riemann_fluxes.hpp"

#include <cmath>

#include "control/gravity.hpp"

namespace qel {

namespace {

constexpr float half_grav = 0.5f * flow_grav;

inline float smaller(float a, float b) {
    return a < b ? a : b;
}
inline float larger(float a, float b) {
    return a > b ? a : b;
}

// One side in the frame of the face: depth, normal and tangential velocity
// (the tangent is the normal turned a quarter anticlockwise), celerity.
struct side_n {
    float h, un, ut, c;
};

// A side at or below the dry-side threshold holds no water and no velocity.
inline side_n to_face_frame(const swe_side& s, float nx, float ny, float thr) {
    if (s.h <= thr) return {0.0f, 0.0f, 0.0f, 0.0f};
    return {s.h, s.u * nx + s.v * ny, -s.u * ny + s.v * nx, std::sqrt(flow_grav * s.h)};
}

// Flux in the frame of the face: mass, normal and tangential momentum.
struct flux_n {
    float m, fn, ft;
};

inline flux_n physical(const side_n& s) {
    const float q = s.h * s.un;
    return {q, q * s.un + half_grav * s.h * s.h, q * s.ut};
}

// Back to x and y components.
inline swe_flux to_xy(const flux_n& f, float nx, float ny) {
    return {f.m, f.fn * nx - f.ft * ny, f.fn * ny + f.ft * nx};
}

// Left and right wave speeds: the two-rarefaction estimate of the star
// region bounded by the outer characteristic speeds, or the dry-bed front
// u -/+ 2c where one side is dry. At least one side is wet.
inline void wave_speeds(const side_n& l, const side_n& r, float& sl, float& sr) {
    if (l.h == 0.0f) {
        sl = r.un - 2.0f * r.c;
        sr = r.un + r.c;
    } else if (r.h == 0.0f) {
        sl = l.un - l.c;
        sr = l.un + 2.0f * l.c;
    } else {
        const float us = 0.5f * (l.un + r.un) + l.c - r.c;
        const float cs = 0.5f * (l.c + r.c) + 0.25f * (l.un - r.un);
        sl = smaller(l.un - l.c, us - cs);
        sr = larger(r.un + r.c, us + cs);
    }
}

}  // namespace

swe_flux flux_hll(const swe_side& left, const swe_side& right, float nx, float ny, float hdry) {
    const side_n l = to_face_frame(left, nx, ny, hdry);
    const side_n r = to_face_frame(right, nx, ny, hdry);
    if (l.h == 0.0f && r.h == 0.0f) return {};
    float sl, sr;
    wave_speeds(l, r, sl, sr);
    const flux_n fl = physical(l), fr = physical(r);
    if (sl >= 0.0f) return to_xy(fl, nx, ny);
    if (sr <= 0.0f) return to_xy(fr, nx, ny);
    // sr > 0 > sl here, so the denominator is positive.
    const float inv = 1.0f / (sr - sl);
    const float ss = sl * sr;
    const flux_n f{(sr * fl.m - sl * fr.m + ss * (r.h - l.h)) * inv,
                   (sr * fl.fn - sl * fr.fn + ss * (r.h * r.un - l.h * l.un)) * inv,
                   (sr * fl.ft - sl * fr.ft + ss * (r.h * r.ut - l.h * l.ut)) * inv};
    return to_xy(f, nx, ny);
}

swe_flux flux_hllc(const swe_side& left, const swe_side& right, float nx, float ny, float hmin) {
    const side_n l = to_face_frame(left, nx, ny, hmin);
    const side_n r = to_face_frame(right, nx, ny, hmin);
    if (l.h == 0.0f && r.h == 0.0f) return {};
    float sl, sr;
    wave_speeds(l, r, sl, sr);
    if (sl >= 0.0f) return to_xy(physical(l), nx, ny);
    if (sr <= 0.0f) return to_xy(physical(r), nx, ny);
    // Speed of the contact wave. With sl < 0 < sr the denominator is
    // negative: hR (uR - sR) < 0 for a wet right side, hL (uL - sL) > 0 for
    // a wet left side, and at least one side is wet.
    const float ql = l.h * (l.un - sl), qr = r.h * (r.un - sr);
    const float sm = (sl * qr - sr * ql) / (qr - ql);
    // Star state of the side upwind of the contact wave, h* = h (s - u)/(s - s*).
    const side_n& up = sm >= 0.0f ? l : r;
    const float s = sm >= 0.0f ? sl : sr;
    const flux_n fu = physical(up);
    const float hs = up.h * (s - up.un) / (s - sm);
    const flux_n f{fu.m + s * (hs - up.h), fu.fn + s * (hs * sm - up.h * up.un),
                   fu.ft + s * (hs - up.h) * up.ut};
    return to_xy(f, nx, ny);
}

swe_flux flux_roe(const swe_side& left, const swe_side& right, float nx, float ny, float hdry) {
    const side_n l = to_face_frame(left, nx, ny, hdry);
    const side_n r = to_face_frame(right, nx, ny, hdry);
    if (l.h == 0.0f && r.h == 0.0f) return {};
    // Roe averages: velocities weighted by sqrt(h), celerity of the mean depth.
    const float sql = std::sqrt(l.h), sqr = std::sqrt(r.h);
    const float inv = 1.0f / (sql + sqr);
    const float un = (sql * l.un + sqr * r.un) * inv;
    const float ut = (sql * l.ut + sqr * r.ut) * inv;
    const float c = std::sqrt(half_grav * (l.h + r.h));
    // Jump of the conserved variables split into the two gravity waves
    // (speeds un -/+ c) and the shear wave (speed un).
    const float dh = r.h - l.h;
    const float dqn = r.h * r.un - l.h * l.un;
    const float dqt = r.h * r.ut - l.h * l.ut;
    const float a1 = ((un + c) * dh - dqn) / (2.0f * c);
    const float a3 = (dqn - (un - c) * dh) / (2.0f * c);
    const float a2 = dqt - ut * dh;
    const float w1 = std::fabs(un - c) * a1, w2 = std::fabs(un) * a2, w3 = std::fabs(un + c) * a3;
    const flux_n fl = physical(l), fr = physical(r);
    const flux_n f{0.5f * (fl.m + fr.m - (w1 + w3)), 0.5f * (fl.fn + fr.fn - (w1 * (un - c) + w3 * (un + c))),
                   0.5f * (fl.ft + fr.ft - ((w1 + w3) * ut + w2))};
    return to_xy(f, nx, ny);
}

}  // namespace qel
