#include <gtest/gtest.h>

#include "control/array1.hpp"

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
