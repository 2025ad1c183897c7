// A box culvert through a dry wall between two closed basins, run by the
// flow step: the discharge follows the full-flow law for the current
// levels, the volume is kept and the levels meet; the salt and the
// suspended sediment it carries, through the sediment step, are kept; gate
// and weir cells keep their bed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "control/messages.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "run/salinity_step.hpp"
#include "run/sediment_step.hpp"
#include "sediment/sed_init.hpp"
#include "sediment/sed_state.hpp"
#include "structure_run_fixture.hpp"
#include "structures/struct_transport.hpp"
#include "structures/structure_hooks.hpp"
#include "transport/sal_init.hpp"
#include "transport/sal_step.hpp"

namespace {

using qel::model;

int cell_at(const model& m, float x, float y) {
    for (int i = 1; i <= m.grid.ncells; ++i)
        if (std::abs(m.grid.x(i) - x) < 1.0f && std::abs(m.grid.y(i) - y) < 1.0f) return i;
    return 0;
}

// 9 x 4 cells of 5 m; the middle column is a wall 5 m high; a box culvert
// 0.5 m x 0.5 m, 10 m long, joins the middle rows of the two basins. The
// west basin starts 0.5 m higher.
std::unique_ptr<model> basins_with_culvert(const std::string& report_prefix) {
    qel::runtest::flow_model_opts o;
    o.dt = 5.0f;
    auto mp = qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 9, .ny = 4, .dx = 5.0f, .dy = 5.0f, .defaults = true}),
        [](float x, float) { return x > 20.0f && x < 25.0f ? 5.0f : -2.0f; },
        [](float x, float) { return x < 20.0f ? 0.5f : 0.0f; }, o);
    model& m = *mp;
    qel::culvert& cv = m.structs.cv;
    cv.nculvert = 1;
    cv.cv_cell.resize(1, 2, 0);
    cv.cv_cell(1, 1) = cell_at(m, 17.5f, 12.5f);
    cv.cv_cell(1, 2) = cell_at(m, 27.5f, 12.5f);
    EXPECT_GT(cv.cv_cell(1, 1), 0);
    EXPECT_GT(cv.cv_cell(1, 2), 0);
    cv.cv_type.assign(1, 2);
    cv.cv_flap.assign(1, 0);
    cv.cv_width.assign(1, 0.5f);
    cv.cv_height.assign(1, 0.5f);
    cv.cv_radius.assign(1, 0.25f);
    cv.cv_length.assign(1, 10.0f);
    cv.cv_darcy.assign(1, 0.04f);
    cv.cv_manning.assign(1, 0.02f);
    for (qel::vec1<float>* a : {&cv.cv_invert1, &cv.cv_invert2}) a->assign(1, -2.0f);
    for (qel::vec1<float>* a : {&cv.cv_entry1, &cv.cv_entry2}) a->assign(1, 0.5f);
    for (qel::vec1<float>* a : {&cv.cv_exit1, &cv.cv_exit2}) a->assign(1, 1.0f);
    for (qel::vec1<float>* a : {&cv.cv_angle1, &cv.cv_angle2}) a->assign(1, -1.0f);  // no jets
    for (qel::vec1<float>* a : {&cv.cv_q, &cv.cv_dq1, &cv.cv_dq2, &cv.cv_vel}) a->assign(1, 0.0f);
    qel::struct_report_to(report_prefix, true, m.structs);
    return mp;
}

