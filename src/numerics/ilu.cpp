// Incomplete LU factorisation with threshold dropping and column pivoting,
// and the triangular solves that apply it (see ilu.hpp).
//
// The factorisation is inherently sequential (each row is eliminated with
// the finished rows above it, on a grid numbered row by row always with the
// row just before), so it runs one row after the other; only the row norms
// and the set-up of the work arrays are parallel. The inner loops work on
// raw pointers with their bounds held in locals, and a row is factored by a
// version without the column-permutation look-ups for as long as no column
// exchange has been made (the usual case: then every look-up is the
// identity). Every row performs the same floating-point operations in the
// same order as the plain formulation, so the factors do not depend on these
// measures or on the number of threads.
//
// The triangular solves are serial as well. Grouping their rows in levels
// gives only a few dozen rows per level on the flow grids (every row needs
// the one before it and, through the fill, several of the grid row below),
// so sharing them among threads did not pay for the synchronisation. Large
// systems are instead cut into fixed row blocks with overlaps (ilu.hpp):
// each block is factored and solved serially, the blocks at the same time.
// Within one solve the rows are taken in an order built with the factors
// (build_orders) that puts rows of neighbouring grid lines side by side, so
// that the processor overlaps their chains of subtractions; each row's sum
// stays the same, operation for operation.
#include "numerics/ilu.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numerics/team_sums.hpp"

