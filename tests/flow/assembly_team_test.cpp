// The assemblies that run several passes in one thread team (the momentum
// systems with their offset correction and dry and wall rows, the
// pressure-correction sources with the dry rows) give, bit for bit, what
// the passes give one after the other, each in a team of its own: on
// meshes, Cartesian and telescoping grids with dry cells and moving flow,
// closed or with open strings, small and large, on 1 and 4 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "boundary/boundary_hooks.hpp"
#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/pressure_correction.hpp"
#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;

std::uint32_t bits_of(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// A deterministic spread of values in [-1, 1).
float wiggle(int i, int k, int salt) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(k) * 40503u ^
                      static_cast<std::uint32_t>(salt) * 97u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<float>(h % 20000u) / 10000.0f - 1.0f;
}

enum class grid_kind { mesh, cart, tel };

// A moving state: a tilted surface, velocities, face fluxes, viscosity,
// gradients and bed friction of every cell, wall friction on, and every
// seventh cell dry (with the faces toward it).
void moving_case(imp_case& c, grid_kind kind, int size, bool skewcor) {
    grid_geom g = kind == grid_kind::mesh ? test::mesh_geom(size, size, 40.0f, -3.0f)
                  : kind == grid_kind::cart
                      ? testgrid::cart_grid({.nx = size, .ny = size, .dx = 20.0f, .dy = 20.0f, .depth = 3.0f})
                      : test::tel_geom(size, size, 40.0f, size / 3, size / 2, size / 3, size / 2, -3.0f);
    test::setup_case(c, std::move(g), 0.0f, 60.0f, skewcor);
    test::set_levels(c, [](float x, float y) { return 1.0e-4f * x - 5.0e-5f * y; });
    const grid_geom& gg = c.g;
    const int n = gg.ncells;
    const std::size_t nt = static_cast<std::size_t>(gg.ncells_total);
    c.fr.rough_len.assign(nt, 0.01f);
    for (int i = 1; i <= gg.ncells_total; ++i) {
        c.fs.u(i) = 0.3f * wiggle(i, 0, 1);
        c.fs.v(i) = 0.3f * wiggle(i, 0, 2);
        c.fs.dux(i) = 1.0e-3f * wiggle(i, 0, 3);
        c.fs.duy(i) = 1.0e-3f * wiggle(i, 0, 4);
        c.fs.dvx(i) = 1.0e-3f * wiggle(i, 0, 5);
        c.fs.dvy(i) = 1.0e-3f * wiggle(i, 0, 6);
        c.fs.dppx(i) = 1.0e-2f * wiggle(i, 0, 7);
        c.fs.dppy(i) = 1.0e-2f * wiggle(i, 0, 8);
        c.fr.cfrict(i) = 0.0025f;
        c.fr.uelwc(i) = 0.2f + 0.1f * wiggle(i, 0, 9);
    }
    for (int i = 1; i <= n; ++i) {
        if (i % 7 == 3) c.fs.iwet(i) = 0;
        for (int k = 1; k <= gg.ncface(i); ++k) {
            c.fs.visk(k, i) = 0.5f + 0.4f * wiggle(i, k, 10);
            // The same flux, opposite, on the two sides of an interior face.
            const int nb = gg.cell2cell(k, i);
            const int lo = nb <= n && nb < i ? nb : i;
            const int klo = lo == i ? k : gg.cell2cell_back(k, i);
            const float f = 20.0f * wiggle(lo, klo, 11);
            c.fs.flux(k, i) = lo == i ? f : -f;
        }
    }
    flow_srcsnk_static(gg, c.fc, c.rc, c.met, {}, {}, c.fs);
}

