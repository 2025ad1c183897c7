#include "grid_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

namespace {

// Every test of this executable writes its diagnostic log into one temporary
// folder, never into the source tree or the working folder.
class diag_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = fresh_temp_dir("grid_diag");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new diag_log_environment);

}  // namespace

std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

std::filesystem::path fresh_temp_dir(const std::string& tag) { return testgrid::fresh_temp_dir(tag); }

grid_geom cart_grid(const std::vector<float>& widths, const std::vector<float>& heights,
                    const std::vector<int>& inactive) {
    grid_geom g;
    testgrid::cart_input(g, widths, heights, [](int k) { return 1.0f + 0.1f * k; });
    for (int k : inactive) g.celltype_full(k) = 0;
    cart_connectivity(g);
    return g;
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
        f << id_base + static_cast<int>(k) << ' ' << t.x << ' ' << t.y << ' ' << t.dx << ' ' << t.dy;
        for (int s : t.nbr) f << ' ' << s;
        f << ' ' << t.depth << '\n';
    }
}

}  // namespace qel::test
