/*
 * Implements the grid tests' helpers, mostly as thin layers over the shared test support. The
 * layout helper adds a depth rule, and the file writer puts out two heading lines and then one
 * record per cell.
 */
#include "grid_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

namespace {

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment, so nothing here deletes it.
const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("grid"));

}  // namespace

std::filesystem::path fresh_temp_dir(const std::string& tag) {
    return testgrid::fresh_temp_dir(tag);
}

vec1<tel_cell> tel_layout(int nx, int ny, float h, int i0, int i1, int j0, int j1,
                          const std::vector<std::pair<int, int>>& dry) {
    // Dry coarse cells are inactive; the others deepen by 1 cm per record laid before them.
    return testgrid::tel_layout(nx, ny, h, i0, i1, j0, j1, [&dry](int i, int j, std::size_t first) {
        const bool is_dry = std::find(dry.begin(), dry.end(), std::make_pair(i, j)) != dry.end();
        return is_dry ? -999.0 : 2.0 + 0.01 * static_cast<double>(first);
    });
}

void write_tel_file(const std::filesystem::path& file, const vec1<tel_cell>& cells, int id_base) {
    std::ofstream f(file);
    f << "Telescoping grid written by the tests\n";
    f << "0.0 0.0 0.0 " << cells.size() << "\n";
    f.precision(9);
    for (std::size_t k = 1; k <= cells.size(); ++k) {
        const auto& t = cells(static_cast<std::ptrdiff_t>(k));
        // Only the record's own id is shifted by id_base, so base 100 gives the third record id
        // 103; neighbour numbers go out as stored.
        f << id_base + static_cast<int>(k) << ' ' << t.x << ' ' << t.y << ' ' << t.dx << ' ' << t.dy;
        for (int s : t.nbr) f << ' ' << s;
        f << ' ' << t.depth << '\n';
    }
}

}  // namespace qel::test
