#include "steering/smooth_wavegrid.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/vector_kernels.hpp"
#include "steering/steer_team.hpp"

namespace qel {

namespace {

void size_like(mat1<float>& w, const mat1<float>& a) {
    if (w.size1() != a.size1() || w.size2() != a.size2()) w.resize(a.size1(), a.size2());
}

// npass passes of the five-point average on the ncomp fields; wet_only
// selects mode 1 (wet cells by htot > hdry).
template <int ncomp, bool wet_only>
void five_point_passes(mat1<float>* const (&f)[ncomp], mat1<float>* const (&w)[ncomp], int npass,
                       const mat1<float>* htot, float hdry) {
    const int ni = static_cast<int>(f[0]->size1()), nj = static_cast<int>(f[0]->size2());
    if (npass <= 0 || ni <= 0 || nj <= 0) return;
    for (int c = 0; c < ncomp; ++c) size_like(*w[c], *f[c]);
    const long ncell = static_cast<long>(ni) * nj;
    const auto wet = [&](int i, int j) { return (*htot)(i, j) > hdry; };
    team_region(steer_team(static_cast<std::size_t>(ncell)), [&] {
        for (int pass = 1; pass <= npass; ++pass) {
#pragma omp for schedule(static)
            for (int i = 1; i <= ni; ++i) {
                const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
                for (int j = 1; j <= nj; ++j) {
                    const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
                    if constexpr (wet_only) {
                        if (!wet(i, j)) continue;
                    }
                    for (int c = 0; c < ncomp; ++c) {
                        const mat1<float>& a = *f[c];
                        const float own = a(i, j);
                        if constexpr (wet_only) {
                            // a' = a/3 + sum over the neighbours of (wet ? a_n : a)/6
                            const auto nb = [&](int ii, int jj) { return wet(ii, jj) ? a(ii, jj) : own; };
                            (*w[c])(i, j) = own / 3.0f + (nb(ip, j) + nb(im, j) + nb(i, jp) + nb(i, jm)) / 6.0f;
                        } else {
                            // a' = (2 a + a_E + a_W + a_N + a_S) / 6
                            (*w[c])(i, j) = (2.0f * own + a(ip, j) + a(im, j) + a(i, jp) + a(i, jm)) / 6.0f;
                        }
                    }
                }
            }
#pragma omp for schedule(static)
            for (long t = 0; t < ncell; ++t) {
                if constexpr (wet_only) {
                    if (!(htot->data()[t] > hdry)) continue;
                }
                for (int c = 0; c < ncomp; ++c) f[c]->data()[t] = w[c]->data()[t];
            }
        }
    });
}

}  // namespace

void smooth_wavegrid_scal(mat1<float>& a, int npass, int mode, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w) {
    if (mode == 0) five_point_passes<1, false>({&a}, {&w.x}, npass, nullptr, hdry);
    if (mode == 1) five_point_passes<1, true>({&a}, {&w.x}, npass, &htot, hdry);
}

void smooth_wavegrid_vec(mat1<float>& fx, mat1<float>& fy, int npass, wave_smooth_work& w) {
    five_point_passes<2, false>({&fx, &fy}, {&w.x, &w.y}, npass, nullptr, 0.0f);
}

bool wavegrid_nan_check(mat1<float>& a, std::string_view name) {
    bool found = false;
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= a.size1(); ++i)
        for (std::size_t j = 1; j <= a.size2(); ++j) {
            float& v = a(static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(j));
            if (!isnan_r4(v)) continue;
            found = true;
            lines.push_back(" NaN in " + std::string(name) + format_i(static_cast<long long>(i), 6) +
                            format_i(static_cast<long long>(j), 6) + "  " + free_number(v));
            v = 0.0f;
        }
    if (!lines.empty()) diag_print_lines(lines);
    return found;
}

}  // namespace qel
