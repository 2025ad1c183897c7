#include "numerics/der_eval.hpp"

#include <initializer_list>
#include <utility>

#include "control/team_region.hpp"
#include "control/team_size.hpp"
#include "numerics/interp_face.hpp"
#include "numerics/slope_limiters.hpp"

namespace qel {

namespace {

inline float stencil_sum(int n, const int* idx, const float* w, const vec1<float>& phi) {
    float s = 0.0f;
    for (int j = 0; j < n; ++j) s += w[j] * phi(idx[j]);
    return s;
}

// The plain weighted sums of u and v over the x and y stencils of cell i,
// each in stencil order.
inline void plain_sums_vec(const der_op& op, int i, const vec1<float>& u, const vec1<float>& v, float& sux,
                           float& suy, float& svx, float& svy) {
    const int nx = op.nstenx(i), ny = op.nsteny(i);
    const int* ix = op.istenx.column(i);
    const int* iy = op.isteny.column(i);
    const float* wx = op.wgx.column(i);
    const float* wy = op.wgy.column(i);
    sux = svx = suy = svy = 0.0f;
    for (int j = 0; j < nx; ++j) {
        sux += wx[j] * u(ix[j]);
        svx += wx[j] * v(ix[j]);
    }
    for (int j = 0; j < ny; ++j) {
        suy += wy[j] * u(iy[j]);
        svy += wy[j] * v(iy[j]);
    }
}

bool has_recon(const der_op& op) {
    return op.scheme == der_cbggcr && !op.nrecx.empty();
}

// The work arrays hold the gradients on entry; sized once.
void ensure_entry(der_state& ds, const grid_geom& g, int n) {
    for (int c = 0; c < n; ++c)
        if (ds.entry[c].size() < static_cast<std::size_t>(g.ncells_total))
            ds.entry[c].assign(static_cast<std::size_t>(g.ncells_total), 0.0f);
}

// Cross terms at joint cells, direct and cross terms at polygon cells, from
// the entry gradients (gx0, gy0) of one field. Called by every thread of a
// running team, after a barrier that ends the plain pass; no barrier at
// its end.
void add_correction(const der_op& op, const grid_geom& g, const vec1<float>& gx0, const vec1<float>& gy0,
                    vec1<float>& gx, vec1<float>& gy) {
    const int njoint = usable_joint_cells(g);
    if (njoint > 0) {
        team_for(1, njoint, [&](int m) {
            const int i = g.cells_joint(m);
            float cx = 0.0f, cy = 0.0f;
            for (int j = 1; j <= op.nrecx(i); ++j) cx += op.wrecxy(j, i) * gy0(op.irecx(j, i));
            for (int j = 1; j <= op.nrecy(i); ++j) cy += op.wrecyx(j, i) * gx0(op.irecy(j, i));
            gx(i) += cx;
            gy(i) += cy;
        });
    }
    const int npoly = op.wrecxx.empty() ? 0 : g.ncells_poly;
    const bool same = op.rec_same_cells;
    team_for_nowait(1, npoly, [&](int i) {
        const int nx = op.nrecx(i), ny = op.nrecy(i);
        const int* ix = op.irecx.column(i);
        const int* iy = op.irecy.column(i);
        const float* wxx = op.wrecxx.column(i);
        const float* wxy = op.wrecxy.column(i);
        const float* wyx = op.wrecyx.column(i);
        const float* wyy = op.wrecyy.column(i);
        float cx = 0.0f, cy = 0.0f;
        if (same) {
            // One list: each neighbour's gradient read once for both sums.
            for (int j = 0; j < nx; ++j) {
                const int n = ix[j];
                const float a = gx0(n), b = gy0(n);
                cx += wxx[j] * a + wxy[j] * b;
                cy += wyx[j] * a + wyy[j] * b;
            }
        } else {
            for (int j = 0; j < nx; ++j) {
                const int n = ix[j];
                cx += wxx[j] * gx0(n) + wxy[j] * gy0(n);
            }
            for (int j = 0; j < ny; ++j) {
                const int n = iy[j];
                cy += wyx[j] * gx0(n) + wyy[j] * gy0(n);
            }
        }
        gx(i) += cx;
        gy(i) += cy;
    });
}

// add_correction for the two components of a vector field at once, the
// stencils read once for both: the same sums in the same order.
void add_correction_vec(const der_op& op, const grid_geom& g, const std::array<vec1<float>, 4>& e,
                        vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    const vec1<float>& ux0 = e[0];
    const vec1<float>& uy0 = e[1];
    const vec1<float>& vx0 = e[2];
    const vec1<float>& vy0 = e[3];
    const int njoint = usable_joint_cells(g);
    if (njoint > 0) {
        team_for(1, njoint, [&](int m) {
            const int i = g.cells_joint(m);
            float cux = 0.0f, cuy = 0.0f, cvx = 0.0f, cvy = 0.0f;
            for (int j = 1; j <= op.nrecx(i); ++j) {
                const int n = op.irecx(j, i);
                const float w = op.wrecxy(j, i);
                cux += w * uy0(n);
                cvx += w * vy0(n);
            }
            for (int j = 1; j <= op.nrecy(i); ++j) {
                const int n = op.irecy(j, i);
                const float w = op.wrecyx(j, i);
                cuy += w * ux0(n);
                cvy += w * vx0(n);
            }
            ux(i) += cux;
            uy(i) += cuy;
            vx(i) += cvx;
            vy(i) += cvy;
        });
    }
    const int npoly = op.wrecxx.empty() ? 0 : g.ncells_poly;
    const bool same = op.rec_same_cells;
    team_for_nowait(1, npoly, [&](int i) {
        const int nx = op.nrecx(i), ny = op.nrecy(i);
        const int* ix = op.irecx.column(i);
        const int* iy = op.irecy.column(i);
        const float* wxx = op.wrecxx.column(i);
        const float* wxy = op.wrecxy.column(i);
        const float* wyx = op.wrecyx.column(i);
        const float* wyy = op.wrecyy.column(i);
        float cux = 0.0f, cuy = 0.0f, cvx = 0.0f, cvy = 0.0f;
        if (same) {
            // One list: each neighbour's gradients read once for all four sums.
            for (int j = 0; j < nx; ++j) {
                const int n = ix[j];
                const float a = ux0(n), b = uy0(n), c = vx0(n), d = vy0(n);
                cux += wxx[j] * a + wxy[j] * b;
                cvx += wxx[j] * c + wxy[j] * d;
                cuy += wyx[j] * a + wyy[j] * b;
                cvy += wyx[j] * c + wyy[j] * d;
            }
        } else {
            for (int j = 0; j < nx; ++j) {
                const int n = ix[j];
                cux += wxx[j] * ux0(n) + wxy[j] * uy0(n);
                cvx += wxx[j] * vx0(n) + wxy[j] * vy0(n);
            }
            for (int j = 0; j < ny; ++j) {
                const int n = iy[j];
                cuy += wyx[j] * ux0(n) + wyy[j] * uy0(n);
                cvy += wyx[j] * vx0(n) + wyy[j] * vy0(n);
            }
        }
        ux(i) += cux;
        uy(i) += cuy;
        vx(i) += cvx;
        vy(i) += cvy;
    });
}

// The plain stencil sums of one field over the active cells; with a
// reconstruction (keep) the entry gradients are kept first, row by row.
// Called by every thread of a running team; no barrier at its end.
void plain_pass(const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                vec1<float>& gy, vec1<float>* keep) {
    const int n = g.ncells;
    team_for_nowait(1, n, [&](int i) {
        if (keep != nullptr) {
            keep[0](i) = gx(i);
            keep[1](i) = gy(i);
        }
        gx(i) = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
        gy(i) = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
    });
}

// The same for the two components of a vector field.
void plain_pass_vec(const der_op& op, const grid_geom& g, const vec1<float>& u, const vec1<float>& v,
                    vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy, vec1<float>* keep) {
    const int n = g.ncells;
    team_for_nowait(1, n, [&](int i) {
        if (keep != nullptr) {
            keep[0](i) = ux(i);
            keep[1](i) = uy(i);
            keep[2](i) = vx(i);
            keep[3](i) = vy(i);
        }
        float sux, suy, svx, svy;
        plain_sums_vec(op, i, u, v, sux, suy, svx, svy);
        ux(i) = sux;
        uy(i) = suy;
        vx(i) = svx;
        vy(i) = svy;
    });
}

// On a grid of polygonal cells only, whose x and y correction stencils
// share one list, an evaluation with the reconstruction correction can be
// done in one pass: the new gradients are formed in the work arrays from
// the plain sums and the corrections of the gradients the output arrays
// still hold, the ghost entries are carried over, and the work arrays and
// the output arrays then exchange their storage. The values are those of
// the plain pass followed by the correction.
bool one_pass(const der_op& op, const grid_geom& g, std::initializer_list<const vec1<float>*> outs) {
    if (!has_recon(op) || !op.rec_same_cells || op.wrecxx.empty()) return false;
    if (usable_joint_cells(g) != 0 || g.ncells_poly != g.ncells || g.ncells < 1) return false;
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    for (const vec1<float>* a : outs)
        if (a->size() != nt) return false;
    return true;
}

// Correction sums of cell i from the gradients (gx0, gy0) on the shared list.
struct rec_cell {
    int n;
    const int* idx;
    const float *wxx, *wxy, *wyx, *wyy;
    rec_cell(const der_op& op, int i)
        : n(op.nrecx(i)),
          idx(op.irecx.column(i)),
          wxx(op.wrecxx.column(i)),
          wxy(op.wrecxy.column(i)),
          wyx(op.wrecyx.column(i)),
          wyy(op.wrecyy.column(i)) {}
};

// Ghost entries i = ncells+1..ncells_total of from copied into to.
void carry_ghosts(const grid_geom& g, const vec1<float>& from, vec1<float>& to) {
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) to(i) = from(i);
}

void one_pass_scalar(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& phi,
                     vec1<float>& gx, vec1<float>& gy);
void one_pass_vec(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& u,
                  const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy);

// One parallel region per evaluation: the plain pass (keeping the entry
// gradients of every active cell on the way, since a correction stencil
// names only active cells), then the corrections.
void eval_scalar(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                 vec1<float>& gy) {
    const bool recon = has_recon(op);
    if (recon) ensure_entry(ds, g, 2);
    vec1<float>* keep = recon ? ds.entry.data() : nullptr;
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
        plain_pass(op, g, phi, gx, gy, keep);
        if (recon) {
            team_barrier();
            add_correction(op, g, ds.entry[0], ds.entry[1], gx, gy);
        }
    });
}