namespace qel {

namespace {

// qsplit_abs on 0-based arrays (the same exchanges in the same order),
// inlined into the factorisation.
inline void split_by_magnitude(float* a, int* ind, int m, int ncut) {
    if (ncut < 1 || ncut > m) return;
    const int cut = ncut - 1;
    int first = 0, last = m - 1;
    for (;;) {
        int mid = first;
        const float key = std::fabs(a[first]);
        for (int j = first + 1; j <= last; ++j) {
            const float aj = a[j];
            if (std::fabs(aj) > key) {
                ++mid;
                a[j] = a[mid];
                a[mid] = aj;
                std::swap(ind[mid], ind[j]);
            }
        }
        std::swap(a[mid], a[first]);
        std::swap(ind[mid], ind[first]);
        if (mid == cut) return;
        if (mid > cut) {
            last = mid - 1;
        } else {
            first = mid + 1;
        }
    }
}

}  // namespace

void qsplit_abs(float* a, int* ind, int m, int ncut) {
    split_by_magnitude(a, ind, m, ncut);
}

namespace {

// Raw views of the arrays of one factorisation. Work arrays are indexed
// from 1 (element 0 unused); the factor arrays keep their 1-based meaning
// through p[k - 1].
struct ilu_views {
    float droptol, permtol;
    int lfil;
    const int* ia;       // csr_rowptr, [i - 1]
    const int* ja;       // csr_cols, [k - 1]
    const float* a;      // csr_vals, [k - 1]
    const float* tnorm;  // mean magnitude of each row, [i]
    float* alu;          // ilu_val, [k - 1]
    int* jlu;            // ilu_idx, [k - 1]
    int* ju;             // ilu_ustart, [i - 1]
    float* w;            // working row values by slot, [1..n]
    int* jw;             // working row columns by slot, [1..n]
    int* mark;           // slot of each column in the working row, [1..n], 0: absent
    int* perm;           // column of the copy now in position j, [1..n]
    int* pos;            // position of column c of the copy, [1..n]
};

// Factors row ii, storing its entries from position p on (returned: one
// past the last). Permuted selects the look-ups through the column
// permutation; without it, perm and pos must be the identity.
template <bool Permuted>
int factor_row(const ilu_views& v, int ii, int p) {
    float* __restrict w = v.w;
    int* __restrict jw = v.jw;
    int* __restrict mark = v.mark;
    float* __restrict alu = v.alu;
    int* __restrict jlu = v.jlu;
    const int* __restrict ju = v.ju;
    const int* pos = v.pos;  // changed below when the row takes a pivot
    const int* perm = v.perm;
    const float droptol = v.droptol;
    const float tnorm = v.tnorm[ii];

    // Unpack the row into the working row: L part from slot 1, U part from
    // slot ii (the diagonal first).
    const int j1 = v.ia[ii - 1], j2 = v.ia[ii] - 1;
    int lenl = 0, lenu = 1;
    jw[ii] = ii;
    w[ii] = 0.0f;
    mark[ii] = ii;
    for (int j = j1; j <= j2; ++j) {
        const int c = v.ja[j - 1];
        const int k = Permuted ? pos[c] : c;
        const float t = v.a[j - 1];
        if (k < ii) {
            ++lenl;
            jw[lenl] = k;
            w[lenl] = t;
            mark[k] = lenl;
        } else if (k == ii) {
            w[ii] = t;
        } else {
            const int jpos = ii + lenu;
            ++lenu;
            jw[jpos] = k;
            w[jpos] = t;
            mark[k] = jpos;
        }
    }

    // Eliminate the L part column by column in ascending order.
    int len = 0;
    for (int jj = 1; jj <= lenl; ++jj) {
        int jrow = jw[jj], kmin = jj;
        for (int j = jj + 1; j <= lenl; ++j) {
            if (jw[j] < jrow) {
                jrow = jw[j];
                kmin = j;
            }
        }
        if (kmin != jj) {
            const int other = jw[jj];
            jw[kmin] = other;
            jw[jj] = jrow;
            mark[other] = kmin;
            std::swap(w[jj], w[kmin]);
        }
        mark[jrow] = 0;
        const float fact = w[jj] * alu[jrow - 1];
        if (std::fabs(fact) <= droptol) continue;
        const int k0 = ju[jrow - 1], k1 = jlu[jrow];  // U entries of row jrow: k0 .. k1-1
        for (int k = k0; k < k1; ++k) {
            const float s = fact * alu[k - 1];
            const int j = Permuted ? pos[jlu[k - 1]] : jlu[k - 1];
            const int jpos = mark[j];
            if (jpos != 0) {
                w[jpos] -= s;
            } else if (j >= ii) {  // fill-in of U
                const int i = ii + lenu;
                ++lenu;
                jw[i] = j;
                mark[j] = i;
                w[i] = -s;
            } else {  // fill-in of L
                ++lenl;
                jw[lenl] = j;
                mark[j] = lenl;
                w[lenl] = -s;
            }
        }
        ++len;
        w[len] = fact;
        jw[len] = jrow;
    }

    // Keep the lfil largest multipliers.
    lenl = len;
    len = std::min(lenl, v.lfil);
    split_by_magnitude(w + 1, jw + 1, lenl, len);
    for (int k = 1; k <= len; ++k) {
        alu[p - 1] = w[k];
        jlu[p - 1] = Permuted ? perm[jw[k]] : jw[k];
        ++p;
    }
    v.ju[ii - 1] = p;

    // Drop small U entries, then keep the lfil-1 largest.
    // The markers of the U part are cleared on the way.
    const float utol = droptol * tnorm;
    mark[ii] = 0;
    int mkept = 0;
    for (int k = ii + 1; k < ii + lenu; ++k) {
        // Written whether kept or not (the slot is at or before k, and is
        // overwritten by the next kept entry otherwise): no branch.
        const float t = w[k];
        const int c = jw[k];
        mark[c] = 0;
        w[ii + mkept + 1] = t;
        jw[ii + mkept + 1] = c;
        mkept += std::fabs(t) > utol ? 1 : 0;
    }
    lenu = mkept + 1;
    len = std::min(lenu, v.lfil);
    if (mkept > 0) split_by_magnitude(w + ii + 1, jw + ii + 1, mkept, len);

    // Column pivot: a kept U entry much larger than the diagonal.
    int imax = ii;
    float xmax = std::fabs(w[ii]);
    const float xmax0 = xmax;
    for (int k = ii + 1; k <= ii + len - 1; ++k) {
        const float t = std::fabs(w[k]);
        if (t > xmax && t * v.permtol > xmax0) {
            imax = k;
            xmax = t;
        }
    }
    if (imax != ii) {
        std::swap(w[ii], w[imax]);
        const int jp = jw[imax];
        std::swap(v.perm[ii], v.perm[jp]);
        v.pos[v.perm[ii]] = ii;
        v.pos[v.perm[jp]] = jp;
    }
    // A pivot taken here changes perm for the entries stored below, so they
    // are always mapped through it (it is the identity until the first one).
    for (int k = ii + 1; k <= ii + len - 1; ++k) {
        jlu[p - 1] = v.perm[jw[k]];
        alu[p - 1] = w[k];
        ++p;
    }

    // A zero pivot is replaced by a small multiple of the row's mean
    // magnitude; a row with nothing in it gets a unit pivot, so the
    // inverse stays finite.
    float piv = w[ii];
    if (piv == 0.0f) piv = (droptol + 1.0e-4f) * tnorm;
    if (piv == 0.0f) piv = 1.0f;
    w[ii] = piv;
    alu[ii - 1] = 1.0f / piv;
    jlu[ii] = p;
    return p;
}

}  // namespace

namespace {

void ilutp_whole(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr);
void build_orders(int n, csr_mat& csr);

// Row blocks of the system, with their overlaps; false when the system is
// factored as a whole.
bool block_layout(int n, csr_mat& csr) {
    if (n < csr.ilu_block_rows || csr.csr_rowptr.size() < static_cast<std::size_t>(n) + 1) return false;
    // Half-bandwidth: the farthest column from its row.
    int hbw = 0;
    const int* ia = csr.csr_rowptr.data();
    const int* ja = csr.csr_cols.data();
#pragma omp parallel for schedule(static) reduction(max : hbw)
    for (int i = 1; i <= n; ++i) {
        for (int k = ia[i - 1]; k < ia[i]; ++k) {
            const int d = ja[k - 1] > i ? ja[k - 1] - i : i - ja[k - 1];
            if (d > hbw) hbw = d;
        }
    }
    const int nb = ilu_block_count;
    const int overlap = 2 * hbw;
    if (overlap > n / nb / 2) return false;
    csr.ilu_own.resize(static_cast<std::size_t>(nb) + 1);
    csr.ilu_lo.resize(static_cast<std::size_t>(nb));
    csr.ilu_hi.resize(static_cast<std::size_t>(nb));
    for (int b = 0; b <= nb; ++b) {
        csr.ilu_own[static_cast<std::size_t>(b)] = 1 + static_cast<int>(static_cast<long long>(n) * b / nb);
    }
    for (int b = 0; b < nb; ++b) {
        const auto bb = static_cast<std::size_t>(b);
        csr.ilu_lo[bb] = std::max(1, csr.ilu_own[bb] - overlap);
        csr.ilu_hi[bb] = std::min(n, csr.ilu_own[bb + 1] - 1 + overlap);
    }
    if (csr.ilu_blocks.size() != static_cast<std::size_t>(nb))
        csr.ilu_blocks.resize(static_cast<std::size_t>(nb));
    return true;
}

// The rows lo..hi of the copy, with the couplings among them, as a system
// of rows 1..hi-lo+1 of its own in blk.
void extract_block(const csr_mat& csr, int lo, int hi, csr_mat& blk) {
    const int m = hi - lo + 1;
    const int* ia = csr.csr_rowptr.data();
    const int* ja = csr.csr_cols.data();
    const float* a = csr.csr_vals.data();
    int nnz = 0;
    for (int i = lo; i <= hi; ++i)
        for (int k = ia[i - 1]; k < ia[i]; ++k) nnz += (ja[k - 1] >= lo && ja[k - 1] <= hi) ? 1 : 0;
    blk.n = m;
    blk.nnz = nnz;
    blk.csr_rowptr.resize(static_cast<std::size_t>(m) + 1);
    blk.csr_cols.resize(static_cast<std::size_t>(nnz));
    blk.csr_vals.resize(static_cast<std::size_t>(nnz));
    int* bia = blk.csr_rowptr.data();
    int* bja = blk.csr_cols.data();
    float* ba = blk.csr_vals.data();
    int p = 1;
    for (int i = lo; i <= hi; ++i) {
        bia[i - lo] = p;
        for (int k = ia[i - 1]; k < ia[i]; ++k) {
            const int c = ja[k - 1];
            if (c < lo || c > hi) continue;
            bja[p - 1] = c - lo + 1;
            ba[p - 1] = a[k - 1];
            ++p;
        }
    }
    bia[m] = p;
}

}  // namespace

void ilutp(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (!block_layout(n, csr)) {
        csr.ilu_blocks.clear();
        ilutp_whole(n, droptol, permtol, lfil, csr, ierr);
        return;
    }
    const int nb = static_cast<int>(csr.ilu_blocks.size());
    int err = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(max : err)
    for (int b = 0; b < nb; ++b) {
        const auto bb = static_cast<std::size_t>(b);
        csr_mat& blk = csr.ilu_blocks[bb];
        extract_block(csr, csr.ilu_lo[bb], csr.ilu_hi[bb], blk);
        int e = 0;
        ilutp_whole(blk.n, droptol, permtol, lfil, blk, e);
        err = std::max(err, e);
    }
    ierr = err;
}

namespace {

void ilutp_whole(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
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
    const auto nn = static_cast<std::size_t>(n);
    csr.ilu_ustart.resize(nn, 0);
    csr.ilu_perm.resize(nn, 0);
    csr.ilu_w.resize(nn + 1);
    csr.ilu_jw.resize(nn + 1);
    csr.ilu_mark.resize(nn + 1);
    csr.ilu_pos.resize(nn + 1);
    csr.ilu_iperm.resize(nn + 1);
    csr.ilu_tnorm.resize(nn + 1);

    ilu_views v{};
    v.droptol = droptol;
    v.permtol = permtol;
    v.lfil = lfil;
    v.ia = csr.csr_rowptr.data();
    v.ja = csr.csr_cols.data();
    v.a = csr.csr_vals.data();
    v.tnorm = csr.ilu_tnorm.data();
    v.alu = csr.ilu_val.data();
    v.jlu = csr.ilu_idx.data();
    v.ju = csr.ilu_ustart.data();
    v.w = csr.ilu_w.data();
    v.jw = csr.ilu_jw.data();
    v.mark = csr.ilu_mark.data();
    v.perm = csr.ilu_iperm.data();
    v.pos = csr.ilu_pos.data();

    // Row norms (each row summed in its own order) and the identity
    // permutation, in parallel.
    float* tn = csr.ilu_tnorm.data();
    int* mark = v.mark;
    int* perm = v.perm;
    int* pos = v.pos;
    const int* ia = v.ia;
    const float* a = v.a;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
        const int j1 = ia[i - 1], j2 = ia[i] - 1;
        float t = 0.0f;
        for (int k = j1; k <= j2; ++k) t += std::fabs(a[k - 1]);
        if (j2 >= j1) t /= static_cast<float>(j2 - j1 + 1);
        tn[i] = t;
        mark[i] = 0;
        perm[i] = i;
        pos[i] = i;
    }

