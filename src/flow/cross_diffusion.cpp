/*
 * Adds the cross-derivative viscous terms to the momentum sources in two passes over the cells.
 * The first stores viscosity times depth times each velocity gradient; the second differentiates
 * those products with the wet-cell stencils. The gradients must therefore be current before the
 * call.
 */
#include "flow/cross_diffusion.hpp"

#include "control/team_region.hpp"

namespace qel {

void flow_crossdiff(const grid_geom& g, const der_state& ds, crossdiff_work& work, flow_state& fs) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    for (vec1<float>* a : {&work.fux, &work.fvx, &work.fuy, &work.fvy})
        if (a->size() != nt) a->assign(nt, 0.0f);
    const der_op& op = ds.grad_op_wet;
    const int n = g.ncells;
    vec1<float>& fux = work.fux;
    vec1<float>& fvx = work.fvx;
    vec1<float>& fuy = work.fuy;
    vec1<float>& fvy = work.fvy;

    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        team_for(1, n, [&](int i) {
            const float q = fs.vis(i) * fs.h(i);
            fux(i) = q * fs.dux(i);
            fvx(i) = q * fs.dvx(i);
            fuy(i) = q * fs.duy(i);
            fvy(i) = q * fs.dvy(i);
        });
        // Reads products of neighbouring cells, so the first loop must have finished for all
        // cells. Each pass writes only to its own cell i, which lets threads share the work.
        team_for(1, n, [&](int i) {
            // A ghost or dry stencil cell stands in with the cell's own values.
            const auto src = [&](int c) { return c <= n && fs.iwet(c) == 1 ? c : i; };
            float xu = 0.0f, xv = 0.0f, yu = 0.0f, yv = 0.0f;
            for (int j = 1; j <= op.nstenx(i); ++j) {
                const int c = src(op.istenx(j, i));
                xu += op.wgx(j, i) * fux(c);
                xv += op.wgx(j, i) * fuy(c);
            }
            for (int j = 1; j <= op.nsteny(i); ++j) {
                const int c = src(op.isteny(j, i));
                yu += op.wgy(j, i) * fvx(c);
                yv += op.wgy(j, i) * fvy(c);
            }
            fs.su(i) += g.areap(i) * (xu + yu);
            fs.sv(i) += g.areap(i) * (xv + yv);
        });
    });
}

}  // namespace qel
