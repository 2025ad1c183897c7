#include "bnd_card_fixture.hpp"

#include <gtest/gtest.h>

#include "boundary/bnd_card_values.hpp"
#include "boundary/boundary_cards.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"

namespace qel::bndtest {

card_case::card_case() {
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

void card_case::read(const std::string& text) {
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
