#pragma once
// The linear-solver module: its record solver_mod, the defaults, the one-time
// storage set-up and the solve dispatcher that every linear cell equation of
// the flow model goes through.
//
// Linear cell equation, for every active cell P = 1..ncells:
//   ap(P) phi(P) = sum over faces k of acoef(k,P) phi(cell2cell(k,P)) + su(P)
// Ghost cells (numbers above ncells) enter as fixed values and are never
// solved for. Equation index ivar: 1 pressure correction, 2 u, 3 v,
// 4 suspended sediment, 5 salinity.
#include <array>
#include <functional>
#include <string>

#include "control/array1.hpp"
#include "control/run_control.hpp"
#include "grid/grid_geom.hpp"
#include "numerics/csr_matrix.hpp"
#include "numerics/solver_ctrl.hpp"

namespace qel {

class crew_handoff;  // numerics/team_sums.hpp

// Matrix solvers, by the value of solver_ctrl::isolver.
enum matrix_solver : int {
    solver_adi = 0,
    solver_gauss_seidel = 1,
    solver_gs_sor = 2,
    solver_bicgstab = 3,
    solver_gmres = 4,
    solver_hybrid = 5,
    solver_sip = 6,
    solver_iccg = 7,
    solver_iccgstab = 8,
};

// Names of the matrix solvers, indexed by isolver from 0.
inline constexpr std::array<const char*, 9> solver_name_table = {
    "ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES", "HYBRID", "SIP", "ICCG", "ICCGSTAB"};

// Work vectors of the solvers, sized once from the grid and reused by every
// solve (nothing is allocated per step).
struct solver_work {
    vec1<float> ap;                          // (ncells) relaxed diagonal formed by solve
    vec1<float> w1, w2, w3, w4, w5, w6, w7;  // (ncells_total) scratch of one solve
    mat1<float> basis;                       // (ncells, 4) GMRES basis
    mat1<float> zbasis;                      // (ncells_total, 3) preconditioned GMRES basis, ghost rows 0
    // Residual of the entering phi, formed by solve and handed to GMRES so
    // that it need not be formed twice: r0 (ncells), its sum of squares,
    // and whether they belong to the solve now running (GMRES clears it).
    vec1<float> r0;
    float r0_sum = 0.0f;
    bool r0_ready = false;
    vec1<float> team;    // partial sums of the threads of a solve
    vec1<float> chunks;  // partial sums of the row chunks of a solve (team_sums.hpp)
    vec1<float> lu_tmp;  // triangular solves of column-exchanged factors

    // Set while the solve is one of a u, v pair (solve_uv) that shares
    // factors prepared for both: the Krylov solver neither factors nor
    // judges the factors, it reports what it needed here (krylov_factors).
    bool pair = false;
    bool pair_ran = false;       // the solver reached its iterations
    int pair_iters = 0;          // iterations (cycles) it took
    bool pair_at_limit = false;  // it stopped at its limit
    // Set while a solve of the pair is led by this thread with a second
    // thread of the team waiting to join it (solve_uv): GMRES then runs its
    // cycles on the two (crew_handoff).
    crew_handoff* crew = nullptr;
    // Work of the caller that needs nothing of the solve and that no solver
    // reads (the norm of the residual): GMRES hands it to a thread of its
    // region outside the crew that solves, or does it first when it has no
    // such thread, and clears it.
    std::function<void()> aside;
};

struct solver_mod {
    // Status of the last linear solve (1 done, 0 failed) and, set by the
    // implicit flow solver, of its outer iteration.
    int solver_status = 1;
    std::array<std::string, 9> solver_names{};  // filled by solver_default
    float ilut_droptol = 0.001f;                // drop tolerance of the incomplete LU
    float ilut_permtol = 0.5f;                  // pivoting tolerance of the incomplete LU
    int ilut_lfil = 8;                          // fill limit per factor row

