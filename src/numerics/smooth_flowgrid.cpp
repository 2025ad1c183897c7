/*
 * Averages one or two cell fields over wet neighbours, a given number of times. Both entry points
 * run the same template, which writes the means to scratch in smooth_work and then copies them
 * back, so one smooth_work must not serve two calls at once.
 */
#include "numerics/smooth_flowgrid.hpp"

#include "control/team_region.hpp"

namespace qel {

namespace {

// npass passes of the wet mean on the ncomp fields f[0..ncomp-1], with the
// work copies w[0..ncomp-1].
template <int ncomp>
void wet_mean_passes(const grid_geom& g, const vec1<int>& iwet, vec1<float>* const (&f)[ncomp],
                     vec1<float>* const (&w)[ncomp], int npass) {
    const int n = g.ncells;
    if (npass <= 0 || n <= 0) return;
    // Sized before the region opens, so that no thread resizes an array others are using.
    for (int c = 0; c < ncomp; ++c)
        if (w[c]->size() != f[c]->size()) w[c]->resize(f[c]->size());
    team_region(team_size(n, work_kind::heavy_cells), [&] {
        for (int pass = 1; pass <= npass; ++pass) {
            // phi'(i) = (phi(i) + sum of the wet active neighbours) / (1 + their number)
            team_for(1, n, [&](int i) {
                if (iwet(i) == 0) return;
                float s[ncomp];
                for (int c = 0; c < ncomp; ++c) s[c] = (*f[c])(i);
                // Counting the cell itself keeps the divisor at 1 or more: a value 4 with wet
                // neighbours 1 and 10 becomes 15/3 = 5.
                int cnt = 1;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nb = g.cell2cell(k, i);
                    // The range test must come first, as iwet may hold only n flags.
                    if (nb < 1 || nb > n || iwet(nb) != 1) continue;
                    for (int c = 0; c < ncomp; ++c) s[c] += (*f[c])(nb);
                    ++cnt;
                }
                for (int c = 0; c < ncomp; ++c) (*w[c])(i) = s[c] / static_cast<float>(cnt);
            });
            // Copied rather than swapped, because dry and ghost entries of the scratch are never
            // filled.
            team_for(1, n, [&](int i) {
                if (iwet(i) == 0) return;
                for (int c = 0; c < ncomp; ++c) (*f[c])(i) = (*w[c])(i);
            });
        }
    });
}

}  // namespace

// The flags are filled only when the size changes, so callers must not alter them.
const vec1<int>& smooth_wet_flags(const vec1<int>* iwet, int n, smooth_work& w) {
    if (iwet != nullptr) return *iwet;
    if (w.all_wet.size() != static_cast<std::size_t>(n)) w.all_wet.assign(static_cast<std::size_t>(n), 1);
    return w.all_wet;
}

void smooth_flowgrid_scal(const grid_geom& g, const vec1<int>& iwet, vec1<float>& a, int npass, smooth_work& w) {
    wet_mean_passes<1>(g, iwet, {&a}, {&w.x}, npass);
}

void smooth_flowgrid_vec(const grid_geom& g, const vec1<int>& iwet, vec1<float>& x, vec1<float>& y, int npass,
                         smooth_work& w) {
    wet_mean_passes<2>(g, iwet, {&x, &y}, {&w.x, &w.y}, npass);
}

}  // namespace qel
