#include "grid_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"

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

std::filesystem::path fresh_temp_dir(const std::string& tag) {
    std::random_device rd;
    for (;;) {
        auto p = std::filesystem::temp_directory_path() / ("qel_" + tag + "_" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) return p;
    }
}

grid_geom cart_grid(const std::vector<float>& widths, const std::vector<float>& heights,
                    const std::vector<int>& inactive) {
    grid_geom g;
    g.ncells_i = static_cast<int>(widths.size());
    g.ncells_j = static_cast<int>(heights.size());
    g.ncells_full = g.ncells_i * g.ncells_j;
    g.coords_i.assign(widths.size(), 0.0f);
    g.coords_j.assign(heights.size(), 0.0f);
    float s = 0.0f;
    for (int i = 1; i <= g.ncells_i; ++i) g.coords_i(i) = s += widths[i - 1];
    s = 0.0f;
    for (int j = 1; j <= g.ncells_j; ++j) g.coords_j(j) = s += heights[j - 1];
    g.celltype_full.assign(g.ncells_full, 1);
    g.depth_full.assign(g.ncells_full, 0.0f);
    for (int k = 1; k <= g.ncells_full; ++k) g.depth_full(k) = 1.0f + 0.1f * k;
    for (int k : inactive) g.celltype_full(k) = 0;
    cart_connectivity(g);
    return g;
}

vec1<tel_cell> tel_layout(int nx, int ny, float h, int i0, int i1, int j0, int j1,
                          const std::vector<std::pair<int, int>>& dry) {
    std::vector<tel_cell> c;
    for (int j = 1; j <= ny; ++j) {
        for (int i = 1; i <= nx; ++i) {
            const double xc = (i - 0.5) * h, yc = (j - 0.5) * h;
            const bool is_dry = std::find(dry.begin(), dry.end(), std::make_pair(i, j)) != dry.end();
            const double depth = is_dry ? -999.0 : 2.0 + 0.01 * static_cast<double>(c.size());
            if (i >= i0 && i <= i1 && j >= j0 && j <= j1) {
                for (int q = 0; q < 4; ++q) {
                    tel_cell t;
                    t.x = xc + (q % 2 == 0 ? -0.25 : 0.25) * h;
                    t.y = yc + (q < 2 ? -0.25 : 0.25) * h;
                    t.dx = t.dy = h / 2.0;
                    t.depth = depth;
                    c.push_back(t);
                }
            } else {
                tel_cell t;
                t.x = xc, t.y = yc, t.dx = t.dy = h, t.depth = depth;
                c.push_back(t);
            }
        }
    }
    // Neighbours from the geometry: cells whose sides touch along a stretch
    // of positive length. Slots per side: the first of two along the
    // clockwise order, a lone neighbour in the side's first slot.
    const double eps = 1e-6 * h;
    for (std::size_t a = 0; a < c.size(); ++a) {
        std::vector<std::pair<double, int>> side[5];
        for (std::size_t b = 0; b < c.size(); ++b) {
            if (a == b) continue;
            const auto &p = c[a], &q = c[b];
            const double ox =
                std::min(p.x + p.dx / 2, q.x + q.dx / 2) - std::max(p.x - p.dx / 2, q.x - q.dx / 2);
            const double oy =
                std::min(p.y + p.dy / 2, q.y + q.dy / 2) - std::max(p.y - p.dy / 2, q.y - q.dy / 2);
            const int id = static_cast<int>(b) + 1;
            if (ox > eps && std::fabs((q.y - q.dy / 2) - (p.y + p.dy / 2)) < eps)
                side[1].push_back({q.x, id});
            if (oy > eps && std::fabs((q.x - q.dx / 2) - (p.x + p.dx / 2)) < eps)
                side[2].push_back({-q.y, id});
            if (ox > eps && std::fabs((q.y + q.dy / 2) - (p.y - p.dy / 2)) < eps)
                side[3].push_back({-q.x, id});
            if (oy > eps && std::fabs((q.x + q.dx / 2) - (p.x - p.dx / 2)) < eps)
                side[4].push_back({q.y, id});
        }
        for (int s = 1; s <= 4; ++s) {
            std::sort(side[s].begin(), side[s].end());
            for (std::size_t m = 0; m < side[s].size(); ++m) c[a].nbr[2 * (s - 1) + m] = side[s][m].second;
        }
    }
    vec1<tel_cell> out(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) out(static_cast<std::ptrdiff_t>(k) + 1) = c[k];
    return out;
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
