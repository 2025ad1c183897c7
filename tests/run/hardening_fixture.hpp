#pragma once
// The table test of hostile and careless inputs: each row writes a card file
// (and what else it needs) in a fresh folder, runs qel, and checks the exit
// status, whole lines of the console and that every file the run reads is
// unchanged afterwards. Row tables instantiate the one test
// (Hardening.BadInputIsRefusedNamingWhatIsWrongAndNoInputChanges).
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace qel::runtest::hardening {

namespace fs = std::filesystem;

// A 4 x 3 grid of 100 m cells sloping from 1 m to 2.5 m deep; `widths`
// replaces the column widths block (to give it more values than its count),
// `flag` is every cell's activity.
inline std::string sloping_cart(const std::string& widths = "100\n100\n100\n100\n", int flag = 1) {
    std::string t = "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\nGRID_RESOLUTION_X_BEGIN\n" + widths +
                    "GRID_RESOLUTION_X_END\nGRID_RESOLUTION_Y_BEGIN\n100\n100\n100\nGRID_RESOLUTION_Y_END\n"
                    "GRID_DEPTHS_BEGIN\n";
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) t += std::to_string(1.0 + 0.5 * i) + "\n";
    t += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < 12; ++k) t += std::to_string(flag) + "\n";
    return t + "GRID_ACTIVITY_END\n";
}

inline void put(const fs::path& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
}

inline const std::string base_cards =
    "GRID_FILE g.cart\nHYDRO_TIMESTEP 60\nDURATION_RUN 0.1 hrs\nDRYING_DEPTH 0.05 m\nMANNINGS_N_CONSTANT "
    "0.025\n";

struct bad_input {
    std::string name;
    std::string before, after;  // card lines before and after the base cards
    int status;
    std::vector<std::string> lines;  // whole lines the console shows
    std::function<void(const fs::path&)> setup = {};
    std::string cards_override = {};  // the whole card file, when given
    std::string card_file = "c.qecards";
};

inline void PrintTo(const bad_input& c, std::ostream* os) {
    *os << c.name;
}

class Hardening : public qel::runtest::program_fixture, public ::testing::WithParamInterface<bad_input> {
protected:
    Hardening() : program_fixture("qel_hard_") {}

    // Every regular file of the folder with its content.
    std::map<std::string, std::string> snapshot() const { return files_in(dir_, false); }
};

}  // namespace qel::runtest::hardening
