#pragma once
// Where the implicit flow step spends its time, summed over the run: the
// assembly of the linear systems (step-constant terms, momentum and
// pressure-correction equations with their boundary conditions and deferred
// corrections), the linear solves, and the whole step. Plain record.
#include <chrono>

namespace qel {

struct imp_timing {
    double assembly = 0.0;  // s
    double solves = 0.0;    // s
    double total = 0.0;     // s, whole steps, repeated attempts included
    long steps = 0;         // completed steps
    long iterations = 0;    // outer iterations, repeated attempts included
};

// Seconds on a steady clock, for differences.
inline double imp_clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace qel
