#include "run/restart_values.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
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
const card_range diameter_range{0.0, 1.0, true, false};

// Over the active cells: a ghost cell's values are made from its cell's at
// every step.
struct checker {
    const grid_geom& g;
    const std::string& file;

    std::size_t cells_of(std::size_t n) const { return std::min(n, static_cast<std::size_t>(g.ncells)); }

    int id(std::size_t i) const { return i <= g.cell_id.size() ? g.cell_id(i) : static_cast<int>(i); }
    [[noreturn]] void fail(const std::string& what, const std::string& name, const std::string& where,
                           float v, const card_range& r) const {
        diag_error(
            "Invalid " + what + " in the running state of hot start file: " + file,
            "  Array: " + std::string(restart_group) + "/" + name + ", " + where + ": " + free_number(v),
            "  The " + what + " must be " + r.describe());
    }
    void cells(const vec1<float>& a, const std::string& name, const std::string& what,
               const card_range& r) const {
        for (std::size_t i = 1; i <= cells_of(a.size()); ++i)
            if (!r.holds(a(i))) fail(what, name, "cell " + std::to_string(id(i)), a(i), r);
    }
    void flags(const vec1<int>& a, const std::string& name) const {
        for (std::size_t i = 1; i <= cells_of(a.size()); ++i)
            if (a(i) != 0 && a(i) != 1)
                fail("wet/dry flag", name, "cell " + std::to_string(id(i)), static_cast<float>(a(i)),
                     flag_range);
    }
    // (cell, k) arrays: k a class or a layer.
    void cells_by(const mat1<float>& a, const std::string& name, const char* kind, const std::string& what,
                  const card_range& r) const {
        for (std::size_t k = 1; k <= a.size2(); ++k)
            for (std::size_t i = 1; i <= cells_of(a.size1()); ++i)
                if (!r.holds(a(i, k)))
                    fail(what, name, "cell " + std::to_string(id(i)) + ", " + kind + " " + std::to_string(k),
                         a(i, k), r);
    }
    // (face, cell) arrays.
    void faces(const mat1<float>& a, const std::string& name, const std::string& what) const {
        const card_range r = card_range::any();
        for (std::size_t i = 1; i <= cells_of(a.size2()); ++i)
            for (std::size_t k = 1; k <= a.size1(); ++k)
                if (!r.holds(a(k, i)))
                    fail(what, name, "cell " + std::to_string(id(i)) + ", face " + std::to_string(k), a(k, i),
                         r);
    }
};

}  // namespace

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
    if (m.sed.sed_on) {
        const sed_state& ss = m.sedst;
        c.cells(m.grid.zb, "zb", "bed elevation (m)", bed_range);
        c.cells_by(ss.Ctk, "Ctk", "class", "sediment concentration (kg/m^3)", conc_range);
        c.cells_by(ss.db, "db", "layer", "bed layer thickness (m)", thickness_range);
        for (std::size_t l = 0; l < ss.pbk.size(); ++l)
            c.cells_by(ss.pbk[l], "pbk_" + std::to_string(l + 1), "class", "bed fraction", fraction_range);
        c.cells(ss.d50, "d50", "D50 (m)", diameter_range);
        c.cells(ss.d90, "d90", "D90 (m)", diameter_range);
    }
}

}  // namespace qel