// The correction of cell i's gradient from the gradient (gx, gy) its
// reconstruction neighbours hold.
inline void rec_correction(const der_op& op, int i, const vec1<float>& gx, const vec1<float>& gy, float& cx,
                           float& cy) {
    const rec_cell r(op, i);
    cx = 0.0f;
    cy = 0.0f;
    for (int j = 0; j < r.n; ++j) {
        const int m = r.idx[j];
        const float a = gx(m), b = gy(m);
        cx += r.wxx[j] * a + r.wxy[j] * b;
        cy += r.wyx[j] * a + r.wyy[j] * b;
    }
}

// The one-pass sums of one field: the new gradient (nx, ny) of every
// active cell from the plain sums of phi and the correction of the gradient
// (gx, gy) held so far. Called by every thread of a running team; no
// barrier at its end.
void one_pass_scalar_loop(const der_op& op, const grid_geom& g, const vec1<float>& phi, const vec1<float>& gx,
                          const vec1<float>& gy, vec1<float>& nx, vec1<float>& ny) {
    const int n = g.ncells;
    team_for_nowait(1, n, [&](int i) {
        const float sx = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
        const float sy = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
        float cx, cy;
        rec_correction(op, i, gx, gy, cx, cy);
        nx(i) = sx + cx;
        ny(i) = sy + cy;
    });
}