    v.jlu[0] = n + 2;
    int p = n + 2;
    // Rows before the first column exchange need no permutation look-ups.
    bool exchanged = false;
    int ii = 1;
    for (; ii <= n && !exchanged; ++ii) {
        p = factor_row<false>(v, ii, p);
        exchanged = perm[ii] != ii;
    }
    for (; ii <= n; ++ii) p = factor_row<true>(v, ii, p);

    // Factor columns to their final positions; the permutation kept for
    // the solves.
    int* ilu_perm = csr.ilu_perm.data();
    if (!exchanged) {
#pragma omp parallel for schedule(static)
        for (int j = 1; j <= n; ++j) ilu_perm[j - 1] = j;
        csr.ilu_permuted = false;
        build_orders(n, csr);
        return;
    }
    int* jlu = v.jlu;
    const int kend = jlu[n] - 1;
#pragma omp parallel for schedule(static)
    for (int k = n + 2; k <= kend; ++k) jlu[k - 1] = pos[jlu[k - 1]];
    bool permuted = false;
    for (int j = 1; j <= n; ++j) {
        ilu_perm[j - 1] = perm[j];
        if (perm[j] != j) permuted = true;
    }
    csr.ilu_permuted = permuted;
    build_orders(n, csr);
}

}  // namespace

