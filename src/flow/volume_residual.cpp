#include "flow/volume_residual.hpp"

#include "control/gravity.hpp"
#include "control/team_region.hpp"
#include "hydro/wetting_drying.hpp"

namespace qel {

void flow_volres(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const met_state& met,
                 vec1<float>& res) {
    const int n = g.ncells;
    const float dt = fc.dtime;
    const bool three_level = fc.time_levels != 1 && fs.h2.size() == fs.h.size();
    const float c0 = fc.tcoef_new, c1 = fc.tcoef_old, c2 = fc.tcoef_older;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        float out = 0.0f;
        for (int k = 1; k <= g.ncface(i); ++k) out += fs.flux(k, i);
        const float dh = three_level ? c0 * fs.h(i) - c1 * fs.h1(i) + c2 * fs.h2(i) : fs.h(i) - fs.h1(i);
        res(i) = dh * g.areap(i) + dt * out;
    });
    if (!met.precip_on) return;
    const float x = (met.rain_rate - met.evap_rate) * fc.ramp * dt / 3600.0f;
    each_cell(1, n, work_kind::light_cells, [&](int i) { res(i) = res(i) - g.areap(i) * x; });
}

void flow_rainevap(const grid_geom& g, const hydro_params& hp, const flow_ctrl& fc, const met_state& met,
                   flow_state& fs) {
    const float dp = flow_grav * fc.ramp * (met.rain_rate - met.evap_rate) * fc.dtime / 3600.0f;
    const float dh = dp * flow_grav_inv;
    const int n = g.ncells_total;
    const int nact = g.ncells;
    const float hmin = hp.hmin;
    each_cell(1, n, work_kind::flow_cells, [&](int i) {
        fs.p(i) = fs.p(i) + dp;
        if (fs.iwet(i) == 1) {
            fs.eta(i) = fs.p(i) * flow_grav_inv;
            const float h = fs.eta(i) - g.zb(i);
            fs.h(i) = hmin > h ? hmin : h;
        } else if (i <= nact) {
            // A dry cell keeps the rain that falls on it in the water it
            // holds, h += dh, until it wets (its level follows its wet
            // neighbours, not its water).
            const float h = fs.h(i) + dh;
            fs.h(i) = hmin > h ? hmin : h;
        }
    });
}

}  // namespace qel
