#include "boundary/bnd_kinds.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "boundary/bnd_records.hpp"

namespace qel {
namespace {

// Two strings of every kind, appended in the reverse of the kind order;
// idcs = 10 code + place in the list.
bnd_state two_of_each() {
    bnd_state bs;
    for (int s = 1; s <= 2; ++s) {
        int code = 10;
        const auto add = [&](auto& r) { r.idcs = 10 * code-- + s; };
        add(bnd_tdbwsevel_add(bs));
        add(bnd_tdbwse_add(bs));
        add(bnd_nestwsevel_add(bs));
        add(bnd_nestwse_add(bs));
        add(bnd_xshore_add(bs));
        add(bnd_mwsevel_add(bs));
        add(bnd_mwse_add(bs));
        add(bnd_wse_add(bs));
        add(bnd_tide_add(bs));
        add(bnd_flux_add(bs));
    }
    return bs;
}

// Where strings share cells the later one has the last word: every
// consumer must see the kinds by code and each kind's strings in list
// order, whatever the order the cards gave them in.
TEST(BoundaryKinds, VisitorsTakeKindsByCodeAndStringsInListOrder) {
    const bnd_state bs = two_of_each();
    std::vector<int> seen, places;
    bnd_each_string(bs, [&](const auto& r, int s) {
        seen.push_back(r.idcs);
        places.push_back(s);
        EXPECT_EQ(static_cast<int>(bnd_kind_of<decltype(r)>), r.idcs / 10);
    });
    std::vector<int> expect, expect_places;
    for (int code = 1; code <= 10; ++code)
        for (int s = 1; s <= 2; ++s) {
            expect.push_back(10 * code + s);
            expect_places.push_back(s);
        }
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(places, expect_places);
    EXPECT_EQ(bnd_nstrings(bs), 20);
}

// Level strings are those with a level at their faces (wsebnd), flow
// strings the discharge and cross-shore ones; together every string once.
TEST(BoundaryKinds, LevelAndFlowStringsPartitionTheStrings) {
    bnd_state bs = two_of_each();
    std::vector<int> level, flow;
    bnd_each_level_string(bs, [&](auto& r) {
        EXPECT_TRUE(requires { r.wsebnd; }) << r.idcs;
        EXPECT_EQ(
            bnd_row_of<decltype(r)>::velocity, requires { r.ubnd0; })
            << r.idcs;
        level.push_back(r.idcs / 10);
    });
    bnd_each_flow_string(bs, [&](auto& r) {
        EXPECT_FALSE(requires { r.wsebnd; }) << r.idcs;
        flow.push_back(r.idcs / 10);
    });
    EXPECT_EQ(level, (std::vector<int>{2, 2, 3, 3, 4, 4, 5, 5, 7, 7, 8, 8, 9, 9, 10, 10}));
    EXPECT_EQ(flow, (std::vector<int>{1, 1, 6, 6}));
    EXPECT_EQ(bnd_nlevel_strings(bs), 16);
    EXPECT_EQ(bnd_nflow_strings(bs), 4);
}

// Every code of the enumeration has one row, found by its code, with a
// name of its own; a code outside the table finds none.
TEST(BoundaryKinds, EveryCodeHasOneRowWithItsOwnName) {
    std::set<std::string> names;
    int previous = 0;
    bnd_each_kind([&](auto row) {
        const int code = static_cast<int>(decltype(row)::kind);
        EXPECT_EQ(code, previous + 1);
        previous = code;
        names.insert(std::string(decltype(row)::name));
        int found = 0;
        EXPECT_TRUE(bnd_with_kind(decltype(row)::kind, [&](auto r) {
            ++found;
            EXPECT_EQ(decltype(r)::kind, decltype(row)::kind);
        }));
        EXPECT_EQ(found, 1);
    });
    EXPECT_EQ(previous, 10);
    EXPECT_EQ(names.size(), 10u);
    EXPECT_FALSE(bnd_with_kind(bnd_kind::none, [](auto) { FAIL(); }));
}

}  // namespace
}  // namespace qel
