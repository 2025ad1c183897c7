#pragma once
// Level-1 vector kernels of the linear solvers, over 32-bit real vectors of
// n elements, and the NaN tests.
//
// A vector argument points at its first element (element 1 of a vec1, or the
// first element of a column of a mat1). Each kernel handles the first
// n mod G elements serially and the rest in groups of G elements shared out
// by a static parallel loop; G is fixed per kernel (5 for the dot product and
// the scaled addition, 7 for sums of squares and magnitudes, 8 for the other
// element-wise kernels), which fixes the order of summation within a thread.
// Vectors of fewer than 8,192 elements are worked on one thread.
// Reductions keep one 32-bit partial sum per thread; the order in which the
// partial sums are combined is the runtime's, so the last bits may depend on
// the number of threads. n <= 0 gives 0 (reductions) or no change.

namespace qel {

// Sum of a(i)*b(i).
float adbk(int n, const float* a, const float* b);
// Sum of a(i)^2.
float adak(int n, const float* a);
// Sum of |a(i)|.
float sumabsk(int n, const float* a);
// a <- s*b + a; nothing at all when s == 0 (even where b holds NaN).
void aesmbpak(int n, float s, const float* b, float* a);
// a <- a + b.
void aeapbk(int n, float* a, const float* b);
// a <- s*a; exact zeros when s == 0.
void aesmak(int n, float s, float* a);
// a <- s*b; exact zeros when s == 0.
void aesmbk(int n, float s, const float* b, float* a);
// c <- a*b element by element.
void ceambk(int n, const float* a, const float* b, float* c);
// a <- a*b element by element.
void aeambk(int n, float* a, const float* b);
// a <- sum over k = 1..m of c(k)*b(., k); b holds m columns of n values.
void aesumbmck(int n, int m, const float* b, const float* c, float* a);

// NaN tests (x != x).
bool isnan_r4(float x);
bool isnan_r4b(float x);
bool isnan_r8(double x);

}  // namespace qel
