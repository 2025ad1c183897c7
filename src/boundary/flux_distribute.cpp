// Discharge (flux) boundaries: the discharge Q(t) of a string spread over
// its cells by the conveyance weight w = hk^convcoef / n (Manning n), as
// ghost velocities and face fluxes, positive out of the cell:
//     u(g) = m w cos(theta),  F = ds hk (fnx u(g) + fny v(g)),  sum -F = Q.
#include <cmath>

#include "boundary/boundary_hooks.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

inline void set_face_flux(const grid_geom& g, flow_state& fs, int c, int k, float q) {
    fs.flux(k, c) = q;
    fs.flux(g.cell2cell_back(k, c), g.cell2cell(k, c)) = -q;
}

}  // namespace

void flux_distribute(const grid_geom& g, const fric_state& fr, bnd_state& bs, flow_state& fs) {
    const bool have_n = !fr.manning_n.empty();
    for (bnd_flux& b : bs.qstr) {
        // Without a direction on the card the water enters along the inward
        // normal of every face; otherwise along qangle (grid degrees).
        const bool normal = b.qangle_card == bnd_unset || b.qangle < -900.0f;
        const float theta = b.qangle * deg2rad_f;
        const float ct = std::cos(theta), st = std::sin(theta);
        // Unscaled ghost velocities and the outward flux T they would carry.
        float total = 0.0f;
        for (int i = 1; i <= b.nbcells; ++i) {
            const int c = b.bcells(i), k = b.bfaces(i), gh = g.cell2cell(k, c);
            const float n = have_n ? fr.manning_n(c) : 0.0f;
            const float hk = fs.hk(k, c) > 0.0f ? fs.hk(k, c) : 0.0f;
            const float w = static_cast<float>(fs.iwet(c) * fs.iwet(gh)) * std::pow(hk, b.convcoef) /
                            (n > 1.0e-5f ? n : 1.0e-5f);
            fs.u(gh) = normal ? -w * g.fnx(k, c) : w * ct;
            fs.v(gh) = normal ? -w * g.fny(k, c) : w * st;
            total += g.ds(k, c) * hk * (g.fnx(k, c) * fs.u(gh) + g.fny(k, c) * fs.v(gh));
        }
        const float at = std::fabs(total);
        const float scale = b.qtotal / (at > 1.0e-6f ? at : 1.0e-6f);
        float inflow = 0.0f;
        for (int i = 1; i <= b.nbcells; ++i) {
            const int c = b.bcells(i), k = b.bfaces(i), gh = g.cell2cell(k, c);
            fs.u(gh) *= scale;
            fs.v(gh) *= scale;
            const float q = g.ds(k, c) * fs.hk(k, c) * static_cast<float>(fs.iwet(c) * fs.iwet(gh)) *
                            (g.fnx(k, c) * fs.u(gh) + g.fny(k, c) * fs.v(gh));
            set_face_flux(g, fs, c, k, q);
            inflow -= q;
        }
        if (b.qtotal != 0.0f && !(std::fabs((inflow - b.qtotal) / b.qtotal) <= 0.001f)) {
            diag_warning("Problem distributing flow at flux boundary ",
                         free_line("  Flux Boundary:   ", b.idcs),
                         free_line("  Specified Flux:  ", b.qtotal, " m^3/s"),
                         free_line("  Calculated Flux: ", inflow, " m^3/s"));
        }
    }
}

void flux_face_fluxes(const grid_geom& g, const bnd_state& bs, flow_state& fs) {
    // F = iwet(c) ds hk (fnx u(g) + fny v(g))
    const auto face = [&](int c, int k) {
        const int gh = g.cell2cell(k, c);
        set_face_flux(g, fs, c, k,
                      static_cast<float>(fs.iwet(c)) * g.ds(k, c) * fs.hk(k, c) *
                          (fs.u(gh) * g.fnx(k, c) + fs.v(gh) * g.fny(k, c)));
    };
    bnd_each_flow_string(bs, [&](const auto& b) {
        for (int i = 1; i <= b.nbcells; ++i) face(b.bcells(i), b.bfaces(i));
    });
}

}  // namespace qel
