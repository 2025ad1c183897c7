// What the flow set-up hands the wetting and drying and the first face
// fluxes, checked on models set up from card files as the program sets them
// up: the wall distance of the MIXING-LENGTH model follows the wet flags of
// every step, and the first fluxes of a discharge boundary's faces are the
// boundary's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "flow_model_fixture.hpp"
#include "hydro/eddy_viscosity.hpp"
#include "io/kolf_writers.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"

namespace {

using qel::runtest::set_up_from_cards;

class SetupLinks : public qel::runtest::program_fixture {
protected:
    SetupLinks() : program_fixture("qel_setuplinks_") {}

    // A channel of nx x ny cells of side d m, 2 m deep, fed with q m^3/s at
    // its west column and held at level 0 at its east column; the cells of
    // `island` (1-based column, row) stand 1 m above the water.
    std::string channel(int nx, int ny, float d, float q, const std::vector<std::pair<int, int>>& island) {
        std::string cart = "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " +
                           std::to_string(ny) + "\nGRID_RESOLUTION_X_BEGIN\n";
        for (int k = 0; k < nx; ++k) cart += std::to_string(d) + "\n";
        cart += "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n";
        for (int k = 0; k < ny; ++k) cart += std::to_string(d) + "\n";
        cart += "GRID_RESOLUTION_Y_END\nGRID_DEPTHS_BEGIN\n";
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                cart += std::find(island.begin(), island.end(), std::make_pair(i, j)) != island.end()
                            ? "-1.0\n"
                            : "2.0\n";
        cart += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
        for (int k = 0; k < nx * ny; ++k) cart += "1\n";
        write("chan.cart", cart + "GRID_ACTIVITY_END\n");
        std::string west = std::to_string(ny) + "\n", east = west;
        for (int j = 1; j <= ny; ++j) {
            west += std::to_string((j - 1) * nx + 1) + "\n";
            east += std::to_string(j * nx) + "\n";
        }
        write("str.bid", "2\n" + west + east);
        return "GRID_FILE chan.cart\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 1\nFLUX_BEGIN\nFLUX_UNITS "
               "CUBIC_METERS_PER_SECOND_PER_BOUNDARY\n"
               "FLUX_VALUE " +
               std::to_string(q) +
               "\nEND\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\nCELLSTRING str.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nEND\nBOUNDARY_END\n";
    }

    // The distance from cell i to the nearest dry cell or wall, by its
    // definition: over every dry cell j (ghost cells included) the distance
    // between the centres less half the side of a square of j's area.
    static float wall_distance(const qel::model& m, int i) {
        const qel::grid_geom& g = m.grid;
        float d = 1.0e6f;
        for (int j = 1; j <= g.ncells_total; ++j) {
            if (j == i || m.flow.iwet(j) != 0) continue;
            const float dx = g.x(i) - g.x(j), dy = g.y(i) - g.y(j);
            d = std::min(d, std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(g.areap(j)));
        }
        return d;
    }
};

// With MIXING-LENGTH the mixing length is min(distance to a wall or dry
// cell, ch h): beside the channel's walls and its dry island the distance,
// not ch h = 20 m, sets the eddy viscosity of every step.
TEST_F(SetupLinks, MixingLengthFeelsTheWallsAndTheDryIsland) {
    std::vector<std::pair<int, int>> island;
    for (int i = 14; i <= 16; ++i)
        for (int j = 3; j <= 4; ++j) island.emplace_back(i, j);
    write("chan.qecards", channel(30, 6, 2.0f, 2.0f, island) +
                              "HYDRO_TIMESTEP 5 sec\nDURATION_RUN 1 hrs\nTURBULENCE_MODEL MIXING-LENGTH\n"
                              "EDDY_VISCOSITY_HORIZONTAL 10\n");
    auto m = set_up_from_cards((dir_ / "chan.qecards").string());
    ASSERT_EQ(m->hydro.turb_model, 4);
    for (int step = 1; step <= 20; ++step) qel::runtest::flow_model_step(*m);

    const qel::grid_geom& g = m->grid;
    const qel::flow_state& fs = m->flow;
    const float ch = 10.0f;
    int limited = 0, checked = 0;
    for (int i = 1; i <= g.ncells; ++i) {
        // the distance of the last wetting and drying, from its own flags
        const float d = wall_distance(*m, i);
        ASSERT_NEAR(fs.dist2wall(i), d, 1.0e-4f * std::max(1.0f, d)) << "cell " << i;
        if (fs.iwet(i) == 0 || fs.iwet_narrow(i) == 1) continue;
        bool edge = false;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            edge = edge || nb > g.ncells || fs.iwet(nb) == 0;
        }
        if (edge) continue;  // the edge of the wet area takes its neighbours' mean
        const float ux = fs.dux(i), uy = fs.duy(i), vx = fs.dvx(i), vy = fs.dvy(i);
        const float shear = std::sqrt(2.0f * ux * ux + 2.0f * vy * vy + (uy + vx) * (uy + vx));
        const float with_wall = qel::eddy_cell_value(m->hydro, 1, fs.h(i), fs.uv(i), m->fricst.ustar(i),
                                                     m->fricst.cfrict(i), shear, d, 0.0f);
        EXPECT_NEAR(fs.vis(i), with_wall, 1.0e-3f * with_wall) << "cell " << i;
        ++checked;
        if (d < ch * fs.h(i)) {
            ++limited;
            // without the wall the mixing length would be ch h, a larger viscosity
            const float open = qel::eddy_cell_value(m->hydro, 1, fs.h(i), fs.uv(i), m->fricst.ustar(i),
                                                    m->fricst.cfrict(i), shear, 1.0e8f, 0.0f);
            EXPECT_GT(open - with_wall, 0.01f * open) << "cell " << i;
        }
    }
    EXPECT_GT(checked, 40);
    EXPECT_GT(limited, 40);  // every inner cell lies within 20 m of a wall or the island
}

