// The side edges of the wave grid in the surf zone: a flow grid of 10 x 10
// cells of 10 m reaching past a wave grid of 6 x 5 cells of 10 m on its
// lower left, so that flow cells lie beyond the wave grid's edge j = 5 and
// its last column.
#include "steering/wave_edges.hpp"

#include <gtest/gtest.h>

#include "steer_fixture.hpp"

namespace qel::steertest {
namespace {

class WaveEdges : public SteerCase {
public:
    void SetUp() override {
        SteerCase::SetUp();
        grid_geom g = testgrid::cart_grid({.nx = 10, .ny = 10, .dx = 10.0f, .dy = 10.0f, .defaults = true});
        place(g, 0.0f);
        start(g, square_wave(6, 5, 10.0f, 1000.0, 2000.0, 0.0f));
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) {
                wg_.htot_wg(i, j) = 2.0f;
                wg_.wdiss_wg(i, j) = 0.0f;
            }
    }
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        const auto l = log_lines();
        for (std::size_t k = 0; k < l.size(); ++k)
            if (l[k].starts_with("WARNING:"))
                for (std::size_t m = k; m < std::min(l.size(), k + 3); ++m) out.push_back(l[m]);
        return out;
    }
};

TEST_F(WaveEdges, BreakingAtASideEdgeWithWetFlowBeyondWarnsOnce) {
    // waves break in cells 3 and 4 of the edge j = 5; the flow cells just
    // beyond them, within the extrapolation distance, are wet
    wg_.wdiss_wg(3, 5) = wg_.wdiss_wg(4, 5) = 1.0f;
    wave_edge_check(sc_, g_, fs_.iwet, hdry, wf_, wg_);
    const std::vector<std::string> want = {
        "WARNING: The wave grid's side edge j = 5 cuts through the surf zone",
        "  Waves break in its cells i = 3 to 4, and 2 wet flow cells lie beyond it",
        "  The wave forcing stops abruptly there; a wider wave grid carries the waves past it"};
    EXPECT_EQ(warnings(), want);
    // told once a run
    wave_edge_check(sc_, g_, fs_.iwet, hdry, wf_, wg_);
    EXPECT_EQ(warnings(), want);
}

TEST_F(WaveEdges, NoWarningWithoutBreakingAtTheEdgeOrWetFlowBeyondIt) {
    struct edge_case {
        const char* what;
        int i, j;         // the breaking cell
        bool dry_beyond;  // the flow cells beyond the edge dry
        bool dry_edge;    // the breaking cell itself dry
    };
    for (const edge_case c :
         {edge_case{"inside", 3, 3, false, false}, edge_case{"dry flow", 3, 5, true, false},
          edge_case{"dry edge cell", 3, 5, false, true}}) {
        SCOPED_TRACE(c.what);
        wg_.edge_warned[0] = wg_.edge_warned[1] = false;
        wet_flow();
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i) wg_.wdiss_wg(i, j) = 0.0f;
        wg_.wdiss_wg(c.i, c.j) = 1.0f;
        wg_.htot_wg(c.i, c.j) = c.dry_edge ? 1.0e-5f : 2.0f;
        if (c.dry_beyond)
            for (int k = 1; k <= g_.ncells; ++k)
                if (g_.y(k) > 50.0f) fs_.iwet(k) = 0;
        wave_edge_check(sc_, g_, fs_.iwet, hdry, wf_, wg_);
        EXPECT_TRUE(warnings().empty());
    }
}

}  // namespace
}  // namespace qel::steertest
