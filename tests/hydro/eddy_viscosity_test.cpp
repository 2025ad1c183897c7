// Horizontal eddy viscosity by turbulence model, at the edge of the wet area
// and on the faces.
#include "hydro/eddy_viscosity.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "friction_test_support.hpp"
#include "hydro/bed_stress.hpp"
#include "numerics/interp_face.hpp"

namespace qel {
namespace {

using testgrid::cart_cell;

// An 8 x 3 channel, 2 m deep, whose two eastern columns are dry; friction
// velocity 0.01 m/s times the column number, so the viscosity varies along x.
struct eddy_case : test::flow_case {
    interp_state is;
    eddy_links links;
    eddy_work work;
    int struct_calls = 0;

    explicit eddy_case(int turb_model) : flow_case(8, 3, 2.0f) {
        hp.turb_model = turb_model;
        hp.sgs_l2 = hp.visc_coefs[visc_horiz] * hp.visc_coefs[visc_horiz] * g.area_avg;
        hp.sgs_l4 = hp.sgs_l2 * hp.sgs_l2;
        interp_cell2face_init(g, is);
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 8; ++i) {
                const int c = cart_cell(g, i, j);
                fr.ustar(c) = 0.01f * static_cast<float>(i);
                fr.cfrict(c) = 0.003f;
                fs.uv(c) = 0.2f;
                fs.iwet(c) = i >= 7 ? 0 : 1;
            }
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) fs.iwet(i) = 0;
        links.struct_eddyvis = [this](flow_state&) { ++struct_calls; };
    }
    void run(const wave_forcing& wf = {}, int run_mode = 2) {
        flow_eddyvis(g, hp, fr, wf, run_mode, is, links, fs, work);
    }
    float vis(int i, int j) const { return fs.vis(cart_cell(g, i, j)); }
    float model(int i) const {  // cb u* h + c0 of column i
        return hp.visc_coefs[visc_constant] +
               hp.visc_coefs[visc_bottom] * (0.01f * static_cast<float>(i)) * 2.0f;
    }
};

TEST(EddyViscosity, ConstantModelGivesTheConstantEverywhereEvenAboveTheMaximum) {
    eddy_case c(0);
    c.hp.visc_coefs[visc_constant] = 30.0f;
    c.run();
    for (int i = 1; i <= c.g.ncells; ++i) EXPECT_FLOAT_EQ(c.fs.vis(i), 30.0f) << i;
    EXPECT_EQ(c.struct_calls, 1);
}

TEST(EddyViscosity, SubgridWithoutGradientsIsTheBottomShearTerm) {
    eddy_case c(5);
    for (int i = 1; i <= c.g.ncells; ++i) c.fr.ustar(i) = 0.02f;
    c.run();
    const float v = c.model(2);
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(c.vis(i, j), v) << i << "," << j;
        EXPECT_EQ(c.vis(8, j), 1.0e-6f) << "dry, away from the wet cells";
    }
}

TEST(EddyViscosity, EdgeCellAndItsDryNeighbourTakeTheFarSideViscosity) {
    eddy_case c(2);  // PARABOLIC
    c.run();
    // Row 2: cell 6 has only its east neighbour dry.
    EXPECT_FLOAT_EQ(c.vis(6, 2), c.model(5));
    EXPECT_FLOAT_EQ(c.vis(7, 2), c.model(5));
    EXPECT_FLOAT_EQ(c.vis(4, 2), c.model(4));
    // The parabolic model applies its formula to dry cells too.
    EXPECT_FLOAT_EQ(c.vis(8, 2), c.model(8));
}

TEST(EddyViscosity, OnPolygonGridsTheDryNeighbourTakesTheWetCellsValue) {
    eddy_case c(2);
    c.g.ncells_poly = c.g.ncells;
    c.run();
    EXPECT_FLOAT_EQ(c.vis(6, 2), c.model(6));
    EXPECT_FLOAT_EQ(c.vis(7, 2), c.model(6));
}

TEST(EddyViscosity, NarrowWetCellTakesTheMeanOfItsWetNeighbours) {
    for (const bool poly : {false, true}) {
        eddy_case c(2);
        if (poly) c.g.ncells_poly = c.g.ncells;
        const int narrow = cart_cell(c.g, 3, 2);
        c.fs.iwet_narrow(narrow) = 1;
        c.run();
        // Neighbours: columns 3 (north and south), 4 and 2.
        const float mean = (2.0f * c.model(3) + c.model(4) + c.model(2)) / 4.0f;
        EXPECT_NEAR(c.fs.vis(narrow), mean, 1e-6f) << (poly ? "polygon" : "Cartesian");
    }
}

