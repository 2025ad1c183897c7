#pragma once
// Shared pieces of the friction, eddy-viscosity, vegetation and bedform
// tests: a Cartesian case with its flow and friction state, card files held
// in memory, and a diagnostic log in a fresh temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "hydro/flow_state_alloc.hpp"
#include "hydro/friction_settings.hpp"
#include "support/test_grids.hpp"

namespace qel::test {

// Lists the regular cells of a test grid (the cell-to-face interpolation
// walks that list).
inline void list_regular_cells(grid_geom& g) {
    g.ncells_regular = g.ncells;
    g.cells_regular.assign(static_cast<std::size_t>(g.ncells), 0);
    for (int i = 1; i <= g.ncells; ++i) g.cells_regular(i) = i;
}

// A Cartesian grid of flat water of the given depth, every cell wet and at
// rest, with the friction arrays of the default (dynamic) method.
struct flow_case {
    grid_geom g;
    hydro_params hp;
    flow_ctrl fc;
    flow_state fs;
    fric_params fp;
    fric_state fr;
    vec1<float> d50, d90;

    flow_case(int nx, int ny, float depth, float dx = 10.0f)
        : g(testgrid::cart_grid({.nx = nx, .ny = ny, .dx = dx, .dy = dx, .depth = depth})) {
        list_regular_cells(g);
        fc.dtime = 1.0f;
        hydro_alloc(g, hp, fc, fs);
        for (int i = 1; i <= g.ncells_total; ++i) fs.h(i) = depth;
        init_friction();
    }
    void init_friction() { fric_init(g, fp, fr, {}, false, d50, d90); }
};

// Feeds every line of a card file held in memory to `offer` (card name,
// reader), as the card loop does; returns the names nobody claimed.
template <class Offer>
std::vector<std::string> run_cards(const std::string& text, Offer offer) {
    line_reader cards = line_reader::from_text(text, "test.cmcards");
    std::vector<std::string> unclaimed;
    while (cards.next()) {
        std::istringstream words(cards.line());
        std::string name;
        if (!(words >> name)) continue;
        if (!offer(name, cards)) unclaimed.push_back(name);
    }
    return unclaimed;
}

// Messages of the test go to a log in a fresh folder; the key wait reads a
// console that is not a terminal.
class diag_log_fixture : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_friction_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
        log_ = dir_ / "QEL_DIAG.txt";
        diag_set_file(log_.string());
        diag_set_console_input(&keys_, false);
    }
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    std::vector<std::string> log_lines() const {
        std::ifstream f(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path dir_;
    std::filesystem::path log_;
    std::istringstream keys_;
};

}  // namespace qel::test
