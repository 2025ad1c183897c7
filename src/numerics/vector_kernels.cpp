// Level-1 vector kernels: serial lead-in of n mod G elements, then groups of
// G elements in a static parallel loop (see vector_kernels.hpp).
#include "numerics/vector_kernels.hpp"

#include "control/team_region.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

namespace {

// Sum of term(i) over i = 0..n-1 (0-based), lead-in serially, groups of G in
// parallel.
template <int G, class Term>
float group_sum(int n, Term term) {
    if (n <= 0) return 0.0f;
    const int lead = n % G;
    float total = 0.0f;
    for (int i = 0; i < lead; ++i) total += term(i);
    // The groups in chunks of about row_chunk elements, their sums added in
    // chunk order (team_sums.hpp): the same total on any number of threads.
    const int ngroups = (n - lead) / G;
    constexpr int groups_per_chunk = row_chunk / G > 0 ? row_chunk / G : 1;
    const int nch = (ngroups + groups_per_chunk - 1) / groups_per_chunk;
    chunk_parts parts(nch);
    const auto chunk_sum = [&](int c) {
        const int g1 = (c + 1) * groups_per_chunk < ngroups ? (c + 1) * groups_per_chunk : ngroups;
        float chunk = 0.0f;
        for (int g = c * groups_per_chunk; g < g1; ++g) {
            const int i0 = lead + g * G;
            float part = 0.0f;
            for (int j = 0; j < G; ++j) part += term(i0 + j);
            chunk += part;
        }
        parts.put(c, chunk);
    };
    each_cell(0, nch - 1, loop_work{n, work_kind::solver_rows}, chunk_sum);
    return nch > 0 ? total + parts.total() : total;
}

// Applies op(i) to i = 0..n-1, lead-in serially, groups of G in parallel.
template <int G, class Op>
void group_apply(int n, Op op) {
    if (n <= 0) return;
    const int lead = n % G;
    for (int i = 0; i < lead; ++i) op(i);
    const int ngroups = (n - lead) / G;
    const auto group = [&](int g) {
        const int i0 = lead + g * G;
        for (int j = 0; j < G; ++j) op(i0 + j);
    };
    each_cell(0, ngroups - 1, loop_work{n, work_kind::solver_rows}, group);
}

void zero_fill(int n, float* a) {
    for (int i = 0; i < n; ++i) a[i] = 0.0f;
}

}  // namespace

float adbk(int n, const float* a, const float* b) {
    return group_sum<5>(n, [=](int i) { return a[i] * b[i]; });
}

float adak(int n, const float* a) {
    return group_sum<7>(n, [=](int i) { return a[i] * a[i]; });
}

float sumabsk(int n, const float* a) {
    return group_sum<7>(n, [=](int i) { return a[i] < 0.0f ? -a[i] : a[i]; });
}

void aesmbpak(int n, float s, const float* b, float* a) {
    if (s == 0.0f || n < 1) return;
    group_apply<5>(n, [=](int i) { a[i] = s * b[i] + a[i]; });
}

void aeapbk(int n, float* a, const float* b) {
    group_apply<8>(n, [=](int i) { a[i] = a[i] + b[i]; });
}

void aesmak(int n, float s, float* a) {
    if (s == 0.0f) {
        zero_fill(n, a);
        return;
    }
    group_apply<8>(n, [=](int i) { a[i] = s * a[i]; });
}

void aesmbk(int n, float s, const float* b, float* a) {
    if (s == 0.0f) {
        zero_fill(n, a);
        return;
    }
    group_apply<8>(n, [=](int i) { a[i] = s * b[i]; });
}

void ceambk(int n, const float* a, const float* b, float* c) {
    group_apply<8>(n, [=](int i) { c[i] = a[i] * b[i]; });
}

void aeambk(int n, float* a, const float* b) {
    group_apply<8>(n, [=](int i) { a[i] = a[i] * b[i]; });
}

void aesumbmck(int n, int m, const float* b, const float* c, float* a) {
    if (m < 1) return;
    aesmbk(n, c[0], b, a);
    for (int k = 1; k < m; ++k) {
        aesmbpak(n, c[k], b + static_cast<long>(k) * (n > 0 ? n : 0), a);
    }
}

bool isnan_r4(float x) {
    return x != x;
}
bool isnan_r4b(float x) {
    return x != x;
}
bool isnan_r8(double x) {
    return x != x;
}

}  // namespace qel
