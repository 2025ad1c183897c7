#pragma once
// A card-file fixture of the boundary tests: a temporary folder holding a
// boundary-ID file, curve files and parent files, and a reader that offers
// every card of a card text to the boundary card routine as the card loop
// does.
#include <string>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "boundary_test_support.hpp"
#include "control/run_control.hpp"

namespace qel::bndtest {

struct card_case {
    temp_dir dir;
    run_control rc;
    bnd_state bs;
    std::vector<std::string> unclaimed;  // card names no boundary card claimed
    std::string console;                 // console output of the last read

    card_case();
    // Reads the card text; the folder's files are found by name.
    void read(const std::string& text);
    // The same, resolving the values that wait for the end of the card file
    // for a run starting on 1 January of `year` with grid angle `angle`.
    void read_resolved(const std::string& text, int year = 2000, float angle = 0.0f);
};

// A boundary block on string `id` of str.bid around the lines `body`.
inline std::string boundary_block(const std::string& body, int id = 3) {
    return "BOUNDARY_BEGIN\nCELLSTRING str.bid " + std::to_string(id) + "\n" + body + "BOUNDARY_END\n";
}

}  // namespace qel::bndtest