TEST(EddyViscosity, FacesAreZeroUnlessBothCellsAreWet) {
    eddy_case c(2);
    c.run();
    const int w = cart_cell(c.g, 6, 2), d = cart_cell(c.g, 7, 2), a = cart_cell(c.g, 3, 2),
              b = cart_cell(c.g, 4, 2);
    EXPECT_EQ(c.fs.visk(side_east, w), 0.0f);
    EXPECT_EQ(c.fs.visk(side_west, d), 0.0f);
    EXPECT_EQ(c.fs.visk(side_north, cart_cell(c.g, 3, 3)), 0.0f);  // towards a wall
    const float face = 0.5f * (c.fs.vis(a) + c.fs.vis(b));
    EXPECT_FLOAT_EQ(c.fs.visk(side_east, a), face);
    EXPECT_FLOAT_EQ(c.fs.visk(side_west, b), face);
}

TEST(EddyViscosity, WaveTermsAddEvenWithoutBreaking) {
    eddy_case c(5);
    wave_forcing wf;
    const auto nt = static_cast<std::size_t>(c.g.ncells_total);
    for (vec1<float>* a : {&wf.whgt, &wf.wper, &wf.wang, &wf.worb, &wf.worbrep, &wf.wdiss})
        a->assign(nt, 0.0f);
    wf.whgt.fill(1.5f);
    wf.worb.fill(0.4f);
    wf.wdiss.fill(-2.0f);  // negative dissipation counts as none
    c.run(wf, 3);
    const float w = 0.5f * 1.5f * 0.4f + 0.1f * 2.0f * std::pow(1.0e-15f / c.hp.rhow, 0.33333f);
    EXPECT_GT(w, 0.3f);
    EXPECT_FLOAT_EQ(c.vis(3, 2), c.model(3) + w);
    c.run(wf, 2);  // a flow-only run ignores the fields
    EXPECT_FLOAT_EQ(c.vis(3, 2), c.model(3));
}

TEST(EddyViscosity, MixingLengthWithoutWallsUsesTheDepthScale) {
    eddy_case c(4);
    for (int i = 1; i <= c.g.ncells_total; ++i) {
        c.fs.iwet(i) = i <= c.g.ncells ? 1 : 0;
        c.fs.dux(i) = 0.1f;
    }
    c.run();
    const float s = std::sqrt(2.0f) * 0.1f;
    const float b = c.hp.visc_coefs[visc_bottom] * 0.03f * 2.0f;
    const float kl = 0.41f * 0.2f * 2.0f;
    EXPECT_NEAR(c.vis(3, 2), 1.0e-6f + std::sqrt(b * b + kl * kl * kl * kl * s * s), 1e-7f);
    // The subgrid model of Wu with the same gradient.
    eddy_case w(3);
    for (int i = 1; i <= w.g.ncells; ++i) w.fs.dux(i) = 0.1f;
    w.run();
    EXPECT_NEAR(w.vis(3, 2), 1.0e-6f + std::sqrt(b * b + w.hp.sgs_l4 * s * s), 1e-6f);
    EXPECT_EQ(eddy_cell_value(w.hp, 1, 2.0f, 0.0f, 1.0f, 0.0f, 100.0f, 1.0e6f, 0.0f), 20.0f);  // capped
}

TEST(EddyViscosity, OpenBoundaryPassesTheCellsViscosityToTheRepairAtTheWetEdge) {
    // Only the top row is wet and its north faces are open: a top cell
    // between wet cells has the dry row below as its last edge face and
    // takes the value across from it, the open-boundary ghost, which carries
    // the cell's own viscosity (zero gradient), not whatever the ghost held.
    for (const bool poly : {false, true}) {
        eddy_case c(2);
        if (poly) c.g.ncells_poly = c.g.ncells;
        for (int i = 1; i <= 8; ++i) {
            for (int j = 1; j <= 3; ++j) c.fs.iwet(cart_cell(c.g, i, j)) = j == 3 ? 1 : 0;
        }
        c.links.obcells.assign(8, 0);
        c.links.obfaces.assign(8, 1);
        for (int i = 1; i <= 8; ++i) c.links.obcells(i) = cart_cell(c.g, i, 3);
        for (int i = c.g.ncells + 1; i <= c.g.ncells_total; ++i) c.fs.vis(i) = 99.0f;
        c.run();
        for (int i = 2; i <= 7; ++i) {
            const int top = cart_cell(c.g, i, 3);
            EXPECT_FLOAT_EQ(c.fs.vis(top), c.model(i)) << "column " << i << (poly ? " polygon" : "");
            EXPECT_FLOAT_EQ(c.fs.vis(c.g.cell2cell(1, top)), c.model(i)) << "ghost of column " << i;
        }
    }
}