// The first face fluxes of a start from an initial-condition file: faces
// between cells interpolate the cell velocities; the faces of the discharge
// boundary carry iwet ds hk (u_g nx + v_g ny) of their ghost cells, as each
// step sets them. (At set-up a ghost holds its boundary cell's velocity, so
// both forms agree today; this holds the boundary's own form.)
TEST_F(SetupLinks, FirstFluxesOfADischargeBoundaryComeFromItsGhostCells) {
    const std::string cards = channel(12, 3, 50.0f, 9.0f, {});
    // The initial condition: level 0 and 0.3 m/s eastward in every cell.
    write("cold.qecards", cards + "HYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\n");
    {
        auto cold = set_up_from_cards((dir_ / "cold.qecards").string());
        qel::flow_state& f = cold->flow;
        for (int i = 1; i <= cold->grid.ncells; ++i) {
            f.eta(i) = 0.0f;
            f.u(i) = 0.3f;
            f.v(i) = 0.0f;
        }
        qel::kolf_write_env env{cold->grid, f.iwet, &cold->interp.nodewt, 0, 0.0};
        const std::string ic = (dir_ / "ic.h5").string();
        qel::write_kolf_scalar(env, ic, "Datasets/", "Water_Elevation", f.eta, "m", 0.0f, 1);
        qel::write_kolf_vector(env, ic, "Datasets/", "Current_Velocity", f.u, f.v, "m/s", 0.0f, 1);
    }
    write("ic.qecards", cards + "HYDRO_TIMESTEP 60 sec\nDURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE ic.h5\n");
    auto m = set_up_from_cards((dir_ / "ic.qecards").string());
    ASSERT_FALSE(m->hotstart.cold_start);
    ASSERT_FALSE(m->hotstart.flux_read);
    const qel::grid_geom& g = m->grid;
    const qel::flow_state& fs = m->flow;
    ASSERT_GE(m->bnd.qstr.size(), 1u);
    const qel::bnd_flux& b = m->bnd.qstr(1);
    ASSERT_EQ(b.nbcells, 3);
    for (int j = 1; j <= b.nbcells; ++j) {
        const int c = b.bcells(j), k = b.bfaces(j), gh = g.cell2cell(k, c);
        const float own = static_cast<float>(fs.iwet(c)) * g.ds(k, c) * fs.hk(k, c) *
                          (fs.u(gh) * g.fnx(k, c) + fs.v(gh) * g.fny(k, c));
        EXPECT_EQ(fs.flux(k, c), own) << "boundary cell " << c;
        EXPECT_EQ(fs.flux(g.cell2cell_back(k, c), gh), -own) << "boundary cell " << c;
    }
    // an inner face: the mean of two cells at 0.3 m/s
    const int c = 6;
    for (int k = 1; k <= g.ncface(c); ++k) {
        const int nb = g.cell2cell(k, c);
        if (nb > g.ncells || std::fabs(g.fnx(k, c)) < 0.5f) continue;
        EXPECT_NEAR(fs.flux(k, c), g.ds(k, c) * fs.hk(k, c) * g.fnx(k, c) * 0.3f, 1.0e-4f);
    }
}

}  // namespace
