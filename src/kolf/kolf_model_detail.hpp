#pragma once
// Shared steps of the model-side wrappers: buffer checks, identifiers as
// statuses, and copying the model's fixed-length texts.
#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_types.hpp"

namespace qel::kof {

// count x per values fit a caller's buffer of size elements.
inline bool fits(std::size_t size, int count, int per = 1) {
    if (count < 0 || per < 0) return false;
    std::size_t n = 0;
    return kop_mul(static_cast<std::size_t>(count), static_cast<std::size_t>(per), n) && n <= size;
}

inline int id_status(hid_t id) {
    return kop_status(static_cast<int64_t>(id));
}

// count strings of length characters, back to back in text, as count
// zero-terminated slots of length + 1 characters (each string cut at a zero
// byte). -4301 when text holds fewer than count x length characters.
inline int string_slots(std::string_view text, int count, int length, std::vector<char>& slots) {
    if (count < 0 || length < 0 || !fits(text.size(), count, length)) return ko_out_of_range;
    const std::size_t n = static_cast<std::size_t>(count), len = static_cast<std::size_t>(length);
    slots.assign(n * (len + 1) + 1, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view s = text.substr(i * len, len);
        for (std::size_t c = 0; c < len && s[c] != '\0'; ++c) slots[i * (len + 1) + c] = s[c];
    }
    return 1;
}

}  // namespace qel::kof
