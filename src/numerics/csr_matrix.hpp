#pragma once
// Compressed-row copy of the active-cell matrix, with the storage of its
// incomplete-LU factors (ilu.hpp).
//
// Row i and column j stand for active cells i and j. The diagonal entry is
// ap(i); the entry of an active neighbour across face k is -acoef(k, i).
// Faces towards ghost cells are left out (their terms are constants for the
// solvers). Each row holds its lower entries in ascending column order, then
// the diagonal, then its upper entries in ascending column order. The
// pattern is built once from the connectivity (csr_init) and covers every
// active cell whatever its wet or dry state; the values are refilled at the
// start of every Krylov solve through the position map csr_pos, one store
// per coefficient.
#include <vector>

#include "control/array1.hpp"
#include "control/team_size.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// One stored factor entry: its value and the 0-based index of the unknown
// it multiplies.
struct ilu_entry {
    float a = 0.0f;
    int x = 0;
};

// The order in which the triangular solves of a set of incomplete-LU
// factors take the rows (ilu.cpp): steps 1..n the forward (L) solve, steps
// n+1..2n the backward (U) solve, each solve a permutation of the rows in
// which a row comes after every row it reads. The entries each step reads
// are copied in step order, each row's in its stored order, so that the
// solves stream through them. built_for is the ilu_idx storage the order was
// built from: the solves take the rows in plain order when it is not the
// current one (or the order is empty).
// Factors in the two-part order (ilu_two_part_order) are solved in cell
// numbers: row holds the cell of each step and the entries the 0-based cell
// they multiply. Their forward steps are then part A (steps 0..na-1), part B
// (na..na+nb-1) and the separator; the backward steps the separator, B,
// then A: A and B may be solved at the same time (na, nb > 0).
struct ilu_solve_order {
    vec1<int> row;          // (2n): the row (cell) of each step
    vec1<int> start;        // (2n+1): first entry of each step, 0-based
    vec1<ilu_entry> entry;  // the entries of the steps in turn
    vec1<float> pivinv;     // (n): inverse pivot of backward step n+t
    int na = 0, nb = 0;     // rows of parts A and B; 0: one serial sequence
    const int* built_for = nullptr;
};

// An order of the unknowns for the factorisation of a system factored as a
// whole: [part A][part B][separator S], A and B sharing no matrix entry.
// The rows are cut at a chunk boundary near the middle (team_sums.hpp); B
// is the second half (in reverse cell order), S the cells of the first half
// coupled with the second, A the rest of the first half (both in cell
// order). Built from the pattern alone and built again when the pattern
// changes.
struct ilu_two_part_order {
    bool usable = false;  // the pattern allows the order (see ilu.cpp)
    int na = 0, nb = 0, ns = 0;
    int split_chunk = 0;     // B's rows are those of chunks split_chunk on
    vec1<int> cell;          // (n): cell of position j
    vec1<int> position;      // (n): position of cell i
    vec1<int> map;           // (nnz): entry of the copy behind each entry of the reordered pattern
    vec1<int> rowptr, cols;  // the pattern it was built for
    // Factorisations made in the order, those with a column exchange, and
    // those whose exchanges crossed from A to B or back (solved serially).
    long factorisations = 0, exchanged = 0, crossed = 0;
};

struct csr_mat {
    int n = 0;          // rows of the pattern (ncells); 0 until csr_init has run
    int nmaxfaces = 0;  // faces per cell the face lists were sized for
    int nnz = 0;        // stored entries

    vec1<int> csr_rowptr;   // (n+1): row i at csr_rowptr(i) .. csr_rowptr(i+1)-1
    vec1<int> csr_cols;     // (nnz): column of each entry
    vec1<float> csr_vals;   // (nnz): value of each entry
    vec1<int> csr_nlow;     // (n): entries left of the diagonal
    vec1<int> csr_nup;      // (n): entries right of the diagonal
    mat1<int> csr_lowface;  // (nmaxfaces, n): face of the l-th lower entry of row i
    mat1<int> csr_upface;   // (nmaxfaces, n): face of the l-th upper entry of row i
    mat1<int> csr_pos;      // (nmaxfaces+1, n): pos(k, i) = csr_pos(k+1, i), k = 0 the diagonal
    vec1<int> csr_face;     // (nnz): face of row i's cell behind each entry, 0 for the diagonal

    // Position in csr_vals of the coefficient of face k (0: diagonal) of row i.
    int pos(int k, int i) const { return csr_pos(k + 1, i); }

