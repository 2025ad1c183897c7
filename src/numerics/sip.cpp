// Stone's strongly implicit procedure for five-point systems (see solver.hpp).
//
// Uses face slots 1 north, 2 east, 3 south, 4 west of each active cell, the
// neighbours across 3 and 4 being lower-numbered (or ghosts) and across 1 and
// 2 higher-numbered (or ghosts); solve only runs it on such grids. The
// incomplete factorisation with partial cancellation (alpha = 0.92) is
// recomputed at every call; each iteration forms the residual, solves for a
// correction by a forward and a backward substitution and adds it to phi.
// A solve is one parallel region: the factorisation and the substitutions
// by one thread, the residual and the update shared, the sums taken in
// thread order.
#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "numerics/solver.hpp"
#include "numerics/sweep_stop.hpp"
#include "numerics/team_sums.hpp"

namespace qel {

void sip5(const grid_geom& g, solver_mod& sm, int nsweep, const mat1<float>& acoef, const vec1<float>& ap,
          const vec1<float>& su, vec1<float>& phi) {
    const float alpha = 0.92f;
    const int n = g.ncells;
    const int nt = g.ncells_total;
    solver_work& w = sm.work;
    for (vec1<float>* v : {&w.w1, &w.w2, &w.w3, &w.w4, &w.w5, &w.w6, &w.w7}) solver_work_size(*v, nt);
    vec1<float>& lo3 = w.w1;
    vec1<float>& lo4 = w.w2;
    vec1<float>& dinv = w.w3;
    vec1<float>& up1 = w.w4;
    vec1<float>& up2 = w.w5;
    vec1<float>& corr = w.w6;
    vec1<float>& res = w.w7;

    if (n < 1) return;
    const int team = team_size(n, work_kind::solver_rows);
    team_sums::size_store(w.team, team);
    bool diverged = false;

    team_region(team, [&] {
        team_sums tsum(w.team.data(), omp_get_num_threads());
        // Ghost cells contribute nothing to the factors or the substitutions.
        team_for(n + 1, nt, [&](int i) { lo3(i) = lo4(i) = dinv(i) = up1(i) = up2(i) = corr(i) = 0.0f; });

        // Factorisation, in cell order.
        team_single([&] {
            for (int p = 1; p <= n; ++p) {
                const int n3 = g.cell2cell(3, p), n4 = g.cell2cell(4, p);
                lo3(p) = -acoef(3, p) / (1.0f + alpha * up2(n3));
                lo4(p) = -acoef(4, p) / (1.0f + alpha * up1(n4));
                const float p1 = alpha * up2(n3) * lo3(p);
                const float p2 = alpha * up1(n4) * lo4(p);
                dinv(p) = 1.0f / (ap(p) + p1 + p2 - lo3(p) * up1(n3) - lo4(p) * up2(n4));
                up2(p) = -(acoef(2, p) + p1) * dinv(p);
                up1(p) = -(acoef(1, p) + p2) * dinv(p);
            }
        });

        float r1 = 0.0f;
        for (int it = 1; it <= nsweep; ++it) {
            float part = 0.0f;
            team_for_nowait(1, n, [&](int p) {
                const float r =
                    ((acoef(1, p) * phi(g.cell2cell(1, p)) + acoef(2, p) * phi(g.cell2cell(2, p))) +
                     acoef(3, p) * phi(g.cell2cell(3, p))) +
                    acoef(4, p) * phi(g.cell2cell(4, p)) + su(p) - ap(p) * phi(p);
                res(p) = r;
                part += r * r;
            });
            const float r = std::sqrt(tsum(part) / static_cast<float>(n));
            if (it == 1) r1 = r;

            team_single([&] {
                for (int p = 1; p <= n; ++p) {
                    corr(p) = (res(p) - lo3(p) * corr(g.cell2cell(3, p)) - lo4(p) * corr(g.cell2cell(4, p))) *
                              dinv(p);
                }
                for (int p = n; p >= 1; --p) {
                    corr(p) = corr(p) - up1(p) * corr(g.cell2cell(1, p)) - up2(p) * corr(g.cell2cell(2, p));
                }
            });
            team_for(1, n, [&](int p) { phi(p) = phi(p) + corr(p); });

            const float ratio = r / std::max(r1, 1.0e-6f);
            const sweep_stop stop = sweep_verdict(it, nsweep, ratio);
            if (stop == sweep_stop::diverged) team_master([&] { diverged = true; });
            if (stop != sweep_stop::go_on) break;
        }
    });
    if (diverged) sm.solver_status = 0;
}

}  // namespace qel
