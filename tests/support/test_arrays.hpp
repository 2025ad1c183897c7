#pragma once
// Comparison of two result arrays entry by entry, for tests that check that
// two ways of computing a field (one thread and a team, one region and
// separate passes) give the same values.
#include <gtest/gtest.h>

#include <cstddef>

namespace qel::testarrays {

// Same size and every entry equal (vec1 or mat1, by storage order); the
// first entry that differs is reported with `what` and stops the check.
template <class A>
void expect_same(const A& a, const A& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t j = 0; j < a.size(); ++j) ASSERT_EQ(a.data()[j], b.data()[j]) << what << " entry " << j;
}

}  // namespace qel::testarrays
