#include "run/bounded_waits.hpp"

#include <unistd.h>

#include <cstdlib>

namespace qel {

void restart_with_bounded_waits(char** argv) {
    if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
    ::setenv("GOMP_SPINCOUNT", bounded_spin_count, 1);
    ::execv("/proc/self/exe", argv);
    // Not restarted: run on with the runtime's default policy.
}

}  // namespace qel
