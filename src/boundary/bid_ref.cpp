/*
 * Extracts the string number from a reference, scanning backward from the end so that the last
 * marker wins; a path with no marker keeps the default 1.
 */
#include "boundary/bid_files.hpp"
#include "control/free_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

void bid_ref_parse(std::string_view reference, int& string_id) {
    string_id = 1;
    const std::string_view t = text_trimmed(reference);
    const std::size_t n = t.size();
    const auto read_id = [&](std::string_view digits) {
        free_reader r(digits);
        int id = 0;
        if (r.read(id) != read_status::ok || r.values_read() < 1)
            diag_error("Could not read the boundary string id of: " + std::string(t));
        string_id = id;
    };
    // Backward scan: the last "#", or "(" with a ")" after it, before any "/".
    for (std::size_t i = n; i-- > 0;) {
        const char c = t[i];
        if (c == '#') {
            read_id(t.substr(i + 1));
            return;
        }
        // The search for ")" starts two places on, so at least one character lies between:
        // "Boundary ()" matches nothing here and keeps id 1.
        if (c == '(' && i + 1 < n) {
            for (std::size_t p = i + 2; p < n; ++p)
                if (t[p] == ')') {
                    read_id(t.substr(i + 1, p - i - 1));
                    return;
                }
        }
        if (c == '/') return;
    }
}

}  // namespace qel
