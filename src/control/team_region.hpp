#pragma once
// A parallel region that is left out when its team would have one thread.
//
// A region of one thread still ends every barrier (each work-sharing loop
// without nowait, each explicit barrier, the end of the region) by waking
// the team through a system call, a microsecond or more each: a flow step
// on a small mesh makes thousands of them. Outside any region the same body
// runs on the calling thread, its work-sharing loops cover every iteration
// and its barriers are no-ops, so it does the same work in the same order.
// Inside an enclosing region the body always gets a region of its own, as
// a nested parallel construct would: its loops must not be shared out over
// the enclosing team.
//
// The body must not itself open parallel regions that would start more
// threads outside a region than inside one.
//
// The one idiom for a region that holds several loops: the team from
// team_size (team_size.hpp), the loops inside the body as orphaned
// `#pragma omp for schedule(static)` over the same item range, so that a
// thread handles the same cells in every loop. Each such loop ends with the
// team's barrier, so a loop reads everything the loops before it wrote; a
// loop that reads only what its own thread wrote before may drop it with
// nowait, and the last loop needs none, since the region's end waits.
// Sums inside such a region go through the chunk sums (team_chunk_sums in
// numerics/team_sums.hpp): the rows fall into fixed chunks, each thread
// puts the partial sums of its chunks, and the chunks are added in chunk
// order, so a total is the same on any team and at any timing.
// A single loop needs no region of its own: `#pragma omp parallel for` with
// `if (team_pays(n, kind))`.
#include <omp.h>

#include <utility>

#include "control/team_size.hpp"

namespace qel {

template <class Body>
void team_region(int nthreads, Body&& body) {
    if (nthreads <= 1 && omp_get_level() == 0) {
        body();
        return;
    }
#pragma omp parallel num_threads(nthreads)
    body();
}

}  // namespace qel
