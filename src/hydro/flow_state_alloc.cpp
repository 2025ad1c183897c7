/*
 * Sizes flow arrays over active and ghost cells alike and gives them their starting values. Arrays
 * behind a settings test are simply skipped when the test fails, so on a reused flow_state they
 * keep what an earlier call left unless hydro_dealloc ran in between.
 */
#include "hydro/flow_state_alloc.hpp"

#include "grid/face_slots.hpp"

namespace qel {

void hydro_alloc(const grid_geom& g, hydro_params& hp, const flow_ctrl& fc, flow_state& fs) {
    const std::size_t n = static_cast<std::size_t>(g.ncells_total);
    auto cells = [n](vec1<float>& a, float v = 0.0f) { a.assign(n, v); };
    auto faces = [&g](mat1<float>& a) { face_array_alloc(g, a, 0.0f); };

    fs.iwet.assign(n, 1);
    fs.iwet1.assign(n, 1);
    fs.iwet_narrow.assign(n, 0);
    faces(fs.flux);
    faces(fs.flux1);
    cells(fs.p);
    cells(fs.p1);
    faces(fs.pk);
    cells(fs.dpx);
    cells(fs.dpy);
    cells(fs.eta);
    cells(fs.uv);
    cells(fs.h);
    cells(fs.h1);
    faces(fs.hk);
    cells(fs.u);
    cells(fs.v);
    cells(fs.u1);
    cells(fs.v1);
    cells(fs.dux);
    cells(fs.duy);
    cells(fs.dvx);
    cells(fs.dvy);
    cells(fs.su);
    cells(fs.sv);
    cells(fs.sp);

    if (hp.water_balance) {
        cells(fs.h_start);
        fs.wb_totals.fill(0.0);
        fs.wb_storage_max = 0.0;
    }

    faces(fs.acoef);
    cells(fs.spu);
    cells(fs.spv);
    for (auto& a : fs.src_static) cells(a);
    cells(fs.pp);
    cells(fs.dppx);
    cells(fs.dppy);
    cells(fs.pvfc_work);
    for (auto& a : fs.flux_work) cells(a);
    cells(fs.rsp);
    cells(fs.rsu);
    cells(fs.rsv);
    // Under any other setting these stay empty, so code must know the scheme before it indexes
    // them.
    if (fc.solution_scheme == 0 && fc.time_levels == 2) {
        cells(fs.u2);
        cells(fs.v2);
        cells(fs.p2);
        cells(fs.h2);
        fs.iwet2.assign(n, 1);
    }
    if (fc.solution_scheme != 0) {
        cells(fs.detax);
        cells(fs.detay);
    }

    cells(fs.vis);
    faces(fs.velk);
    faces(fs.visk);
    // The large start value means no wall nearby: the mixing length takes min(dist, ch h), which a
    // zero would turn to 0.
    if (hp.turb_model == 4) cells(fs.dist2wall, 1.0e8f);
    cells(fs.us);
    cells(fs.vs);
}

void hydro_dealloc(flow_state& fs) {
    // Assigning a fresh record also resets the balance totals and flags.
    fs = flow_state{};
}

}  // namespace qel
