#include "struct_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "control/fatal.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "grid/cartesian_reader.hpp"
#include "structures/struct_card_values.hpp"
#include "structures/structures_cards.hpp"
#include "support/test_grids.hpp"

namespace qel::structtest {

namespace {

// Every test of this executable writes its diagnostic log into one temporary
// folder. Standard input is closed: no block reader may wait for it.
class diag_log_environment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = testgrid::fresh_temp_dir("struct_diag");
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        if (std::freopen("/dev/null", "r", stdin) == nullptr) FAIL() << "cannot close standard input";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

const auto* const diag_env = ::testing::AddGlobalTestEnvironment(new diag_log_environment);

std::vector<std::string> file_lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

}  // namespace

std::vector<std::string> read_cards(const std::string& text, struct_state& ss) {
    struct_default(ss);
    line_reader in = line_reader::from_text(text, "case.qecards");
    std::vector<std::string> unclaimed;
    while (in.next()) {
        const std::string name = first_word(in.line());
        if (name.empty() || is_comment_word(name)) continue;
        if (!struct_cards(name, in, ss)) unclaimed.push_back(name);
    }
    return unclaimed;
}

std::string fatal_text(const std::function<void()>& f) {
    try {
        f();
    } catch (const fatal& e) {
        return e.what();
    }
    return "no error";
}

std::vector<std::string> logged_lines(const std::function<void()>& f) {
    const auto before = file_lines(diag_file());
    f();
    const auto after = file_lines(diag_file());
    return std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
}

temp_dir::temp_dir() : dir_(testgrid::fresh_temp_dir("struct")) {}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

grid_geom cart_grid(int nx, int ny, const std::function<float(int)>& depth,
                    const std::vector<int>& inactive) {
    grid_geom g;
    testgrid::cart_input(g, std::vector<float>(static_cast<std::size_t>(nx), 10.0f),
                         std::vector<float>(static_cast<std::size_t>(ny), 10.0f), depth);
    for (const int k : inactive) g.celltype_full(k) = 0;
    cart_connectivity(g);
    return g;
}

}  // namespace qel::structtest
