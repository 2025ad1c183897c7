/*
 * Holds a restored running state to physical and numerical limits and ends the run at the first
 * value that breaks one. Four entry points share the work: one goes over the model's own fields,
 * one over a list of raw arrays, one over the clock vector and one over the gradient stencils.
 * They only read their arguments, so a normal return means every test made has passed.
 * Floating-point tests are written as "not inside the range", because a NaN compares false with
 * everything and so fails them too. The clock is judged against the start time and base step
 * already in the model's time controls, which must therefore be set beforehand.
 */
#include "run/restart_values.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/cell_names.hpp"
#include "io/hotstart_state.hpp"

namespace qel {

namespace {

// Ranges of the physical fields, the same as the datasets they stand for
// are held to where they are read.
const card_range level_range = card_range::between(-1.0e4, 1.0e4);
const card_range pressure_range = card_range::between(-1.0e5, 1.0e5);
const card_range depth_range = card_range::between(0.0, 1.0e5);
const card_range flag_range = card_range::between(0.0, 1.0);
const card_range bed_range = card_range::between(-1.0e5, 1.0e5);
const card_range conc_range = card_range::at_least(0.0);
const card_range thickness_range = card_range::between(0.0, 1000.0);
const card_range fraction_range = card_range::between(0.0, 1.0);
// The two flags leave the lower end out and keep the upper one in: 0 m is refused and 1 m passes.
const card_range diameter_range{0.0, 1.0, true, false};

// Over the active cells: a ghost cell's values are made from its cell's at
// every step.
struct checker {
    // Held by reference, so a checker must not outlive the grid and file name it was made from.
    const grid_geom& g;
    const std::string& file;

    // Cuts an array's length to the active cells. An array that is not allocated has length 0, so
    // its loop does not run and it passes unchecked.
    std::size_t cells_of(std::size_t n) const { return std::min(n, static_cast<std::size_t>(g.ncells)); }

