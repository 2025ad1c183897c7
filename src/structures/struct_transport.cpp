/*
 * Carries salt and suspended sediment across gates, weirs and culverts by adding terms to a cell's
 * linear system, and adapts the bed data at structure cells. Two walkers choose the cells: one
 * passes face codes and unit discharge of flowing METH-1 cells, the other visits gate and weir
 * cells whatever their method. The transport terms go to the neighbours of a structure cell, not
 * to the cell itself, while the bed routines write to the structure cells. Discharges are only
 * read here, so they must already be those of the step. Cutting a link overwrites a coefficient,
 * so the matrix must be assembled first.
 */
#include "structures/struct_transport.hpp"

#include <algorithm>
#include <cmath>

#include "structures/struct_sides.hpp"

namespace qel {

namespace {

// Calls f(c, face_a, face_b, q) for every open METH-1 gate cell and every
// METH-1 weir cell.
template <class F>
void meth1_cells(const struct_state& ss, F&& f) {
    const tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        if (tg.tg_meth(s) != 1) continue;
        // The running index gives the slice: with tg_ncell = {0, 3, 5}, gate 2 covers entries 4 to
        // 5, and two equal ends give no pass. Opening is tested per cell, so a closed cell leaves
        // its neighbours' coefficients untouched here.
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            if (tg.tg_open(j) == 1) f(tg.tg_cell(j), tg.tg_face(s), tg.tg_face_opp(s), tg.tg_q(j));
    }
    const weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        if (wr.wr_meth(s) != 1) continue;
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j)
            f(wr.wr_cell(j), wr.wr_face(s), wr.wr_face_opp(s), wr.wr_q(j));
    }
}

// Calls f(c) for every cell of every tide gate and every weir.
template <class F>
void gate_weir_cells(const struct_state& ss, F&& f) {
    // Neither method nor opening is tested. A cell listed twice is visited twice, which is
    // harmless only while f sets constants, as the callers below do.
    const tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j) f(tg.tg_cell(j));
    const weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s)
        for (int j = first_cell(wr.wr_ncell, s); j <= last_cell(wr.wr_ncell, s); ++j) f(wr.wr_cell(j));
}

}  // namespace

void struct_sal_links(const grid_geom& g, const struct_state& ss, mat1<float>& acoef, vec1<float>& sp) {
    meth1_cells(ss, [&](int c, int face_a, int face_b, float q) {
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            if (f != face_a && f != face_b) continue;
            const int nb = g.cell2cell(k, c);
            // receiver: sp -= q_in L; every link to the structure cell cut
            const float qin = f == face_b ? std::max(0.0f, -q) : std::max(0.0f, q);
            sp(nb) -= qin * g.ds(k, c);
            // The coefficient cut is in the neighbour's own row, hence the back index. It goes on
            // the giving side too, and at q = 0.
            acoef(g.cell2cell_back(k, c), nb) = 0.0f;
        }
    });
    const culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        // receiving end: sp -= |Q|
        const float q = cv.cv_q(c);
        // cv_q is a total in m^3/s, so no face length enters. With q = -2 end 1 receives and its
        // sp drops by 2.
        sp(q > 0.0f ? cv.cv_cell(c, 2) : cv.cv_cell(c, 1)) -= std::abs(q);
    }
}

void struct_sal_inflow(const grid_geom& g, const struct_state& ss, const vec1<float>& sal, vec1<float>& su) {
    meth1_cells(ss, [&](int c, int face_a, int face_b, float q) {
        // Both side means must be complete before any source is added, because a receiver takes
        // the mean of the opposite side. With salinities 30 and 20 on side B, q = 0.5 and a face
        // of 10 m, the side-A neighbour gets su += 0.5 * 25 * 10 = 125, matching the 5 taken from
        // its sp in struct_sal_links.
        float sum_a = 0.0f, sum_b = 0.0f;
        int n_a = 0, n_b = 0;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            const int nb = g.cell2cell(k, c);
            if (f == face_a) sum_a += sal(nb), ++n_a;
            if (f == face_b) sum_b += sal(nb), ++n_b;
        }
        const float sm_a = n_a > 0 ? sum_a / static_cast<float>(n_a) : 0.0f;
        const float sm_b = n_b > 0 ? sum_b / static_cast<float>(n_b) : 0.0f;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            if (f != face_a && f != face_b) continue;
            // receiver: su += q_in L S_m of the other side
            const float qin = f == face_b ? std::max(0.0f, -q) : std::max(0.0f, q);
            su(g.cell2cell(k, c)) += qin * (f == face_b ? sm_a : sm_b) * g.ds(k, c);
        }
    });
    const culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        // receiving end: su += |Q| S_giver
        const float q = cv.cv_q(c);
        if (q > 0.0f)
            su(cv.cv_cell(c, 2)) += sal(cv.cv_cell(c, 1)) * q;
        else
            su(cv.cv_cell(c, 1)) += sal(cv.cv_cell(c, 2)) * -q;
    }
}

void struct_sal(const grid_geom& g, const struct_state& ss, const vec1<float>& sal, mat1<float>& acoef,
                vec1<float>& susal, vec1<float>& sp) {
    struct_sal_links(g, ss, acoef, sp);
    struct_sal_inflow(g, ss, sal, susal);
}

