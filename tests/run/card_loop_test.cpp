#include "run/card_loop.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/fatal.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"

namespace qel {
namespace {

namespace fs = std::filesystem;

// What the test modules saw: "<module>:<name>" for every offer, and the
// values read by the block module.
std::vector<std::string> offers;
std::vector<std::string> block_values;

// Claims by exact, case-sensitive name. SHARED_CARD is also claimed by second_module, so whichever
// stands first in the chain gets it.
bool first_module(std::string_view name, line_reader&, model&) {
    offers.push_back("first:" + std::string(name));
    return name == "FIRST_CARD" || name == "SHARED_CARD";
}
bool second_module(std::string_view name, line_reader&, model&) {
    offers.push_back("second:" + std::string(name));
    return name == "SECOND_CARD" || name == "SHARED_CARD";
}
// Claims BLOCK_BEGIN and reads the lines up to BLOCK_END itself.
bool block_module(std::string_view name, line_reader& in, model&) {
    // The offer is recorded before the name is tested, so refused cards show up in the record too.
    offers.push_back("block:" + std::string(name));
    if (name != "BLOCK_BEGIN") return false;
    while (in.next() && card_name_of(in.line()) != "BLOCK_END") block_values.push_back(in.line());
    // The reader now stands on BLOCK_END, or at the end of the input if that line never came; the
    // block counts as claimed either way.
    return true;
}

constexpr card_module test_chain[] = {{"first", first_module}, {"second", second_module}, {"block", block_module}};

class CardLoop : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("qel_cards_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        diag_set_file((dir_ / "QEL_DIAG.txt").string());
        diag_set_console_input(nullptr, false);
        // These two are globals, so entries from an earlier test in the same process would
        // otherwise remain.
        offers.clear();
        block_values.clear();
        m_ = std::make_unique<model>();
    }
    void TearDown() override {
        // The log is pointed away from the folder before the folder is deleted.
        diag_set_file("QEL_DIAG.txt");
        fs::remove_all(dir_);
    }

    std::string write(const std::string& text) {
        const fs::path p = dir_ / "case.qecards";
        std::ofstream(p) << text;
        return p.string();
    }

    int loop(const std::string& text, std::string* console = nullptr) {
        const std::string file = write(text);
        std::ostringstream out;
        auto* old = std::cout.rdbuf(out.rdbuf());
        const int n = card_loop(file, test_chain, *m_);
        std::cout.rdbuf(old);
        if (console) *console = out.str();
        return n;
    }

    std::vector<std::string> log_lines() const {
        std::ifstream in(dir_ / "QEL_DIAG.txt");
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    fs::path dir_;
    std::unique_ptr<model> m_;
};

TEST_F(CardLoop, CardsGoToTheFirstModuleOfTheChainThatClaimsThem) {
    EXPECT_EQ(loop("SECOND_CARD 1\nSHARED_CARD 2\n"), 0);
    // No "second:SHARED_CARD" follows, because the first claim ends the offers for that card.
    EXPECT_EQ(offers, (std::vector<std::string>{"first:SECOND_CARD", "second:SECOND_CARD", "first:SHARED_CARD"}));
}

TEST_F(CardLoop, UnclaimedCardsAreReportedOnTheConsoleAndInTheLogAndTheRunGoesOn) {
    std::string console;
    // The lower-case second_card matches no module, so two of the three cards are unclaimed.
    EXPECT_EQ(loop("UNKNOWN_CARD 3 m\nsecond_card 1\nFIRST_CARD\n", &console), 2);
    // each where it stands, then all of them in one warning after the loop
    EXPECT_EQ(console,
              " UNKNOWN_CARD not found\n second_card not found\n\nWARNING: Cards not recognised:\n"
              "  UNKNOWN_CARD   line 1\n  second_card   line 2\n\n");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{" UNKNOWN_CARD not found", " second_card not found", "",
                                                     "WARNING: Cards not recognised:", "  UNKNOWN_CARD   line 1",
                                                     "  second_card   line 2", ""}));
    EXPECT_EQ(offers.back(), "first:FIRST_CARD");
}

