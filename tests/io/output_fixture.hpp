#pragma once
// Shared fixture of the output tests: a fresh temporary folder that also
// holds the diagnostic log, a card reader that offers every line to the
// output cards as the card loop does, and small file helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "io/output_cards.hpp"
#include "kolf/kolf_model.hpp"
#include "support/test_grids.hpp"

namespace qel::outtest {

using Lines = std::vector<std::string>;

inline Lines file_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    Lines out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline Lines text_lines(const std::string& text) {
    std::istringstream in(text);
    Lines out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A model-data file that holds no dataset group under the simulation label
// (a file begun afresh).
inline bool empty_model_data_file(const std::filesystem::path& p, const std::string& label = "Simulation") {
    hid_t f = -1, g = -1;
    int st = 0;
    ko_open_file(p.string(), readonly, f, st);
    if (st < 0) return false;
    ko_open_group(f, label, g, st);
    const bool has_label = st >= 0;
    if (has_label) ko_close_group(g, st);
    ko_close_file(f, st);
    return !has_label;
}

// A model-data file of an earlier run at p (a group of the simulation
// label in it); returns its bytes, to see that it is kept as it is.
inline std::string earlier_run_file(const std::filesystem::path& p) {
    hid_t f = -1, g = -1;
    int st = 0;
    std::filesystem::remove(p);
    ko_create_file(p.string(), readwrite, f, st);
    EXPECT_GE(st, 0) << p;
    ko_create_generic_group(f, "Simulation", g, st);
    EXPECT_GE(st, 0) << p;
    ko_close_group(g, st);
    ko_close_file(f, st);
    return file_text(p);
}

// The cell numbering of the small grid of the output tests: 3 x 2 input
// cells, input cell 2 inactive, so five active cells in input order. The
// cell positions and fields are each test's own.
inline void three_by_two_numbering(grid_geom& g) {
    g.ncells_full = 6;
    g.ncells = 5;
    g.ncells_total = 5;
    g.full2act = vec1<int>{1, 0, 2, 3, 4, 5};
}

class OutputTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("output");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(&keys_, false);
        output_defaults(oc_);
    }
    void TearDown() override {
        diag_set_console_input(nullptr, false);
        diag_set_file("QEL_DIAG.txt");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Offers each card line to output_cards; returns the unclaimed names.
    Lines cards(const std::string& text) {
        line_reader in = line_reader::from_text(text, "test.qecards");
        Lines unclaimed;
        while (in.next()) {
            free_reader r(in.line());
            std::string name;
            if (r.read(name) != read_status::ok || name.empty()) continue;
            if (name.size() > 37) name.resize(37);
            if (!output_cards(name, in, oc_)) unclaimed.push_back(name);
        }
        return unclaimed;
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    std::istringstream keys_;
    output_ctl oc_;
};

}  // namespace qel::outtest
