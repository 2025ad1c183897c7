// Salinity makes no new extremes. A channel 4 km long and 400 m wide, 2 m
// deep, 28 ppt in its west half and 32 ppt in its east half, takes an M2
// tide of 0.5 m (ramped in over 2 h) at its east end, where the sea brings
// 32 ppt; on a mesh of 320 triangles (the squares' diagonals alternating)
// and on a Cartesian grid of 40 x 4 cells, under every advection scheme
// with its own deferred correction. In every step of six hours no cell
// leaves the range of the start and boundary values, the front moves, and
// the salt content sum A h S changes by what the open boundary carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"
#include "model_setup.hpp"
#include "program_fixture.hpp"
#include "run/flow_imp.hpp"
#include "run/flow_update.hpp"
#include "run/salinity_step.hpp"
#include "run/time_step_control.hpp"
#include "salinity_string_file.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int nx = 40, ny = 4;
constexpr float side = 100.0f;

// The squares of the channel split into two triangles each, element 2m - 1
// and 2m of square m = i + (j - 1) nx; the ids of the elements on the east
// edge.
std::string channel_2dm(std::vector<int>& east) {
    std::ostringstream f;
    f << "MESH2D\n";
    const auto node = [](int i, int j) { return 1 + i + j * (nx + 1); };
    int e = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
            if ((i + j) % 2 == 0) {
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
                if (i == nx - 1) east.push_back(e);
                f << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
            } else {
                f << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
                f << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
                if (i == nx - 1) east.push_back(e);
            }
        }
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            f << "ND " << node(i, j) << ' ' << side * i << ' ' << side * j << " 2.0\n";
    return f.str();
}

// The sea's string with its salinity series: 2 ppt over the start's 30 ppt
// of the boundary cells (the start field is set afterwards).
void write_sea(const fs::path& file, const std::vector<int>& cells) {
    qel::runtest::write_salinity_string(file, "Sea", cells, {0.0f, 100.0f}, {2.0f, 2.0f});
}

double salt_content(const qel::model& m) {
    double c = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
        c += static_cast<double>(m.grid.areap(i)) * m.flow.h(i) * m.salst.sal(i);
    return c;
}

struct range_case {
    const char* name;
    bool mesh;
    const char* scheme;  // ADVECTION_SCHEME card value, empty for the default
};

class SalinityRange : public qel::runtest::program_fixture, public ::testing::WithParamInterface<range_case> {
protected:
    SalinityRange() : program_fixture("qel_salrange_") {}
};

TEST_P(SalinityRange, FrontUnderTideStaysWithinStartAndBoundaryValues) {
    const range_case& c = GetParam();
    std::vector<int> east;
    if (c.mesh) {
        write("chan.2dm", channel_2dm(east));
    } else {
        write("chan.cart", qel::runtest::beach_cart(nx, ny, side, side, [](int) { return 2.0f; }));
        for (int j = 1; j <= ny; ++j) east.push_back(j * nx);
    }
    write_sea(dir_ / "strings.h5", east);
    write("c.qecards", std::string("GRID_FILE ") + (c.mesh ? "chan.2dm" : "chan.cart") +
                           "\nHYDRO_TIMESTEP 180 sec\nDURATION_RUN 6 hrs\nDURATION_RAMP 2 hrs\n"
                           "MANNINGS_N_CONSTANT 0.025\n" +
                           (*c.scheme ? std::string("ADVECTION_SCHEME ") + c.scheme + "\n" : std::string()) +
                           "BOUNDARY_BEGIN\nCELLSTRING strings.h5 Sea\nHARMONIC_BEGIN\n"
                           "HARMONIC 28.984104 0.5 0.0\nEND\nBOUNDARY_END\n"
                           "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nEND_PARAMETERS\n");
    const fs::path here = fs::current_path();
    fs::current_path(dir_);
    std::unique_ptr<qel::model> mp;
    try {
        mp = qel::runtest::set_up_from_cards("c.qecards");
    } catch (...) {
        fs::current_path(here);
        throw;
    }
    qel::model& m = *mp;
    // The front: 28 ppt west of the middle, 32 ppt east of it.
    for (int i = 1; i <= m.grid.ncells_total; ++i) {
        const float s = i <= m.grid.ncells && m.grid.x(i) < 0.5f * nx * side ? 28.0f : 32.0f;
        m.salst.sal(i) = m.salst.sal1(i) = s;
    }
    std::ostringstream console;
    auto* old = std::cout.rdbuf(console.rdbuf());
    float smax = -1.0e6f, smin = 1.0e6f;
    double out = 0.0;
    const double before = salt_content(m);
    int steps = 0;
    while (qel::run_goes_on(m.ctrl)) {
        qel::time_step_control(m.ctrl, m.run, m.progress, m.solver.solver_status);
        qel::flow_imp(m);
        qel::salinity_step(m);
        out += m.salst.salt_out;
        for (int i = 1; i <= m.grid.ncells; ++i) {
            smax = std::max(smax, m.salst.sal(i));
            smin = std::min(smin, m.salst.sal(i));
        }
        ++steps;
        qel::flow_update(m.grid, m.ctrl, m.flow, m.sed, m.sedst, m.sal, m.salst);
    }
    std::cout.rdbuf(old);
    fs::current_path(here);
    const double after = salt_content(m);
    // The front has moved: some cell holds neither start value.
    int mixed = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) mixed += m.salst.sal(i) > 28.01f && m.salst.sal(i) < 31.99f;
    EXPECT_EQ(steps, 120);
    EXPECT_GT(mixed, 8);
    EXPECT_LE(smax, 32.0f + 1.0e-4f);
    EXPECT_GE(smin, 28.0f - 1.0e-4f);
    // The ebb carries a quarter of the salt out; the content follows it,
    // to the continuity residuals of the flow's converged steps.
    EXPECT_GT(out, 0.1 * before);
    EXPECT_NEAR(after - before, -out, 1.0e-4 * out)
        << "content " << before << " -> " << after << ", out through the boundary " << out;
}

INSTANTIATE_TEST_SUITE_P(
    MeshAndGrid, SalinityRange,
    ::testing::Values(range_case{"mesh_default", true, ""}, range_case{"mesh_upwind", true, "UPWIND"},
                      range_case{"mesh_hlpa", true, "HLPA"}, range_case{"mesh_gamma", true, "GAMMA"},
                      range_case{"cartesian_default", false, ""}, range_case{"cartesian_hlpa", false, "HLPA"},
                      range_case{"cartesian_gamma", false, "GAMMA"}),
    [](const ::testing::TestParamInfo<range_case>& i) { return std::string(i.param.name); });

}  // namespace
