// The face-flux correction of the pressure-velocity step on a skewed mesh:
// between two wet active cells the flux moves by -(pp(nb) - pp(p)) a plus,
// with skewness correction, the difference of the correction gradient's
// offsets times a; toward a ghost only the two-point term acts; faces of a
// dry cell keep their flux; the two sides of every face stay opposite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow/conv_functions.hpp"
#include "flow/imp_state.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

struct pv_case {
    const char* name;
    bool skewcor;
    int dry_cell;  // 0: every cell wet
};

class PvSkew : public ::testing::TestWithParam<pv_case> {};

TEST_P(PvSkew, FaceFluxesMoveByTheCorrectionLaw) {
    const pv_case pc = GetParam();
    imp_case c;
    setup_case(c, test::mesh_geom(6, 5, 10.0f, -2.0f), 0.3f, 10.0f, pc.skewcor);
    c.fs.visk.fill(0.2f);
    flow_srcsnk_static(c.g, c.fc, c.rc, c.met, {}, {}, c.fs);
    coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_upwind);
    coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
    const grid_geom& g = c.g;
    for (int i = 1; i <= g.ncells_total; ++i) c.fs.pp(i) = 0.01f * static_cast<float>((i * 7) % 11) - 0.05f;
    if (pc.dry_cell > 0) c.fs.iwet(pc.dry_cell) = 0;
    const mat1<float> flux0 = c.fs.flux;
    const vec1<float> pp0 = c.fs.pp;
    const vec1<int> wet = c.fs.iwet;
    pvfc(g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs);
    const flow_state& fs = c.fs;
    int skewed = 0;
    for (int p = 1; p <= g.ncells; ++p) {
        for (int m = 1; m <= g.nface_own(p); ++m) {
            const int k = g.face_own(m, p);
            const int nb = g.cell2cell(k, p), b = g.cell2cell_back(k, p);
            float want = flux0(k, p);
            if (wet(p) != 0 && wet(nb) != 0) {
                want -= (pp0(nb) - pp0(p)) * fs.acoef(k, p);
                if (pc.skewcor && nb <= g.ncells) {
                    const float s = (fs.dppx(p) * g.rpx(k, p) + fs.dppy(p) * g.rpy(k, p) -
                                     fs.dppx(nb) * g.rpx(b, nb) - fs.dppy(nb) * g.rpy(b, nb)) *
                                    fs.acoef(k, p);
                    want += s;
                    skewed += s != 0.0f ? 1 : 0;
                }
                EXPECT_EQ(fs.flux(b, nb), -fs.flux(k, p)) << "cell " << p << " face " << k;
            }
            EXPECT_EQ(fs.flux(k, p), want) << "cell " << p << " face " << k;
        }
    }
    if (pc.skewcor) {
        EXPECT_GT(skewed, 10);
    }
}

// Every outer iteration's correction is a new field: the velocities and
// fluxes it leaves on a skewed mesh are the same whatever gradient an
// earlier correction left in (dppx, dppy). A part of that old gradient in
// u, v would be a velocity the face fluxes do not see, which nothing but
// friction takes back and which held a current of 2e-4 m/s in a basin at
// rest under wind.
TEST(PvSkewVelocity, CorrectionDoesNotDependOnTheLastCorrectionsGradient) {
    imp_case a, b;
    for (imp_case* c : {&a, &b}) {
        setup_case(*c, test::mesh_geom(6, 5, 10.0f, -2.0f), 0.3f, 10.0f, true);
        c->fs.visk.fill(0.2f);
        flow_srcsnk_static(c->g, c->fc, c->rc, c->met, {}, {}, c->fs);
        coeffsourcesink_uv(c->g, c->hp, c->rc, c->met, c->fr, c->fs, conv_upwind);
        coefsourcesink_pp(c->g, c->fc, c->is, c->ds, c->dset, c->bs, c->ss, c->st, c->fs);
        for (int i = 1; i <= c->g.ncells_total; ++i) {
            const float s = static_cast<float>(i);
            c->fs.pp(i) = 0.02f * std::cos(0.3f * s);
            // The gradient of a correction of an earlier iteration.
            c->fs.dppx(i) = c == &a ? 0.0f : 3e-3f * std::sin(0.7f * s);
            c->fs.dppy(i) = c == &a ? 0.0f : -2e-3f * std::cos(0.4f * s);
        }
    }
    pvfc(a.g, a.hp, a.fc, a.bs, a.ds, a.dset, a.fs);
    pvfc(b.g, b.hp, b.fc, b.bs, b.ds, b.dset, b.fs);
    int moved = 0;
    for (int i = 1; i <= a.g.ncells; ++i) {
        EXPECT_EQ(a.fs.u(i), b.fs.u(i)) << "cell " << i;
        EXPECT_EQ(a.fs.v(i), b.fs.v(i)) << "cell " << i;
        EXPECT_EQ(a.fs.dppx(i), b.fs.dppx(i)) << "cell " << i;
        moved += a.fs.u(i) != 0.0f ? 1 : 0;
        for (int k = 1; k <= a.g.ncface(i); ++k) EXPECT_EQ(a.fs.flux(k, i), b.fs.flux(k, i));
    }
    EXPECT_GT(moved, a.g.ncells / 2);
}

INSTANTIATE_TEST_SUITE_P(Mesh, PvSkew,
                         ::testing::Values(pv_case{"skew", true, 0}, pv_case{"skew_dry_cell", true, 17},
                                           pv_case{"no_skew", false, 0},
                                           pv_case{"no_skew_dry_cell", false, 17}),
                         [](const ::testing::TestParamInfo<pv_case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace qel
