/*
 * Supplies the constituent table for a start year and finds a constituent's place by its name.
 * tide_const_table fills names, speeds and species from const_list with neutral corrections, then
 * overwrites the corrections with the row of the year, if there is one. The rows come from
 * astronomical_row, which works them out for the whole range of years at the first request.
 * const_list and the f and v lists in astronomical_row are tied together by position alone, so a
 * change of order has to be made in all three.
 */
#include "boundary/tide_table.hpp"

#include <cmath>

#include "control/math_constants.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

struct const_def {
    const char* name;
    float speed;  // deg/h
    int species;
};

constexpr const_def const_list[ntide_const] = {
    {"M2", 28.984104f, 2},   {"S2", 30.0f, 2},       {"N2", 28.43973f, 2},    {"K1", 15.041069f, 1},
    {"M4", 57.96821f, 4},    {"O1", 13.943035f, 1},  {"M6", 86.95232f, 6},    {"MK3", 44.025173f, 3},
    {"S4", 60.0f, 4},        {"MN4", 57.423832f, 4}, {"NU2", 28.512583f, 2},  {"S6", 90.0f, 6},
    {"MU2", 27.968208f, 2},  {"2N2", 27.895355f, 2}, {"OO1", 16.139101f, 1},  {"LDA2", 29.455626f, 2},
    {"S1", 15.0f, 1},        {"M1", 14.496694f, 1},  {"J1", 15.5854435f, 1},  {"MM", 0.5443747f, 0},
    {"SSA", 0.0821373f, 0},  {"SA", 0.0410686f, 0},  {"MSF", 1.0158958f, 0},  {"MF", 1.0980331f, 0},
    {"RHO1", 13.471515f, 1}, {"Q1", 13.398661f, 1},  {"T2", 29.958933f, 2},   {"R2", 30.041067f, 2},
    {"2Q1", 12.854286f, 1},  {"P1", 14.958931f, 1},  {"2SM2", 31.015896f, 2}, {"M3", 43.47616f, 3},
    {"L2", 29.528479f, 2},   {"2MK3", 42.92714f, 3}, {"K2", 30.082138f, 2},   {"M8", 115.93642f, 8},
    {"MS4", 58.984104f, 4},
};

// fmod keeps the sign of its argument, so a negative remainder is lifted by a full turn: -390
// gives -30, then 330.
double reduce360(double a) {
    a = std::fmod(a, 360.0);
    if (a < 0.0) a += 360.0;
    return a;
}
double sind(double a) {
    return std::sin(a * deg2rad_d);
}
double cosd(double a) {
    return std::cos(a * deg2rad_d);
}
double tand(double a) {
    return std::tan(a * deg2rad_d);
}
double atand(double x) {
    return std::atan(x) / deg2rad_d;
}

double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

// Both arrays are 0-based and follow the order of const_list.
struct year_row {
    std::array<float, ntide_const> f{};
    std::array<float, ntide_const> v{};
};