    csr_mat csr;  // compressed-row copy and its factors (Krylov solvers)
    // Incomplete-LU factors kept across outer iterations and steps: set 0 for
    // the pressure correction, set 1 shared by u and v. solve names the set
    // of the equation in ilu_set for the Krylov solver it runs; -1 (any
    // other equation, or a solver called directly) factors afresh each time.
    std::array<ilu_kept, 2> ilu_keep{};
    int ilu_set = -1;
    // A transported field's own kept set, named by solve_field for the
    // Krylov solver it runs (in place of ilu_set), and the number of the
    // compressed-row pattern: a field's set made on another pattern is
    // missing.
    ilu_kept* ilu_field = nullptr;
    unsigned ilu_pattern = 1;
    bool ilu_reuse = true;  // false: every Krylov solve factors afresh
    // Factor sets made in the two-part order of the unknowns (csr_mat::
    // ilu_two_part), by set; a solve of a system below the smallest system worth a team on
    // such factors takes two threads of the caller's team (split_threads),
    // its row loops on both (split_loops) or on the first.
    std::array<bool, 2> ilu_split{true, true};
    // Krylov solves run on each kept set and the cycles (iterations) they
    // took, and the wall time of the calls of solve (set 0: the pressure
    // correction) and solve_uv (set 1), since the start (for the
    // benchmarks' figures).
    std::array<long, 2> set_solves{}, set_cycles{};
    std::array<double, 2> set_seconds{};
    bool split_threads = true;
    bool split_loops = true;
    // u and v solved each on two threads of a team of four or more, on
    // factors of set 1 in the two-part order (solve_uv).
    bool split_pairs = true;
    int five_point = -1;  // five-point layout of the grid: -1 not checked, 0 no, 1 yes

    // Called with (cell, ivar) when debug mode finds a NaN in a solution; the
    // run layer sets it to write the cell's dump. May be empty.
    std::function<void(int, int)> fail_dump;

