#include "numerics/der_eval.hpp"

#include "numerics/interp_face.hpp"
#include "numerics/slope_limiters.hpp"

namespace qel {

namespace {

inline float stencil_sum(int n, const int* idx, const float* w, const vec1<float>& phi) {
    float s = 0.0f;
    for (int j = 0; j < n; ++j) s += w[j] * phi(idx[j]);
    return s;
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

// Copies the active-cell entries of a gradient array: every cell a
// correction stencil names is active, whatever the size rule that chose it.
void copy_active(const grid_geom& g, const vec1<float>& from, vec1<float>& to) {
    const int n = g.ncells;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) to(i) = from(i);
}

// Cross terms at joint cells, direct and cross terms at polygon cells, from
// the entry gradients (gx0, gy0) of one field.
void add_correction(const der_op& op, const grid_geom& g, const vec1<float>& gx0, const vec1<float>& gy0,
                    vec1<float>& gx, vec1<float>& gy) {
    const int njoint = usable_joint_cells(g);
#pragma omp parallel for schedule(static)
    for (int m = 1; m <= njoint; ++m) {
        const int i = g.cells_joint(m);
        float cx = 0.0f, cy = 0.0f;
        for (int j = 1; j <= op.nrecx(i); ++j) cx += op.wrecxy(j, i) * gy0(op.irecx(j, i));
        for (int j = 1; j <= op.nrecy(i); ++j) cy += op.wrecyx(j, i) * gx0(op.irecy(j, i));
        gx(i) += cx;
        gy(i) += cy;
    }
    const int npoly = op.wrecxx.empty() ? 0 : g.ncells_poly;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= npoly; ++i) {
        float cx = 0.0f, cy = 0.0f;
        for (int j = 1; j <= op.nrecx(i); ++j) {
            const int n = op.irecx(j, i);
            cx += op.wrecxx(j, i) * gx0(n) + op.wrecxy(j, i) * gy0(n);
        }
        for (int j = 1; j <= op.nrecy(i); ++j) {
            const int n = op.irecy(j, i);
            cy += op.wrecyx(j, i) * gx0(n) + op.wrecyy(j, i) * gy0(n);
        }
        gx(i) += cx;
        gy(i) += cy;
    }
}

void plain_pass(const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                vec1<float>& gy) {
    const int n = g.ncells;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
        gx(i) = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
        gy(i) = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
    }
}

void plain_pass_vec(const der_op& op, const grid_geom& g, const vec1<float>& u, const vec1<float>& v,
                    vec1<float>& ux, vec1<float>& uy, vec1<float>& vx, vec1<float>& vy) {
    const int n = g.ncells;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
        const int nx = op.nstenx(i), ny = op.nsteny(i);
        const int* ix = op.istenx.column(i);
        const int* iy = op.isteny.column(i);
        const float* wx = op.wgx.column(i);
        const float* wy = op.wgy.column(i);
        float sux = 0.0f, svx = 0.0f, suy = 0.0f, svy = 0.0f;
        for (int j = 0; j < nx; ++j) {
            sux += wx[j] * u(ix[j]);
            svx += wx[j] * v(ix[j]);
        }
        for (int j = 0; j < ny; ++j) {
            suy += wy[j] * u(iy[j]);
            svy += wy[j] * v(iy[j]);
        }
        ux(i) = sux;
        uy(i) = suy;
        vx(i) = svx;
        vy(i) = svy;
    }
}

void eval_scalar(der_state& ds, const der_op& op, const grid_geom& g, const vec1<float>& phi, vec1<float>& gx,
                 vec1<float>& gy) {
    const bool recon = has_recon(op);
    if (recon) {
        ensure_entry(ds, g, 2);
        copy_active(g, gx, ds.entry[0]);
        copy_active(g, gy, ds.entry[1]);
    }
    plain_pass(op, g, phi, gx, gy);
    if (recon) add_correction(op, g, ds.entry[0], ds.entry[1], gx, gy);
}

}  // namespace

void der_grad_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& phi,
                   vec1<float>& gx, vec1<float>& gy) {
    eval_scalar(ds, op, g, phi, gx, gy);
    der_limit_dispatch(g, ds, phi, limiter, gx, gy);
}

void der_gradvec_eval(der_state& ds, const der_op& op, const grid_geom& g, int limiter, const vec1<float>& u,
                      const vec1<float>& v, vec1<float>& ux, vec1<float>& uy, vec1<float>& vx,
                      vec1<float>& vy) {
    const bool recon = has_recon(op);
    if (recon) {
        ensure_entry(ds, g, 4);
        copy_active(g, ux, ds.entry[0]);
        copy_active(g, uy, ds.entry[1]);
        copy_active(g, vx, ds.entry[2]);
        copy_active(g, vy, ds.entry[3]);
    }
    plain_pass_vec(op, g, u, v, ux, uy, vx, vy);
    if (recon) {
        add_correction(op, g, ds.entry[0], ds.entry[1], ux, uy);
        add_correction(op, g, ds.entry[2], ds.entry[3], vx, vy);
    }
    der_limitvec_dispatch(g, ds, u, v, limiter, ux, uy, vx, vy);
}

void der_grad_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                         const vec1<float>& phi, vec1<float>& gx, vec1<float>& gy) {
    if (g.ncells_poly >= 1) {
        der_grad_eval(ds, op, g, limiter, phi, gx, gy);
        return;
    }
    const bool recon = has_recon(op);
    if (recon) {
        ensure_entry(ds, g, 2);
        copy_active(g, gx, ds.entry[0]);
        copy_active(g, gy, ds.entry[1]);
    }
    const int njoint = usable_joint_cells(g);
#pragma omp parallel for schedule(static)
    for (int m = 1; m <= njoint; ++m) {
        const int i = g.cells_joint(m);
        gx(i) = stencil_sum(op.nstenx(i), op.istenx.column(i), op.wgx.column(i), phi);
        gy(i) = stencil_sum(op.nsteny(i), op.isteny.column(i), op.wgy.column(i), phi);
    }
    if (recon) add_correction(op, g, ds.entry[0], ds.entry[1], gx, gy);
}

void der_gradvec_eval_recon(der_state& ds, const der_op& op, const grid_geom& g, int limiter,
                            const vec1<float>& u, const vec1<float>& v, vec1<float>& ux, vec1<float>& uy,
                            vec1<float>& vx, vec1<float>& vy) {
    der_gradvec_eval(ds, op, g, limiter, u, v, ux, uy, vx, vy);
}

}  // namespace qel