// Nodal factors and equilibrium arguments at 00:00 on 1 January of year y,
// from the astronomical arguments of the moon and sun (hour H = 0, day
// count D = leap days since 1900).
year_row astronomical_row(int y) {
    const double x = y - 1900;
    // The division is done in int, before the cast, because D must be a whole number of days. The
    // leap day of a year counts only from the next January on: 1904 gives 3 / 4 = 0, 1905 gives 4
    // / 4 = 1.
    const double D = static_cast<double>((y - 1901) / 4);  // truncated toward zero
    const double H = 0.0;
    const double N = reduce360(259.15607 - 0.002206414 * H - 19.328186 * x - 0.052953932 * D);
    const double p = reduce360(334.38373 + 0.004641834 * H + 40.662464 * x + 0.11140402 * D);
    const double h = reduce360(280.1895 + 0.04106864 * H - 0.23872499 * x + 0.9856473 * D);
    const double p1 = reduce360(281.22086 + 1.961e-06 * H + 0.01717836 * x + 4.7064e-05 * D);
    const double s = reduce360(277.02563 + 0.54901654 * H + 129.38483 * x + 13.176396 * D);
    // With H = 0 this is 180 for every year, so S1 gets the argument 180 and S2 gets 360, reduced
    // to 0.
    const double T = reduce360(180.0 + 15.0 * H);

    // Inclination of the lunar orbit to the equator and the node terms.
    const double I = std::acos(0.9136949 - 0.0356926 * cosd(N)) / deg2rad_d;
    const double nu = std::asin(0.0897056 * sind(N) / sind(I)) / deg2rad_d;
    // For N above 180 the tangent is negative and xi comes out near a full turn instead of near
    // zero: N = 270 gives about 336 - nu. This does not matter as long as xi is used in whole
    // multiples that are reduced to 360 degrees afterwards, as P and the v list do.
    const double xi = N - 2.0 * atand(0.64412 * tand(N / 2.0)) - nu;
    // nu stays within 17 degrees of zero, so the denominators of nup and nupp2 are positive and
    // the plain arc tangent falls in the right quadrant.
    const double nup = atand(sind(nu) / (cosd(nu) + 0.334766 / sind(2.0 * I)));
    const double nupp2 = atand(sind(2.0 * nu) / (cosd(2.0 * nu) + 0.0726184 / (sind(I) * sind(I))));
    const double P = reduce360(p - xi);
    const double qs = (5.0 * cosd(I) - 1.0) * sind(P);
    const double qc = (7.0 * cosd(I) + 1.0) * cosd(P);
    const double Q = (qs == 0.0 && qc == 0.0) ? 0.0 : reduce360(std::atan2(qs, qc) / deg2rad_d);
    const double cot_half = cosd(I / 2.0) / sind(I / 2.0);
    // The first term of the denominator is at least about 2.5 for the range of I, so taking off a
    // cosine never brings it to zero.
    const double R = atand(sind(2.0 * P) / (cot_half * cot_half / 6.0 - cosd(2.0 * P)));

    const double ch = cosd(I / 2.0), sh = sind(I / 2.0), sI = sind(I), s2I = sind(2.0 * I);
    // At N = 90, ch * ch is (1 + 0.9136949) / 2 = 0.95685, and its square over 0.91544 gives a
    // factor of 1.000.
    const double fM2 = std::pow(ch, 4) / 0.91544;
    const double fO1 = sI * ch * ch / 0.37988;
    const double fK1 = std::sqrt(0.8965 * s2I * s2I + 0.6001 * s2I * cosd(nu) + 0.1006);
    const double fK2 =
        std::sqrt(19.0444 * std::pow(sI, 4) + 2.7702 * sI * sI * cosd(2.0 * nu) + 0.0981) + 0.001;
    const double fJ1 = s2I / 0.7214;
    const double fOO1 = sI * sh * sh / 0.0164;
    const double fMM = (2.0 / 3.0 - sI * sI) / 0.5021;
    const double fMF = sI * sI / 0.1578;
    const double fM3 = std::pow(ch, 6) / 0.8758;

    // Compound constituents take the product of the factors of their parts: M4 is M2 twice, MK3 is
    // M2 with K1. A part that enters with a minus sign still multiplies, as K1 does in 2MK3.
    const double f[ntide_const] = {
        fM2,                    // M2
        1.0,                    // S2
        fM2,                    // N2
        fK1,                    // K1
        fM2 * fM2,              // M4
        fO1,                    // O1
        fM2 * fM2 * fM2,        // M6
        fM2 * fK1,              // MK3
        1.0,                    // S4
        fM2 * fM2,              // MN4
        fM2,                    // NU2
        1.0,                    // S6
        fM2,                    // MU2
        fM2,                    // 2N2
        fOO1,                   // OO1
        fM2,                    // LDA2
        1.0,                    // S1
        1.0,                    // M1 (kept at one)
        fJ1,                    // J1
        fMM,                    // MM
        1.0,                    // SSA
        1.0,                    // SA
        fM2,                    // MSF
        fMF,                    // MF
        fO1,                    // RHO1
        fO1,                    // Q1
        1.0,                    // T2
        1.0,                    // R2
        fO1,                    // 2Q1
        1.0,                    // P1
        fM2,                    // 2SM2
        fM3,                    // M3
        1.0,                    // L2 (kept at one)
        fM2 * fM2 * fK1,        // 2MK3
        fK2,                    // K2
        fM2 * fM2 * fM2 * fM2,  // M8
        fM2,                    // MS4
    };
    const double k = xi - nu;  // the lunar term xi - nu of the semidiurnal arguments
    // Arguments in degrees, not yet reduced. Those of compound constituents are sums or
    // differences of their parts: MK3 is M2 plus K1, 2MK3 is twice M2 minus K1, which turns -90 -
    // nup into +90 + nup, and 2SM2 is twice S2 minus M2.
    const double v[ntide_const] = {
        2 * T - 2 * s + 2 * h + 2 * k,             // M2
        2 * T,                                     // S2
        2 * T - 3 * s + 2 * h + p + 2 * k,         // N2
        T + h - 90 - nup,                          // K1
        4 * T - 4 * s + 4 * h + 4 * k,             // M4
        T - 2 * s + h + 90 + 2 * xi - nu,          // O1
        6 * T - 6 * s + 6 * h + 6 * k,             // M6
        3 * T - 2 * s + 3 * h - 90 + 2 * k - nup,  // MK3
        4 * T,                                     // S4
        4 * T - 5 * s + 4 * h + p + 4 * k,         // MN4
        2 * T - 3 * s + 4 * h - p + 2 * k,         // NU2
        6 * T,                                     // S6
        2 * T - 4 * s + 4 * h + 2 * k,             // MU2
        2 * T - 4 * s + 2 * h + 2 * p + 2 * k,     // 2N2
        T + 2 * s + h - 90 - 2 * xi - nu,          // OO1
        2 * T - s + p + 180 + 2 * k,               // LDA2
        T,                                         // S1
        T - s + h - 90 + xi - nu + Q,              // M1
        T + s + h - p - 90 - nu,                   // J1
        s - p,                                     // MM
        2 * h,                                     // SSA
        h,                                         // SA
        2 * s - 2 * h,                             // MSF
        2 * s - 2 * xi,                            // MF
        T - 3 * s + 3 * h - p + 90 + 2 * xi - nu,  // RHO1
        T - 3 * s + h + p + 90 + 2 * xi - nu,      // Q1
        2 * T - h + p1,                            // T2
        2 * T + h - p1 + 180,                      // R2
        T - 4 * s + h + 2 * p + 90 + 2 * xi - nu,  // 2Q1
        T - h + 90,                                // P1
        2 * T + 2 * s - 2 * h - 2 * k,             // 2SM2
        3 * T - 3 * s + 3 * h + 3 * k,             // M3
        2 * T - s + 2 * h - p + 180 + 2 * k - R,   // L2
        3 * T - 4 * s + 3 * h + 90 + 4 * k + nup,  // 2MK3
        2 * T + 2 * h - nupp2,                     // K2
        8 * T - 8 * s + 8 * h + 8 * k,             // M8
        4 * T - 2 * s + 2 * h + 2 * k,             // MS4
    };

    year_row row;
    for (int j = 0; j < ntide_const; ++j) {
        row.f[static_cast<std::size_t>(j)] = static_cast<float>(round3(f[j]));
        double a = round3(reduce360(v[j]));
        // Rounding can bring a reduced angle back up to the full turn: 359.9996 becomes 360.000
        // and has to be stored as 0 to stay in [0, 360).
        if (a >= 360.0) a -= 360.0;
        row.v[static_cast<std::size_t>(j)] = static_cast<float>(a);
    }
    return row;
}

