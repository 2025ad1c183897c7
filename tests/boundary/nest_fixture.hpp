#pragma once
// Files of a parent simulation of this model, written with the model's own
// model-data library: a Cartesian grid (CoordsI, CoordsJ in "Grid",
// CellTypes in "Grid/PROPERTIES") and scalar or vector solutions with one
// time step per listed time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel::nesttest {

inline std::vector<float> running_sum(const std::vector<float>& sizes) {
    std::vector<float> e;
    float s = 0.0f;
    for (float w : sizes) e.push_back(s += w);
    return e;
}

inline void write_parent_grid(const std::string& file, const std::vector<float>& widths,
                              const std::vector<float>& heights, const std::vector<int>& types) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, grid = -1, props = -1;
    ko_create_file(file, 1, f, st);
    ASSERT_GE(st, 0);
    ko_create_generic_group(f, "Grid", grid, st);
    ASSERT_GE(st, 0);
    const std::vector<float> ci = running_sum(widths), cj = running_sum(heights);
    ko_write_property_float(grid, "CoordsI", static_cast<int>(ci.size()), ci, -1, st);
    ASSERT_GE(st, 0);
    ko_write_property_float(grid, "CoordsJ", static_cast<int>(cj.size()), cj, -1, st);
    ASSERT_GE(st, 0);
    ko_create_property_group(grid, props, st);
    ASSERT_GE(st, 0);
    ASSERT_GE(koWritePropertyInt(props, "CellTypes", static_cast<int>(types.size()), types.data(), -1), 0);
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

// values(t, k): value of point k (from 1) at time t; components 1 or 2
// (pairs stored together).
inline void write_solution(const std::string& file, const std::string& path, const std::vector<double>& times,
                           int npts, int components,
                           const std::function<float(double t, int k, int comp)>& value) {
    int st = 0;
    ko_initialize(st);
    hid_t f = -1, g = -1;
    ko_open_or_create_file(file, f, st);
    ASSERT_GE(st, 0);
    if (components == 1)
        ko_create_scalar_dataset(f, path, "m", "Hours", -1, g, st);
    else
        ko_create_vector_dataset(f, path, "m/s", "Hours", -1, g, st);
    ASSERT_GE(st, 0);
    for (double t : times) {
        std::vector<float> v;
        for (int k = 1; k <= npts; ++k)
            for (int c = 1; c <= components; ++c) v.push_back(value(t, k, c));
        if (components == 1)
            ko_write_scalar_timestep(g, t, npts, v, st);
        else
            ko_write_vector_timestep(g, t, npts, 2, v, st);
        ASSERT_GE(st, 0);
    }
    ko_close_file(f, st);
    ASSERT_GE(st, 0);
}

}  // namespace qel::nesttest
