#pragma once
// Helpers shared by the grid tests: small grids built in memory, a
// telescoping file writer, and the text of the fatal error a call ends with.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grid/grid_geom.hpp"
#include "grid/telescoping_reader.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

using testfiles::fatal_text;

// A fresh folder under the system's temporary folder, removed by the caller.
std::filesystem::path fresh_temp_dir(const std::string& tag);

// Depth of input cell k of the grid tests' Cartesian grids (1 + k/10), so
// that every cell's depth tells which input cell it came from.
inline float input_depth(int k) {
    return 1.0f + 0.1f * k;
}

// A telescoping layout: a coarse nx x ny grid of square cells of size h whose
// coarse cells inside the block [i0, i1] x [j0, j1] (1-based, inclusive) are
// split into four, and whose coarse cells listed in dry (column, row pairs)
// are inactive. Neighbour slots are found from the geometry.
vec1<tel_cell> tel_layout(int nx, int ny, float h, int i0, int i1, int j0, int j1,
                          const std::vector<std::pair<int, int>>& dry = {});

// Writes a telescoping file for the records (ids as given by id_base + position).
void write_tel_file(const std::filesystem::path& file, const vec1<tel_cell>& cells, int id_base = 0);

}  // namespace qel::test