TEST(CulvertBasins, FullFlowLawVolumeKeptLevelsMeet) {
    const auto dir = qel::dertest::fresh_dir("culvert_basins");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_culvert((dir / "run").string());
    model& m = *mp;
    qel::culvert& cv = m.structs.cv;
    const double v0 = qel::runtest::water_volume(m);
    // K = A sqrt(2 g / (Ke + Kx + f L / (4 Rh))), Rh = 0.125
    const double k = 0.25 * std::sqrt(19.62 / (0.5 + 1.0 + 0.04 * 10.0 / 0.5));
    const int c1 = cv.cv_cell(1, 1), c2 = cv.cv_cell(1, 2);
    double dh = 0.5, worst_volume = 0.0;
    for (int step = 0; step < 400; ++step) {
        const double eta1 = m.flow.p(c1) / 9.81, eta2 = m.flow.p(c2) / 9.81;
        qel::runtest::flow_model_step(m);
        // the discharge of the step follows the law for its levels
        if (eta1 - eta2 > 0.02) {
            const double q = k * std::sqrt((m.flow.p(c1) - m.flow.p(c2)) / 9.81);
            EXPECT_NEAR(cv.cv_q(1), q, 0.01 * q) << "step " << step;
        }
        dh = (m.flow.p(c1) - m.flow.p(c2)) / 9.81;
        worst_volume = std::max(worst_volume, std::abs(qel::runtest::water_volume(m) - v0) / v0);
    }
    EXPECT_LT(worst_volume, 1.0e-6);
    EXPECT_LT(std::abs(dh), 0.02);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

// Salt carried through a structure between the two basins: the west basin
// holds from 30 ppt at its far end to 20 ppt at the structure, so the
// giving side grows saltier while the basin drains; the east basin holds
// 10 ppt. Only the receiving side takes the structure's salt, at the giving
// side's salinity of the same iterate, so the salt mass sum h A S stays as
// it was while the levels meet and after, and no cell leaves the range of
// the start values. Runs 300 steps; returns the worst relative change of
// the salt mass and the largest rise of the east cell e.
struct salt_passage {
    double worst = 0.0, moved = 0.0;
};

salt_passage run_salt(model& m, int e) {
    qel::sal_default(m.sal);
    m.sal.calc_sal = true;
    qel::sal_init(m.grid, m.bnd, m.ctrl, m.flow, m.run, m.solver, m.sal, m.salst);
    for (int i = 1; i <= m.grid.ncells_total; ++i)
        m.salst.sal(i) = m.salst.sal1(i) = m.grid.x(i) < 20.0f ? 30.0f - 10.0f * m.grid.x(i) / 20.0f : 10.0f;
    const auto salt = [&m] {
        double s = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.flow.iwet(i) == 1) s += static_cast<double>(m.flow.h(i)) * m.grid.areap(i) * m.salst.sal(i);
        return s;
    };
    const double s0 = salt();
    salt_passage r;
    for (int step = 0; step < 300; ++step) {
        qel::runtest::flow_model_step(m, [](model& mm) { qel::salinity_step(mm); });
        r.worst = std::max(r.worst, std::abs(salt() - s0) / s0);
        r.moved = std::max(r.moved, static_cast<double>(m.salst.sal(e)) - 10.0);
    }
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (m.flow.iwet(i) != 1) continue;
        EXPECT_GE(m.salst.sal(i), 10.0f - 1.0e-3f) << i;
        EXPECT_LE(m.salst.sal(i), 30.0f + 1.0e-3f) << i;
    }
    return r;
}

TEST(CulvertBasins, SaltThroughTheCulvertIsKept) {
    const auto dir = qel::dertest::fresh_dir("culvert_salt");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_culvert((dir / "run").string());
    model& m = *mp;
    const int c1 = m.structs.cv.cv_cell(1, 1), c2 = m.structs.cv.cv_cell(1, 2);
    // through the flow and past slack water, when the levels have met
    const salt_passage r = run_salt(m, c2);
    EXPECT_LT(std::abs(m.flow.p(c1) - m.flow.p(c2)) / 9.81f, 1.0e-4f);
    EXPECT_LT(std::abs(m.structs.cv.cv_q(1)), 1.0e-4f);  // no discharge left at slack water
    EXPECT_GT(r.moved, 1.0);                             // salt did pass
    EXPECT_LT(r.worst, 1.0e-5);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

// A uniform salinity stays uniform to the last bit while the water passes
// the culvert: the structure's terms act on differences of salinity only.
TEST(CulvertBasins, UniformSalinityStaysUniformThroughTheCulvert) {
    const auto dir = qel::dertest::fresh_dir("culvert_uniform_salt");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_culvert((dir / "run").string());
    model& m = *mp;
    qel::sal_default(m.sal);
    m.sal.calc_sal = true;
    qel::sal_init(m.grid, m.bnd, m.ctrl, m.flow, m.run, m.solver, m.sal, m.salst);
    for (int i = 1; i <= m.grid.ncells_total; ++i) m.salst.sal(i) = m.salst.sal1(i) = 30.0f;
    float qmax = 0.0f;
    int off = 0;
    for (int step = 0; step < 100; ++step) {
        qel::runtest::flow_model_step(m, [](model& mm) { qel::salinity_step(mm); });
        qmax = std::max(qmax, std::abs(m.structs.cv.cv_q(1)));
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.flow.iwet(i) == 1 && m.salst.sal(i) != 30.0f) ++off;
    }
    EXPECT_GT(qmax, 0.1f);  // water did pass
    EXPECT_EQ(off, 0);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

// One non-settling sediment class (no erosion, no deposition, no exchange
// with the bed: fall velocity and capacity 0, no capacity formula, a
// constant correction factor 1; suspended fraction r) carried by the
// sediment step over each completed flow step, with its iteration run to a
// tight residual.
struct suspended_class {
    explicit suspended_class(model& m, const std::function<float(float, float)>& c0, float r) {
        qel::sed_defaults(m.sed);
        m.sed.sed_on = true;
        m.sed.nsed = 1;
        qel::sed_class_resize(m.sed);
        m.sed.cls(1).diameter = 0.2f;
        m.sed.cls(1).diam_mode = 1;
        m.sed.sed_formula = 0;
        m.sed.btk_method = 0;
        m.sed.btk_const = 1.0f;
        m.sed.morfac = 0.0f;
        m.sed.sed_maxiter = 30;
        m.sed.ctk_tol = 1.0e-10f;
        qel::sed_init({m.grid, m.hydro, m.ctrl, m.structs, m.run, m.waves, m.flow.h, m.bnd}, m.sed, m.sedst);
        qel::sed_state& ss = m.sedst;
        ss.wsfall.fill(0.0f);
        ss.CtstarP.fill(0.0f);
        ss.rsk.fill(r);
        ss.btk.fill(1.0f);
        ss.btk1.fill(1.0f);
        for (int i = 1; i <= m.grid.ncells_total; ++i) ss.Ctk(i, 1) = ss.Ctk1(i, 1) = c0(m.grid.x(i), m.grid.y(i));
    }

    // Suspended mass sum C h A of the wet cells (kg).
    static double mass(const model& m) {
        double s = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.flow.iwet(i) == 1) s += static_cast<double>(m.flow.h(i)) * m.grid.areap(i) * m.sedst.Ctk(i, 1);
        return s;
    }
};

