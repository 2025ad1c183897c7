/*
 * Plants NaNs and tiny dry-face values in an otherwise clean linear system and checks what the two
 * scans report. The tests build the system with clean_system, connect a scan_log through hook,
 * alter single entries and run a scan with its console output captured. Findings per cell arrive
 * through sm.fail_dump, while the callback handed to the scan counts the field dumps.
 * solver_status is expected to be 1 after a scan without findings and 0 after one that met a NaN.
 */
#include "flow/debug_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "imp_fixture.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

struct scan_log {
    std::vector<std::pair<int, int>> dumps;  // (cell, equation)
    int field_dumps = 0;
};

// The callback stored in c.sm refers to log and does not copy it, so log has to stay alive for as
// long as a scan may run on c.
void hook(imp_case& c, scan_log& log) {
    c.sm.fail_dump = [&log](int i, int ieq) { log.dumps.emplace_back(i, ieq); };
}

void clean_system(imp_case& c) {
    setup_case(c, testgrid::cart_grid({.nx = 3, .ny = 2}), 0.5f, 10.0f, false);
    for (int i = 1; i <= c.g.ncells; ++i) {
        c.fs.su(i) = c.fs.sv(i) = 1.0f;
        c.fs.sp(i) = c.fs.spu(i) = c.fs.spv(i) = -1.0f;
        for (int k = 1; k <= c.g.ncface(i); ++k)
            c.fs.acoef(k, i) = c.g.cell2cell(k, i) > c.g.ncells ? 0.0f : 0.5f;
    }
    c.fs.flux.fill(0.0f);
}

TEST(DebugChecks, CleanSystemsReportNothing) {
    imp_case c;
    scan_log log;
    clean_system(c);
    hook(c, log);
    const auto dump = [&log] { ++log.field_dumps; };
    // Starting from 0 proves that the scan itself sets the status to 1; it is reset before the
    // second scan for the same reason.
    c.sm.solver_status = 0;
    EXPECT_EQ(test::console_of([&] { flow_nan_diag(c.g, c.fs, c.sm, dump); }), "");
    EXPECT_EQ(c.sm.solver_status, 1);
    c.sm.solver_status = 0;
    EXPECT_EQ(test::console_of([&] { linsys_nan_check(c.g, c.fs, c.sm, dump, 1); }), "");
    EXPECT_EQ(c.sm.solver_status, 1);
    EXPECT_TRUE(log.dumps.empty());
    EXPECT_EQ(log.field_dumps, 0);
}

TEST(DebugChecks, LinearSystemScanReportsEveryNaNAndDumpsFieldsOnce) {
    imp_case c;
    scan_log log;
    clean_system(c);
    hook(c, log);
    const float nan = std::nanf("");
    c.fs.su(2) = nan;
    c.fs.sp(2) = nan;
    c.fs.acoef(3, 5) = nan;
    const std::string out = test::console_of([&] {
        linsys_nan_check(
            c.g, c.fs, c.sm, [&log] { ++log.field_dumps; }, 4);
    });
    EXPECT_EQ(out, " su(i)=NaN\n sp(i)=NaN\n acoef(k,i)=NaN\n");
    EXPECT_EQ(c.sm.solver_status, 0);
    // Cell 2 appears twice because su and sp are reported one by one; the 4 is the equation number
    // passed to the scan. Three findings still give a single field dump.
    EXPECT_EQ(log.dumps, (std::vector<std::pair<int, int>>{{2, 4}, {2, 4}, {5, 4}}));
    EXPECT_EQ(log.field_dumps, 1);
}

TEST(DebugChecks, MomentumScanMessagesAndDryFaceThresholds) {
    imp_case c;
    scan_log log;
    clean_system(c);
    hook(c, log);
    const float nan = std::nanf("");
    c.fs.su(1) = nan;
    c.fs.spv(1) = nan;
    c.fs.acoef(1, 6) = nan;
    // Cell 3 dry: its face toward cell 2 (face 4) carries a flux of exactly
    // 1e-15 (passes) and a coefficient of exactly 1e-15 (fails).
    c.fs.iwet(3) = 0;
    // Both sides of the dry cell's faces are cleared, its own and those of its wet neighbours 2
    // and 6, so that only the value planted next can trigger the dry-face check.
    for (int k = 1; k <= 4; ++k) c.fs.acoef(k, 3) = 0.0f;
    c.fs.acoef(2, 2) = 0.0f;
    c.fs.acoef(3, 6) = 0.0f;
    c.fs.acoef(4, 3) = 1.0e-15f;
    c.fs.flux(4, 3) = 1.0e-15f;
    const std::string out =
        test::console_of([&] { flow_nan_diag(c.g, c.fs, c.sm, [&log] { ++log.field_dumps; }); });
    EXPECT_EQ(out,
              "\nWARNING: Source term su(i) = NaN\nfor U velocity component\n\n"
              "\nWARNING: Source term spv(i) = NaN\nfor V velocity component\n\n"
              "\nWARNING: Non-zero coefficient at dry boundary for velocity fields\n\n"
              "\nWARNING: Coefficient term acoef(k,i) = NaN\nfor velocity fields\n\n");
    // Source findings carry the equation of their component, 2 for U and 3 for V; coefficient
    // findings, which concern both, are logged under 2.
    EXPECT_EQ(log.dumps, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {3, 2}, {6, 2}}));
    EXPECT_EQ(log.field_dumps, 1);
    EXPECT_EQ(c.sm.solver_status, 0);
}

TEST(DebugChecks, MomentumScanReportsFluxThroughDryFace) {
    imp_case c;
    scan_log log;
    clean_system(c);
    hook(c, log);
    c.fs.iwet(3) = 0;
    for (int k = 1; k <= 4; ++k) c.fs.acoef(k, 3) = 0.0f;
    c.fs.acoef(2, 2) = 0.0f;
    c.fs.acoef(3, 6) = 0.0f;
    // Twice the 1e-15 that the previous test shows to pass as a flux, set on the wet cell's side
    // this time.
    c.fs.flux(2, 2) = 2.0e-15f;
    EXPECT_EQ(test::console_of([&] { flow_nan_diag(c.g, c.fs, c.sm, {}); }),
              "\nWARNING: Non-zero flux between at dry boundary\n\n");
    EXPECT_EQ(log.dumps, (std::vector<std::pair<int, int>>{{2, 2}}));
}

}  // namespace
}  // namespace qel