    // ---- incomplete-LU factors (ilu.cpp) -----------------------------------
    // ilu_val(1..n): inverse U pivots; from n+2 on the L and U entries row by
    // row. ilu_idx(1..n+1): start of each factor row; from n+2 on the column
    // (pivot position) of each entry. ilu_ustart(i): first U entry of row i.
    vec1<float> ilu_val;
    vec1<int> ilu_idx;
    vec1<int> ilu_ustart;
    // Column pivoting: the factors are those of the matrix with its columns
    // reordered; ilu_perm(j) is the column now in position j. lusol_csr maps
    // its result back through it, so callers always get unknowns in cell order.
    vec1<int> ilu_perm;
    bool ilu_permuted = false;
    // The order in which the triangular solves take the rows (ilu_solve_order),
    // built with the factors.
    ilu_solve_order ilu_order;
    // Two-part order (ilu_two_part_order): asked for by the caller
    // (ilu_two_part) for the next factorisation of a system factored as a
    // whole; ilu_nd tells whether the factors held were made in it (with
    // rows, columns and ilu_perm in its positions).
    bool ilu_two_part = false;
    bool ilu_nd = false;
    ilu_two_part_order ilu_parts;
    std::vector<csr_mat> ilu_nd_sys;  // the reordered copy (one element once used)

    // Scratch of the factorisation and of the solve, kept between calls. The
    // factorisation's arrays hold n+1 elements used from element 1 on (the
    // buffer's index is the row, column or slot number; element 0 unused).
    vec1<float> ilu_w;      // working row values by slot
    vec1<int> ilu_jw;       // working row columns by slot
    vec1<int> ilu_mark;     // slot of each column in the working row, 0 when absent
    vec1<int> ilu_iperm;    // column of the copy now in each position
    vec1<int> ilu_pos;      // position of each column of the copy
    vec1<float> ilu_tnorm;  // mean magnitude of each row of the copy
    vec1<float> ilu_tmp;    // solve in pivot order

    // Large systems are factored in ilu_nblocks row blocks (ilu.hpp): block b
    // owns rows ilu_own(b) .. ilu_own(b+1)-1 and holds, as a system of its
    // own, the rows ilu_lo(b) .. ilu_hi(b) (its rows and an overlap on either
    // side) with the couplings among them, and their factors. Empty when the
    // system is factored as a whole.
    // Systems of fewer rows than ilu_block_rows are factored as a whole.
    int ilu_block_rows = ilu_block_min_rows;  // team_size.hpp
    std::vector<csr_mat> ilu_blocks;
    std::vector<int> ilu_own, ilu_lo, ilu_hi;  // 0-based by block
};

// A set of incomplete-LU factors kept between solves (see krylov_factors in
// solver.hpp): the factor arrays of csr_mat, exchanged with the copy's own
// while a solve runs, and the state of the rule that rebuilds them.
struct ilu_kept {
    vec1<float> val;   // as csr_mat::ilu_val
    vec1<int> idx;     // as csr_mat::ilu_idx
    vec1<int> ustart;  // as csr_mat::ilu_ustart
    vec1<int> perm;    // as csr_mat::ilu_perm
    bool permuted = false;
    ilu_solve_order order;         // as csr_mat::ilu_order
    bool nd = false;               // as csr_mat::ilu_nd
    std::vector<csr_mat> blocks;   // as csr_mat::ilu_blocks
    std::vector<int> own, lo, hi;  // as csr_mat::ilu_own, ilu_lo, ilu_hi
    bool valid = false;            // factors of the current pattern are held
    bool rebuild = true;           // the next solve factors afresh
    int fresh_iters = 0;           // iterations the solve needed just after the last factorisation
    // A field's own set (solve_field) also keeps the pattern it was made on
    // (solver_mod::ilu_pattern), and is made in the two-part order
    // (csr_mat::ilu_two_part) when two_part is set; every set counts its
    // factorisations, and its solves and their iterations, since the start.
    unsigned pattern = 0;
    bool two_part = false;
    long builds = 0, solves = 0, cycles = 0;
    // The matrix the held factors were made of (csr_mat::csr_vals) and
    // whether they were made in the two-part order: what a run continued
    // from a hot start needs to make the same factors (ilu_kept_remake).
    vec1<float> made_of;
    bool made_two_part = false;
};

// Builds the pattern, the face lists and the position map from ncells,
// ncface and cell2cell, sizing the arrays of the copy.
void csr_init(const grid_geom& g, csr_mat& csr);

// Fills csr_vals from acoef (nmaxfaces, ncells_total) and the diagonal
// ap (ncells): parallel over rows, each row writing its own positions.
void coef2csr(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr);

// coef2csr by every thread of a running region, the rows shared as a
// static loop (ending with the team's barrier).
void coef2csr_team(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr);

// Same result, one serial pass in pattern order.
void coef2csr_serial(const mat1<float>& acoef, const vec1<float>& ap, csr_mat& csr);

}  // namespace qel
