#include <cstdlib>

#include <unistd.h>

#include "control/run/main_program.hpp"

int main(int argc, char** argv) {
    // Threads that wait at a barrier by spinning take the processor from the
    // thread they wait for as soon as other programs share the machine; a run
    // on 8 threads then becomes many times slower than on one. The OpenMP
    // runtime reads its waiting policy before main, so the program starts
    // itself once more with sleeping waits unless the user chose a policy.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr) {
        ::setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
        ::execv("/proc/self/exe", argv);
        // Not restarted (no /proc): run on with the default policy.
    }
    return qel::main_program(argc, argv);
}
