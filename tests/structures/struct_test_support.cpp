/*
 * Feeds card text to struct_cards from memory and picks out what a call adds to the diagnostic
 * log. read_cards resets the state first, so a second call on the same state replaces the earlier
 * cards; logged_lines reads the log file before and after the call.
 */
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
#include "support/test_files.hpp"
#include "support/test_grids.hpp"

namespace qel::structtest {

namespace {

// Registered during static initialisation, before the tests run; GoogleTest owns the environment
// and deletes it.
const auto* const diag_env =
    ::testing::AddGlobalTestEnvironment(new testfiles::diag_log_environment("struct", true));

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

std::vector<std::string> logged_lines(const std::function<void()>& f) {
    const auto before = file_lines(diag_file());
    f();
    const auto after = file_lines(diag_file());
    // Skips as many lines as the log held before f, so the log may only grow while f runs.
    return std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
}

}  // namespace qel::structtest