// The same for the two components of a vector field, into e[0..3].
void one_pass_vec_loop(const der_op& op, const grid_geom& g, const vec1<float>& u, const vec1<float>& v,
                       const vec1<float>& ux, const vec1<float>& uy, const vec1<float>& vx,
                       const vec1<float>& vy, std::array<vec1<float>, 4>& e) {
    const int n = g.ncells;
    team_for_nowait(1, n, [&](int i) {
        float sux, suy, svx, svy;
        plain_sums_vec(op, i, u, v, sux, suy, svx, svy);
        const rec_cell r(op, i);
        float cux = 0.0f, cuy = 0.0f, cvx = 0.0f, cvy = 0.0f;
        for (int j = 0; j < r.n; ++j) {
            const int m = r.idx[j];
            const float a = ux(m), b = uy(m), c = vx(m), d = vy(m);
            cux += r.wxx[j] * a + r.wxy[j] * b;
            cvx += r.wxx[j] * c + r.wxy[j] * d;
            cuy += r.wyx[j] * a + r.wyy[j] * b;
            cvy += r.wyx[j] * c + r.wyy[j] * d;
        }
        e[0](i) = sux + cux;
        e[1](i) = suy + cuy;
        e[2](i) = svx + cvx;
        e[3](i) = svy + cvy;
    });
}

