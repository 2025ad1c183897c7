#pragma once
// Fixtures of the salinity tests: a Cartesian grid built by the grid
// library with a flow state of given depth and face fluxes, closed walls
// (ghost cells dry), the solver set up, and the salinity records; the
// console captured; the diagnostic log read back.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "control/messages.hpp"
#include "control/run_control.hpp"
#include "flow/deferred_correction.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/hydro_settings.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/der_op.hpp"
#include "numerics/der_test_grids.hpp"
#include "numerics/interp_state.hpp"
#include "numerics/solver.hpp"
#include "support/test_files.hpp"
#include "transport/sal_case.hpp"
#include "transport/sal_step.hpp"

namespace qel::saltest {

// Lines of a text file.
inline std::vector<std::string> file_lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

using qel::testfiles::split_lines;

// Standard output captured while the object lives.
class console_capture {
public:
    console_capture() : saved_(std::cout.rdbuf(buf_.rdbuf())) {}
    ~console_capture() { std::cout.rdbuf(saved_); }
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    std::vector<std::string> lines() const { return split_lines(buf_.str()); }

private:
    std::ostringstream buf_;
    std::streambuf* saved_;
};

// The diagnostic log of one test in its own folder.
class diag_scope {
public:
    diag_scope() : dir_("sal_diag") { diag_set_file(dir_.file("QEL_DIAG.txt")); }
    ~diag_scope() { diag_set_file("QEL_DIAG.txt"); }
    std::vector<std::string> lines() const { return file_lines(dir_.file("QEL_DIAG.txt")); }
    const testfiles::temp_dir& dir() const { return dir_; }

private:
    testfiles::temp_dir dir_;
};

// One string group of a model-data boundary-ID file with its salinity
// series (a property left empty is not written).
struct series {
    std::string group;
    std::vector<float> times, values;
};

// Writes a model-data boundary-ID file holding the groups; returns its name.
inline std::string bid_file(const testfiles::temp_dir& d, const std::string& name,
                            const std::vector<series>& groups) {
    const std::string file = d.file(name);
    int st = 0;
    ko_initialize(st);
    hid_t f = -1;
    ko_create_file(file, 1, f, st);
    for (const series& s : groups) {
        hid_t g = -1;
        ko_create_generic_group(f, s.group, g, st);
        if (!s.times.empty())
            ko_write_property_float(g, "Sal_Times", static_cast<int>(s.times.size()), s.times, -1, st);
        if (!s.values.empty())
            ko_write_property_float(g, "Salinity", static_cast<int>(s.values.size()), s.values, -1, st);
        ko_close_group(g, st);
    }
    ko_close_file(f, st);
    return file;
}

}  // namespace qel::saltest
