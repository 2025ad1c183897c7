// Distance to the nearest dry cell for the mixing-length model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "hydro/wall_distance.hpp"
#include "support/test_grids.hpp"

namespace qel {
namespace {

// The distance by definition: every dry cell other than the cell itself.
float reference(const grid_geom& g, const vec1<int>& iwet, int i) {
    // Both the starting value and the answer when no other cell is dry, so distances are capped at
    // 1.0e6.
    float d = 1.0e6f;
    for (int j = 1; j <= g.ncells_total; ++j) {
        if (iwet(j) != 0 || j == i) continue;
        const float dx = g.x(i) - g.x(j), dy = g.y(i) - g.y(j);
        // Half the side of a square with the dry cell's area is taken off the centre distance,
        // which puts the wall at the cell's edge. The result may be negative: 5 m away with area
        // 400 gives 5 - 10 = -5.
        d = std::min(d, std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(g.areap(j)));
    }
    return d;
}

TEST(WallDistance, MatchesTheDefinitionForScatteredAndClusteredDryCells) {
    grid_geom g = testgrid::cart_grid({.nx = 40, .ny = 30, .dx = 5.0f, .dy = 5.0f});
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> area(4.0f, 400.0f);
    // Areas are drawn independently of the 5 m spacing, so the nearest centre need not be the
    // nearest wall: area 4 at 5 m gives 4, area 400 at 10 m gives 0.
    for (int i = 1; i <= g.ncells_total; ++i) g.areap(i) = area(rng);
    vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
    vec1<float> dist(static_cast<std::size_t>(g.ncells), 0.0f);
    wall_work work;
    const struct {
        const char* what;
        double dry_share;
        bool walls;
    } cases[] = {{"a few dry cells", 0.003, false},
                 {"half dry", 0.5, false},
                 {"walls only", 0.0, true},
                 {"walls and scattered", 0.05, true}};
    for (const auto& c : cases) {
        std::bernoulli_distribution dry(c.dry_share);
        for (int i = 1; i <= g.ncells; ++i) iwet(i) = dry(rng) ? 0 : 1;
        for (int i = g.ncells + 1; i <= g.ncells_total; ++i) iwet(i) = c.walls ? 0 : 1;
        // dist and work carry over from case to case, so anything stale left by an earlier dry
        // pattern would show up in the exact comparison below.
        distance2wall(g, iwet, dist, work);
        for (int i = 1; i <= g.ncells; ++i)
            ASSERT_EQ(dist(i), reference(g, iwet, i)) << c.what << " cell " << i;
    }
}

TEST(WallDistance, OneDryCornerAndNoDryCell) {
    grid_geom g = testgrid::cart_grid({.nx = 20, .ny = 10});
    vec1<int> iwet(static_cast<std::size_t>(g.ncells_total), 1);
    vec1<float> dist(static_cast<std::size_t>(g.ncells), 0.0f);
    wall_work work;
    distance2wall(g, iwet, dist, work);
    for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(dist(i), 1.0e6f);
    iwet(1) = 0;
    distance2wall(g, iwet, dist, work);
    EXPECT_EQ(dist(1), 1.0e6f) << "the cell itself does not count";
    EXPECT_FLOAT_EQ(dist(2), 10.0f - 5.0f);
    const int far = g.ncells;
    // The last cell lies 19 columns and 9 rows from cell 1, at 10 m spacing.
    EXPECT_FLOAT_EQ(dist(far), std::sqrt(190.0f * 190.0f + 90.0f * 90.0f) - 5.0f);
}

}  // namespace
}  // namespace qel