// Ends a one-pass evaluation once its sums are complete: the ghost entries
// of the output carried into the work array, then their storage exchanged.
void one_pass_swap(const grid_geom& g, vec1<float>& out, vec1<float>& work) {
    carry_ghosts(g, out, work);
    std::swap(out, work);
}

void one_pass_scalar(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& phi,
                     vec1<float>& gx, vec1<float>& gy) {
    ensure_entry(ds, g, 2);
    team_region(team_size(g.ncells, work_kind::heavy_cells),
                [&] { one_pass_scalar_loop(op, g, phi, gx, gy, ds.entry[0], ds.entry[1]); });
    one_pass_swap(g, gx, ds.entry[0]);
    one_pass_swap(g, gy, ds.entry[1]);
}

void one_pass_vec(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& u,
                  const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    ensure_entry(ds, g, 4);
    std::array<vec1<float>, 4>& e = ds.entry;
    team_region(team_size(g.ncells, work_kind::heavy_cells),
                [&] { one_pass_vec_loop(op, g, u, v, ux, uy, vx, vy, e); });
    one_pass_swap(g, ux, e[0]);
    one_pass_swap(g, uy, e[1]);
    one_pass_swap(g, vx, e[2]);
    one_pass_swap(g, vy, e[3]);
}

// True when limiter number `limiter` changes a gradient: 1..8 for a scalar,
// 1..6 for a vector (see der_limit_dispatch, der_limitvec_dispatch).
bool limiter_acts(int limiter, bool vec) {
    return limiter >= limiter_minmod && limiter <= (vec ? limiter_bjv : limiter_lcdv);
}

// Where the one-pass evaluation serves a scalar gradient (gx, gy) or a
// vector gradient (ux, uy, vx, vy): distinct output arrays, and one_pass.
bool one_pass_scalar_ok(const der_op& op, const grid_geom& g, const vec1<float>& gx, const vec1<float>& gy) {
    return &gx != &gy && one_pass(op, g, {&gx, &gy});
}

bool one_pass_vec_ok(const der_op& op, const grid_geom& g, const vec1<float>& ux, const vec1<float>& uy,
                     const vec1<float>& vx, const vec1<float>& vy) {
    const bool distinct = &ux != &uy && &ux != &vx && &ux != &vy && &uy != &vx && &uy != &vy && &vx != &vy;
    return distinct && one_pass(op, g, {&ux, &uy, &vx, &vy});
}

}  // namespace

void der_grad_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& phi,
                   vec1<float>& gx, vec1<float>& gy) {
    if (one_pass_scalar_ok(op, g, gx, gy)) {
        one_pass_scalar(ds, op, g, phi, gx, gy);
    } else {
        eval_scalar(ds, op, g, phi, gx, gy);
    }
    der_limit_dispatch(g, ds, phi, limiter, gx, gy);
}

void der_gradvec_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& u,
                      const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx,
                      vec1<float>& vy) {
    if (one_pass_vec_ok(op, g, ux, uy, vx, vy)) {
        one_pass_vec(ds, op, g, u, v, ux, uy, vx, vy);
    } else {
        const bool recon = has_recon(op);
        if (recon) ensure_entry(ds, g, 4);
        vec1<float>* keep = recon ? ds.entry.data() : nullptr;
        team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
            plain_pass_vec(op, g, u, v, ux, uy, vx, vy, keep);
            if (recon) {
                team_barrier();
                add_correction_vec(op, g, ds.entry, ux, uy, vx, vy);
            }
        });
    }
    der_limitvec_dispatch(g, ds, u, v, limiter, ux, uy, vx, vy);
}

