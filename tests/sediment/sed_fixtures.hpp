#pragma once
// Fixtures of the sediment set-up tests: a small Cartesian basin, the
// records the initialisation reads, and model-data files written with the
// program's own model-data library (scalar datasets of one time step, and
// groups holding property arrays).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "control/run_control.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "sediment/sed_init.hpp"
#include "structures/struct_state.hpp"
#include "support/test_grids.hpp"

namespace qel::sedtest {

// The records of one initialisation on a 4 x 3 basin, 2 m deep.
struct sed_init_case : ::testing::Test {
    grid_geom g = testgrid::cart_grid({.nx = 4, .ny = 3, .depth = 2.0f, .geometry = false});
    hydro_params hp;
    flow_ctrl fc;
    struct_state st;
    run_control rc;
    wave_forcing wf;
    vec1<float> h = vec1<float>(static_cast<std::size_t>(g.ncells_total), 2.0f);
    bnd_state bs;
    sed_params sp;
    sed_state ss;

    void SetUp() override {
        sed_defaults(sp);
        sp.sed_on = true;
        rc.run_mode = 2;
    }
    // Classes given by their diameters (mm); two or more make a graded run.
    void classes(std::vector<float> d) {
        sp.nsed = static_cast<int>(d.size());
        sed_class_resize(sp);
        for (int k = 1; k <= sp.nsed; ++k) {
            sp.cls(k).diameter = d[static_cast<std::size_t>(k - 1)];
            sp.cls(k).diam_mode = 1;
        }
        if (sp.nsed >= 2) sp.single_size = false;
    }
    void init() { sed_init({g, hp, fc, st, rc, wf, h, bs}, sp, ss); }
};

// A group of a model-data file and the property arrays it holds.
struct prop_group {
    std::string path;
    std::vector<std::pair<std::string, std::vector<float>>> floats;
    std::vector<std::pair<std::string, std::vector<int>>> ints;
};

// Writes a model-data file: scalar datasets of one time step (one value per
// input cell) and groups of property arrays.
inline void write_model_data(const std::string& file,
                             const std::vector<std::pair<std::string, std::vector<float>>>& scalars,
                             const std::vector<prop_group>& groups = {}) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0) << file;
    for (const auto& [path, v] : scalars) {
        hid_t grp = -1;
        ko_create_scalar_dataset(f, path, "mm", "Hours", -1, grp, st);
        ASSERT_GE(st, 0) << path;
        ko_write_scalar_timestep(grp, 0.0, static_cast<int>(v.size()), v, st);
        ASSERT_GE(st, 0) << path;
        ko_close_group(grp, st);
    }
    for (const prop_group& pg : groups) {
        hid_t grp = -1;
        ko_create_generic_group(f, pg.path, grp, st);
        ASSERT_GE(st, 0) << pg.path;
        for (const auto& [name, v] : pg.floats) {
            ko_write_property_float(grp, name, static_cast<int>(v.size()), v, -1, st);
            ASSERT_GE(st, 0) << name;
        }
        for (const auto& [name, v] : pg.ints) {
            ko_write_property_int(grp, name, static_cast<int>(v.size()), v, -1, st);
            ASSERT_GE(st, 0) << name;
        }
        ko_close_group(grp, st);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

// n copies of v.
inline std::vector<float> same(int n, float v) {
    return std::vector<float>(static_cast<std::size_t>(n), v);
}

}  // namespace qel::sedtest
