#include "sediment/avalanche.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "sediment/bed_change.hpp"
#include "sediment/sed_team.hpp"

namespace qel {

namespace {

std::string progress_line(int it, int n) {
    return std::string(12, ' ') + format_i(it, 8) + "   " + format_i(n, 9);
}

// Working arrays sized for the grid; allocated once, kept in the state.
void aval_size(const grid_geom& g, sed_state& ss) {
    const auto nt = static_cast<std::size_t>(g.ncells_total);
    const auto nf = static_cast<std::size_t>(g.nmaxfaces);
    if (ss.aval_zw.size() != nt) ss.aval_zw.assign(nt, 0.0);
    if (ss.aval_fac.size() != nt) ss.aval_fac.assign(nt, 1.0);
    if (ss.aval_e.size1() != nf || ss.aval_e.size2() != nt) ss.aval_e.resize(nf, nt, 0.0);
    if (ss.zb_low.size() != g.zb.size()) ss.zb_low.assign(g.zb.size(), 0.0f);
}

}  // namespace

void avalanche(grid_geom& g, const sed_params& sp, sed_state& ss) {
    const int nc = g.ncells;
    const int maxit = sp.aval_maxiter;
    if (maxit <= 0 || nc <= 0) return;
    aval_size(g, ss);

    // The working bed and its exchanges in double, from the bed as kept
    // (zb + zb_low): what one cell gives, its neighbour receives, to the
    // last bit of the bed.
    const double t = sp.repose_angle;                    // tan phi
    const double sc = static_cast<double>(t + 1.0e-4f);  // critical slope
    const double r = sp.aval_relax;
    const int nsed = sp.nsed;
    vec1<double>& zw = ss.aval_zw;
    vec1<double>& fac = ss.aval_fac;
    mat1<double>& e = ss.aval_e;
    const vec1<float>& zhb = ss.hb_zb;

    int nfaces[2] = {0, 0};  // over-steep faces of the iteration, by its parity
    int it_end = 0;          // iteration that found none, 0 if every one found some
    bool hard = false;       // some active cell has a hard bottom above the no-data level
    int imax = 0;            // cell of the largest change
    float dmax = -1.0f;      // its absolute value
    float dbig = 0.0f;       // the change itself
    std::vector<std::string> lines;

    team_region(sed_team(nc), [&] {
        bool hard_t = false;
#pragma omp for schedule(static)
        for (int i = 1; i <= nc; ++i) {
            zw(i) = bed_kept(g, ss, i);
            for (int k = 1; k <= g.ncface(i); ++k) e(k, i) = 0.0;
            if (zhb(i) > -999.0f) hard_t = true;
        }
        if (hard_t) {
#pragma omp atomic write
            hard = true;
        }
#pragma omp barrier

        for (int it = 1; it <= maxit; ++it) {
            // a. Every face between two active cells, once through its owner
            //    P: S = (zw_N - zw_P) / dcc. Over-steep with P upper
            //    (S < -s_c): X = S + tan phi; with N upper (S > s_c):
            //    X = S - tan phi. J = dcc X / (A_P + A_N), dz_P = A_N J,
            //    dz_N = -A_P J.
            int cnt = 0;
#pragma omp for schedule(static) nowait
            for (int P = 1; P <= nc; ++P) {
                for (int m = 1; m <= g.nface_own(P); ++m) {
                    const int k = g.face_own(m, P);
                    const int N = g.cell2cell(k, P);
                    if (N < 1 || N > nc) continue;
                    const double dcc = g.dpn(k, P);
                    const double S = (zw(N) - zw(P)) / dcc;
                    double X;
                    if (S < -sc && zw(P) > zhb(P)) {
                        X = S + t;
                    } else if (S > sc && zw(N) > zhb(N)) {
                        X = S - t;
                    } else {
                        continue;
                    }
                    ++cnt;
                    const double aP = g.areap(P), aN = g.areap(N);
                    const double J = dcc * X / (aP + aN);
                    e(k, P) = aN * J;
                    e(g.cell2cell_back(k, P), N) = -aP * J;
                }
            }
            // The count of iteration it goes to nfaces[it % 2]; the other
            // counter, last read before this iteration's barrier, is cleared
            // for the next one by the main thread.
#pragma omp atomic update
            nfaces[it % 2] += cnt;
#pragma omp barrier
            const int nit = nfaces[it % 2];
#pragma omp master
            {
                nfaces[(it + 1) % 2] = 0;
                if (nit == 0) {
                    it_end = it;
                } else {
                    if (it == 1) lines.push_back(" Avalanching:  Iteration    Number");
                    if (it == 1 || it % 50 == 0) lines.push_back(progress_line(it, nit));
                }
            }
            if (nit == 0) break;

            // b. A giving cell loses r sum(dz < 0); where that would take it
            //    below its hard bottom, its giving faces are scaled by
            //    fac = (zw - zhb) / loss.
            if (hard) {
#pragma omp for schedule(static)
                for (int i = 1; i <= nc; ++i) {
                    double loss = 0.0;
                    for (int k = 1; k <= g.ncface(i); ++k)
                        if (e(k, i) < 0.0) loss -= e(k, i);
                    loss *= r;
                    const double room = zw(i) - zhb(i);
                    fac(i) = loss > room ? room / loss : 1.0;
                }
            }

            // c. zw += r sum_k dz_k, each face scaled by its giver's factor
#pragma omp for schedule(static)
            for (int i = 1; i <= nc; ++i) {
                double s = 0.0;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    double dz = e(k, i);
                    if (hard && dz != 0.0) dz *= fac(dz < 0.0 ? i : g.cell2cell(k, i));
                    s += dz;
                    e(k, i) = 0.0;
                }
                zw(i) += r * s;
            }
        }
    });

    // Nothing over-steep at the first look: bed unchanged, nothing written.
    if (it_end == 1) return;
    if (it_end > 1 && it_end < maxit && it_end % 50 != 0) lines.push_back(progress_line(it_end, 0));

    // The working bed becomes the bed (zb with its low part); its change
    // joins the step's bed change.
    team_region(sed_team(nc), [&] {
        int ib = 0;
        float db = -1.0f;   // this thread's largest |change|, first in cell order
        float dsig = 0.0f;  // that change
#pragma omp for schedule(static) nowait
        for (int i = 1; i <= nc; ++i) {
            const float d = static_cast<float>(zw(i) - bed_kept(g, ss, i));
            split_low(zw(i), g.zb(i), ss.zb_low(i));
            ss.dzb(i) += d;
            if (nsed > 1)
                for (int k = 1; k <= nsed; ++k) ss.dzbk(i, k) += ss.pbk[0](i, k) * d;
            if (std::fabs(d) > db) {
                db = std::fabs(d);
                dsig = d;
                ib = i;
            }
        }
#pragma omp critical(qel_avalanche_max)
        if (ib > 0 && (db > dmax || (db == dmax && ib < imax))) {
            dmax = db;
            dbig = dsig;
            imax = ib;
        }
    });

    const int id = imax >= 1 && static_cast<std::size_t>(imax) <= g.cell_id.size() ? g.cell_id(imax) : imax;
    lines.push_back("   dzbav(" + format_i(id, 6) + ") = " + format_f(dbig, 9, 5));
    diag_message_lines(lines);
}

}  // namespace qel