void der_grad_prime(const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                    vec1<float>& gy) {
    // The reconstruction reads what the arrays hold at polygon cells (all
    // of it) and at joint cells (the cross terms).
    const bool poly = g.ncells_poly >= 1 && !op.wrecxx.empty();
    if (!has_recon(op) || (!poly && usable_joint_cells(g) < 1)) return;
    const int n = g.ncells;
    each_cell(1, n, work_kind::heavy_cells, [&](int i) {
        gx(i) = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
        gy(i) = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
    });
}

void der_grad_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                         const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy) {
    if (g.ncells_poly >= 1) {
        der_grad_eval(ds, op, g, limiter, phi, gx, gy);
        return;
    }
    const bool recon = has_recon(op);
    if (recon) ensure_entry(ds, g, 2);
    const int njoint = usable_joint_cells(g);
    const int n = g.ncells;
    team_region(team_size(g.ncells, work_kind::heavy_cells), [&] {
        if (recon) {
            team_for(1, n, [&](int i) {
                ds.entry[0](i) = gx(i);
                ds.entry[1](i) = gy(i);
            });
        }
        team_for(1, njoint, [&](int m) {
            const int i = g.cells_joint(m);
            gx(i) = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
            gy(i) = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
        });
        if (recon) add_correction(op, g, ds.entry[0], ds.entry[1], gx, gy);
    });
}

void der_gradvec_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                            const vec1<float>& u, const vec1<float>& v, vec1<float>& ux, vec1<float>& uy,
                            vec1<float>& vx, vec1<float>& vy) {
    der_gradvec_eval(ds, op, g, limiter, u, v, ux, uy, vx, vy);
}

der_grad_team::der_grad_team(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                             vec1<float>& gx, vec1<float>& gy)
    : ds_(ds), op_(op), g_(g), gx_(gx), gy_(gy) {
    usable_ = !limiter_acts(limiter, false) && one_pass_scalar_ok(op, g, gx, gy);
    if (usable_) ensure_entry(ds, g, 2);
}

void der_grad_team::pass(const vec1<float>& phi) {
    one_pass_scalar_loop(op_, g_, phi, gx_, gy_, ds_.entry[0], ds_.entry[1]);
}

void der_grad_team::pass_new(const vec1<float>& phi) {
    const int n = g_.ncells;
    // der_grad_prime's plain gradient of phi, which the correction of every
    // neighbour reads once the team has it all.
    team_for(1, n, [&](int i) {
        gx_(i) = stencil_sum(op_.nstenx(i), op_.istenx.column(i), op_.wgx.column(i), phi);
        gy_(i) = stencil_sum(op_.nsteny(i), op_.isteny.column(i), op_.wgy.column(i), phi);
    });
    // pass(phi) with the plain sums of the cell taken from there.
    vec1<float>& nx = ds_.entry[0];
    vec1<float>& ny = ds_.entry[1];
    team_for_nowait(1, n, [&](int i) {
        float cx, cy;
        rec_correction(op_, i, gx_, gy_, cx, cy);
        nx(i) = gx_(i) + cx;
        ny(i) = gy_(i) + cy;
    });
}

void der_grad_team::finish() {
    one_pass_swap(g_, gx_, ds_.entry[0]);
    one_pass_swap(g_, gy_, ds_.entry[1]);
}

der_gradvec_team::der_gradvec_team(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                                   vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy)
    : ds_(ds), op_(op), g_(g), ux_(ux), uy_(uy), vx_(vx), vy_(vy) {
    usable_ = !limiter_acts(limiter, true) && one_pass_vec_ok(op, g, ux, uy, vx, vy);
    if (usable_) ensure_entry(ds, g, 4);
}

void der_gradvec_team::pass(const vec1<float>& u, const vec1<float>& v) {
    one_pass_vec_loop(op_, g_, u, v, ux_, uy_, vx_, vy_, ds_.entry);
}

void der_gradvec_team::finish() {
    one_pass_swap(g_, ux_, ds_.entry[0]);
    one_pass_swap(g_, uy_, ds_.entry[1]);
    one_pass_swap(g_, vx_, ds_.entry[2]);
    one_pass_swap(g_, vy_, ds_.entry[3]);
}

}  // namespace qel
