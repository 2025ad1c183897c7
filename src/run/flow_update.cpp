#include "run/flow_update.hpp"

#include <cstddef>

#include "control/array_copy.hpp"
#include "control/team_region.hpp"

namespace qel {

void flow_update(const grid_geom& g, flow_ctrl& fc, flow_state& fs, const sed_params& sp, sed_state& ss,
                 const sal_params& salp, sal_state& sal) {
    fc.dtime_prev = fc.dtime;
    const bool three_level = fc.weighting > 1.0e-4f;
    const int n = g.ncells_total;

    // The second previous level is complete before the previous level is
    // overwritten: each copy below is its own parallel loop.
    if (three_level) {
        copy_level(fs.u2, fs.u1);
        copy_level(fs.v2, fs.v1);
        copy_level(fs.p2, fs.p1);
        copy_level(fs.h2, fs.h1);
        copy_level(fs.iwet2, fs.iwet1);
    }

    const bool reset_pp = fc.solution_scheme == 0 && static_cast<int>(fs.pp.size()) >= n &&
                          static_cast<int>(fs.dppx.size()) >= n && static_cast<int>(fs.dppy.size()) >= n;
    const int nf = static_cast<int>(fs.flux.size1());
    const bool copy_flux = fs.flux1.size1() == fs.flux.size1() && fs.flux1.size2() == fs.flux.size2() &&
                           static_cast<int>(fs.flux.size2()) >= n;
    each_cell(1, n, work_kind::copy_values, [&](int i) {
        fs.u1(i) = fs.u(i);
        fs.v1(i) = fs.v(i);
        fs.p1(i) = fs.p(i);
        fs.h1(i) = fs.h(i);
        fs.iwet1(i) = fs.iwet(i);
        if (copy_flux)
            for (int k = 1; k <= nf; ++k) fs.flux1(k, i) = fs.flux(k, i);
        if (reset_pp) {
            fs.pp(i) = 0.0f;
            fs.dppx(i) = 0.0f;
            fs.dppy(i) = 0.0f;
        }
    });

    if (sp.sed_on) {
        copy_level(ss.zb1, g.zb);
        if (three_level) copy_level(ss.Ctk2, ss.Ctk1);
        copy_level(ss.Ctk1, ss.Ctk);
        if (sp.btk_method > 0) {
            if (three_level) copy_level(ss.btk2, ss.btk1);
            copy_level(ss.btk1, ss.btk);
        }
        if (!sp.single_size) {
            if (!ss.pbk.empty()) copy_level(ss.pbk1, ss.pbk.front());
            copy_level(ss.db1, ss.db);
        }
    }

    if (salp.calc_sal) {
        if (three_level) copy_level(sal.sal2, sal.sal1);
        copy_level(sal.sal1, sal.sal);
    }
}

}  // namespace qel