void struct_sed(const grid_geom& g, const struct_state& ss, int ks, const mat1<float>& ctk,
                const mat1<float>& rsk, mat1<float>& acoef, vec1<float>& su, vec1<float>& sp) {
    meth1_cells(ss, [&](int c, int face_a, int face_b, float q) {
        float sc_a = 0.0f, scr_a = 0.0f, sc_b = 0.0f, scr_b = 0.0f;
        int n_a = 0, n_b = 0;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            const int nb = g.cell2cell(k, c);
            // The product C r is averaged, not C and r apart: C = 2, r = 0.5 and C = 4, r = 1 give
            // 2.5, where separate means would give 2.25.
            if (f == face_a) sc_a += ctk(nb, ks), scr_a += ctk(nb, ks) * rsk(nb, ks), ++n_a;
            if (f == face_b) sc_b += ctk(nb, ks), scr_b += ctk(nb, ks) * rsk(nb, ks), ++n_b;
        }
        // mean suspended concentration Cm r_m = SCR / N of each side
        const float cr_a = n_a > 0 ? scr_a / static_cast<float>(n_a) : 0.0f;
        const float cr_b = n_b > 0 ? scr_b / static_cast<float>(n_b) : 0.0f;
        for (int k = 1; k <= g.ncface(c); ++k) {
            const int f = g.face_side(k, c);
            if (f != face_a && f != face_b) continue;
            const int nb = g.cell2cell(k, c);
            const float len = g.ds(k, c);
            const float qin = f == face_b ? std::max(0.0f, -q) : std::max(0.0f, q);
            const float qout = f == face_b ? std::max(0.0f, q) : std::max(0.0f, -q);
            // receiver: su += Cm r_m q_in L, sp -= q_in L; giver: sp += (1 - r) q_out L
            su(nb) += (f == face_b ? cr_a : cr_b) * qin * len;
            // At most one of qin and qout is above zero, so a neighbour is either giver or
            // receiver. A giver with r = 0.8, qout = 0.5 and len = 10 gets sp += 1.
            sp(nb) += (1.0f - rsk(nb, ks)) * qout * len - qin * len;
            acoef(g.cell2cell_back(k, c), nb) = 0.0f;
        }
    });
    const culvert& cv = ss.cv;
    for (int c = 1; c <= cv.nculvert; ++c) {
        const float q = cv.cv_q(c);
        const int giver = q > 0.0f ? cv.cv_cell(c, 1) : cv.cv_cell(c, 2);
        const int taker = q > 0.0f ? cv.cv_cell(c, 2) : cv.cv_cell(c, 1);
        const float aq = std::abs(q);
        const float r = rsk(giver, ks);
        sp(giver) += (1.0f - r) * aq;
        su(taker) += ctk(giver, ks) * r * aq;
        sp(taker) -= aq;
    }
}

void struct_sed_fixed_bed(const struct_state& ss, vec1<float>& alphat, vec1<int>& fixed) {
    if (ss.tg.ntidegate + ss.wr.nweir == 0) return;
    // The flags are built only when the sizes differ, so later calls keep them, whereas alphat is
    // zeroed at every call and must be filled beforehand.
    if (fixed.size() != alphat.size()) {
        fixed.assign(alphat.size(), 0);
        gate_weir_cells(ss, [&](int c) { fixed(c) = 1; });
    }
    // exchange with the bed A alpha_t ws (C* - C) = 0
    gate_weir_cells(ss, [&](int c) { alphat(c) = 0.0f; });
}

void struct_sed_zero(const struct_state& ss, int nsed, vec1<float>& dzb, mat1<float>& dzbk) {
    gate_weir_cells(ss, [&](int c) {
        dzb(c) = 0.0f;
        if (nsed > 1)
            for (int k = 1; k <= nsed; ++k) dzbk(c, k) = 0.0f;
    });
    const rubblemound& rm = ss.rm;
    for (int s = 1; s <= rm.nrubble; ++s) {
        const float n = rm.rm_poros(s);
        for (int j = first_cell(rm.rm_ncell, s); j <= last_cell(rm.rm_ncell, s); ++j) {
            const int c = rm.rm_cell(j);
            // Divided in place, so this may run only once per bed change: 0.02 m at n = 0.4
            // becomes 0.05 m, and a second call would make it 0.125 m. The porosity must be above
            // zero.
            dzb(c) = dzb(c) / n;
            if (nsed > 1)
                for (int k = 1; k <= nsed; ++k) dzbk(c, k) = dzbk(c, k) / n;
        }
    }
}

void struct_sed_init(const struct_state& ss, vec1<float>& zhb) {
    const tidegate& tg = ss.tg;
    // The maximum only ever raises the hard bottom, so repeating the call changes nothing: with a
    // gate bottom of -2 m, -3 becomes -2 and -1 stays. Weir cells keep theirs.
    for (int s = 1; s <= tg.ntidegate; ++s)
        for (int j = first_cell(tg.tg_ncell, s); j <= last_cell(tg.tg_ncell, s); ++j)
            zhb(tg.tg_cell(j)) = std::max(zhb(tg.tg_cell(j)), tg.tg_botelev(s));
}

}  // namespace qel