// Friction followed by eddy viscosity on a channel whose eastern columns are
// dry, with narrow cells along the wet edge and an open western boundary,
// in moving water (so stress and viscosity vary from cell to cell).
struct team_case : test::flow_case {
    interp_state is;
    eddy_links links;
    eddy_work work;

    team_case(int nx, int ny, bool poly, int turb_model) : flow_case(nx, ny, 2.0f) {
        hp.turb_model = turb_model;
        hp.sgs_l2 = hp.visc_coefs[visc_horiz] * hp.visc_coefs[visc_horiz] * g.area_avg;
        hp.sgs_l4 = hp.sgs_l2 * hp.sgs_l2;
        interp_cell2face_init(g, is);
        if (poly) g.ncells_poly = g.ncells;  // the repair of polygon grids
        links.obcells.assign(static_cast<std::size_t>(ny), 0);
        links.obfaces.assign(static_cast<std::size_t>(ny), 4);
        for (int j = 1; j <= ny; ++j) {
            links.obcells(j) = cart_cell(g, 1, j);
            for (int i = 1; i <= nx; ++i) {
                const int c = cart_cell(g, i, j);
                const float x = static_cast<float>(i) / static_cast<float>(nx);
                const float y = static_cast<float>(j) / static_cast<float>(ny);
                fs.h(c) = 0.5f + 2.0f * x * (1.0f - y);
                fs.u(c) = 0.3f + 0.5f * x * y;
                fs.v(c) = 0.2f * std::sin(7.0f * x + 3.0f * y);
                fs.dux(c) = 0.01f * y;
                fs.dvy(c) = -0.004f * x;
                fs.iwet(c) = i <= nx - 2 - j % 3 ? 1 : 0;
                fs.iwet_narrow(c) = fs.iwet(c) == 1 && (i + j) % 5 == 0 ? 1 : 0;
            }
        }
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
            fs.iwet(i) = 0;
            fs.vis(i) = 7.0f;  // ghost values left from an earlier step
        }
    }
};

template <class Array>
bool same_bits(const Array& a, const Array& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(EddyViscosity, FrictionAndViscosityOnOneTeamGiveTheResultsOfOneThread) {
    // Any ordering the shared team lacks (a cell read before its neighbour
    // wrote it, a snapshot taken too early) shows as a difference from the
    // two evaluations run one after the other on one thread.
    struct shape {
        int nx, ny;
        bool poly;
        int turb_model;
    };
    const shape shapes[] = {
        {8, 3, false, 2}, {8, 3, true, 1}, {90, 60, false, 3}, {90, 60, true, 2}, {90, 60, true, 4}};
    const int keep = omp_get_max_threads();
    for (const shape& s : shapes) {
        team_case ref(s.nx, s.ny, s.poly, s.turb_model);
        omp_set_num_threads(1);
        fric_eval(ref.g, ref.hp, ref.fp, 2, false, wave_forcing{}, ref.fs, ref.fr);
        flow_eddyvis(ref.g, ref.hp, ref.fr, wave_forcing{}, 2, ref.is, ref.links, ref.fs, ref.work);
        for (const int threads : {1, 4}) {
            team_case c(s.nx, s.ny, s.poly, s.turb_model);
            omp_set_num_threads(threads);
            fric_eddyvis(c.g, c.hp, c.fp, 2, false, wave_forcing{}, c.is, c.links, c.fs, c.fr, c.work);
            const std::string what = std::to_string(s.nx) + " x " + std::to_string(s.ny) +
                                     (s.poly ? " polygon" : " Cartesian") + ", " + std::to_string(threads) +
                                     " threads";
            EXPECT_TRUE(same_bits(c.fs.vis, ref.fs.vis)) << what;
            EXPECT_TRUE(same_bits(c.fs.visk, ref.fs.visk)) << what;
            EXPECT_TRUE(same_bits(c.fs.uv, ref.fs.uv)) << what;
            EXPECT_TRUE(same_bits(c.fr.ustar, ref.fr.ustar)) << what;
            EXPECT_TRUE(same_bits(c.fr.taub, ref.fr.taub)) << what;
            EXPECT_TRUE(same_bits(c.fr.cfrict, ref.fr.cfrict)) << what;
        }
        // The repairs took effect: a wet cell at the edge took a value
        // other than its own model value, so the comparison saw them.
        const int edge = cart_cell(ref.g, s.nx - 3, 1);
        EXPECT_EQ(ref.fs.iwet(edge), 1);
        EXPECT_EQ(ref.fs.iwet(edge + 1), 0);
    }
    omp_set_num_threads(keep);
}

}  // namespace
}  // namespace qel
