#include "sediment/btk_tables.hpp"

#include <algorithm>
#include <cmath>

#include "control/nan_minmax.hpp"

namespace qel {

namespace {

constexpr int nx = 120;
constexpr int ny = 100;
constexpr int n_levels = 100;

// The factor at one node: with the reference level a = 30 x and 100 equally
// spaced levels eta_k from a to the surface,
//   u_k = ln(eta_k/x),  U = ln(1/x) - 1,
//   beta = sum_k u_k c_k / (U sum_k c_k),
// c_k = exp(-y eta_k) (exponential) or (((1 - eta_k)/eta_k) a/(1 - a))^R
// (Rouse, 0 at the surface); held at most 1 and rounded to three decimals.
float node_factor(double x, double y, bool rouse) {
    const double a = 30.0 * x;
    const double umean = std::log(1.0 / x) - 1.0;
    double suc = 0.0;
    double sc = 0.0;
    for (int k = 0; k < n_levels; ++k) {
        const double eta = a + k * (1.0 - a) / (n_levels - 1);
        const double u = std::log(eta / x);
        double c = 0.0;
        if (!rouse) {
            c = std::exp(-y * eta);
        } else if (k < n_levels - 1) {
            c = std::pow((1.0 - eta) / eta * (a / (1.0 - a)), y);
        }
        suc += u * c;
        sc += c;
    }
    const double beta = std::fmin(1.0, suc / (umean * sc));
    return static_cast<float>(std::round(beta * 1000.0) / 1000.0);
}

// Bilinear look-up with the positions held to the axes: positions p, q in
// node units (node i at position i), held to [1, n]; outside an axis the end
// entry holds, and a NaN takes the first node.
btk_xpos xpos(const btk_tables& t, float x) {
    const float p =
        min_bound(max_bound((x - t.btk_x0) / t.btk_dx + 1.0f, 1.0f), static_cast<float>(t.btk_nx));
    btk_xpos xp;
    xp.i = std::max(std::min(static_cast<int>(p), t.btk_nx - 1), 1);
    xp.fp = p - static_cast<float>(xp.i);
    return xp;
}

float lookup(const btk_tables& t, const btk_xpos& xp, float y, float y0, float dy, int n_y) {
    const float q = min_bound(max_bound((y - y0) / dy + 1.0f, 1.0f), static_cast<float>(n_y));
    const int i = xp.i;
    const int j = std::max(std::min(static_cast<int>(q), n_y - 1), 1);
    const float fp = xp.fp;
    const float fq = q - static_cast<float>(j);
    const mat1<float>& b = t.beta_tab;
    return (b(i, j) * (1.0f - fp) + b(i + 1, j) * fp) * (1.0f - fq) +
           (b(i, j + 1) * (1.0f - fp) + b(i + 1, j + 1) * fp) * fq;
}

}  // namespace

void btk_tables_init(int btk_method, btk_tables& t) {
    t = btk_tables{};
    t.btk_nx = nx;
    t.btk_x0 = 1.0e-4f;
    t.btk_dx = 1.0e-4f;
    const bool rouse = btk_method != 1;
    if (!rouse) {
        t.btk_ny_exp = ny;
        t.btk_y0_exp = 0.01f;
        t.btk_dy_exp = 1.01f;
    } else {
        t.btk_ny_rouse = ny;
        t.btk_y0_rouse = 0.001f;
        t.btk_dy_rouse = 0.05f;
    }
    t.beta_tab = mat1<float>(nx, ny);
    for (int j = 1; j <= ny; ++j) {
        const double y = rouse ? 0.001 + (j - 1) * 0.05 : 0.01 + (j - 1) * 1.01;
        for (int i = 1; i <= nx; ++i) t.beta_tab(i, j) = node_factor(i * 1.0e-4, y, rouse);
    }
    // The Rouse entry at x node 7, R node 2 is held just below 1.
    if (rouse) t.beta_tab(7, 2) = 0.999f;
}

float btk_table_exp(const btk_tables& t, float x, float y) {
    return btk_table_exp(t, xpos(t, x), y);
}

float btk_table_rouse(const btk_tables& t, float x, float r) {
    return btk_table_rouse(t, xpos(t, x), r);
}

btk_xpos btk_table_x(const btk_tables& t, float x) {
    return xpos(t, x);
}

float btk_table_exp(const btk_tables& t, const btk_xpos& xp, float y) {
    return lookup(t, xp, y, t.btk_y0_exp, t.btk_dy_exp, t.btk_ny_exp);
}

float btk_table_rouse(const btk_tables& t, const btk_xpos& xp, float r) {
    return lookup(t, xp, r, t.btk_y0_rouse, t.btk_dy_rouse, t.btk_ny_rouse);
}

}  // namespace qel
