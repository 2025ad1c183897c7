#include "control/array1.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using qel::mat1;
using qel::vec1;

TEST(Array1, VectorIsOneBasedAndResizeKeepsValues) {
    vec1<float> a(3, 2.0f);
    a(1) = 1.0f;
    a(3) = 3.0f;
    EXPECT_EQ(a.data()[0], 1.0f);
    EXPECT_EQ(a.data()[2], 3.0f);
    a.resize(5, -1.0f);
    EXPECT_EQ(a(1), 1.0f);
    EXPECT_EQ(a(3), 3.0f);
    EXPECT_EQ(a(4), -1.0f);
    vec1<float> b = a;
    b(1) = 9.0f;
    EXPECT_EQ(a(1), 1.0f);
}

TEST(Array1, MatrixIsColumnMajorWithFirstIndexFastest) {
    mat1<int> m(4, 3, 0);
    m(2, 1) = 21;
    m(1, 2) = 12;
    m(4, 3) = 43;
    EXPECT_EQ(m.data()[1], 21);
    EXPECT_EQ(m.data()[4], 12);
    EXPECT_EQ(m.data()[11], 43);
    EXPECT_EQ(m.column(2)[0], 12);
}

TEST(Array1, BoolVectorHoldsAddressableFlags) {
    vec1<bool> w(10, false);
    bool* p = &w(5);
    *p = true;
    EXPECT_TRUE(w(5));
    EXPECT_FALSE(w(6));
}

// Blocks of 2 MiB and more are mapped by themselves; they must behave like
// any other: zeroed when asked for 0, set otherwise, values kept over a
// resize in either direction across the size, copies independent, and the
// blocks released one after another without fault.
TEST(Array1, LargeBlocksStartZeroedAndKeepTheirValues) {
    const std::size_t big = (std::size_t{2} << 20) / sizeof(float) + 3;  // just above the size
    vec1<float> z(big, 0.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z.data()) % (std::size_t{2} << 20), 0u);
    bool all_zero = true;
    for (float v : z) all_zero = all_zero && v == 0.0f;
    EXPECT_TRUE(all_zero);

    vec1<float> a(100, 1.5f);
    a(100) = 7.0f;
    a.resize(big, -2.0f);  // small to mapped: the 100 values kept, the rest set
    EXPECT_EQ(a(1), 1.5f);
    EXPECT_EQ(a(100), 7.0f);
    EXPECT_EQ(a(101), -2.0f);
    EXPECT_EQ(a(static_cast<std::ptrdiff_t>(big)), -2.0f);
    vec1<float> b = a;
    b(static_cast<std::ptrdiff_t>(big)) = 4.0f;
    EXPECT_EQ(a(static_cast<std::ptrdiff_t>(big)), -2.0f);
    a.resize(50);  // mapped to small
    EXPECT_EQ(a(50), 1.5f);
    b = a;  // the mapped block of b released
    EXPECT_EQ(b.size(), 50u);

    mat1<double> m(4, big / 4, 0.0);  // mapped, reshaped to another mapped size
    m(4, big / 4) = 3.0;
    m.resize(8, big / 4, 1.0);
    EXPECT_EQ(m(8, big / 4), 1.0);
    EXPECT_EQ(m(1, 1), 1.0);
    vec1<float> moved = std::move(z);
    EXPECT_EQ(moved.size(), big);
    EXPECT_EQ(moved(static_cast<std::ptrdiff_t>(big)), 0.0f);
}
