/*
 * Splits paths into folder, base and extension, and edits short texts in place. Trailing blanks
 * count as padding, so the work starts from text_trimmed, directly or through text_len_trim. The
 * path functions look only at characters, never at the disk, and take both slash kinds as
 * separators. They return copies, while text_trimmed returns a view that lives no longer than the
 * caller's text.
 */
#include "control/text_utils.hpp"

namespace qel {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Position just past the last separator of the trimmed text (0 when none).
std::size_t folder_end(std::string_view t) {
    const auto k = t.find_last_of("/\\");
    return k == std::string_view::npos ? 0 : k + 1;
}

// Position of the extension's dot in the file-name part starting at `start`.
std::size_t extension_dot(std::string_view t, std::size_t start) {
    // Scans backwards, so the last dot wins, and stops at a separator: in "a.b/c" the dot belongs
    // to the folder and npos comes back.
    for (std::size_t j = t.size(); j > start; --j) {
        if (t[j - 1] == '.') return j - 1;
        if (is_separator(t[j - 1])) break;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view text_trimmed(std::string_view text) {
    // Only the blank is trimmed, not tabs or line ends; leading blanks stay.
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int text_len_trim(std::string_view text) {
    return static_cast<int>(text_trimmed(text).size());
}

path_parts split_path(std::string_view path) {
    const auto t = text_trimmed(path);
    const auto k = folder_end(t);
    path_parts parts;
    parts.folder = std::string(t.substr(0, k));
    // "out/run.v2.dat" gives k = 4 and dot = 10: folder "out/", base "run.v2", extension "dat".
    // For ".cfg" the base is empty and the extension "cfg".
    const auto dot = extension_dot(t, k);
    if (dot == std::string_view::npos) {
        parts.base = std::string(t.substr(k));
    } else {
        parts.base = std::string(text_trimmed(t.substr(k, dot - k)));
        parts.extension = std::string(t.substr(dot + 1));
    }
    return parts;
}

std::string path_folder(std::string_view path) {
    const auto t = text_trimmed(path);
    return std::string(t.substr(0, folder_end(t)));
}

std::string path_extension(std::string_view path) {
    const auto t = text_trimmed(path);
    const auto dot = extension_dot(t, 0);
    return dot == std::string_view::npos ? std::string() : std::string(t.substr(dot + 1));
}

void underscores_to_blanks(std::string& text) {
    const auto n = static_cast<std::size_t>(text_len_trim(text));
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '_') text[i] = ' ';
    }
}

void text_upper(std::string& text) {
    const auto n = static_cast<std::size_t>(text_len_trim(text));
    for (std::size_t i = 0; i < n; ++i) {
        // Only ASCII letters change, whatever the locale.
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    }
}

void text_lower(std::string& text) {
    const auto n = static_cast<std::size_t>(text_len_trim(text));
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
}

void strip_quotes(std::string& text) {
    const auto t = text_trimmed(text);
    const auto first = t.find('"');
    if (first == std::string_view::npos) return;
    const auto second = t.find('"', first + 1);
    if (second == std::string_view::npos) return;
    // The new string is built before the assignment because t views text itself. Whatever stands
    // outside the first pair of quotes is dropped: `a "b c" d` becomes `b c`.
    text = std::string(t.substr(first + 1, second - first - 1));
}

}  // namespace qel