// The culvert's basins over an erodible bed: the west basin's water holds
// no sediment against a capacity of 0.2 kg/m^3 (the east basin's is 0), so
// its bed erodes, the culvert's end cell with it, at a morphologic factor
// of 100 while the culvert drains the basin. In every step the flow takes
// from the west basin exactly the water the culvert reports, and the
// sediment step then changes its water by its bed change alone, the level
// kept: a cell's water grows by the volume its bed gave up.
TEST(CulvertBasins, CulvertReportsTheWaterThatCrossesWhileTheBedMoves) {
    const auto dir = qel::dertest::fresh_dir("culvert_moving_bed");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_culvert((dir / "run").string());
    model& m = *mp;
    suspended_class sc(m, [](float, float) { return 0.0f; }, 1.0f);
    m.sed.morfac = 100.0f;
    m.sedst.wsfall.fill(0.02f);
    for (int i = 1; i <= m.grid.ncells_total; ++i) m.sedst.CtstarP(i, 1) = m.grid.x(i) < 20.0f ? 0.2f : 0.0f;
    const auto west = [&m] {
        double v = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.grid.x(i) < 20.0f) v += static_cast<double>(m.flow.h(i)) * m.grid.areap(i);
        return v;
    };
    double crossed = 0.0, eroded = 0.0, worst_flow = 0.0, worst_bed = 0.0;
    for (int step = 0; step < 100; ++step) {
        const double v0 = west();
        qel::runtest::flow_model_step(m, [&](model& mm) {
            const double v1 = west();
            const double q = static_cast<double>(mm.structs.cv.cv_q(1)) * mm.ctrl.dtime;
            worst_flow = std::max(worst_flow, std::abs(v1 - v0 + q));
            crossed += q;
            qel::sediment_step(mm);
            // the bed's change of the west basin's wet cells, sum dzb A
            double bed = 0.0;
            for (int i = 1; i <= mm.grid.ncells; ++i)
                if (mm.grid.x(i) < 20.0f && mm.flow.iwet(i) == 1)
                    bed += static_cast<double>(mm.sedst.dzb(i)) * mm.grid.areap(i);
            worst_bed = std::max(worst_bed, std::abs(west() - v1 + bed));
            eroded -= bed;
        });
    }
    EXPECT_GT(crossed, 10.0);  // m^3 through the culvert
    EXPECT_GT(eroded, 0.1);    // m^3 of bed (with the factor)
    EXPECT_LT(worst_flow, 1.0e-3);
    EXPECT_LT(worst_bed, 1.0e-3);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

