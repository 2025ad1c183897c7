#pragma once
// The shared list operations behind the cross-section datasets: where a
// dataset lives (a group below the cross-section group, a numbered group
// below it, or an enumeration group below "LineProperties") and the typed
// writes and reads of one dataset there.
#include <hdf5.h>

#include <span>
#include <string>

namespace qel {

enum kop_xs_kind { xs_list, xs_numbered, xs_enum };

struct kop_xs_place {
    kop_xs_kind kind;
    const char* family;  // holding group, or prefix of the numbered group
    const char* dataset;
};

// The numbered group name: family followed by index in decimal.
std::string kop_xs_numbered_name(const char* family, int index);

[[nodiscard]] int kop_xs_write(hid_t xs, const kop_xs_place& at, int index, int count, const int* values,
                               int compression);
[[nodiscard]] int kop_xs_write(hid_t xs, const kop_xs_place& at, int index, int count, const double* values,
                               int compression);
[[nodiscard]] int kop_xs_write_strings(hid_t xs, const kop_xs_place& at, int index, int count, int length,
                                       const char* texts);
[[nodiscard]] int kop_xs_read(hid_t xs, const kop_xs_place& at, int index, int& count, std::span<int> values);
[[nodiscard]] int kop_xs_read(hid_t xs, const kop_xs_place& at, int index, int& count,
                              std::span<double> values);
// texts null: only count and size.
[[nodiscard]] int kop_xs_read_strings(hid_t xs, const kop_xs_place& at, int index, int& count, int& size,
                                      std::span<char>* texts);

}  // namespace qel
