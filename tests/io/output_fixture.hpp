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
