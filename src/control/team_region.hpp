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
#include <omp.h>

#include <utility>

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