// The culvert's two basins with the wall's column a METH-1 weir instead
// (crest -1 m, facing +x, discharge coefficient 0.55) and no culvert; the
// west basin starts 0.1 m higher. The weir passes far more than the
// culvert, so the step is 1 s.
std::unique_ptr<model> basins_with_weir(const std::string& report_prefix) {
    qel::runtest::flow_model_opts o;
    o.dt = 1.0f;
    o.structures = [&](model& m) {
        std::string ids;
        for (const float y : {2.5f, 7.5f, 12.5f, 17.5f})
            ids += " " + std::to_string(qel::runtest::input_id_at(m.grid, 22.5f, y));
        qel::runtest::add_structures(m,
                                     "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 4\nCELLS" + ids +
                                         "\nDISTRIBUTION_COEFFICIENT 1 1 1 1\nORIENTATION 2\nTYPE 1\n"
                                         "FLOW_COEFFICIENT 0.55 0.55\nCREST_ELEVATION -1\nMETH 1\nWEIR_END\n",
                                     report_prefix);
    };
    return qel::runtest::make_flow_model(
        qel::testgrid::cart_grid({.nx = 9, .ny = 4, .dx = 5.0f, .dy = 5.0f, .defaults = true}),
        [](float, float) { return -2.0f; }, [](float x, float) { return x < 20.0f ? 0.0f : -0.1f; }, o);
}

// Suspended sediment through a structure between the two basins: the west
// basin holds a concentration rising from 0.1 kg/m^3 at the structure to
// 0.5 at its far end, so the giving cells' concentration grows while the
// basin drains; the east basin is clear. With the suspended fraction r the
// giving side passes r C of the water it gives and keeps the rest, so the
// mass sum C h A stays as it was through the flow and after slack water.
// A wholly suspended load (r = 1) also keeps every cell within the range of
// the start values.
struct passage_case {
    const char* name;
    std::unique_ptr<model> (*basins)(const std::string&);
    float r;  // suspended fraction
};

void PrintTo(const passage_case& c, std::ostream* os) {
    *os << c.name << ", r " << c.r;
}

class StructureBasins : public ::testing::TestWithParam<passage_case> {};

TEST_P(StructureBasins, SuspendedSedimentPassingIsKept) {
    const passage_case& pc = GetParam();
    const auto dir = qel::dertest::fresh_dir("structure_sediment");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = pc.basins((dir / "run").string());
    model& m = *mp;
    suspended_class sc(
        m, [](float x, float) { return x < 20.0f ? 0.1f + 0.4f * (20.0f - x) / 20.0f : 0.0f; }, pc.r);
    const double m0 = sc.mass(m);
    const int w = cell_at(m, 17.5f, 12.5f), e = cell_at(m, 27.5f, 12.5f);
    double worst = 0.0, moved = 0.0;
    for (int step = 0; step < 300; ++step) {
        qel::runtest::flow_model_step(m, [](model& mm) { qel::sediment_step(mm); });
        worst = std::max(worst, std::abs(sc.mass(m) - m0) / m0);
        double east = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.flow.iwet(i) == 1 && m.grid.x(i) > 25.0f)
                east += static_cast<double>(m.flow.h(i)) * m.grid.areap(i) * m.sedst.Ctk(i, 1);
        moved = std::max(moved, east / m0);
    }
    EXPECT_LT(std::abs(m.flow.p(w) - m.flow.p(e)) / 9.81f, 2.0e-3f);  // the levels met
    EXPECT_GT(moved, 0.01 * pc.r);                                    // sediment did pass
    EXPECT_LT(worst, 1.0e-5);
    if (pc.r == 1.0f) {
        for (int i = 1; i <= m.grid.ncells; ++i) {
            if (m.flow.iwet(i) != 1) continue;
            EXPECT_GE(m.sedst.Ctk(i, 1), -1.0e-5f) << i;
            EXPECT_LE(m.sedst.Ctk(i, 1), 0.5f + 1.0e-5f) << i;
        }
    }

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Passages, StructureBasins,
                         ::testing::Values(passage_case{"culvert", basins_with_culvert, 1.0f},
                                           passage_case{"culvert_half_suspended", basins_with_culvert, 0.5f},
                                           passage_case{"weir", basins_with_weir, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WeirBasins, SaltOverTheWeirIsKept) {
    const auto dir = qel::dertest::fresh_dir("weir_salt");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_weir((dir / "run").string());
    model& m = *mp;
    const int w = cell_at(m, 17.5f, 12.5f), e = cell_at(m, 27.5f, 12.5f);
    const salt_passage r = run_salt(m, e);
    EXPECT_LT(std::abs(m.flow.p(w) - m.flow.p(e)) / 9.81f, 2.0e-3f);  // the levels met
    EXPECT_GT(r.moved, 1.0);                                          // salt did pass
    EXPECT_LT(r.worst, 1.0e-5);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

}  // namespace