    solver_work work;    // every solve; u of a u, v pair
    solver_work work_v;  // v of a u, v pair (solve_uv)
};

// Defaults: solver names, isolver = 4 (GMRES), incomplete-LU settings,
// solver_status = 1.
void solver_default(solver_ctrl& ctrl, solver_mod& sm);

// Fixes the matrix solver for the grid and sets up its storage. A five-point
// solver (SIP, ICCG, ICCGSTAB) on a grid whose active cells do not all have
// four faces, one per side, in row-by-row numbering is replaced by GMRES with
// a warning. Then, for BICGSTAB, GMRES and HYBRID, the compressed-row copy is
// built and the fill limit set (8 GMRES, 35 BICGSTAB and HYBRID). It may be
// called again whenever the choice changes (for instance after the
// hydrodynamic initialisation replaced a solver); solve also does so itself
// before running a solver whose storage is missing.
void solver_alloc(const grid_geom& g, solver_ctrl& ctrl, solver_mod& sm);

// True when every active cell has exactly four faces, face k on side k
// (1 north, 2 east, 3 south, 4 west), neighbours across faces 3 and 4 lower-
// numbered or ghosts and across faces 1 and 2 higher-numbered or ghosts: the
// layout the five-point solvers are built on.
bool five_point_layout(const grid_geom& g);

// Applies the under-relaxation of equation ivar (ap = (sum acoef - sp) /
// relax, su += (1 - relax) ap phi), writes the normalised residual of the
// entering iterate into res(1..ncells) and its root-mean-square into
// ctrl.resnorm(ivar), sets solver_status = 1 and runs the matrix solver.
// In debug mode a NaN in the result is reported and sets solver_status = 0.
// A GMRES solve of a system worth a team (work_kind::solver_rows), called
// outside any parallel region, runs in one region: the residual pass, the
// zero-residual skip, the factors (made on the team when due) and the
// cycles.
void solve(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
           solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp, vec1<float>& res,
           vec1<float>& phi, int ivar);

// solve for the equation of a transported field (salinity, each sediment
// class), on the field's own kept incomplete-LU factors: the same residual
// pass and zero-residual skip, and with GMRES or BiCGSTAB the factors in
// keep, made when missing (or made on another grid or pattern) and rebuilt
// by the rebuild rule of krylov_factors. Systems of csr.ilu_block_rows rows
// or more are factored and solved in blocks on the team, as every Krylov
// solve is; smaller ones in the two-part order when keep.two_part is set
// (a solve then takes two threads of the caller's team, as those of the
// flow do). With ilu_reuse false the factors are made afresh every time.
void solve_field(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
                 solver_mod& sm, const mat1<float>& acoef, vec1<float>& su, const vec1<float>& sp,
                 vec1<float>& res, vec1<float>& phi, int ivar, ilu_kept& keep);

// One linear cell equation of solve_uv: its sources, residual and unknown.
struct uv_equation {
    vec1<float>& su;
    const vec1<float>& sp;
    vec1<float>& res;
    vec1<float>& phi;
};

// Solves the u and the v equation of the momentum step, which share acoef,
// as solve would one after the other, and with the same residuals, norms,
// solver_status and debug checks (a failed u leaves solver_status 0; v may
// have been solved as well). With GMRES or BiCGSTAB on kept factors the two
// solves use one factor set, prepared before them: rebuilt from the matrix
// of u (of v when u has nothing to solve) when missing or called for, and
// judged after both by the rebuild rule of krylov_factors, the iterations
// after a factorisation being those of the solve whose matrix was factored.
// Then, when the caller's team has two threads or more and the systems are
// smaller than the smallest system worth a team (and than csr.ilu_block_rows, so never
// factored in blocks), u and v are solved at the same time: the team shares
// the two residual passes, then each solve runs on one thread (u on the
// team's first, v on its middle one) with its own work storage (work,
// work_v); otherwise one after the other, each on the whole team. Either
// way every solve does the same operations, so the results do not depend on
// the number of threads. Other solvers, or factors made afresh for every
// solve (ilu_reuse false), take solve twice.
void solve_uv(const grid_geom& g, solver_ctrl& ctrl, const vec1<int>& iwet, const run_control& rc,
              solver_mod& sm, const mat1<float>& acoef, const uv_equation& u, const uv_equation& v);

// ---- matrix solvers ---------------------------------------------------------
// Each takes the inner iterations, acoef (nmaxfaces, ncells_total), the
// relaxed diagonal ap (ncells), su and phi (ncells_total) and updates
// phi(1..ncells) in place; ghost values are read only.

// Gauss-Seidel sweeps (gauss_seidel.cpp). Each thread sweeps one contiguous
// block of cells in cell order and reads other blocks' cells as they were at
// the start of the sweep, so a sweep is free of races and its result depends
// only on the thread count.
void gauss_seidel(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
                  const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);
void gauss_seidel_sor(const grid_geom& g, solver_mod& sm, int nsweep, float omega, const mat1<float>& acoef,
                      const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);
// Symmetric variants: nsweep/2 passes of a forward and a backward sweep.
void solv_sgs(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
              const vec1<float>& su, vec1<float>& phi);
void solv_ssor(const grid_geom& g, solver_mod& sm, int nsweep, float omega, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);

// Stone's strongly implicit procedure for five-point systems (sip.cpp);
// sets solver_status = 0 when the residual grows tenfold.
void sip5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
          const vec1<float>& su, vec1<float>& phi);

// Incomplete-Cholesky conjugate gradient for five-point systems (iccg.cpp);
// sets solver_status = 0 when the residual grows tenfold. Given `rows`, the
// conjugate gradients run on the rows flagged non-zero only (the wet cells
// of the pressure correction, whose couplings are symmetric); a row flagged
// 0 (a dry cell following its neighbours) takes no part in them and is
// solved after them by Gauss-Seidel sweeps of its own.
void iccg5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
           const vec1<float>& su, vec1<float>& phi, const vec1<int>* rows = nullptr);

// Incomplete-Cholesky BiCGSTAB for five-point systems (iccgstab.cpp).
void iccgstab5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);

// Restarted GMRES(3) with incomplete-LU right preconditioning (gmres.cpp);
// nsweep restart cycles. Needs the compressed-row copy (solver_alloc).
void pgmres(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
            const vec1<float>& su, vec1<float>& phi);
// The same with the work storage w in place of sm.work.
void pgmres(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
            const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);

// How a GMRES solve ended: the cycles it ran and whether it converged
// (false: it stopped at its limit).
struct gmres_outcome {
    int cycles = 0;
    bool converged = false;
};

