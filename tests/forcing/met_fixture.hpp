#pragma once
// Scratch folders, files and small grids of the meteorological tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "control/fatal.hpp"
#include "control/messages.hpp"
#include "grid/grid_geom.hpp"
#include "support/test_grids.hpp"

namespace qel::mettest {

// Each test writes its files and its diagnostic log into its own folder
// and keeps the console quiet.
class MetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("met");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        saved_ = std::cout.rdbuf(console_.rdbuf());
    }
    void TearDown() override {
        std::cout.rdbuf(saved_);
        diag_set_file("QEL_DIAG.txt");
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    std::string folder() const { return dir_.string() + "/"; }
    std::filesystem::path dir_;
    std::ostringstream console_;
    std::streambuf* saved_ = nullptr;
};

// The message lines a call ended the run with, or "no error".
template <class F>
std::string fatal_text(F&& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

inline ::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << text << "\" does not hold \"" << part << '"';
}

// Active cells at the given centres, no ghosts.
inline grid_geom point_grid(const std::vector<std::pair<float, float>>& centres) {
    grid_geom g;
    g.ncells = static_cast<int>(centres.size());
    g.ncells_total = g.ncells;
    g.x.assign(g.ncells, 0.0f);
    g.y.assign(g.ncells, 0.0f);
    g.areap.assign(g.ncells, 1.0f);
    for (int i = 1; i <= g.ncells; ++i) {
        g.x(i) = centres[static_cast<std::size_t>(i - 1)].first;
        g.y(i) = centres[static_cast<std::size_t>(i - 1)].second;
    }
    return g;
}

}  // namespace qel::mettest
