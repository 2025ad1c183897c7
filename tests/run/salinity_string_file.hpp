// A boundary-ID file of the end-to-end tests: one cell string with its
// salinity series.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_properties.hpp"

namespace qel::runtest {

// The model-data file `file` with group `name`: the string's cells and the
// salinity `sal` (ppt) at `times` (h).
inline void write_salinity_string(const std::filesystem::path& file, const std::string& name,
                                  const std::vector<int>& cells, const std::vector<float>& times,
                                  const std::vector<float>& sal) {
    int st = 0;
    qel::ko_initialize(st);
    hid_t f = -1;
    qel::ko_create_file(file.string(), 1, f, st);
    ASSERT_GE(st, 0);
    hid_t g = -1;
    qel::ko_create_generic_group(f, name, g, st);
    ASSERT_GE(st, 0);
    ASSERT_GE(qel::koWritePropertyInt(g, "Cells", static_cast<int>(cells.size()), cells.data(), -1), 0);
    qel::ko_write_property_float(g, "Sal_Times", static_cast<int>(times.size()), times, -1, st);
    qel::ko_write_property_float(g, "Salinity", static_cast<int>(sal.size()), sal, -1, st);
    qel::ko_close_group(g, st);
    qel::ko_close_file(f, st);
}

}  // namespace qel::runtest
