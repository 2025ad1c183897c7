// A box culvert through a dry wall between two closed basins, run by the
// flow step: the discharge follows the full-flow law for the current
// levels, the volume is kept and the levels meet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "control/messages.hpp"
#include "control/run/salinity_step.hpp"
#include "flow_model_fixture.hpp"
#include "numerics/der_test_grids.hpp"
#include "structures/structure_hooks.hpp"
#include "transport/sal_init.hpp"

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
        qel::dertest::uniform_cart(9, 4, 5.0f, 5.0f),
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
    double dh = 0.5;
    for (int step = 0; step < 400; ++step) {
        const double eta1 = m.flow.p(c1) / 9.81, eta2 = m.flow.p(c2) / 9.81;
        qel::runtest::flow_model_step(m);
        // the discharge of the step follows the law for its levels
        if (step > 20 && eta1 - eta2 > 0.02) {
            const double q = k * std::sqrt((m.flow.p(c1) - m.flow.p(c2)) / 9.81);
            EXPECT_NEAR(cv.cv_q(1), q, 0.01 * q) << "step " << step;
        }
        dh = (m.flow.p(c1) - m.flow.p(c2)) / 9.81;
    }
    EXPECT_NEAR(qel::runtest::water_volume(m), v0, 1e-4 * v0);
    EXPECT_LT(std::abs(dh), 0.02);

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

// Salt carried through the culvert: the west basin holds 30 ppt, the east
// basin 10 ppt. Only the receiving end takes the culvert's salt, so the salt
// mass sum h A S stays as it was while the levels meet and after, and no cell leaves
// the range of the two start values.
TEST(CulvertBasins, SaltThroughTheCulvertIsKept) {
    const auto dir = qel::dertest::fresh_dir("culvert_salt");
    qel::diag_set_file((dir / "QEL_DIAG.txt").string());
    std::ostringstream console;
    std::streambuf* saved = std::cout.rdbuf(console.rdbuf());

    auto mp = basins_with_culvert((dir / "run").string());
    model& m = *mp;
    qel::sal_default(m.sal);
    m.sal.calc_sal = true;
    qel::sal_init(m.grid, m.bnd, m.ctrl, m.flow, m.run, m.solver, m.sal, m.salst);
    for (int i = 1; i <= m.grid.ncells_total; ++i)
        m.salst.sal(i) = m.salst.sal1(i) = m.grid.x(i) < 22.5f ? 30.0f : 10.0f;
    const auto salt = [&m] {
        double s = 0.0;
        for (int i = 1; i <= m.grid.ncells; ++i)
            if (m.flow.iwet(i) == 1) s += static_cast<double>(m.flow.h(i)) * m.grid.areap(i) * m.salst.sal(i);
        return s;
    };
    const double s0 = salt();
    const int c2 = m.structs.cv.cv_cell(1, 2);
    const int c1 = m.structs.cv.cv_cell(1, 1);
    double worst = 0.0, moved = 0.0;
    // through the flow and past slack water, when the levels have met
    for (int step = 0; step < 300; ++step) {
        qel::runtest::flow_model_step(m, [](model& mm) { qel::salinity_step(mm); });
        worst = std::max(worst, std::abs(salt() - s0) / s0);
        moved = std::max(moved, static_cast<double>(m.salst.sal(c2)) - 10.0);
    }
    EXPECT_LT(std::abs(m.flow.p(c1) - m.flow.p(c2)) / 9.81f, 1.0e-4f);
    EXPECT_LT(std::abs(m.structs.cv.cv_q(1)), 1.0e-4f);  // no discharge left at slack water
    EXPECT_GT(moved, 1.0);                               // salt did pass
    EXPECT_LT(worst, 1.0e-5);
    for (int i = 1; i <= m.grid.ncells; ++i) {
        if (m.flow.iwet(i) != 1) continue;
        EXPECT_GE(m.salst.sal(i), 10.0f - 1.0e-3f) << i;
        EXPECT_LE(m.salst.sal(i), 30.0f + 1.0e-3f) << i;
    }

    std::cout.rdbuf(saved);
    qel::diag_set_file("QEL_DIAG.txt");
    std::filesystem::remove_all(dir);
}

}  // namespace
