/*
 * Classifies a file by its name alone, without opening it; the checked variant builds on the plain
 * one and ends the run for a kind the caller does not accept.
 */
#include "io/input_file_kind.hpp"

#include <algorithm>

#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

std::string input_extension(std::string_view file) {
    std::string ext = path_extension(text_trimmed(file));
    text_lower(ext);
    return std::string(text_trimmed(ext));
}

file_kind input_file_kind(std::string_view file) {
    // The extension arrives lower-cased and without its dot, so "Series.TSD" compares equal to
    // "tsd".
    const std::string ext = input_extension(file);
    if (ext == "h5") return file_kind::h5;
    if (ext == "xys") return file_kind::xys;
    if (ext == "tsd") return file_kind::tsd;
    if (ext == "bid") return file_kind::bid;
    if (ext == "2dm") return file_kind::mesh_2dm;
    return file_kind::other;
}

file_kind input_file_kind_of(std::string_view file, std::initializer_list<file_kind> accepted,
                             std::string_view message, std::string_view hint) {
    const file_kind k = input_file_kind(file);
    // An unknown extension is refused even if the caller lists other among the accepted kinds.
    if (k == file_kind::other || std::find(accepted.begin(), accepted.end(), k) == accepted.end()) {
        const std::string first = std::string(message) + std::string(text_trimmed(file));
        if (hint.empty()) diag_error(first);
        diag_error(first, hint);
    }
    return k;
}

}  // namespace qel
