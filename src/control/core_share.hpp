#pragma once
// Sharing the machine's cores with other programs.
//
// A thread team waits at every join for its slowest thread. When other
// programs keep some of the cores busy, a team larger than the cores left
// to it has threads waiting for a core of their own at every join, and a
// step on 8 threads then takes longer than on one. Before each step the
// flow model estimates the runnable tasks of other programs (the machine's
// runnable tasks less this program's own running threads) and gives the
// step no more threads than the cores left over.
//
// The answer of a step does not depend on its thread count: the solves take
// their sums over fixed chunks of rows (numerics/team_sums.hpp) and the
// incomplete-LU blocks are fixed by the system, so a step on fewer threads
// gives the same bits.

namespace qel {

struct core_share {
    bool on = false;  // shrink the step's team while other programs run
    int others = 0;   // runnable tasks of other programs, as last estimated
    int team = 0;     // threads given to the last step
};

// Runnable tasks of other programs now: the runnable tasks of the machine
// (/proc/loadavg) less this program's running threads (/proc/self/task).
// -1 when the system does not tell.
int others_running_now();

// Running count from the fields of /proc/loadavg ("0.52 0.58 0.59 3/412
// 12345": 3); -1 when the text has no such field.
int runnable_from_loadavg(const char* text);

// Estimate of the other programs' runnable tasks from the last estimate and
// a new count: it rises to a higher count at once and falls by one task per
// call, so that a program that runs in bursts is not missed between two
// looks. An unknown count (< 0) leaves the estimate as it was.
int others_estimate(int last, int now);

// Threads for a team that would use `wanted` threads on a machine of
// `cores` cores of which `others` are busy with other programs: the cores
// left over, at least 1, at most wanted.
int team_beside_others(int wanted, int cores, int others);

// The step's thread count: the team the size of the grid allows
// (`wanted`), reduced to the cores other programs leave when share.on
// (kept in share.team). The estimate in share is updated only when wanted
// exceeds 1.
int team_for_step(int wanted, core_share& share);

}  // namespace qel
