// Incomplete LU factorisation with threshold dropping and column pivoting,
// and the triangular solves that apply it (see ilu.hpp).
#include "numerics/ilu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qel {

void qsplit_abs(float* a, int* ind, int m, int ncut) {
    if (ncut < 1 || ncut > m) return;
    auto A = [a](int i) -> float& { return a[i - 1]; };  // 1-based views
    auto I = [ind](int i) -> int& { return ind[i - 1]; };
    int first = 1, last = m;
    for (;;) {
        int mid = first;
        const float key = std::fabs(A(first));
        for (int j = first + 1; j <= last; ++j) {
            if (std::fabs(A(j)) > key) {
                ++mid;
                std::swap(A(mid), A(j));
                std::swap(I(mid), I(j));
            }
        }
        std::swap(A(mid), A(first));
        std::swap(I(mid), I(first));
        if (mid == ncut) return;
        if (mid > ncut) {
            last = mid - 1;
        } else {
            first = mid + 1;
        }
    }
}

void ilutp(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (lfil < 1) lfil = 1;
    // Each row stores at most 2*lfil-1 entries besides its pivot; the
    // storage is sized for that once (no write can pass its end).
    const std::size_t cap = static_cast<std::size_t>(n) + 1 +
                            static_cast<std::size_t>(n) * static_cast<std::size_t>(2 * lfil - 1);
    if (csr.ilu_val.size() < cap) {
        csr.ilu_val.resize(cap, 0.0f);
        csr.ilu_idx.resize(cap, 0);
    }
    csr.ilu_ustart.resize(static_cast<std::size_t>(n), 0);
    csr.ilu_perm.resize(static_cast<std::size_t>(n), 0);
    csr.ilu_w.resize(static_cast<std::size_t>(n) + 1, 0.0f);
    csr.ilu_jw.resize(2 * static_cast<std::size_t>(n), 0);
    csr.ilu_iperm.resize(2 * static_cast<std::size_t>(n), 0);

    vec1<float>& alu = csr.ilu_val;
    vec1<int>& jlu = csr.ilu_idx;
    vec1<int>& ju = csr.ilu_ustart;
    vec1<float>& w = csr.ilu_w;
    vec1<int>& jw = csr.ilu_jw;
    vec1<int>& iperm = csr.ilu_iperm;
    const vec1<int>& ia = csr.csr_rowptr;
    const vec1<int>& ja = csr.csr_cols;
    const vec1<float>& a = csr.csr_vals;

    jlu(1) = n + 2;
    int p = n + 2;
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= n; ++j) {
        jw(n + j) = 0;
        iperm(j) = j;
        iperm(n + j) = j;
    }

    for (int ii = 1; ii <= n; ++ii) {
        const int j1 = ia(ii), j2 = ia(ii + 1) - 1;
        float tnorm = 0.0f;
        for (int k = j1; k <= j2; ++k) tnorm += std::fabs(a(k));
        if (j2 >= j1) tnorm /= static_cast<float>(j2 - j1 + 1);

        // Unpack the row into the working row: L part from 1, U part from ii.
        int lenl = 0, lenu = 1;
        jw(ii) = ii;
        w(ii) = 0.0f;
        jw(n + ii) = ii;
        for (int j = j1; j <= j2; ++j) {
            const int k = iperm(n + ja(j));
            const float t = a(j);
            if (k < ii) {
                ++lenl;
                jw(lenl) = k;
                w(lenl) = t;
                jw(n + k) = lenl;
            } else if (k == ii) {
                w(ii) = t;
            } else {
                ++lenu;
                const int jpos = ii + lenu - 1;
                jw(jpos) = k;
                w(jpos) = t;
                jw(n + k) = jpos;
            }
        }

        // Eliminate the L part column by column in ascending order.
        int len = 0;
        for (int jj = 1; jj <= lenl; ++jj) {
            int jrow = jw(jj), kmin = jj;
            for (int j = jj + 1; j <= lenl; ++j) {
                if (jw(j) < jrow) {
                    jrow = jw(j);
                    kmin = j;
                }
            }
            if (kmin != jj) {
                std::swap(jw(jj), jw(kmin));
                jw(n + jrow) = jj;
                jw(n + jw(kmin)) = kmin;
                std::swap(w(jj), w(kmin));
            }
            jw(n + jrow) = 0;
            const float fact = w(jj) * alu(jrow);
            if (std::fabs(fact) <= droptol) continue;
            for (int k = ju(jrow); k <= jlu(jrow + 1) - 1; ++k) {
                const float s = fact * alu(k);
                const int j = iperm(n + jlu(k));
                const int jpos = jw(n + j);
                if (j >= ii) {
                    if (jpos == 0) {
                        ++lenu;
                        const int i = ii + lenu - 1;
                        jw(i) = j;
                        jw(n + j) = i;
                        w(i) = -s;
                    } else {
                        w(jpos) -= s;
                    }
                } else {
                    if (jpos == 0) {
                        ++lenl;
                        jw(lenl) = j;
                        jw(n + j) = lenl;
                        w(lenl) = -s;
                    } else {
                        w(jpos) -= s;
                    }
                }
            }
            ++len;
            w(len) = fact;
            jw(len) = jrow;
        }

        // Clear the markers of the U part.
        for (int k = 1; k <= lenu; ++k) jw(n + jw(ii + k - 1)) = 0;

        // Keep the lfil largest multipliers.
        lenl = len;
        len = std::min(lenl, lfil);
        qsplit_abs(&w(1), &jw(1), lenl, len);
        for (int k = 1; k <= len; ++k) {
            alu(p) = w(k);
            jlu(p) = iperm(jw(k));
            ++p;
        }
        ju(ii) = p;

        // Drop small U entries, then keep the lfil-1 largest.
        int mkept = 0;
        for (int k = 1; k <= lenu - 1; ++k) {
            if (std::fabs(w(ii + k)) > droptol * tnorm) {
                ++mkept;
                w(ii + mkept) = w(ii + k);
                jw(ii + mkept) = jw(ii + k);
            }
        }
        lenu = mkept + 1;
        len = std::min(lenu, lfil);
        if (mkept > 0) qsplit_abs(&w(ii + 1), &jw(ii + 1), mkept, len);

        // Column pivot: a kept U entry much larger than the diagonal.
        int imax = ii;
        float xmax = std::fabs(w(ii));
        const float xmax0 = xmax;
        for (int k = ii + 1; k <= ii + len - 1; ++k) {
            const float t = std::fabs(w(k));
            if (t > xmax && t * permtol > xmax0) {
                imax = k;
                xmax = t;
            }
        }
        std::swap(w(ii), w(imax));
        const int jp = jw(imax);
        std::swap(iperm(ii), iperm(jp));
        iperm(n + iperm(ii)) = ii;
        iperm(n + iperm(jp)) = jp;

        for (int k = ii + 1; k <= ii + len - 1; ++k) {
            jlu(p) = iperm(jw(k));
            alu(p) = w(k);
            ++p;
        }

        // A zero pivot is replaced by a small multiple of the row's mean
        // magnitude; a row with nothing in it gets a unit pivot, so the
        // inverse stays finite.
        if (w(ii) == 0.0f) w(ii) = (droptol + 1.0e-4f) * tnorm;
        if (w(ii) == 0.0f) w(ii) = 1.0f;
        alu(ii) = 1.0f / w(ii);
        jlu(ii + 1) = p;
    }

    // Factor columns to their final positions.
    for (int k = jlu(1); k <= jlu(n + 1) - 1; ++k) jlu(k) = iperm(n + jlu(k));
    bool permuted = false;
    for (int j = 1; j <= n; ++j) {
        csr.ilu_perm(j) = iperm(j);
        if (iperm(j) != j) permuted = true;
    }
    csr.ilu_permuted = permuted;
}

