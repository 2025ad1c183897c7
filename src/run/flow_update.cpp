#include "run/flow_update.hpp"

#include <algorithm>
#include <cstddef>

#include "control/array_copy.hpp"
#include "control/team_region.hpp"

namespace qel {

void flow_update(const grid_geom& g, flow_ctrl& fc, flow_state& fs, const sed_params& sp, sed_state& ss,
                 const sal_params& salp, sal_state& sal) {
    fc.dtime_prev = fc.dtime;
    fc.levels_before = fc.levels_kept;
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
    // The current level becomes the previous one array by array, each array
    // in blocks of consecutive values that go out to the team (a team of one
    // moves every block): each block is a plain copy or fill of memory. The
    // loops write different arrays and read none that the region writes, so
    // none waits for another.
    constexpr std::ptrdiff_t block = 4096;
    const auto blocks = [](std::ptrdiff_t count, auto&& f) {
        team_for_nowait(std::ptrdiff_t{0}, (count + block - 1) / block - 1, [&](std::ptrdiff_t b) {
            const std::ptrdiff_t first = b * block;
            f(first, std::min(count, first + block));
        });
    };
    const auto copy = [&](auto* dst, const auto* src, std::ptrdiff_t count) {
        blocks(count, [&](std::ptrdiff_t first, std::ptrdiff_t end) {
            std::copy(src + first, src + end, dst + first);
        });
    };
    const auto clear = [&](float* dst, std::ptrdiff_t count) {
        blocks(count,
               [&](std::ptrdiff_t first, std::ptrdiff_t end) { std::fill(dst + first, dst + end, 0.0f); });
    };
    team_region(team_size(n, work_kind::copy_values), [&] {
        copy(fs.u1.data(), fs.u.data(), n);
        copy(fs.v1.data(), fs.v.data(), n);
        copy(fs.p1.data(), fs.p.data(), n);
        copy(fs.h1.data(), fs.h.data(), n);
        copy(fs.iwet1.data(), fs.iwet.data(), n);
        // Faces 1..nf of cells 1..n: the first n columns of the face arrays.
        if (copy_flux) copy(fs.flux1.data(), fs.flux.data(), static_cast<std::ptrdiff_t>(n) * nf);
        if (reset_pp) {
            clear(fs.pp.data(), n);
            clear(fs.dppx.data(), n);
            clear(fs.dppy.data(), n);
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
