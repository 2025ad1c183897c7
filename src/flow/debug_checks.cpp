/*
 * Scans the assembled flow equations cell by cell for NaN and reports what it finds. Both checks
 * set solver_status to 1 on entry and to 0 at a hit, overwriting any earlier status. The scan goes
 * on after a hit, so one call can report many cells. Each hit also goes to the optional per-cell
 * dump, while the field dump runs at most once per call.
 */
#include "flow/debug_checks.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "control/messages.hpp"
#include "numerics/vector_kernels.hpp"

namespace qel {

namespace {

void dump_cell(solver_mod& sm, int i, int ieq) {
    // The callback may be unset; the check then still reports and sets the status.
    if (sm.fail_dump) sm.fail_dump(i, ieq);
}

}  // namespace

void flow_nan_diag(const grid_geom& g, const flow_state& fs, solver_mod& sm,
                   const debug_fields_writer& dump) {
    sm.solver_status = 1;
    const auto hit = [&](int i, int ieq) {
        dump_cell(sm, i, ieq);
        sm.solver_status = 0;
    };
    for (int i = 1; i <= g.ncells; ++i) {
        if (isnan_r4(fs.su(i))) {
            diag_warning("Source term su(i) = NaN", "for U velocity component");
            hit(i, 2);
        }
        if (isnan_r4(fs.sv(i))) {
            diag_warning("Source term sv(i) = NaN", "for V velocity component");
            hit(i, 3);
        }
        if (isnan_r4(fs.spu(i))) {
            diag_warning("Source term spu(i) = NaN", "for U velocity component");
            hit(i, 2);
        }
        if (isnan_r4(fs.spv(i))) {
            diag_warning("Source term spv(i) = NaN", "for V velocity component");
            hit(i, 3);
        }
        for (int k = 1; k <= g.ncface(i); ++k) {
            if (isnan_r4(fs.acoef(k, i))) {
                diag_warning("Coefficient term acoef(k,i) = NaN", "for velocity fields");
                // The coefficients serve both velocity components, so the hit is filed under
                // equation 2, as for u.
                hit(i, 2);
            }
            // The product is zero as soon as either cell of the face is dry; such a face must
            // carry neither flux nor coupling.
            if (fs.iwet(i) * fs.iwet(g.cell2cell(k, i)) == 0) {
                if (std::fabs(fs.flux(k, i)) > 1.0e-15f) {
                    diag_warning("Non-zero flux between at dry boundary");
                    hit(i, 2);
                }
                // A NaN coefficient fails this comparison, so it is not reported a second time
                // here.
                if (std::fabs(fs.acoef(k, i)) >= 1.0e-15f) {
                    diag_warning("Non-zero coefficient at dry boundary for velocity fields");
                    hit(i, 2);
                }
            }
        }
    }
    // Runs after the whole scan, so the warnings of all cells come before the field dump.
    if (sm.solver_status == 0 && dump) dump();
}

void linsys_nan_check(const grid_geom& g, const flow_state& fs, solver_mod& sm,
                      const debug_fields_writer& dump, int ieq) {
    sm.solver_status = 1;
    bool dumped = false;
    const auto hit = [&](int i, const char* text) {
        std::cout << ' ' << text << std::endl;
        dump_cell(sm, i, ieq);
        sm.solver_status = 0;
    };
    for (int i = 1; i <= g.ncells; ++i) {
        if (isnan_r4(fs.su(i))) hit(i, "su(i)=NaN");
        if (isnan_r4(fs.sp(i))) hit(i, "sp(i)=NaN");
        for (int k = 1; k <= g.ncface(i); ++k)
            if (isnan_r4(fs.acoef(k, i))) hit(i, "acoef(k,i)=NaN");
        // The status stays 0 after the first bad cell, so the flag is what limits the field dump
        // to one. It is written once that cell is fully checked, before later cells are scanned.
        if (sm.solver_status == 0 && !dumped) {
            if (dump) dump();
            dumped = true;
        }
    }
}

}  // namespace qel