void lusol_csr(int n, csr_mat& csr, const float* y, float* x) {
    if (n < 1) return;
    const vec1<float>& alu = csr.ilu_val;
    const vec1<int>& jlu = csr.ilu_idx;
    const vec1<int>& ju = csr.ilu_ustart;
    // With a column exchange the triangular solves give the unknowns in pivot
    // order; they are worked out in scratch and put back in cell order.
    float* xs = x;
    if (csr.ilu_permuted) {
        csr.ilu_tmp.resize(static_cast<std::size_t>(n));
        xs = csr.ilu_tmp.data();
    }
    auto X = [xs](int i) -> float& { return xs[i - 1]; };
    for (int i = 1; i <= n; ++i) {
        float s = y[i - 1];
        for (int k = jlu(i); k <= ju(i) - 1; ++k) s -= alu(k) * X(jlu(k));
        X(i) = s;
    }
    for (int i = n; i >= 1; --i) {
        float s = X(i);
        for (int k = ju(i); k <= jlu(i + 1) - 1; ++k) s -= alu(k) * X(jlu(k));
        X(i) = s * alu(i);
    }
    if (csr.ilu_permuted) {
        for (int j = 1; j <= n; ++j) x[csr.ilu_perm(j) - 1] = X(j);
    }
}

}  // namespace qel
