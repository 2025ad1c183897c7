#pragma once
// Building the entries of a coefficient set on all threads while its
// progress lines come out in the visiting order, and a failed weight check
// is reported for the first failing target as a one-thread build would.
#include <algorithm>

#include "control/team_region.hpp"

namespace qel::detail {

// Builds targets k = 1..n by fill(k, loud) -> bool (false: weight check
// failed, loud: end the run with the dump instead). line(m) is called for
// every multiple m of `every` in 1..n, in order, once the targets before m are
// built (a line tells the state before target m). Targets are built in
// chunks of a whole number of `every`, each chunk on all threads when it is
// large enough to pay for them.
template <class Fill, class Line>
void build_in_order(long long n, long long every, Fill&& fill, Line&& line) {
    const long long chunk = every * std::max(1LL, (32768 + every - 1) / every);
    for (long long k0 = 1; k0 <= n;) {
        const long long k1 = std::min(n + 1, (k0 / chunk + 1) * chunk);
        const long long first_bad = reduce_cells(
            k0, k1 - 1, work_kind::table_searches, k1,
            [&](long long& bad, long long k) {
                if (!fill(k, false)) bad = std::min(bad, k);
            },
            min_into);
        for (long long m = (k0 + every - 1) / every * every; m < k1 && m <= first_bad; m += every) line(m);
        if (first_bad < k1) fill(first_bad, true);
        k0 = k1;
    }
}

}  // namespace qel::detail
