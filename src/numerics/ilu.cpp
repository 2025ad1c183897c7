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
// stays the same, operation for operation. Smaller systems factored as a
// whole may instead be factored in a two-part order of their unknowns
// ([A][B][S], A and B coupled only through S): their factors keep A and B
// apart, and two threads solve A and B at the same time (lusol_csr_crew).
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

void ilutp_whole(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr, bool orders = true);
void build_orders(int n, csr_mat& csr, const int* cell = nullptr, int na = 0, int nb = 0);
bool two_part_ready(int n, csr_mat& csr);
void ilutp_two_part(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr);

// Row blocks of the system, with their overlaps; false when the system is
// factored as a whole.
bool block_layout(int n, csr_mat& csr) {
    if (n < csr.ilu_block_rows || csr.csr_rowptr.size() < static_cast<std::size_t>(n) + 1) return false;
    // Half-bandwidth: the farthest column from its row.
    const int* ia = csr.csr_rowptr.data();
    const int* ja = csr.csr_cols.data();
    const int hbw = reduce_cells(
        1, n, work_kind::solver_rows, 0,
        [&](int& far, int i) {
            for (int k = ia[i - 1]; k < ia[i]; ++k) {
                const int d = ja[k - 1] > i ? ja[k - 1] - i : i - ja[k - 1];
                if (d > far) far = d;
            }
        },
        max_into);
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

// Lays the system out in blocks when it is large enough; otherwise factors
// it whole (in two parts where that order is set up). True when blocks are
// left to factor.
bool layout_or_factor_whole(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
    csr.ilu_nd = false;
    if (block_layout(n, csr)) return true;
    csr.ilu_blocks.clear();
    if (csr.ilu_two_part && two_part_ready(n, csr)) {
        ilutp_two_part(n, droptol, permtol, lfil, csr, ierr);
    } else {
        ilutp_whole(n, droptol, permtol, lfil, csr, ierr);
    }
    return false;
}

// Factors block b of the layout on the calling thread; returns its error.
int factor_block(int b, float droptol, float permtol, int lfil, csr_mat& csr) {
    const auto bb = static_cast<std::size_t>(b);
    csr_mat& blk = csr.ilu_blocks[bb];
    extract_block(csr, csr.ilu_lo[bb], csr.ilu_hi[bb], blk);
    int e = 0;
    ilutp_whole(blk.n, droptol, permtol, lfil, blk, e);
    return e;
}

}  // namespace

void ilutp(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
    ierr = 0;
    if (n < 1) return;
    if (!layout_or_factor_whole(n, droptol, permtol, lfil, csr, ierr)) return;
    const int nb = static_cast<int>(csr.ilu_blocks.size());
    ierr = reduce_cells<shares::as_free>(
        0, nb - 1, loop_work{n, work_kind::solver_rows}, 0,
        [&](int& err, int b) { err = std::max(err, factor_block(b, droptol, permtol, lfil, csr)); },
        max_into);
}

// The layout, and a system factored as a whole, on one thread (its own
// loops then run on that thread alone); the blocks on the team.
void ilutp_team(int n, float droptol, float permtol, int lfil, csr_mat& csr) {
    if (n < 1) return;
    team_single([&] {
        int ierr = 0;
        (void)layout_or_factor_whole(n, droptol, permtol, lfil, csr, ierr);
    });
    const int nb = static_cast<int>(csr.ilu_blocks.size());
    team_for<shares::as_free>(0, nb - 1, [&](int b) { (void)factor_block(b, droptol, permtol, lfil, csr); });
}

namespace {

void ilutp_whole(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr, bool orders) {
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
    each_cell(1, n, work_kind::solver_rows, [&](int i) {
        const int j1 = ia[i - 1], j2 = ia[i] - 1;
        float t = 0.0f;
        for (int k = j1; k <= j2; ++k) t += std::fabs(a[k - 1]);
        if (j2 >= j1) t /= static_cast<float>(j2 - j1 + 1);
        tn[i] = t;
        mark[i] = 0;
        perm[i] = i;
        pos[i] = i;
    });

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
        each_cell(1, n, work_kind::copy_values, [&](int j) { ilu_perm[j - 1] = j; });
        csr.ilu_permuted = false;
        if (orders) build_orders(n, csr);
        return;
    }
    int* jlu = v.jlu;
    const int kend = jlu[n] - 1;
    each_cell(n + 2, kend, work_kind::light_cells, [&](int k) { jlu[k - 1] = pos[jlu[k - 1]]; });
    bool permuted = false;
    for (int j = 1; j <= n; ++j) {
        ilu_perm[j - 1] = perm[j];
        if (perm[j] != j) permuted = true;
    }
    csr.ilu_permuted = permuted;
    if (orders) build_orders(n, csr);
}

}  // namespace

