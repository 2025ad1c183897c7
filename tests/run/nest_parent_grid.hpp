#pragma once
// Parent grids of the nesting end-to-end tests: a model-data grid of ni x nj
// square cells of 100 m (cell (i, j) spans 100 (i - 1) .. 100 i in x and
// likewise in y), every cell active, the depth of each cell given by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel::runtest {

// depth(j): bed depth (positive down) of the cells of row j.
template <class Depth>
void write_parent_grid(const std::string& file, int ni, int nj, Depth depth_of_row) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grid = -1, props = -1, depth = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0);
    ko_create_generic_group(f, "Grid", grid, st);
    std::vector<float> ci, cj;
    for (int i = 1; i <= ni; ++i) ci.push_back(100.0f * static_cast<float>(i));
    for (int j = 1; j <= nj; ++j) cj.push_back(100.0f * static_cast<float>(j));
    ko_write_property_float(grid, "CoordsI", ni, ci, -1, st);
    ko_write_property_float(grid, "CoordsJ", nj, cj, -1, st);
    ko_create_property_group(grid, props, st);
    const std::vector<int> types(static_cast<std::size_t>(ni * nj), 1);
    ASSERT_GE(koWritePropertyInt(props, "CellTypes", ni * nj, types.data(), -1), 0);
    ko_create_scalar_dataset(f, "Grid/Datasets/Depth", "m", "Hours", -1, depth, st);
    ASSERT_GE(st, 0);
    std::vector<float> d;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) d.push_back(static_cast<float>(depth_of_row(j)));
    ko_write_scalar_timestep(depth, 0.0, ni * nj, d, st);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

}  // namespace qel::runtest
