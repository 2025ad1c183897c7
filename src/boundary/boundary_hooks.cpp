#include "boundary/boundary_hooks.hpp"

namespace qel {

void bnd_init_closed(const grid_geom& g, bnd_state& bs) {
    // The ghost lists are rebuilt; the boundary records stay as read.
    bs.nbndstr = 0;
    bs.bndstr = {};
    int n = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells) ++n;
    bs.nwallfaces = n;
    bs.wallcells.assign(static_cast<std::size_t>(n), 0);
    bs.wallfaces.assign(static_cast<std::size_t>(n), 0);
    int j = 0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells) {
                ++j;
                bs.wallcells(j) = i;
                bs.wallfaces(j) = k;
            }
}

void bnd_update(bnd_state&) {}

void flux_distribute(const grid_geom&, bnd_state&, flow_state&) {}

namespace {

void ghost_face_flux(const grid_geom& g, flow_state& fs, int c, int f) {
    const int gh = g.cell2cell(f, c);
    const int b = g.cell2cell_back(f, c);
    const float q = static_cast<float>(fs.iwet(c)) * g.ds(f, c) * fs.hk(f, c) *
                    (fs.u(gh) * g.fnx(f, c) + fs.v(gh) * g.fny(f, c));
    fs.flux(f, c) = q;
    fs.flux(b, gh) = -q;
}

}  // namespace

void flux_face_fluxes(const grid_geom& g, const bnd_state& bs, flow_state& fs) {
    for (int s = 1; s <= bs.nqstr; ++s) {
        const flux_bnd& q = bs.qstr(s);
        for (int i = 1; i <= q.nbcells; ++i) ghost_face_flux(g, fs, q.bcells(i), q.bfaces(i));
    }
    for (int s = 1; s <= bs.nxshstr; ++s) {
        const xshore_bnd& x = bs.xshstr(s);
        for (int i = 1; i <= x.nbcells; ++i) ghost_face_flux(g, fs, x.bcells(i), x.bfaces(i));
    }
}

void bound_uv(const grid_geom& g, const bnd_state&, flow_state& fs) {
    const int n = g.ncells;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
        if (fs.iwet(i) == 0) {
            fs.u(i) = 0.0f;
            fs.v(i) = 0.0f;
            fs.su(i) = 0.0f;
            fs.sv(i) = 0.0f;
            fs.spu(i) = -1.0f;
            fs.spv(i) = -1.0f;
            for (int k = 1; k <= g.ncface(i); ++k) fs.acoef(k, i) = 0.0f;
        } else {
            fs.spu(i) = fs.sp(i);
            fs.spv(i) = fs.sp(i);
            for (int k = 1; k <= g.ncface(i); ++k)
                if (fs.iwet(g.cell2cell(k, i)) == 0) fs.acoef(k, i) = 0.0f;
        }
    }
}

void bound_pp(const grid_geom&, const bnd_state&, flow_state&) {}

}  // namespace qel