// Sizes w for a GMRES solve on the grid g (before a region that solves).
void gmres_storage(const grid_geom& g, solver_work& w);

// The cycles of pgmres, called by every thread of a running region (the
// team shares the rows, the sums taken chunk by chunk): on the factors
// already in sm.csr, from the residual solve has handed over in w (r0,
// r0_sum, which must be ready), with w sized by gmres_storage. The team's
// first thread writes the outcome (out.cycles is left as it was unless the
// solve converged). It neither prepares nor judges the factors.
void pgmres_team(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
                 const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi, gmres_outcome& out);

// BiCGSTAB with incomplete-LU preconditioning (bicgstab.cpp). Needs the
// compressed-row copy (solver_alloc).
void pbicgstab(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);
// The same with the work storage w in place of sm.work.
void pbicgstab(const grid_geom& g, solver_mod& sm, solver_work& w, int nsweep, const mat1<float>& acoef,
               const vec1<float>& ap, const vec1<float>& su, vec1<float>& phi);

// The incomplete-LU factors of one Krylov solve. prepare() puts into sm.csr
// either the kept set named by sm.ilu_set or, when that set is missing or
// due for a rebuild (or no set is named), fresh factors of the matrix
// (acoef, ap). finish() applies the rebuild rule: a solve on kept factors
// that needed more than twice the iterations of the solve just after their
// factorisation, or reached its limit, has them rebuilt at the next solve.
// The kept set goes back to its place when the object ends. For a solve
// of a u, v pair (w.pair) the factors are already in sm.csr: prepare() does
// nothing and finish() reports the iterations in w for the pair's rule.
class krylov_factors {
public:
    krylov_factors(solver_mod& sm, const mat1<float>& acoef, const vec1<float>& ap, int n, bool serial_copy)
        : sm_(sm), w_(sm.work), acoef_(acoef), ap_(ap), n_(n), serial_copy_(serial_copy) {}
    krylov_factors(solver_mod& sm, solver_work& w, const mat1<float>& acoef, const vec1<float>& ap, int n,
                   bool serial_copy)
        : sm_(sm), w_(w), acoef_(acoef), ap_(ap), n_(n), serial_copy_(serial_copy) {}
    ~krylov_factors();
    krylov_factors(const krylov_factors&) = delete;
    krylov_factors& operator=(const krylov_factors&) = delete;

    void prepare();
    // prepare() inside a running region, in two parts: take_team, by one
    // thread, puts the kept set in place; build_team, by every thread after
    // a barrier, copies and factors the matrix on the team (ilutp_team)
    // when fresh factors are due, and leaves once they are in sm.csr.
    void take_team();
    void build_team();
    void finish(int iters, bool at_limit);
    // The rebuild test alone, for a further solve on the same factors.
    void judge(int iters, bool at_limit);
    bool fresh() const { return fresh_; }

private:
    solver_mod& sm_;
    solver_work& w_;
    const mat1<float>& acoef_;
    const vec1<float>& ap_;
    int n_;
    bool serial_copy_;
    // The kept set in sm.csr; true when fresh factors are due.
    bool take_kept();
    // The bookkeeping of fresh factors just made.
    void made();

    ilu_kept* kept_ = nullptr;  // set exchanged into sm.csr, if any
    bool fresh_ = false;
    bool build_ = false;  // take_team: fresh factors are due
};

// Marks every kept factor set as missing (new grid or settings).
void ilu_keep_reset(solver_mod& sm);

// Makes the factors of the kept set k again from the matrix they were made
// of (k.made_of, as a hot-start file carries it), on the current pattern of
// sm.csr; the set's flags stay as they are. A set that holds no factors, or
// whose matrix does not fit the pattern, is marked for a fresh factorisation.
void ilu_kept_remake(solver_mod& sm, ilu_kept& k, int n);

// Sizes a work vector to n values; allocates only when the size changes.
inline void solver_work_size(vec1<float>& v, int n) {
    if (v.size() != static_cast<std::size_t>(n)) v.assign(static_cast<std::size_t>(n), 0.0f);
}

}  // namespace qel