namespace {

// The serial solves, in row order.
void lusol_serial(int n, const csr_mat& csr, const float* y, float* xs, float scale) {
    const float* __restrict alu = csr.ilu_val.data();
    const int* __restrict jlu = csr.ilu_idx.data();
    const int* __restrict ju = csr.ilu_ustart.data();
    for (int i = 1; i <= n; ++i) {
        float s = scale * y[i - 1];
        const int k0 = jlu[i - 1], k1 = ju[i - 1];
        for (int k = k0; k < k1; ++k) s -= alu[k - 1] * xs[jlu[k - 1] - 1];
        xs[i - 1] = s;
    }
    for (int i = n; i >= 1; --i) {
        float s = xs[i - 1];
        const int k0 = ju[i - 1], k1 = jlu[i];
        for (int k = k0; k < k1; ++k) s -= alu[k - 1] * xs[jlu[k - 1] - 1];
        xs[i - 1] = s * alu[i - 1];
    }
}

// The same solves with the rows taken in the order of the factors: every
// row's sum is formed exactly as above (scale * y(i), then its entries in
// stored order, the U rows times the inverse pivot), and a row is taken only
// after the rows it reads, so the result is the same bit for bit.
void lusol_ordered(int n, const csr_mat& csr, const float* y, float* xs, float scale) {
    const float* __restrict alu = csr.ilu_val.data();
    const int* __restrict row = csr.ilu_order.row.data();
    const int* __restrict start = csr.ilu_order.start.data();
    const ilu_entry* __restrict e = csr.ilu_order.entry.data();
    for (int t = 0; t < n; ++t) {
        const int i = row[t];
        float s = scale * y[i - 1];
        const int k0 = start[t], k1 = start[t + 1];
        for (int k = k0; k < k1; ++k) s -= e[k].a * xs[e[k].x];
        xs[i - 1] = s;
    }
    for (int t = n; t < 2 * n; ++t) {
        const int i = row[t];
        float s = xs[i - 1];
        const int k0 = start[t], k1 = start[t + 1];
        for (int k = k0; k < k1; ++k) s -= e[k].a * xs[e[k].x];
        xs[i - 1] = s * alu[i - 1];
    }
}

bool has_order(int n, const csr_mat& csr) {
    const ilu_solve_order& o = csr.ilu_order;
    return o.built_for != nullptr && o.built_for == csr.ilu_idx.data() &&
           o.row.size() == 2 * static_cast<std::size_t>(n) &&
           o.start.size() == 2 * static_cast<std::size_t>(n) + 1;
}

// Plain selects the solves in row order whatever orders the factors hold.
void lusol_rows(int n, const csr_mat& csr, const float* y, float* xs, float scale, bool plain) {
    if (!plain && has_order(n, csr)) {
        lusol_ordered(n, csr, y, xs, scale);
    } else {
        lusol_serial(n, csr, y, xs, scale);
    }
}

}  // namespace