// The momentum systems of scheme with coefficient function conv: the
// three calls one after the other (separate), or momentum_systems with a
// scratch of the corrections that starts out holding NaNs (which a face
// slot the team pass does not write would carry into the sources).
void momentum(imp_case& c, deferred_state& dst, int scheme, conv_fn conv, bool separate) {
    if (separate) {
        coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv);
        defcor_momentum(scheme, c.g, c.is, c.fs, dst);
        bound_uv(c.g, test::bnd_env(c), c.bs, c.fs);
        return;
    }
    deferred_alloc(c.g, dst);
    dst.face_cor.fill(std::numeric_limits<float>::quiet_NaN());
    dst.face_cor_v.fill(std::numeric_limits<float>::quiet_NaN());
    momentum_systems(c.g, c.hp, c.rc, c.met, c.fr, conv, scheme, c.is, dst, test::bnd_env(c), c.bs, c.fs);
}

void pressure(imp_case& c, bool separate) {
    if (separate) {
        coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs);
        bound_pp(c.g, test::bnd_env(c), c.bs, c.fs);
    } else {
        coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs, true);
        bound_pp_open(c.g, test::bnd_env(c), c.bs, c.fs);
    }
}

// Every value the assemblies write, bit for bit.
void expect_same(const imp_case& a, const imp_case& b, const std::string& what) {
    const int n = a.g.ncells;
    int differ = 0;
    for (int i = 1; i <= n && differ < 5; ++i) {
        for (const auto m : {&flow_state::su, &flow_state::sv, &flow_state::sp, &flow_state::spu,
                             &flow_state::spv, &flow_state::u, &flow_state::v}) {
            if (bits_of((a.fs.*m)(i)) != bits_of((b.fs.*m)(i))) ++differ;
        }
        if (bits_of(a.fr.fric_term(i)) != bits_of(b.fr.fric_term(i))) ++differ;
        for (int k = 1; k <= a.g.ncface(i); ++k) {
            if (bits_of(a.fs.acoef(k, i)) != bits_of(b.fs.acoef(k, i))) ++differ;
            if (bits_of(a.fs.flux(k, i)) != bits_of(b.fs.flux(k, i))) ++differ;
        }
        if (differ > 0) ADD_FAILURE() << what << ": cell " << i << " differs";
    }
}

struct team_case {
    std::string name;
    grid_kind kind;
    int size;
    int scheme;  // advection scheme: 4 exponential (offset correction off regular grids), 5 HLPA
    bool skewcor;
};

void PrintTo(const team_case& c, std::ostream* os) {
    *os << c.name;
}

class AssemblyTeam : public ::testing::TestWithParam<team_case> {};

void open_strings(imp_case& c);

// The momentum systems of the case assembled by the separate passes and by
// the one team, on 1 and 4 threads (with open strings when asked); then
// check(sep, team, tag) compares what else the test needs.
template <class Check>
void momentum_pairs(const team_case& p, bool strings, const Check& check) {
    const conv_fn conv = conv_for_momentum(p.scheme);
    const int keep = omp_get_max_threads();
    for (const int threads : {1, 4}) {
        omp_set_num_threads(threads);
        imp_case sep, team;
        moving_case(sep, p.kind, p.size, p.skewcor);
        moving_case(team, p.kind, p.size, p.skewcor);
        if (strings) {
            open_strings(sep);
            open_strings(team);
            ASSERT_GT(sep.bs.hstr(1).nbcells, 0);
            ASSERT_GT(sep.bs.qstr(1).nbcells, 0);
        }
        deferred_state dsep, dteam;
        momentum(sep, dsep, p.scheme, conv, true);
        momentum(team, dteam, p.scheme, conv, false);
        const std::string tag = p.name + ", " + std::to_string(threads) + " threads";
        expect_same(sep, team, (strings ? "momentum with open faces, " : "momentum, ") + tag);
        check(sep, team, tag);
    }
    omp_set_num_threads(keep);
}

TEST_P(AssemblyTeam, OneTeamGivesTheSeparatePassesBitForBit) {
    momentum_pairs(GetParam(), false, [](imp_case& sep, imp_case& team, const std::string& tag) {
        pressure(sep, true);
        pressure(team, false);
        expect_same(sep, team, "pressure correction, " + tag);
    });
}

