#pragma once
// The running state of the flow that the datasets of a hot-start file do not
// carry exactly: on a mesh those datasets hold node values, and every run
// keeps, from one time step to the next, wet/dry flags, face fluxes, face
// values, gradients, eddy viscosities and the start levels of its boundary
// ramps. They are written as they stand, one value per cell (ghost cells
// included) or per face and cell, into the group "Restart" of the hot-start
// file, beside its datasets, with the time of the file in the attribute
// "Time". A run started from the file takes them back where they are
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
    std::string name;
    float* values = nullptr;  // float values, or
    int* flags = nullptr;     // integer values
    std::size_t count = 0;
};

class state_list {
public:
    void add(std::string name, vec1<float>& a) {
        if (a.size() > 0) items_.push_back({std::move(name), a.data(), nullptr, a.size()});
    }
    void add(std::string name, vec1<int>& a) {
        if (a.size() > 0) items_.push_back({std::move(name), nullptr, a.data(), a.size()});
    }
    void add(std::string name, mat1<float>& a) {
        const std::size_t n = a.size1() * a.size2();
        if (n > 0) items_.push_back({std::move(name), a.data(), nullptr, n});
    }
    const std::vector<state_array>& items() const { return items_; }

private:
    std::vector<state_array> items_;
};

// Writes the arrays into the group "Restart" of `file` (an existing
// model-data file, opened for writing). Ends the run when it cannot.
void write_restart_state(const std::string& file, double time, const state_list& arrays);

// Reads back the arrays of `file` whose names and sizes match, when the
// group is present and its time is `time` (within 1e-6 h). Returns the
// number of arrays read; 0 when the file has no such group.
int read_restart_state(const std::string& file, double time, const state_list& arrays);

}  // namespace qel
