#include "sediment/avalanche.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "sediment/bed_change.hpp"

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

    int it_end = 0;  // iteration that found no over-steep face, 0 if every one found some
    std::vector<std::string> lines;

    // hard: some active cell has a hard bottom above the no-data level
    const bool hard = reduce_cells(
        1, nc, work_kind::heavy_cells, false,
        [&](bool& h, int i) {
            zw(i) = bed_kept(g, ss, i);
            for (int k = 1; k <= g.ncface(i); ++k) e(k, i) = 0.0;
            h = h || zhb(i) > -999.0f;
        },
        or_into);

    for (int it = 1; it <= maxit; ++it) {
        // a. Every face between two active cells, once through its owner
        //    P: S = (zw_N - zw_P) / dcc. Over-steep with P upper
        //    (S < -s_c): X = S + tan phi; with N upper (S > s_c):
        //    X = S - tan phi. J = dcc X / (A_P + A_N), dz_P = A_N J,
        //    dz_N = -A_P J. nit counts the over-steep faces.
        const int nit = reduce_cells(
            1, nc, work_kind::heavy_cells, 0,
            [&](int& cnt, int P) {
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
            },
            add_into);
        if (nit == 0) {
            it_end = it;
            break;
        }
        if (it == 1) lines.push_back(" Avalanching:  Iteration    Number");
        if (it == 1 || it % 50 == 0) lines.push_back(progress_line(it, nit));

        team_region(team_size(nc, work_kind::heavy_cells), [&] {
            // b. A giving cell loses r sum(dz < 0); where that would take it
            //    below its hard bottom, its giving faces are scaled by
            //    fac = (zw - zhb) / loss.
            if (hard) {
                team_for(1, nc, [&](int i) {
                    double loss = 0.0;
                    for (int k = 1; k <= g.ncface(i); ++k)
                        if (e(k, i) < 0.0) loss -= e(k, i);
                    loss *= r;
                    const double room = zw(i) - zhb(i);
                    fac(i) = loss > room ? room / loss : 1.0;
                });
            }

            // c. zw += r sum_k dz_k, each face scaled by its giver's factor
            team_for_nowait(1, nc, [&](int i) {
                double s = 0.0;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    double dz = e(k, i);
                    if (hard && dz != 0.0) dz *= fac(dz < 0.0 ? i : g.cell2cell(k, i));
                    s += dz;
                    e(k, i) = 0.0;
                }
                zw(i) += r * s;
            });
        });
    }

    // Nothing over-steep at the first look: bed unchanged, nothing written.
    if (it_end == 1) return;
    if (it_end > 1 && it_end < maxit && it_end % 50 != 0) lines.push_back(progress_line(it_end, 0));

    // The working bed becomes the bed (zb with its low part); its change
    // joins the step's bed change. big: the largest |change|, first in cell
    // order, and its cell.
    struct change {
        int cell = 0;
        float size = -1.0f;
        float d = 0.0f;
    };
    const change big = reduce_cells(
        1, nc, work_kind::heavy_cells, change{},
        [&](change& c, int i) {
            const float d = static_cast<float>(zw(i) - bed_kept(g, ss, i));
            split_low(zw(i), g.zb(i), ss.zb_low(i));
            ss.dzb(i) += d;
            if (nsed > 1)
                for (int k = 1; k <= nsed; ++k) ss.dzbk(i, k) += ss.pbk[0](i, k) * d;
            if (std::fabs(d) > c.size) c = {i, std::fabs(d), d};
        },
        [](change& all, const change& c) {
            if (c.cell > 0 && (c.size > all.size || (c.size == all.size && c.cell < all.cell))) all = c;
        });

    const int imax = big.cell;
    const int id = imax >= 1 && static_cast<std::size_t>(imax) <= g.cell_id.size() ? g.cell_id(imax) : imax;
    lines.push_back("   dzbav(" + format_i(id, 6) + ") = " + format_f(big.d, 9, 5));
    diag_message_lines(lines);
}

}  // namespace qel