constexpr int nyears = tide_table_last_year - tide_table_first_year + 1;

// The yearly rows, computed once.
const std::array<year_row, nyears>& yearly_rows() {
    // A local static is initialized once even when several threads make the first call; afterwards
    // the rows are only read.
    static const std::array<year_row, nyears> rows = [] {
        std::array<year_row, nyears> r{};
        for (int y = tide_table_first_year; y <= tide_table_last_year; ++y)
            r[static_cast<std::size_t>(y - tide_table_first_year)] = astronomical_row(y);
        return r;
    }();
    return rows;
}

}  // namespace

tide_table tide_const_table(int year) {
    tide_table t;
    for (std::size_t j = 0; j < ntide_const; ++j) {
        std::string n = const_list[j].name;
        // Pads to the six characters that the table promises: the longest name in const_list has
        // four, so nothing is cut off.
        n.resize(6, ' ');
        t.name[j] = n;
        t.speed[j] = const_list[j].speed;
        t.species[j] = const_list[j].species;
        // Neutral corrections, which remain for a year outside the table such as 1849.
        t.fact[j] = 1.0f;
        t.eqarg[j] = 0.0f;
    }
    if (tide_year_in_table(year)) {
        const year_row& r = yearly_rows()[static_cast<std::size_t>(year - tide_table_first_year)];
        t.fact = r.f;
        t.eqarg = r.v;
    }
    return t;
}

// Only the first six characters count, so a name field followed by other text is still found. The
// result is 1-based while the arrays of tide_table are 0-based: M2 gives 1 and its speed is
// speed[0].
int tide_const_index(std::string_view name) {
    std::string_view n = name.substr(0, 6);
    n = text_trimmed(n);
    for (int j = 0; j < ntide_const; ++j)
        if (n == const_list[j].name) return j + 1;
    return 0;
}

}  // namespace qel