namespace {

// Orders of the triangular solves. Each row's sum is a chain of dependent
// subtractions that, in row order, mostly takes in the row solved just
// before, so the processor cannot overlap one row with the next. The rows
// are cut into runs of ilu_order_lines times the bandwidth of L (the
// farthest column of a row from it: about one grid line on a grid numbered
// line by line), taken one run after the other (upwards for L, downwards for
// U). Within a run the rows are sorted by their depth in the run (0 for a
// row that reads no row of the run, else one more than the deepest row of
// the run it reads), rows of equal depth in solve order. Rows of equal depth
// are independent, so the sorted run interleaves its grid lines with a lag:
// consecutive rows come from different lines and their chains overlap.
// The entries are then copied in step order, so that the solves read them
// as one stream rather than from several lines at once (which made the
// ordered solve slower than the plain one on factors too large for the
// cache). Factors with an entry on the wrong side of the diagonal (not made
// by ilutp) are left without an order.
void build_orders(int n, csr_mat& csr) {
    ilu_solve_order& o = csr.ilu_order;
    o.built_for = nullptr;
    const float* alu = csr.ilu_val.data();
    const int* jlu = csr.ilu_idx.data();
    const int* ju = csr.ilu_ustart.data();
    int bw = 1;
    for (int i = 1; i <= n; ++i) {
        for (int k = jlu[i - 1]; k < ju[i - 1]; ++k) {
            const int j = jlu[k - 1];
            if (j >= i || j < 1) return;
            bw = std::max(bw, i - j);
        }
        for (int k = ju[i - 1]; k < jlu[i]; ++k) {
            const int j = jlu[k - 1];
            if (j <= i || j > n) return;
        }
    }
    const int run = static_cast<int>(
        std::min<long long>({static_cast<long long>(ilu_order_lines) * bw, ilu_order_max_run, n}));

    const auto nn = static_cast<std::size_t>(n);
    o.row.resize(2 * nn);
    o.start.resize(2 * nn + 1);
    o.entry.resize(static_cast<std::size_t>(jlu[n] - jlu[0]));
    csr.ilu_jw.resize(nn + 1);
    csr.ilu_mark.resize(nn + 1);
    int* depth = csr.ilu_jw.data();    // [i]
    int* count = csr.ilu_mark.data();  // [d + 1], d = 0 .. run - 1
    int* lorder = o.row.data();
    int* uorder = o.row.data() + n;

    // Forward: runs c0 .. c1-1 upwards.
    for (int c0 = 1; c0 <= n; c0 += run) {
        const int c1 = std::min(n + 1, c0 + run);
        std::fill(count, count + (c1 - c0 + 1), 0);
        for (int i = c0; i < c1; ++i) {
            int d = 0;
            for (int k = jlu[i - 1]; k < ju[i - 1]; ++k) {
                const int j = jlu[k - 1];
                if (j >= c0) d = std::max(d, depth[j] + 1);
            }
            depth[i] = d;
            ++count[d + 1];
        }
        for (int d = 1; d <= c1 - c0; ++d) count[d] += count[d - 1];
        for (int i = c0; i < c1; ++i) lorder[c0 - 1 + count[depth[i]]++] = i;
    }
    // Backward: runs c0 .. c1-1 downwards, rows of equal depth downwards.
    for (int c1 = n + 1; c1 > 1; c1 -= run) {
        const int c0 = std::max(1, c1 - run);
        std::fill(count, count + (c1 - c0 + 1), 0);
        for (int i = c1 - 1; i >= c0; --i) {
            int d = 0;
            for (int k = ju[i - 1]; k < jlu[i]; ++k) {
                const int j = jlu[k - 1];
                if (j < c1) d = std::max(d, depth[j] + 1);
            }
            depth[i] = d;
            ++count[d + 1];
        }
        for (int d = 1; d <= c1 - c0; ++d) count[d] += count[d - 1];
        const int base = n + 1 - c1;  // rows solved before this run
        for (int i = c1 - 1; i >= c0; --i) uorder[base + count[depth[i]]++] = i;
    }

    // The entries of each step in turn: the L part of its row, then (from
    // step n+1) the U part.
    int* start = o.start.data();
    ilu_entry* e = o.entry.data();
    int p = 0;
    for (int t = 0; t < 2 * n; ++t) {
        const int i = o.row(t + 1);
        const int k0 = t < n ? jlu[i - 1] : ju[i - 1];
        const int k1 = t < n ? ju[i - 1] : jlu[i];
        start[t] = p;
        for (int k = k0; k < k1; ++k, ++p) e[p] = ilu_entry{alu[k - 1], jlu[k - 1] - 1};
    }
    start[2 * n] = p;
    o.built_for = jlu;
}

}  // namespace

