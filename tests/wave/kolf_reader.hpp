/*
 * Opens the file read-only, goes down through the group "Dataset" to the named one, copies what is
 * asked for and closes the handles in reverse order. A file or group that cannot be opened gives a
 * result with found false instead of a test failure, so callers can also check that a dataset is
 * absent.
 */
#pragma once
// One dataset group of a wave model-data file read back through the
// model-data library: its times, its last step's values and its reference
// time.
#include <array>
#include <string>
#include <vector>

#include "kolf/kolf_model.hpp"
#include "kolf/kolf_model_ext.hpp"

namespace qel::wavetest {

struct kolf_dataset {
    bool found = false;
    std::vector<double> times;
    std::vector<float> last;  // `values` x `components` of the last step
    double reftime = -1.0;    // -1: none
    std::string time_units;   // "TimeUnits"
};

inline kolf_dataset read_kolf_dataset(const std::string& file, const std::string& name, int values = 0,
                                      int components = 1) {
    kolf_dataset d;
    hid_t fid = -1, top = -1, g = -1;
    int st = 0;
    ko_open_file(file, readonly, fid, st);
    if (st < 0) return d;
    ko_open_group(fid, "Dataset", top, st);
    if (st >= 0) {
        ko_open_group(top, name, g, st);
        if (st >= 0) {
            d.found = true;
            int n = 0;
            ko_get_dataset_num_times(g, n, st);
            d.times.resize(static_cast<std::size_t>(n));
            ko_read_dataset_times(g, n, d.times, st);
            // Step n is the last one, so a group without steps has nothing to read and last stays
            // empty.
            if (values > 0 && n > 0) {
                d.last.resize(static_cast<std::size_t>(values * components));
                if (components == 1)
                    ko_read_scalar_vals_step(g, n, values, d.last, st);
                else
                    ko_read_vector_vals_step(g, n, values, components, d.last, st);
            }
            ko_read_reftime(g, d.reftime, st);
            std::array<char, 64> units{};
            ko_get_dset_time_units(g, units, st);
            // Ends the text inside the buffer even if all 64 characters were filled.
            units.back() = '\0';
            if (st >= 0) d.time_units = std::string(units.data());
            // Strips blank padding so that units compare equal to plain literals. For an all-blank
            // text npos + 1 wraps to 0 and everything is erased.
            d.time_units.erase(d.time_units.find_last_not_of(' ') + 1);
            ko_close_group(g, st);
        }
        ko_close_group(top, st);
    }
    ko_close_file(fid, st);
    return d;
}

}  // namespace qel::wavetest
