/*
 * Builds and fills the cases on which the deferred corrections are tested. dc_setup has to come
 * first, since it sizes the arrays that dc_random and dc_set_flux write by index. The arrays span
 * the ghost cells as well, so a face toward a ghost can be set from both sides like any other.
 */
#include "deferred_fixture.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "numerics/interp_face.hpp"

namespace qel::test {

void dc_setup(dc_case& c, grid_geom g) {
    c.g = std::move(g);
    const grid_geom& gg = c.g;
    const std::size_t nt = static_cast<std::size_t>(gg.ncells_total);
    const std::size_t nf = static_cast<std::size_t>(gg.nmaxfaces);
    c.fs.iwet.assign(nt, 1);
    for (int i = gg.ncells + 1; i <= gg.ncells_total; ++i) c.fs.iwet(i) = 0;
    c.fs.flux.resize(nf, nt, 0.0f);
    c.fs.acoef.resize(nf, nt, 0.0f);
    for (vec1<float>* a : {&c.fs.u, &c.fs.v, &c.fs.su, &c.fs.sv, &c.fs.dux, &c.fs.duy, &c.fs.dvx, &c.fs.dvy})
        a->assign(nt, 0.0f);
    interp_cell2face_init(gg, c.is);
}

void dc_set_flux(dc_case& c, int i, int k, float f) {
    c.fs.flux(k, i) = f;
    c.fs.flux(c.g.cell2cell_back(k, i), c.g.cell2cell(k, i)) = -f;
}

void dc_random(dc_case& c, std::uint32_t seed) {
    const grid_geom& g = c.g;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> val(-1.0f, 1.0f);
    std::uniform_real_distribution<float> pos(0.0f, 2.0f);
    for (int i = 1; i <= g.ncells_total; ++i) {
        c.fs.u(i) = val(rng);
        c.fs.v(i) = val(rng);
        c.fs.dux(i) = val(rng);
        c.fs.duy(i) = val(rng);
        c.fs.dvx(i) = val(rng);
        c.fs.dvy(i) = val(rng);
        c.fs.su(i) = c.fs.sv(i) = 0.0f;
        // The draw is skipped for ghost cells, which are always dry.
        c.fs.iwet(i) = (i <= g.ncells && rng() % 10 != 0) ? 1 : 0;
    }
    for (int i = 1; i <= g.ncells; ++i)
        for (int j = 1; j <= g.nface_own(i); ++j) {
            // Going through owned faces sets both sides of a face from one draw. Dry cells are not
            // left out, so their faces carry fluxes and coefficients that a correction has to
            // ignore.
            const int k = g.face_own(j, i);
            const int nb = g.cell2cell(k, i), b = g.cell2cell_back(k, i);
            const float f = 3.0f * val(rng), d = pos(rng);
            dc_set_flux(c, i, k, f);
            // With f = -1.5 and d = 0.5 this side gets 2.0 and the neighbour 0.5; the two always
            // differ by -f.
            c.fs.acoef(k, i) = d + std::max(0.0f, -f);
            c.fs.acoef(b, nb) = d + std::max(0.0f, f);
        }
}

int dc_face_to(const grid_geom& g, int i, int j) {
    for (int k = 1; k <= g.ncface(i); ++k)
        if (g.cell2cell(k, i) == j) return k;
    return 0;
}

double dc_sum(const grid_geom& g, const vec1<float>& a) {
    double s = 0.0;
    for (int i = 1; i <= g.ncells; ++i) s += a(i);
    return s;
}

// A face between two active cells counts twice, once from each side.
double dc_abs_sum(const grid_geom& g, const mat1<float>& cor) {
    double s = 0.0;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k) s += std::fabs(cor(k, i));
    return s;
}

}  // namespace qel::test
