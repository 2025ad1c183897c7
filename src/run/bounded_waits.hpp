#pragma once

namespace qel {

// How the threads of a team wait for each other. A thread that waits by
// spinning answers the next fork or barrier within a microsecond, but
// takes a core from the thread it waits for once other programs share the
// machine; a thread that sleeps at once costs a system call and a wake-up
// at every join (50 to 100 microseconds on a virtual machine). The flow
// step joins its team a few hundred times per step, and its team never
// takes more cores than other programs leave free (core_share.hpp), so its
// threads spin for a short while (GOMP_SPINCOUNT=bounded_spin_count, about
// half a millisecond) and then sleep: the joins within a step are cheap,
// and a thread waiting through serial work or for a busy machine soon
// gives its core back.
//
// The OpenMP runtime reads its waiting policy before main, so the program
// starts itself once more with that spin count unless the user chose a
// policy (OMP_WAIT_POLICY or GOMP_SPINCOUNT set). Returns only when no
// restart took place (the policy was set, or /proc/self/exe is missing).
inline constexpr const char* bounded_spin_count = "20000";
void restart_with_bounded_waits(char** argv);

}  // namespace qel