    // Falls back on the cell's index where the grid's id list is shorter than that, so a message
    // can be made for any cell.
    int id(std::size_t i) const { return i <= g.cell_id.size() ? g.cell_id(i) : static_cast<int>(i); }
    [[noreturn]] void fail(const std::string& what, const std::string& name, const std::string& where,
                           float v, const card_range& r) const {
        diag_error(
            "Invalid " + what + " in the running state of hot start file: " + file,
            "  Array: " + std::string(restart_group) + "/" + name + ", " + where + ": " + free_number(v),
            "  The " + what + " must be " + r.describe());
    }
    // Indices start at 1, and the lowest-numbered bad cell is the one reported.
    void cells(const vec1<float>& a, const std::string& name, const std::string& what,
               const card_range& r) const {
        for (std::size_t i = 1; i <= cells_of(a.size()); ++i)
            if (!r.holds(a(i))) fail(what, name, "cell " + std::to_string(id(i)), a(i), r);
    }
    // Compared as integers; the conversion to float serves the message alone.
    void flags(const vec1<int>& a, const std::string& name) const {
        for (std::size_t i = 1; i <= cells_of(a.size()); ++i)
            if (a(i) != 0 && a(i) != 1)
                fail("wet/dry flag", name, "cell " + std::to_string(id(i)), static_cast<float>(a(i)),
                     flag_range);
    }
    // (cell, k) arrays: k a class or a layer.
    void cells_by(const mat1<float>& a, const std::string& name, const char* kind, const std::string& what,
                  const card_range& r) const {
        // The class or layer is the outer loop, so a bad value in class 1 of cell 900 is reported
        // before one in class 2 of cell 3.
        for (std::size_t k = 1; k <= a.size2(); ++k)
            for (std::size_t i = 1; i <= cells_of(a.size1()); ++i)
                if (!r.holds(a(i, k)))
                    fail(what, name, "cell " + std::to_string(id(i)) + ", " + kind + " " + std::to_string(k),
                         a(i, k), r);
    }
    // (face, cell) arrays.
    void faces(const mat1<float>& a, const std::string& name, const std::string& what) const {
        // Here the cell is the second index, the reverse of cells_by, so the active-cell limit
        // applies to size2.
        const card_range r = card_range::any();
        for (std::size_t i = 1; i <= cells_of(a.size2()); ++i)
            for (std::size_t k = 1; k <= a.size1(); ++k)
                if (!r.holds(a(k, i)))
                    fail(what, name, "cell " + std::to_string(id(i)) + ", face " + std::to_string(k), a(k, i),
                         r);
    }
};

}  // namespace

// Reads the fields from the model, so they must have been restored into it first. Salinity and
// sediment fields are looked at only when the run computes them, since otherwise their contents
// are not used as state here.
void restart_check_values(const model& m, const std::string& file) {
    const checker c{m.grid, file};
    const flow_state& fs = m.flow;
    c.cells(fs.eta, "eta", "water level (m)", level_range);
    c.cells(fs.p, "p", "water pressure (m^2/s^2)", pressure_range);
    c.cells(fs.h, "h", "total depth (m)", depth_range);
    c.flags(fs.iwet, "iwet");
    for (const auto& [a, name] : {std::pair{&fs.u, "u"}, std::pair{&fs.v, "v"}, std::pair{&fs.uv, "uv"}})
        c.cells(*a, name, "current velocity (m/s)", card_range::any());
    c.faces(fs.flux, "flux", "face flux (m^3/s)");
    // a run's own salinity may undershoot 0 a little where it is advected
    if (m.sal.calc_sal) c.cells(m.salst.sal, "sal", "salinity (ppt)", card_range::any());
    // The bed elevation is held to its range only in a run with sediment on.
    if (m.sed.sed_on) {
        const sed_state& ss = m.sedst;
        c.cells(m.grid.zb, "zb", "bed elevation (m)", bed_range);
        c.cells_by(ss.Ctk, "Ctk", "class", "sediment concentration (kg/m^3)", conc_range);
        c.cells_by(ss.db, "db", "layer", "bed layer thickness (m)", thickness_range);
        // The vector counts layers from 0 and the array names from 1: pbk[0] is reported as pbk_1.
        for (std::size_t l = 0; l < ss.pbk.size(); ++l)
            c.cells_by(ss.pbk[l], "pbk_" + std::to_string(l + 1), "class", "bed fraction", fraction_range);
        c.cells(ss.d50, "d50", "D50 (m)", diameter_range);
        c.cells(ss.d90, "d90", "D90 (m)", diameter_range);
    }
}

// The read flags run parallel to the list's items, by position; the loop stops at the shorter of
// the two.
void restart_check_arrays(const grid_geom& g, const state_list& arrays, const std::vector<bool>& read,
                          const std::string& file) {
    constexpr double limit = 1.0e20;
    // A negative count is raised to 0 before the cast, which would otherwise wrap to a huge size.
    const std::size_t nt = static_cast<std::size_t>(std::max(g.ncells_total, 0));
    for (std::size_t k = 0; k < arrays.items().size() && k < read.size(); ++k) {
        // An array that was not taken from the file has nothing to check.
        if (!read[k]) continue;
        const state_array& a = arrays.items()[k];
        // A list of one value per cell names the cell.
        const auto where = [&](std::size_t n) {
            // With 100 active cells of 120 in total, value 7 of a 120-long array also gets its
            // cell id, while value 105, a ghost cell, gets only its position.
            std::string w = "value " + std::to_string(n);
            if (a.count == nt && n <= static_cast<std::size_t>(g.ncells))
                w += " (cell " + std::to_string(n <= g.cell_id.size() ? g.cell_id(n) : static_cast<int>(n)) +
                     ")";
            return w;
        };
        const auto fail = [&](std::size_t n, const std::string& v, const std::string& rule) {
            diag_error("Invalid value in the running state of hot start file: " + file,
                       "  Array: " + std::string(restart_group) + "/" + a.name + ", " + where(n) + ": " + v,
                       "  " + rule);
        };
        // Integer arrays are tested only when their name starts with "iwet"; others pass through
        // without a range. The raw pointer counts from 0, hence n + 1 in the message.
        if (a.type == state_array::kind::i32) {
            const int* p = static_cast<const int*>(a.data);
            if (!a.name.starts_with("iwet")) continue;
            for (std::size_t n = 0; n < a.count; ++n)
                if (p[n] != 0 && p[n] != 1) fail(n + 1, std::to_string(p[n]), "A wet/dry flag must be 0 or 1");
            continue;
        }
        // Any type other than i32 and f32 is read as double, so a new kind of array needs its own
        // branch here.
        for (std::size_t n = 0; n < a.count; ++n) {
            const double v = a.type == state_array::kind::f32 ? static_cast<const float*>(a.data)[n]
                                                              : static_cast<const double*>(a.data)[n];
            // The negated form catches NaN as well as infinities and large values.
            if (!(std::fabs(v) <= limit))
                fail(n + 1, number_text(v), "Its values must be numbers from -1E+20 to 1E+20");
        }
    }
}

namespace {

[[noreturn]] void bad_clock(const std::string& file, int k, const std::string& what, double v,
                            const std::string& rule) {
    diag_error("Invalid clock in the running state of hot start file: " + file,
               "  Array: " + std::string(restart_group) + "/clock, value " + std::to_string(k) + " (" + what +
                   "): " + number_text(v),
               "  The " + what + " must be " + rule);
}

// False for NaN. Callers that pass INT_MAX or less as the upper limit can convert the value to int
// without overflow.
bool whole(double v, double lo, double hi) {
    return v >= lo && v <= hi && v == std::floor(v);
}

}  // namespace

// Reads values 1 to 15 of the vector, so it must hold at least that many. The order matters: the
// base step in value 15 is proved finite and positive before later limits are built on it.
void restart_check_clock(const model& m, const vec1<double>& c, const std::string& file) {
    const flow_ctrl& fc = m.ctrl;
    const double base = fc.dtime_base;
    // The time the file was written is the hot start's, to the rounding of
    // the hours it is kept in.
    const double t0 = fc.timesecs_dbl;
    // The relative part takes over late in a long run: with a 1 s base step and a start at 3.6e6
    // s, half a step is 0.5 s but the tolerance is 3.6 s.
    const double tol = std::max(0.5 * base, 1.0e-6 * std::fabs(t0));
    if (!(std::fabs(c(1) - t0) <= tol))
        bad_clock(file, 1, "simulation time (s)", c(1),
                  "the hot start time, " + number_text(t0) + " s, within half a time step");
    if (!(c(15) > 0.0 && std::isfinite(c(15)))) bad_clock(file, 15, "base time step (s)", c(15), "above 0 s");
    if (!whole(c(5), 0.0, INT_MAX)) bad_clock(file, 5, "step count", c(5), "a whole number, 0 or more");
    // A second previous level is accepted only if this run allocated the array to hold it.
    const bool three_levels = !m.flow.p2.empty();
    if (!(c(8) == 1.0 || (c(8) == 2.0 && three_levels)))
        bad_clock(file, 8, "number of previous time levels", c(8),
                  three_levels ? "1 or 2" : "1 (the run keeps no second previous level)");
    // The file's base step may differ from the run's, so the larger sets the limit: with 20 s in
    // the file and 10 s in the run, a previous step of 15 s passes.
    if (!(c(4) >= 0.0 && c(4) <= std::max(c(15), base)))
        bad_clock(file, 4, "previous time step (s)", c(4),
                  "from 0 to the base time step, " + number_text(std::max(c(15), base)) + " s");
    // The step in force and its halving are taken only by a run of the same
    // base step.
    if (c(15) != base) return;
    if (!whole(c(7), 0.0, 8.0))
        bad_clock(file, 7, "number of step halvings", c(7), "a whole number from 0 to 8");
    // Value 7 is known to be whole and at most 8 here, so the cast is exact. A 10 s base step
    // halved 3 times gives 1.25 s.
    const double dt = std::ldexp(base, -static_cast<int>(c(7)));
    if (!(std::fabs(c(2) - dt) <= 1.0e-9 * dt))
        bad_clock(file, 2, "time step (s)", c(2),
                  "the base step " + number_text(base) + " s halved " + number_text(c(7)) + " times, " +
                      number_text(dt) + " s");
    // Both are rounded to single precision first: a step of 0.1 s and its single-precision copy
    // differ as doubles but agree as floats.
    if (static_cast<double>(static_cast<float>(c(2))) != static_cast<double>(static_cast<float>(c(3))))
        bad_clock(file, 3, "time step in single precision (s)", c(3),
                  "the time step, " + number_text(c(2)) + " s");
    if (!whole(c(6), 0.0, INT_MAX))
        bad_clock(file, 6, "steps at this time step", c(6), "a whole number, 0 or more");
    if (!whole(c(9), 0.0, 3.0)) bad_clock(file, 9, "solver outcome", c(9), "a whole number from 0 to 3");
    // The five norms are values 10 to 14. The limit of 3.0e38 lies just under the largest float,
    // so they still fit single precision.
    for (int e = 1; e <= 5; ++e)
        if (!(c(9 + e) >= 0.0 && c(9 + e) <= 3.0e38))
            bad_clock(file, 9 + e, "residual norm", c(9 + e), "a number, 0 or more");
}

void restart_check_operator(const grid_geom& g, const der_op& op, const std::string& file) {
    // A cell as the grid file numbers it: a mesh's element by its id, a
    // ghost cell by the cell it lies beside.
    const auto where = [&g](int i) {
        if (i >= 1 && i <= g.ncells && g.grid_type != 2)
            return "cell " +
                   std::to_string(static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i);
        return cell_text(g, i);
    };
    const auto fail = [&](const std::string& name, const std::string& place, long long v,
                          const std::string& rule) {
        diag_error(
            "Invalid gradient stencil in the running state of hot start file: " + file,
            "  Array: " + std::string(restart_group) + "/" + name + ", " + place + ": " + std::to_string(v),
            "  " + rule);
    };
    const std::string cells = "A stencil names cells 1 to " + std::to_string(op.ncell);
    // One kind of stencil: its counts, at most `cap`, and the cells its first
    // count entries name.
    const auto stencils = [&](const vec1<int>& n, const mat1<int>& idx, int cap,
                              const std::string& count_name, const std::string& index_name) {
        // Stops at the end of the count array if that is shorter than the operator's cell count.
        const int ncell = std::min<int>(op.ncell, static_cast<int>(n.size()));
        for (int i = 1; i <= ncell; ++i) {
            // Besides the cap, the count must fit the index array itself: with a cap of 8 and 6
            // rows, a count of 7 is refused. The loop below relies on this to stay within bounds.
            if (n(i) < 0 || n(i) > cap || static_cast<std::size_t>(i) > idx.size2() ||
                static_cast<std::size_t>(n(i)) > idx.size1())
                fail(count_name, where(i), n(i), "A stencil holds 0 to " + std::to_string(cap) + " cells");
            // Entries after the count are not looked at, so whatever they hold does no harm; a
            // count of 0 passes with no entries.
            for (int j = 1; j <= n(i); ++j)
                if (idx(j, i) < 1 || idx(j, i) > op.ncell)
                    fail(index_name, where(i) + ", entry " + std::to_string(j), idx(j, i), cells);
        }
    };
    stencils(op.nstenx, op.istenx, op.nstenmax, "wet_op_nstenx", "wet_op_istenx");
    stencils(op.nsteny, op.isteny, op.nstenmax, "wet_op_nsteny", "wet_op_isteny");
    if (!op.nrecx.empty()) stencils(op.nrecx, op.irecx, op.nrecmax, "wet_op_nrecx", "wet_op_irecx");
    if (!op.nrecy.empty()) stencils(op.nrecy, op.irecy, op.nrecmax, "wet_op_nrecy", "wet_op_irecy");
}

}  // namespace qel