namespace {

// The blocks' solves, shared among the threads of the running team: each
// block solves its rows from scale * y into its own buffer and puts its
// owned rows into x. When x is y, every block must have read y before any
// writes x, so the rows are put in a second loop after a barrier.
void lusol_scaled(int n, csr_mat& csr, const float* y, float* x, float scale, bool plain,
                  vec1<float>* tmp = nullptr);

void lusol_blocks(csr_mat& csr, const float* y, float* x, float scale, bool plain) {
    const int nb = static_cast<int>(csr.ilu_blocks.size());
    const bool in_place = x == y;
#pragma omp for schedule(dynamic, 1)
    for (int b = 0; b < nb; ++b) {
        const auto bb = static_cast<std::size_t>(b);
        csr_mat& blk = csr.ilu_blocks[bb];
        const int lo = csr.ilu_lo[bb];
        float* out = blk.ilu_w.data() + 1;
        lusol_scaled(blk.n, blk, y + (lo - 1), out, scale, plain);
        if (!in_place) {
            for (int i = csr.ilu_own[bb]; i < csr.ilu_own[bb + 1]; ++i) x[i - 1] = out[i - lo];
        }
    }
    if (!in_place) return;
#pragma omp for schedule(static)
    for (int b = 0; b < nb; ++b) {
        const auto bb = static_cast<std::size_t>(b);
        const float* out = csr.ilu_blocks[bb].ilu_w.data() + 1;
        const int lo = csr.ilu_lo[bb];
        for (int i = csr.ilu_own[bb]; i < csr.ilu_own[bb + 1]; ++i) x[i - 1] = out[i - lo];
    }
}

}  // namespace