TEST_F(CardLoop, CommentsAndEmptyLinesAreSkippedAndEndParametersEndsTheCards) {
    // LATE_CARD would raise the count to 1 if it were read, as no module claims it.
    EXPECT_EQ(loop("! a comment\n\n   \n# another\n#FIRST_CARD\nFIRST_CARD\nEND_PARAMETERS\nLATE_CARD\n"), 0);
    EXPECT_EQ(offers, (std::vector<std::string>{"first:FIRST_CARD"}));
}

TEST_F(CardLoop, AFileWithoutEndParametersIsReadToItsEnd) {
    // LAST_CARD has no newline after it and must still be counted.
    EXPECT_EQ(loop("FIRST_CARD\nLAST_CARD"), 1);
}

TEST_F(CardLoop, CardsPastAThousandLinesAreStillRead) {
    std::string text;
    for (int k = 0; k < 1500; ++k) text += "! comment line\n";
    text += "LATE_CARD 1\nSECOND_CARD\n";
    std::string console;
    EXPECT_EQ(loop(text, &console), 1);
    EXPECT_EQ(console, " LATE_CARD not found\n\nWARNING: Cards not recognised:\n  LATE_CARD   line 1501\n\n");
    EXPECT_EQ(offers.back(), "second:SECOND_CARD");
}

TEST_F(CardLoop, ABlockReadByAModuleIsNotOfferedAgain) {
    // A count of 0 shows the loop resumed after BLOCK_END, since VALUE_ONE and VALUE_TWO would
    // have gone unclaimed.
    EXPECT_EQ(loop("BLOCK_BEGIN\nVALUE_ONE 1\nVALUE_TWO 2\nBLOCK_END\nFIRST_CARD\n"), 0);
    EXPECT_EQ(block_values, (std::vector<std::string>{"VALUE_ONE 1", "VALUE_TWO 2"}));
    EXPECT_EQ(offers.back(), "first:FIRST_CARD");
}

TEST_F(CardLoop, CardNameIsTheFirstTokenCutToThirtySevenCharacters) {
    EXPECT_EQ(card_name_of("  HYDRO_TIMESTEP 60 sec"), "HYDRO_TIMESTEP");
    EXPECT_EQ(card_name_of("GRID_FILE,grid.cart"), "GRID_FILE");
    EXPECT_EQ(card_name_of(std::string(40, 'A') + " 1"), std::string(37, 'A'));
    EXPECT_EQ(card_name_of(""), "");
}

TEST_F(CardLoop, VersionCardIsReadAmongTheCardsTheLastOneCounting) {
    std::string text = "FIRST_CARD\n";
    for (int k = 0; k < 1200; ++k) text += "! filler\n";
    // 5.0 replaces 4.1, while 9.9 stands after END_PARAMETERS and must not count.
    text += "QEL_VERSION 4.1\nQEL_VERSION 5.0\nEND_PARAMETERS\nQEL_VERSION 9.9\n";
    card_version_scan(write(text), m_->run);
    EXPECT_FLOAT_EQ(m_->run.input_version, 5.0f);
}

TEST_F(CardLoop, VersionCardWithoutANumberEndsTheRun) {
    const std::string file = write("QEL_VERSION four\n");
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    EXPECT_THROW(card_version_scan(file, m_->run), fatal);
    std::cout.rdbuf(old);
}

TEST_F(CardLoop, FlowChainOffersCardsToTheModulesInTheirFixedOrder) {
    std::vector<std::string> names;
    for (const card_module& mod : flow_card_chain()) names.emplace_back(mod.module);
    // Order matters here, because a card claimed by two modules goes to the earlier one.
    EXPECT_EQ(names, (std::vector<std::string>{"steering", "grid", "hydrodynamics", "boundaries", "structures",
                                               "friction", "hot start", "sediment", "salinity", "meteorology",
                                               "roller", "output", "debug", "gradients", "statistics"}));
}

TEST_F(CardLoop, FlowChainClaimsTheVersionAndSteeringCardsSilently) {
    const std::string file = write("QEL_VERSION 4.1\nSTEERING_INTERVAL 3 hrs\nHYDRO_TIMESTEP 30 sec\n");
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    EXPECT_EQ(card_loop(file, flow_card_chain(), *m_), 0);
    std::cout.rdbuf(old);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(m_->ctrl.dtime_base, 30.0);
}

}  // namespace
}  // namespace qel
