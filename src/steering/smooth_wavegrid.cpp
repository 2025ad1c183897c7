#include "steering/smooth_wavegrid.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

namespace {

constexpr std::size_t max_jobs = 8;

// One row of one pass: a, an, as the rows j, j+1 and j-1 (clamped) of the
// previous pass, h, hn, hs the same rows of htot; out the row j of this
// pass. The first and last cells are done apart, so that the rest of the
// row runs without clamping.
template <wave_smooth_kind kind>
void smooth_row(const float* __restrict a, const float* __restrict an, const float* __restrict as,
                const float* __restrict h, const float* __restrict hn, const float* __restrict hs, float hdry,
                float* __restrict out, int ni) {
    const auto cell = [&](int i, int ip, int im) {
        if constexpr (kind == wave_smooth_kind::all) {
            // a' = (2 a + a_E + a_W + a_N + a_S) / 6
            out[i] = (2.0f * a[i] + a[ip] + a[im] + an[i] + as[i]) / 6.0f;
        } else if constexpr (kind == wave_smooth_kind::dry_as_one) {
            // the same on the field with the dry cells at 1
            const auto v = [&](float x, float hx) { return hx <= hdry ? 1.0f : x; };
            out[i] = (2.0f * v(a[i], h[i]) + v(a[ip], h[ip]) + v(a[im], h[im]) + v(an[i], hn[i]) +
                      v(as[i], hs[i])) /
                     6.0f;
        } else {
            // a' = a/3 + sum over the neighbours of (wet ? a_n : a)/6 on a
            // wet cell; a dry one keeps its value
            const float own = a[i];
            const auto nb = [&](float x, float hx) { return hx > hdry ? x : own; };
            const float sm =
                own / 3.0f +
                (nb(a[ip], h[ip]) + nb(a[im], h[im]) + nb(an[i], hn[i]) + nb(as[i], hs[i])) / 6.0f;
            out[i] = h[i] > hdry ? sm : own;
        }
    };
    if (ni == 1) {
        cell(0, 0, 0);
        return;
    }
    cell(0, 1, 0);
    // vector lanes of the calling thread, not a team (the same arithmetic
    // lane by lane: the result does not depend on it)
#pragma omp simd
    for (int i = 1; i < ni - 1; ++i) cell(i, i + 1, i - 1);
    cell(ni - 1, ni - 1, ni - 2);
}

void require_shape(const mat1<float>& a, std::size_t ni, std::size_t nj, const char* what) {
    if (a.size1() != ni || a.size2() != nj)
        throw std::logic_error(std::string("smooth_wavegrid_jobs: ") + what + " of another shape");
}

}  // namespace

void smooth_wavegrid_jobs(std::span<const wave_smooth_job> jobs, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w) {
    if (jobs.size() > max_jobs) throw std::logic_error("smooth_wavegrid_jobs: more than eight fields");
    // the fields with passes to make
    std::size_t act[max_jobs];
    std::size_t nact = 0;
    int npass_max = 0;
    for (std::size_t k = 0; k < jobs.size(); ++k)
        if (jobs[k].a != nullptr && jobs[k].npass > 0 && !jobs[k].a->empty()) {
            act[nact++] = k;
            npass_max = std::max(npass_max, jobs[k].npass);
        }
    if (nact == 0) return;
    const std::size_t ni = jobs[act[0]].a->size1(), nj = jobs[act[0]].a->size2();
    if (w.buf.size() < jobs.size()) w.buf.resize(jobs.size());
    float* src0[max_jobs];
    float* dst0[max_jobs];
    bool need_h = false;
    for (std::size_t q = 0; q < nact; ++q) {
        const wave_smooth_job& jb = jobs[act[q]];
        require_shape(*jb.a, ni, nj, "a field");
        mat1<float>& b = w.buf[act[q]];
        if (b.size1() != ni || b.size2() != nj) b.resize(ni, nj);
        src0[q] = jb.a->data();
        dst0[q] = b.data();
        need_h = need_h || jb.kind != wave_smooth_kind::all;
    }
    if (need_h) require_shape(htot, ni, nj, "the total depth");
    const float* hd = need_h ? htot.data() : nullptr;
    const int nii = static_cast<int>(ni), njj = static_cast<int>(nj);
    team_region(team_size(static_cast<long>(ni * nj), work_kind::heavy_cells), [&] {
        float* src[max_jobs];
        float* dst[max_jobs];
        std::copy(src0, src0 + nact, src);
        std::copy(dst0, dst0 + nact, dst);
        for (int pass = 1; pass <= npass_max; ++pass) {
            team_for(1, njj, [&](int j) {
                const std::size_t r = static_cast<std::size_t>(j - 1) * ni;
                const std::size_t rn = static_cast<std::size_t>(std::min(j + 1, njj) - 1) * ni;
                const std::size_t rs = static_cast<std::size_t>(std::max(j - 1, 1) - 1) * ni;
                const float* h = hd != nullptr ? hd + r : nullptr;
                const float* hn = hd != nullptr ? hd + rn : nullptr;
                const float* hs = hd != nullptr ? hd + rs : nullptr;
                for (std::size_t q = 0; q < nact; ++q) {
                    const wave_smooth_job& jb = jobs[act[q]];
                    if (pass > jb.npass) continue;
                    const float* a = src[q];
                    switch (jb.kind) {
                        case wave_smooth_kind::all:
                            smooth_row<wave_smooth_kind::all>(a + r, a + rn, a + rs, h, hn, hs, hdry,
                                                              dst[q] + r, nii);
                            break;
                        case wave_smooth_kind::wet:
                            smooth_row<wave_smooth_kind::wet>(a + r, a + rn, a + rs, h, hn, hs, hdry,
                                                              dst[q] + r, nii);
                            break;
                        case wave_smooth_kind::dry_as_one:
                            smooth_row<wave_smooth_kind::dry_as_one>(a + r, a + rn, a + rs, h, hn, hs, hdry,
                                                                     dst[q] + r, nii);
                            break;
                    }
                }
            });
            // the next pass reads what this one wrote
            for (std::size_t q = 0; q < nact; ++q)
                if (pass <= jobs[act[q]].npass) std::swap(src[q], dst[q]);
        }
    });
    // a field whose last pass wrote the work array takes its storage
    for (std::size_t q = 0; q < nact; ++q)
        if (jobs[act[q]].npass % 2 == 1) std::swap(*jobs[act[q]].a, w.buf[act[q]]);
}

void smooth_wavegrid_scal(mat1<float>& a, int npass, int mode, const mat1<float>& htot, float hdry,
                          wave_smooth_work& w) {
    if (mode != 0 && mode != 1) return;
    const wave_smooth_job job{&a, npass, mode == 0 ? wave_smooth_kind::all : wave_smooth_kind::wet};
    smooth_wavegrid_jobs(std::span<const wave_smooth_job>(&job, 1), htot, hdry, w);
}

void smooth_wavegrid_vec(mat1<float>& fx, mat1<float>& fy, int npass, wave_smooth_work& w) {
    static const mat1<float> no_depth;
    const wave_smooth_job jobs[2] = {{&fx, npass, wave_smooth_kind::all},
                                     {&fy, npass, wave_smooth_kind::all}};
    smooth_wavegrid_jobs(jobs, no_depth, 0.0f, w);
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
