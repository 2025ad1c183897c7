#pragma once
// The running state of the flow that the datasets of a hot-start file do not
// carry exactly: on a mesh those datasets hold node values, and every run
// keeps, from one time step to the next, the previous time levels, wet/dry
// flags, face fluxes, face values, gradients, eddy viscosities, the sediment
// and salinity state, the start levels of its boundary ramps, the wave
// fields of the steering and the clock. They are written as they stand, one
// value per cell (ghost cells included) or per face and cell, into the group
// "Restart" of the hot-start file, beside its datasets, with the time of the
// file in the attribute "Time". A run started from the file takes them back where they are
// present and of the run's sizes, so that it continues as the run that
// wrote the file would have; a file without them starts as before.
#include <cstddef>
#include <string>
#include <vector>

#include "control/array1.hpp"

namespace qel {

inline constexpr const char* restart_group = "Restart";

// One array of the running state: a name and the caller's buffer.
struct state_array {
    enum class kind { f32, i32, f64 };
    std::string name;
    void* data = nullptr;
    kind type = kind::f32;
    std::size_t count = 0;
};

class state_list {
public:
    void add(std::string name, vec1<float>& a) { put(std::move(name), a.data(), a.size()); }
    void add(std::string name, vec1<int>& a) { put(std::move(name), a.data(), a.size()); }
    void add(std::string name, vec1<double>& a) { put(std::move(name), a.data(), a.size()); }
    void add(std::string name, std::vector<float>& a) { put(std::move(name), a.data(), a.size()); }
    void add(std::string name, std::vector<double>& a) { put(std::move(name), a.data(), a.size()); }
    void add(std::string name, mat1<float>& a) { put(std::move(name), a.data(), a.size1() * a.size2()); }
    void add(std::string name, mat1<int>& a) { put(std::move(name), a.data(), a.size1() * a.size2()); }
    // n values of the caller's buffer p.
    void add_values(std::string name, float* p, std::size_t n) { put(std::move(name), p, n); }
    void add_values(std::string name, double* p, std::size_t n) { put(std::move(name), p, n); }
    const std::vector<state_array>& items() const { return items_; }

private:
    void put(std::string name, float* p, std::size_t n) {
        push(std::move(name), p, state_array::kind::f32, n);
    }
    void put(std::string name, int* p, std::size_t n) { push(std::move(name), p, state_array::kind::i32, n); }
    void put(std::string name, double* p, std::size_t n) {
        push(std::move(name), p, state_array::kind::f64, n);
    }
    void push(std::string name, void* p, state_array::kind k, std::size_t n) {
        if (n > 0) items_.push_back({std::move(name), p, k, n});
    }
    std::vector<state_array> items_;
};

// Writes the arrays into the group "Restart" of `file` (an existing
// model-data file, opened for writing). Ends the run when it cannot.
void write_restart_state(const std::string& file, double time, const state_list& arrays);

// What a reading of the group found besides the arrays it read, for the
// caller's messages: whether the group is there, its time, and the arrays
// the file holds that were not taken ("<name>: <why>", e.g. "p: 105 values,
// the run has 106").
struct restart_report {
    bool group = false;      // the file holds the group "Restart"
    bool time_read = false;  // with a time that could be read
    double time = 0.0;       // that time (h)
    std::vector<std::string> skipped;
    // the arrays of the list the file does not hold ("<name>: not in the
    // file"), for a caller whose every array a file of this program holds
    std::vector<std::string> missing;
};

// Reads back the arrays of `file` whose names and sizes match, when the
// group is present and its time is `time` (within 1e-6 h). Returns the
// number of arrays read; 0 when the file has no such group. `read`, when
// given, tells for each array of the list whether it was read; `report`,
// when given, what was found and left.
int read_restart_state(const std::string& file, double time, const state_list& arrays,
                       std::vector<bool>* read = nullptr, restart_report* report = nullptr);

}  // namespace qel
