/*
 * Checks the report printed when the solution of an equation fails: which lines it holds, in what
 * order, and with which values of the failing cell and its neighbours. Each test starts from a new
 * model on a small basin, whose depth and pressure correction vary with the cell index so that a
 * value read from the wrong cell shows up. The tests of the console and the log go through
 * solver_fail_dump or solver_fail_stop with std::cout captured. The others call fail_dump_blocks
 * and look at the blocks of lines it returns, where a label line is followed by its value line.
 */
#include "run/divergence_dump.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/grid_defaults.hpp"
#include "hydro/flow_state_alloc.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// A 3 x 2 Cartesian basin, the middle cell of the top row inactive: active
// cells 1..5 with ghost cells around them.
const char* basin_cart =
    "GRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X_BEGIN\n10\n10\n10\nGRID_RESOLUTION_X_END\n"
    "GRID_RESOLUTION_Y_BEGIN\n5\n5\nGRID_RESOLUTION_Y_END\n"
    "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n5\n6\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n0\n1\nGRID_ACTIVITY_END\n";

std::vector<std::string> read_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Gives each test its own directory, log file and model. SetUp points the log into that directory,
// and TearDown points it elsewhere before the directory is deleted.
class DivergenceDump : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's files.
        dir_ = fs::temp_directory_path() /
               ("qel_dump_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "basin.cart") << basin_cart;
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);

        m_ = std::make_unique<model>();
        // The order matters: the defaults come before the file name they could overwrite, the
        // reader needs that name, and the geometry and the flow arrays are built from the grid
        // that was read.
        grid_geom& g = m_->grid;
        grid_defaults(g);
        g.grid_file = (dir_ / "basin.cart").string();
        read_grid_cart(g);
        geometry_cart(g);
        hydro_alloc(g, m_->hydro, m_->ctrl, m_->flow);
        m_->run.run_mode = 2;
        m_->ctrl.iter = 3;
        flow_state& f = m_->flow;
        // The loop runs over the ghost cells too, because a cell at the basin's edge has ghost
        // neighbours whose values the report also prints. The steps of 1/4 and 1/8 are exact in
        // binary, so they print as short decimals: cell 4 gets h = 2.0 and pp = 0.5.
        for (int i = 1; i <= g.ncells_total; ++i) {
            f.p(i) = 9.81f * 0.5f;
            f.h(i) = 1.0f + 0.25f * static_cast<float>(i);
            f.pp(i) = 0.125f * static_cast<float>(i);
        }
    }
    void TearDown() override {
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    // Runs the dump with the console captured; returns the console lines.
    std::vector<std::string> dump(int cell, int equation) {
        std::ostringstream out;
        // std::cout keeps only a pointer to the buffer, so the old one must be back in place
        // before `out` goes out of scope.
        auto* old = std::cout.rdbuf(out.rdbuf());
        solver_fail_dump(*m_, cell, equation);
        std::cout.rdbuf(old);
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // The line after the label line `label`, or "<missing>".
    static std::string value_after(const std::vector<std::string>& lines, const std::string& label) {
        // Written as k + 1 < size so that an empty list ends the loop at once, where size - 1
        // would wrap around. A label on the very last line has no value and counts as missing.
        for (std::size_t k = 0; k + 1 < lines.size(); ++k)
            if (lines[k] == label) return lines[k + 1];
        return "<missing>";
    }

    fs::path dir_;
    std::unique_ptr<model> m_;
};

TEST_F(DivergenceDump, MomentumFailureOnACartesianGridReportsPositionAndFlowState) {
    const grid_geom& g = m_->grid;
    // Input cell 5 is the inactive one, so active and input numbers agree up to 4, and input cell
    // 6 becomes active cell 5.
    const int cell = 4;  // input cell 4: column 1 of row 2
    const auto con = dump(cell, 2);
    ASSERT_GE(con.size(), 6u);
    EXPECT_EQ(con[0], "");
    EXPECT_EQ(con[1], " ERROR in solving the U-momentum equation");
    EXPECT_EQ(con[2], " Iteration: 3");
    EXPECT_EQ(con[3], " Cell ID: " + std::to_string(g.cell_id(cell)));
    EXPECT_EQ(con[4], " Global Coordinates: " + free_number(g.xglobal(cell)) + " " + free_number(g.yglobal(cell)));
    EXPECT_EQ(con[5], " i: 1, j: 2");
    EXPECT_EQ(con[6], " iwet(i),iwet1(i)");

    // The neighbours and their values, face by face.
    std::string nb, nb_h, nb_pp;
    // The expected text is built from the grid's own connectivity in face order, so it holds
    // whatever numbers the ghost cells have.
    for (int k = 1; k <= g.ncface(cell); ++k) {
        const int j = g.cell2cell(k, cell);
        nb += " " + free_number(j);
        nb_h += " " + free_number(m_->flow.h(j));
        nb_pp += " " + free_number(m_->flow.pp(j));
    }
    EXPECT_EQ(value_after(con, " cell2cell(1:ncface(i),i)"), nb);
    EXPECT_EQ(value_after(con, " h(cell2cell(1:ncface(i),i)"), nb_h);
    EXPECT_EQ(value_after(con, " pp(cell2cell(1:ncface(i),i)"), nb_pp);
    // For cell 4, pp = 0.125 x 4 = 0.5 and h = 1 + 0.25 x 4 = 2.0. SetUp never sets h1, which is
    // expected at 0. The pressure head is computed in float here as well, so that its rounding
    // matches the printed digits.
    EXPECT_EQ(value_after(con, " zb(i),p(i)*gravinv,pp(i),h(i),h1(i)"),
              " " + free_number(g.zb(cell)) + " " + free_number(9.81f * 0.5f * 0.101936795f) + " 0.5 2.0 0.0");
    EXPECT_EQ(con.back(), " " + free_number(0.0f) + " " + free_number(0.0f) + " " + free_number(0.0f) + " " +
                              free_number(0.0f));
    EXPECT_EQ(con[con.size() - 2], " dux(i),duy(i),dvx(i),dvy(i)");
    // No sediment and (flow only) no wave lines.
    EXPECT_EQ(value_after(con, " alphat(i),dzb(i)"), "<missing>");
    EXPECT_EQ(value_after(con, " us(i),vs(i)"), "<missing>");
    // The log received the same lines in the same order.
    EXPECT_EQ(read_lines(dir_ / "QEL_DIAG.txt"), con);
}

TEST_F(DivergenceDump, UnknownEquationIndexLeavesOutTheErrorLine) {
    // Titles exist for equations 1 to 5. With 6 the title drops out and the iteration line moves
    // up from index 2 to 1, behind the blank line.
    const auto con = dump(1, 6);
    ASSERT_GE(con.size(), 3u);
    EXPECT_EQ(con[0], "");
    EXPECT_EQ(con[1], " Iteration: 3");
}

TEST_F(DivergenceDump, EquationTitles) {
    const char* titles[] = {" ERROR in solving the pressure equation", " ERROR in solving the U-momentum equation",
                            " ERROR in solving the V-momentum equation",
                            " ERROR in solving the sediment transport equation",
                            " ERROR in solving the salinity transport equation"};
    // Block 0 opens with the blank line, which puts the title at index 1.
    for (int eq = 1; eq <= 5; ++eq) EXPECT_EQ(fail_dump_blocks(*m_, 1, eq)[0][1], titles[eq - 1]);
}

TEST_F(DivergenceDump, SedimentFailureListsEveryClass) {
    sed_state& s = m_->sedst;
    // hydro_alloc is not handed the sediment state, so the test sizes these arrays itself, over
    // ghost cells too. Ctk and Ctk1 get different values so that a mix-up of the two would be
    // seen.
    const std::size_t n = static_cast<std::size_t>(m_->grid.ncells_total);
    m_->sed.single_size = false;
    m_->sed.nsed = 3;
    s.alphat.assign(n, 1.0f);
    s.dzb.assign(n, 0.0f);
    s.wsfall.assign(3, 0.0f);
    for (int c = 1; c <= 3; ++c) s.wsfall(c) = 0.01f * static_cast<float>(c);
    s.Ctk.resize(n, 3, 0.5f);
    s.Ctk1.resize(n, 3, 0.25f);
    auto lines = fail_dump_blocks(*m_, 2, 4);
    ASSERT_EQ(lines.size(), 3u);
    const auto& sed = lines[2];
    EXPECT_EQ(value_after(sed, " (wsfall(ks),ks=1,nsed)"), " 0.01 0.02 0.03");
    EXPECT_EQ(value_after(sed, " (Ctk(i,ks),ks=1,nsed)"), " 0.5 0.5 0.5");
    EXPECT_EQ(value_after(sed, " (Ctk1(i,ks),ks=1,nsed)"), " 0.25 0.25 0.25");
    EXPECT_EQ(sed.size(), 28u);  // fourteen label and value pairs

    // With a single grain size the report uses a shorter layout that puts Ctk and Ctk1 of class 1
    // on one line. The arrays keep their three classes from above.
    m_->sed.single_size = true;
    m_->sed.nsed = 1;
    lines = fail_dump_blocks(*m_, 2, 4);
    const auto& one = lines[2];
    EXPECT_EQ(one.size(), 10u);  // five pairs
    EXPECT_EQ(value_after(one, " Ctk(i,1),Ctk1(i,1)"), " 0.5 0.25");
    // Labels stand at even indices and values at odd ones, so index 2 is the label of the second
    // pair.
    EXPECT_EQ(one[2], " wsfall(1),varsigma(i,1),Sb(i,1)");
}

TEST_F(DivergenceDump, WaveLinesOnlyInRunsWithWaves) {
    // Run mode 3 brings the wave block, although the failing equation is the pressure one. Without
    // sediment it comes third, at index 2.
    m_->run.run_mode = 3;
    const std::size_t n = static_cast<std::size_t>(m_->grid.ncells_total);
    m_->waves.whgt.assign(n, 1.5f);
    m_->waves.wper.assign(n, 8.0f);
    m_->waves.wlen.assign(n, 60.0f);
    m_->waves.wavestrx.assign(n, 0.25f);
    m_->waves.wavestry.assign(n, -0.5f);
    const auto blocks = fail_dump_blocks(*m_, 1, 1);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2][0], " Whgt(i),Wper(i),Wlen(i)");
    EXPECT_EQ(blocks[2][1], " 1.5 8.0 60.0");
    EXPECT_EQ(blocks[2][2], " wavestrx(i),wavestry(i)");
    EXPECT_EQ(blocks[2][3], " 0.25 -0.5");
}

TEST_F(DivergenceDump, StopWritesTheReportThenEndsTheRunWithItsMessage) {
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    // EXPECT_THROW catches the exception, so the next line still runs and gives std::cout its
    // buffer back.
    EXPECT_THROW(solver_fail_stop(*m_, 2, 1, "Solution diverged"), fatal);
    std::cout.rdbuf(old);
    const auto log = read_lines(dir_ / "QEL_DIAG.txt");
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], " ERROR in solving the pressure equation");
    // The message must be the last line of the log, after the full report.
    EXPECT_EQ(log[log.size() - 1], "ERROR: Solution diverged");
}

TEST_F(DivergenceDump, CellOutsideTheActiveCellsIsReportedWithoutReadingItsArrays) {
    // The basin has 5 active cells, so 999 lies far outside the arrays. The single block shows
    // that no flow values were listed.
    const auto blocks = fail_dump_blocks(*m_, 999, 1);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].back(), " Cell 999 is not an active cell of the grid");
}

}  // namespace
}  // namespace qel
