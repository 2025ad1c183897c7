#pragma once

namespace qel {

// Threads that wait at a barrier by spinning take the processor from the
// thread they wait for as soon as other programs share the machine; a run on
// 8 threads then becomes many times slower than on one. The OpenMP runtime
// reads its waiting policy before main, so the program starts itself once
// more with sleeping waits (OMP_WAIT_POLICY=PASSIVE) unless the user chose a
// policy (OMP_WAIT_POLICY or GOMP_SPINCOUNT set). Returns only when no
// restart took place (the policy was set, or /proc/self/exe is missing).
void restart_with_sleeping_waits(char** argv);

}  // namespace qel