namespace {

// The two-part order of the pattern (ilu_two_part_order), built again when
// the pattern differs from the one it was built for. The rows are cut at the
// chunk boundary nearest the middle; the separator S is every row of the
// first half that holds an entry in a column of the second half or is a
// column of a row of the second half. A and B then share no entry. The
// order is used only when both halves have rows left and S is at most an
// eighth of the rows (a grid numbered with locality: about one grid line).
// With the cut at a chunk boundary, the threads of a solve that share the
// row chunks in two (solve_crew) each hold the rows of their part: the
// first A and S, the second B.
bool two_part_ready(int n, csr_mat& csr) {
    ilu_two_part_order& P = csr.ilu_parts;
    if (csr.csr_rowptr.size() < static_cast<std::size_t>(n) + 1) return false;
    const int* ia = csr.csr_rowptr.data();
    const int* ja = csr.csr_cols.data();
    const int nnz = ia[n] - 1;
    const bool same = P.rowptr.size() == static_cast<std::size_t>(n) + 1 &&
                      P.cols.size() == static_cast<std::size_t>(nnz) &&
                      std::equal(ia, ia + n + 1, P.rowptr.data()) && std::equal(ja, ja + nnz, P.cols.data());
    if (same) return P.usable;
    P.rowptr.resize(static_cast<std::size_t>(n) + 1);
    P.cols.resize(static_cast<std::size_t>(nnz));
    std::copy(ia, ia + n + 1, P.rowptr.data());
    std::copy(ja, ja + nnz, P.cols.data());
    P.usable = false;
    P.na = P.nb = P.ns = 0;

    const int nch = row_chunks(n);
    if (nch < 2) return false;
    const int cs = std::clamp((n / 2 + row_chunk / 2) / row_chunk, 1, nch - 1);
    const int split = cs * row_chunk + 1;  // first row of the second half
    P.position.assign(static_cast<std::size_t>(n), 0);
    int* pos = P.position.data();  // [i - 1]: 1 for a row of S while sorting
    for (int i = 1; i <= n; ++i) {
        for (int k = ia[i - 1]; k < ia[i]; ++k) {
            const int j = ja[k - 1];
            if (j < 1 || j > n) return false;
            if (i < split && j >= split) pos[i - 1] = 1;
            if (i >= split && j < split) pos[j - 1] = 1;
        }
    }
    int ns = 0;
    for (int i = 1; i < split; ++i) ns += pos[i - 1];
    const int na = split - 1 - ns, nb = n - split + 1;
    if (na < 1 || nb < 1 || 8 * ns > n) return false;

    // Positions: A in cell order, B in reverse cell order, S in cell order.
    // Both A and B so end at the cells next to S: their elimination moves
    // towards the separator, whose rows then take fill from the last rows of
    // each part only. (B in cell order would start at the separator, and
    // the separator's rows would need fill across all of B: GMRES took a
    // quarter more cycles on the flow benchmark's mesh.)
    P.cell.resize(static_cast<std::size_t>(n));
    int* cell = P.cell.data();
    int pa = 0, ps = na + nb;
    for (int i = 1; i < split; ++i) {
        int& at = pos[i - 1] != 0 ? ps : pa;
        cell[at++] = i;
    }
    for (int i = split; i <= n; ++i) cell[na + nb - 1 - (i - split)] = i;
    for (int p = 1; p <= n; ++p) pos[cell[p - 1] - 1] = p;

    // The reordered pattern: row p is the row of cell(p), its columns in
    // positions, ascending; map gives the entry of the copy behind each.
    if (csr.ilu_nd_sys.empty()) csr.ilu_nd_sys.resize(1);
    csr_mat& s = csr.ilu_nd_sys[0];
    s.n = n;
    s.nnz = nnz;
    s.csr_rowptr.resize(static_cast<std::size_t>(n) + 1);
    s.csr_cols.resize(static_cast<std::size_t>(nnz));
    s.csr_vals.resize(static_cast<std::size_t>(nnz));
    P.map.resize(static_cast<std::size_t>(nnz));
    int* sia = s.csr_rowptr.data();
    int* sja = s.csr_cols.data();
    int* map = P.map.data();
    int q = 0;
    for (int p = 1; p <= n; ++p) {
        const int c = cell[p - 1];
        sia[p - 1] = q + 1;
        const int q0 = q;
        for (int k = ia[c - 1]; k < ia[c]; ++k) {
            // Insertion by position (a row holds a handful of entries).
            const int col = pos[ja[k - 1] - 1];
            int r = q++;
            while (r > q0 && sja[r - 1] > col) {
                sja[r] = sja[r - 1];
                map[r] = map[r - 1];
                --r;
            }
            sja[r] = col;
            map[r] = k - 1;
        }
    }
    sia[n] = q + 1;
    P.na = na;
    P.nb = nb;
    P.ns = ns;
    P.split_chunk = cs;
    P.usable = true;
    return true;
}

// True when no factor row of part A holds an entry in a column of part B
// nor one of B in A (positions 1..na, na+1..na+nb).
bool arrow_holds(int n, const csr_mat& csr, int na, int nb) {
    const int* jlu = csr.ilu_idx.data();
    for (int i = 1; i <= na + nb && i <= n; ++i) {
        const bool in_a = i <= na;
        for (int k = jlu[i - 1]; k < jlu[i]; ++k) {
            if (k < n + 2) continue;
            const int j = jlu[k - 1];
            if (in_a ? (j > na && j <= na + nb) : j <= na) return false;
        }
    }
    return true;
}

// The factors of the reordered copy, moved into the copy's own factor
// arrays. Without a column exchange the solves run in cell numbers, A and B
// apart; with one they run in positions (gathered and scattered around).
void ilutp_two_part(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr) {
    ilu_two_part_order& P = csr.ilu_parts;
    csr_mat& s = csr.ilu_nd_sys[0];
    const float* a = csr.csr_vals.data();
    float* sa = s.csr_vals.data();
    const int* map = P.map.data();
    for (int k = 0; k < s.nnz; ++k) sa[k] = a[map[k]];
    ilutp_whole(n, droptol, permtol, lfil, s, ierr, false);
    std::swap(csr.ilu_val, s.ilu_val);
    std::swap(csr.ilu_idx, s.ilu_idx);
    std::swap(csr.ilu_ustart, s.ilu_ustart);
    std::swap(csr.ilu_perm, s.ilu_perm);
    csr.ilu_permuted = s.ilu_permuted;
    csr.ilu_nd = true;
    ++P.factorisations;
    if (csr.ilu_permuted) {
        ++P.exchanged;
        if (!arrow_holds(n, csr, P.na, P.nb)) ++P.crossed;
        build_orders(n, csr);
        return;
    }
    const bool arrow = arrow_holds(n, csr, P.na, P.nb);
    if (!arrow) ++P.crossed;
    build_orders(n, csr, P.cell.data(), arrow ? P.na : 0, arrow ? P.nb : 0);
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
// Forward steps t0..t1-1 (t1 <= n) of an order.
void forward_steps(const ilu_solve_order& o, const float* y, float* xs, float scale, int t0, int t1) {
    const int* __restrict row = o.row.data();
    const int* __restrict start = o.start.data();
    const ilu_entry* __restrict e = o.entry.data();
    for (int t = t0; t < t1; ++t) {
        const int i = row[t];
        float s = scale * y[i - 1];
        const int k0 = start[t], k1 = start[t + 1];
        for (int k = k0; k < k1; ++k) s -= e[k].a * xs[e[k].x];
        xs[i - 1] = s;
    }
}

// Backward steps t0..t1-1 (n <= t0) of an order.
void backward_steps(const ilu_solve_order& o, int n, float* xs, int t0, int t1) {
    const int* __restrict row = o.row.data();
    const int* __restrict start = o.start.data();
    const ilu_entry* __restrict e = o.entry.data();
    const float* __restrict pivinv = o.pivinv.data() - n;
    for (int t = t0; t < t1; ++t) {
        const int i = row[t];
        float s = xs[i - 1];
        const int k0 = start[t], k1 = start[t + 1];
        for (int k = k0; k < k1; ++k) s -= e[k].a * xs[e[k].x];
        xs[i - 1] = s * pivinv[t];
    }
}

void lusol_ordered(int n, const csr_mat& csr, const float* y, float* xs, float scale) {
    forward_steps(csr.ilu_order, y, xs, scale, 0, n);
    backward_steps(csr.ilu_order, n, xs, n, 2 * n);
}

bool has_order(int n, const csr_mat& csr) {
    const ilu_solve_order& o = csr.ilu_order;
    return o.built_for != nullptr && o.built_for == csr.ilu_idx.data() &&
           o.row.size() == 2 * static_cast<std::size_t>(n) &&
           o.start.size() == 2 * static_cast<std::size_t>(n) + 1 &&
           o.pivinv.size() == static_cast<std::size_t>(n);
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
// cache), and so are the inverse pivots of the backward steps (read by row
// they made the solves on the 5,832-cell mesh a quarter slower). Factors
// with an entry on the wrong side of the diagonal (not made by ilutp) are
// left without an order. With cell given (factors in the two-part order),
// the rows and the unknowns of the steps are stored as cells, and the runs
// do not cross the parts' boundaries na and nb.
void build_orders(int n, csr_mat& csr, const int* cell, int na, int nb) {
    ilu_solve_order& o = csr.ilu_order;
    o.built_for = nullptr;
    o.na = 0;
    o.nb = 0;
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
    // Runs never cross the boundaries of the parts (rows 1..na, na+1..na+nb,
    // the rest), so that each part's steps follow one another.
    const bool parts = na > 0 && nb > 0 && na + nb < n;
    const int seg_end[3] = {parts ? na : n, parts ? na + nb : n, n};  // last row of each part
    const int nseg = parts ? 3 : 1;

    const auto nn = static_cast<std::size_t>(n);
    o.row.resize(2 * nn);
    o.start.resize(2 * nn + 1);
    o.pivinv.resize(nn);
    o.entry.resize(static_cast<std::size_t>(jlu[n] - jlu[0]));
    csr.ilu_jw.resize(nn + 1);
    csr.ilu_mark.resize(nn + 1);
    int* depth = csr.ilu_jw.data();    // [i]
    int* count = csr.ilu_mark.data();  // [d + 1], d = 0 .. run - 1
    int* lorder = o.row.data();
    int* uorder = o.row.data() + n;

    // Forward: runs c0 .. c1-1 upwards, part after part.
    for (int sg = 0, first = 1; sg < nseg; first = seg_end[sg] + 1, ++sg) {
        for (int c0 = first; c0 <= seg_end[sg]; c0 += run) {
            const int c1 = std::min(seg_end[sg] + 1, c0 + run);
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
    }
    // Backward: runs c0 .. c1-1 downwards, rows of equal depth downwards,
    // the last part first.
    for (int sg = nseg - 1; sg >= 0; --sg) {
        const int first = sg == 0 ? 1 : seg_end[sg - 1] + 1;
        for (int c1 = seg_end[sg] + 1; c1 > first; c1 -= run) {
            const int c0 = std::max(first, c1 - run);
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
    }

    // The entries of each step in turn: the L part of its row, then (from
    // step n+1) the U part; with cell given, rows and unknowns by cell.
    int* start = o.start.data();
    ilu_entry* e = o.entry.data();
    int p = 0;
    for (int t = 0; t < 2 * n; ++t) {
        const int i = o.row(t + 1);
        const int k0 = t < n ? jlu[i - 1] : ju[i - 1];
        const int k1 = t < n ? ju[i - 1] : jlu[i];
        start[t] = p;
        for (int k = k0; k < k1; ++k, ++p) {
            const int j = jlu[k - 1];
            e[p] = ilu_entry{alu[k - 1], (cell != nullptr ? cell[j - 1] : j) - 1};
        }
        if (t >= n) o.pivinv.data()[t - n] = alu[i - 1];
    }
    start[2 * n] = p;
    if (cell != nullptr) {
        for (int t = 0; t < 2 * n; ++t) o.row(t + 1) = cell[o.row(t + 1) - 1];
    }
    if (parts) {
        o.na = na;
        o.nb = nb;
    }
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
    team_for<shares::as_free>(0, nb - 1, [&](int b) {
        const auto bb = static_cast<std::size_t>(b);
        csr_mat& blk = csr.ilu_blocks[bb];
        const int lo = csr.ilu_lo[bb];
        float* out = blk.ilu_w.data() + 1;
        lusol_scaled(blk.n, blk, y + (lo - 1), out, scale, plain);
        if (!in_place) {
            for (int i = csr.ilu_own[bb]; i < csr.ilu_own[bb + 1]; ++i) x[i - 1] = out[i - lo];
        }
    });
    if (!in_place) return;
    team_for(0, nb - 1, [&](int b) {
        const auto bb = static_cast<std::size_t>(b);
        const float* out = csr.ilu_blocks[bb].ilu_w.data() + 1;
        const int lo = csr.ilu_lo[bb];
        for (int i = csr.ilu_own[bb]; i < csr.ilu_own[bb + 1]; ++i) x[i - 1] = out[i - lo];
    });
}

}  // namespace

bool lusol_two_parts(int n, const csr_mat& csr) {
    return n > 0 && csr.ilu_blocks.empty() && csr.ilu_nd && !csr.ilu_permuted && has_order(n, csr) &&
           csr.ilu_order.na > 0 && csr.ilu_order.nb > 0;
}

void lusol_csr_team(int n, csr_mat& csr, const float* y, float* x, float scale, vec1<float>* tmp) {
    lusol_csr_crew(n, csr, y, x, solve_crew::team(), scale, tmp);
}

void lusol_csr_crew(int n, csr_mat& csr, const float* y, float* x, const solve_crew& crew, float scale,
                    vec1<float>* tmp) {
    if (n < 1) return;
    if (!csr.ilu_blocks.empty()) {
        lusol_blocks(csr, y, x, scale, false);
        return;
    }
    if (crew.size >= 2 && lusol_two_parts(n, csr)) {
        // Forward: A and B at the same time, then S; backward: S (on the
        // same thread, no barrier between), then A and B at the same time.
        const ilu_solve_order& o = csr.ilu_order;
        const int na = o.na, nb = o.nb, ns = n - na - nb;
        if (crew.id == 0) {
            forward_steps(o, y, x, scale, 0, na);
        } else if (crew.id == 1) {
            forward_steps(o, y, x, scale, na, na + nb);
        }
        crew.sync();
        if (crew.id == 0) {
            forward_steps(o, y, x, scale, na + nb, n);
            backward_steps(o, n, x, n, n + ns);
        }
        crew.sync();
        if (crew.id == 0) {
            backward_steps(o, n, x, n + ns + nb, 2 * n);
        } else if (crew.id == 1) {
            backward_steps(o, n, x, n + ns, n + ns + nb);
        }
        crew.sync();
        return;
    }
    if (crew.id == 0) lusol_scaled(n, csr, y, x, scale, false, tmp);
    crew.sync();
}

namespace {

void lusol_any(int n, csr_mat& csr, const float* y, float* x, bool plain) {
    if (n < 1) return;
    if (!csr.ilu_blocks.empty()) {
        team_region(team_size(n, work_kind::solver_rows), [&] { lusol_blocks(csr, y, x, 1.0f, plain); });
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
    if (csr.ilu_nd) {
        // Factors in the two-part order: solved in cell numbers when their
        // order was built so, else in positions, y gathered from the cells
        // of the rows and the unknowns put back into the cells of the columns.
        if (!plain && !csr.ilu_permuted && has_order(n, csr)) {
            lusol_ordered(n, csr, y, x, scale);
            return;
        }
        vec1<float>& scratch = tmp != nullptr ? *tmp : csr.ilu_tmp;
        if (scratch.size() < static_cast<std::size_t>(n)) scratch.resize(static_cast<std::size_t>(n));
        float* xs = scratch.data();
        const int* cell = csr.ilu_parts.cell.data();
        const int* perm = csr.ilu_perm.data();
        for (int j = 0; j < n; ++j) xs[j] = y[cell[j] - 1];
        lusol_rows(n, csr, xs, xs, scale, plain || !csr.ilu_permuted);
        for (int j = 0; j < n; ++j) x[cell[perm[j] - 1] - 1] = xs[j];
        return;
    }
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
