#pragma once
// Incomplete LU factorisation of the compressed-row copy (csr_matrix.hpp)
// with threshold dropping, a fill limit per row and column pivoting, the
// preconditioner of GMRES and BiCGSTAB.
#include "control/team_size.hpp"
#include "numerics/csr_matrix.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

// Systems of at least csr.ilu_block_rows rows (ilu_block_min_rows,
// team_size.hpp, unless changed) are factored and solved in
// ilu_block_count row blocks, each block with an overlap of twice the
// matrix's half-bandwidth (about two grid rows) on either side, the blocks
// at the same time on as many threads (a restricted additive Schwarz
// preconditioner, each block an incomplete LU of its own). The blocks are
// fixed by the system alone, so the factors and the solves do not depend
// on the number of threads. A system whose overlap would exceed half a
// block is factored as a whole.
inline constexpr int ilu_block_count = 8;

// The triangular solves take the rows in runs of ilu_order_lines times the
// bandwidth of the factors (about as many grid lines), at most
// ilu_order_max_run rows, reordered within each run so that consecutive rows
// are mostly independent (ilu.cpp).
inline constexpr int ilu_order_lines = 4;
inline constexpr int ilu_order_max_run = 8192;

// Factors rows 1..n of the copy into csr.ilu_val / ilu_idx / ilu_ustart
// (below csr.ilu_block_rows rows; otherwise into csr.ilu_blocks).
// Multipliers of magnitude <= droptol and U entries of magnitude
// <= droptol * (mean magnitude of the row) are dropped; each row keeps at most
// lfil L entries and lfil-1 U entries besides its pivot. A U entry larger than
// the pivot by more than 1/permtol becomes the pivot (column exchange). The
// pattern of the copy (csr_cols) is left as it is. ierr is set to 0.
// With csr.ilu_two_part set, a system factored as a whole whose pattern
// allows it is factored in the two-part order (ilu_two_part_order, the
// same droptol, permtol and lfil); csr.ilu_nd tells which order was taken.
// The solves give the unknowns in cell order either way.
void ilutp(int n, float droptol, float permtol, int lfil, csr_mat& csr, int& ierr);

// ilutp by every thread of a running region (ierr, always 0 there, is left
// out): the blocks of a large system are factored by the team, a system
// factored as a whole by one of its threads. The factors are those of
// ilutp. Every thread leaves once they are complete.
void ilutp_team(int n, float droptol, float permtol, int lfil, csr_mat& csr);

// x = (L U)^-1 y, unknowns in cell order; x and y (n values, element 1
// first) may be the same array.
void lusol_csr(int n, csr_mat& csr, const float* y, float* x);

// lusol_csr with the rows of the triangular solves taken in plain row order
// (forward 1..n, backward n..1) instead of the orders built with the
// factors; the result is the same bit for bit.
void lusol_csr_plain(int n, csr_mat& csr, const float* y, float* x);

// lusol_csr of scale * y, called by every thread of a running team (inside
// a parallel region): the blocks are shared among its threads, a system
// factored as a whole is solved by one of them. All threads leave once x is
// complete. The right-hand side is taken as scale * y(i) element by element
// (scale 1 leaves it exact). Factors with a column exchange are solved in
// scratch: tmp when given, else csr.ilu_tmp. Two solves that share the
// factors at the same time each pass their own tmp; they must not share
// block factors (whose solves write the blocks' own scratch).
void lusol_csr_team(int n, csr_mat& csr, const float* y, float* x, float scale = 1.0f,
                    vec1<float>* tmp = nullptr);

// lusol_csr_team for the threads of a crew (team_sums.hpp), each calling it:
// factors in the two-part order (ilu_two_part_order, asked for by
// csr.ilu_two_part) are solved with parts A and B at the same time on the
// crew's first two threads when the crew has two or more, their rows in the
// same order and with the same operations as on one, so the result is the
// same bit for bit. Other factors are solved by the crew's first thread.
// All threads leave once x is complete.
void lusol_csr_crew(int n, csr_mat& csr, const float* y, float* x, const solve_crew& crew, float scale = 1.0f,
                    vec1<float>* tmp = nullptr);

// True when the factors held are solved in two parts at the same time by a
// crew of two or more (lusol_csr_crew).
bool lusol_two_parts(int n, const csr_mat& csr);

// Reorders a(1..m), with ind following, so that |a(i)| >= |a(ncut)| for
// i < ncut and |a(i)| <= |a(ncut)| for i > ncut. Pointers are to element 1.
// ncut outside 1..m leaves both unchanged.
void qsplit_abs(float* a, int* ind, int m, int ncut);

}  // namespace qel
