// The face stores of the offset correction and of the skewness source are
// cleared at every call: values left by an earlier call (NaN here, which
// would spread into every sum that reads them) change no source, on a mesh
// and on a grid with joint cells, with dry cells among the wet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "deferred_fixture.hpp"
#include "flow/conv_functions.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/offset_correction.hpp"
#include "flow/pressure_correction.hpp"

namespace qel::test {
namespace {

struct store_case {
    const char* name;
    bool joint;  // telescoping grid with joint cells, otherwise a triangle mesh
    std::uint32_t seed;
};

grid_geom store_grid(const store_case& c) {
    return c.joint ? tel_geom(6, 5, 4.0f, 2, 4, 2, 3, -2.0f) : mesh_geom(6, 5, 10.0f, -2.0f);
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class FaceStore : public ::testing::TestWithParam<store_case> {};

TEST_P(FaceStore, OffsetCorrectionIgnoresEarlierFaceValues) {
    const store_case sc = GetParam();
    dc_case clean;
    dc_setup(clean, store_grid(sc));
    dc_random(clean, sc.seed);
    dc_case stale = clean;
    // Sized by a first call, then every slot spoilt.
    defcorparagradvec(stale.g, stale.fs, stale.st, stale.fs.dux, stale.fs.duy, stale.fs.dvx, stale.fs.dvy,
                      stale.fs.su, stale.fs.sv);
    stale.fs.su = clean.fs.su;
    stale.fs.sv = clean.fs.sv;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    stale.st.face_cor.fill(nan);
    stale.st.face_cor_v.fill(nan);
    for (dc_case* c : {&clean, &stale})
        defcorparagradvec(c->g, c->fs, c->st, c->fs.dux, c->fs.duy, c->fs.dvx, c->fs.dvy, c->fs.su, c->fs.sv);
    double moved = 0.0;
    for (int i = 1; i <= clean.g.ncells; ++i) {
        EXPECT_TRUE(same_bits(stale.fs.su(i), clean.fs.su(i))) << "cell " << i << ": " << stale.fs.su(i);
        EXPECT_TRUE(same_bits(stale.fs.sv(i), clean.fs.sv(i))) << "cell " << i << ": " << stale.fs.sv(i);
        moved += std::fabs(clean.fs.su(i)) + std::fabs(clean.fs.sv(i));
    }
    EXPECT_GT(moved, 0.0);  // the correction did act
}

TEST_P(FaceStore, SkewSourceIgnoresEarlierFaceValues) {
    const store_case sc = GetParam();
    imp_case clean, stale;
    for (imp_case* c : {&clean, &stale}) {
        setup_case(*c, store_grid(sc), 0.3f, 10.0f, true);
        for (int i = 1; i <= c->g.ncells; ++i) {
            c->fs.u(i) = 0.2f;
            c->fs.v(i) = -0.1f;
        }
        c->fs.visk.fill(0.2f);
        flow_srcsnk_static(c->g, c->fc, c->rc, c->met, {}, {}, c->fs);
        coeffsourcesink_uv(c->g, c->hp, c->rc, c->met, c->fr, c->fs, conv_upwind);
        for (int i = 1; i <= c->g.ncells_total; ++i) {
            c->fs.dppx(i) = 0.01f * static_cast<float>(i % 7) - 0.03f;
            c->fs.dppy(i) = 0.02f * static_cast<float>(i % 5) - 0.04f;
        }
        // One cell dry among the wet.
        c->fs.iwet(c->g.ncells / 2) = 0;
    }
    stale.st.pp_temp.fill(std::numeric_limits<float>::quiet_NaN());
    for (imp_case* c : {&clean, &stale})
        coefsourcesink_pp(c->g, c->fc, c->is, c->ds, c->dset, c->bs, c->ss, c->st, c->fs);
    for (int i = 1; i <= clean.g.ncells; ++i)
        EXPECT_TRUE(same_bits(stale.fs.su(i), clean.fs.su(i))) << "cell " << i << ": " << stale.fs.su(i);
}

INSTANTIATE_TEST_SUITE_P(Grids, FaceStore,
                         ::testing::Values(store_case{"mesh", false, 3},
                                           store_case{"mesh_other_dry", false, 11},
                                           store_case{"joint", true, 5}),
                         [](const ::testing::TestParamInfo<store_case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace qel::test