// Open strings along two sides of the case: the faces toward a ghost that
// face west hold a water level (with velocity damping), those that face
// south a discharge. Their faces close in the team's single section, between
// the offset correction and the dry and wall rows, as bound_uv closes them
// between the two passes.
void open_strings(imp_case& c) {
    const grid_geom& g = c.g;
    const int n = g.ncells;
    std::vector<int> wc, wf, qc, qf;
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            if (g.cell2cell(k, i) <= n) continue;
            if (g.fnx(k, i) < -0.5f) {
                wc.push_back(i);
                wf.push_back(k);
            } else if (g.fny(k, i) < -0.5f) {
                qc.push_back(i);
                qf.push_back(k);
            }
        }
    }
    const auto fill = [](const std::vector<int>& from, vec1<int>& to) {
        to.assign(from.size(), 0);
        for (std::size_t j = 0; j < from.size(); ++j) to(static_cast<int>(j) + 1) = from[j];
    };
    c.bs.hstr.resize(1);
    bnd_wse& w = c.bs.hstr(1);
    w.nbcells = static_cast<int>(wc.size());
    fill(wc, w.bcells);
    fill(wf, w.bfaces);
    c.bs.qstr.resize(1);
    bnd_flux& q = c.bs.qstr(1);
    q.nbcells = static_cast<int>(qc.size());
    fill(qc, q.bcells);
    fill(qf, q.bfaces);
    c.bs.veldamp = 0.5f;
}

TEST_P(AssemblyTeam, OpenFacesInTheTeamGiveTheSeparatePassesBitForBit) {
    momentum_pairs(GetParam(), true, [](const imp_case& sep, const imp_case& team, const std::string& tag) {
        // and the ghost velocities the open faces set
        int differ = 0;
        for (int i = sep.g.ncells + 1; i <= sep.g.ncells_total; ++i) {
            differ += bits_of(sep.fs.u(i)) != bits_of(team.fs.u(i)) ? 1 : 0;
            differ += bits_of(sep.fs.v(i)) != bits_of(team.fs.v(i)) ? 1 : 0;
        }
        EXPECT_EQ(differ, 0) << tag;
    });
}

INSTANTIATE_TEST_SUITE_P(Grids, AssemblyTeam,
                         ::testing::Values(team_case{"SmallMesh", grid_kind::mesh, 6, 4, true},
                                           team_case{"LargeMesh", grid_kind::mesh, 34, 4, true},
                                           team_case{"LargeMeshNoSkew", grid_kind::mesh, 34, 1, false},
                                           team_case{"MeshHlpa", grid_kind::mesh, 12, 5, true},
                                           team_case{"SmallCartesian", grid_kind::cart, 5, 4, false},
                                           team_case{"LargeCartesian", grid_kind::cart, 48, 4, false},
                                           team_case{"Telescoping", grid_kind::tel, 9, 4, true}),
                         [](const ::testing::TestParamInfo<team_case>& i) { return i.param.name; });

// On a mesh the offset correction changes the sources of the cells with
// skewed faces: the equality above compares corrected sources.
TEST(AssemblyTeam, MeshOffsetCorrectionActs) {
    imp_case plain, corrected;
    moving_case(plain, grid_kind::mesh, 8, true);
    moving_case(corrected, grid_kind::mesh, 8, true);
    deferred_state d1, d2;
    momentum(plain, d1, 0, conv_exponential, false);
    momentum(corrected, d2, 4, conv_exponential, false);
    int changed = 0;
    for (int i = 1; i <= plain.g.ncells; ++i) changed += plain.fs.su(i) != corrected.fs.su(i) ? 1 : 0;
    EXPECT_GT(changed, plain.g.ncells / 4);
}

}  // namespace
}  // namespace qel