void lusol_csr_team(int n, csr_mat& csr, const float* y, float* x, float scale, vec1<float>* tmp) {
    if (n < 1) return;
    if (!csr.ilu_blocks.empty()) {
        lusol_blocks(csr, y, x, scale, false);
        return;
    }
#pragma omp single nowait
    lusol_scaled(n, csr, y, x, scale, false, tmp);
    team_barrier();
}

namespace {

void lusol_any(int n, csr_mat& csr, const float* y, float* x, bool plain) {
    if (n < 1) return;
    if (!csr.ilu_blocks.empty()) {
#pragma omp parallel
        lusol_blocks(csr, y, x, 1.0f, plain);
        return;
    }
    lusol_scaled(n, csr, y, x, 1.0f, plain);
}

}  // namespace

void lusol_csr(int n, csr_mat& csr, const float* y, float* x) {
    lusol_any(n, csr, y, x, false);
}

void lusol_csr_plain(int n, csr_mat& csr, const float* y, float* x) {
    lusol_any(n, csr, y, x, true);
}

namespace {

// lusol_csr of a system factored as a whole, of scale * y.
void lusol_scaled(int n, csr_mat& csr, const float* y, float* x, float scale, bool plain, vec1<float>* tmp) {
    if (n < 1) return;
    if (!csr.ilu_permuted) {
        lusol_rows(n, csr, y, x, scale, plain);
        return;
    }
    // With a column exchange the triangular solves give the unknowns in pivot
    // order; they are worked out in scratch and put back in cell order.
    vec1<float>& scratch = tmp != nullptr ? *tmp : csr.ilu_tmp;
    if (scratch.size() < static_cast<std::size_t>(n)) scratch.resize(static_cast<std::size_t>(n));
    float* xs = scratch.data();
    std::copy(y, y + n, xs);
    lusol_rows(n, csr, xs, xs, scale, plain);
    const int* perm = csr.ilu_perm.data();
    for (int j = 1; j <= n; ++j) x[perm[j - 1] - 1] = xs[j - 1];
}

}  // namespace

}  // namespace qel
