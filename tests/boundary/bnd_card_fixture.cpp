/*
 * Builds a temporary folder with the files that card texts refer to, runs those texts through the
 * boundary card routine, and collects what it prints and which card names it declines. A read
 * first resets the boundary state to its defaults, while the folder and the run control carry over
 * between reads of one case. Resolving is a second step on the state a read leaves, so its output
 * is appended to the console text.
 */
#include "bnd_card_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "boundary/bnd_card_values.hpp"
#include "boundary/boundary_cards.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"

namespace qel::bndtest {

card_case::card_case() {
    // The name x only serves to get the folder's path; no such file is written.
    rc.flow_path = split_path(dir.file("x")).folder;
    rc.mp_file = dir.file("case_mp.h5");
    dir.write("str.bid", "1\n2\n1 2\n");
    dir.write("tide.xys", "");
    dir.write("wse.tsd", "");
    dir.write("vel.tsd", "");
    dir.write("q.xys", "");
    dir.write("coarse_grid.h5", "");
    dir.write("coarse_grid.qecards", "");
    dir.write("outer.qecards", "");
    dir.write("outer_grid.h5", "");
}

namespace {

// Runs in the case's folder: names on the cards that are tested as written
// (parent grid and control files) are found there.
class in_folder {
public:
    explicit in_folder(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // Runs on a fatal card too, so a later test does not start in this case's folder.
    ~in_folder() { std::filesystem::current_path(old_); }
    in_folder(const in_folder&) = delete;
    in_folder& operator=(const in_folder&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace

void card_case::read(const std::string& text) {
    const in_folder here(split_path(dir.file("x")).folder);
    bnd_default(bs);
    unclaimed.clear();
    line_reader in = line_reader::from_text(text, "case.qecards");
    testing::internal::CaptureStdout();
    try {
        while (in.next()) {
            const std::string name = bnd_detail::first_token(in.line());
            if (name.empty() || bnd_detail::is_comment(name)) continue;
            if (!bnd_cards(name, in, rc, bs)) unclaimed.push_back(name);
        }
    } catch (...) {
        // The capture has to end here as well: GoogleTest allows one stdout capture at a time, and
        // the next read would start a second.
        console = testing::internal::GetCapturedStdout();
        throw;
    }
    console = testing::internal::GetCapturedStdout();
}

void card_case::read_resolved(const std::string& text, int year, float angle) {
    read(text);
    testing::internal::CaptureStdout();
    bnd_cards_resolve(year, julian_date(year, 1, 1, 0, 0, 0), angle, bs);
    console += testing::internal::GetCapturedStdout();
}

}  // namespace qel::bndtest
