#pragma once
// Small functions on texts read from card files and file names. Texts may
// carry trailing blanks (fixed-width fields of the model's files): every
// function works on the text without them. Both '\' and '/' separate the
// parts of a path.
#include <string>
#include <string_view>

namespace qel {

// Length of the text without trailing blanks (0 for an all-blank text).
int text_len_trim(std::string_view text);

// The text without its trailing blanks.
std::string_view text_trimmed(std::string_view text);

// A path taken apart: folder with its last separator (empty when there is
// none), base name, and extension without the dot (empty when there is none).
// A '.' inside a folder name is never taken for the extension's dot.
struct path_parts {
    std::string folder;
    std::string base;
    std::string extension;
};

path_parts split_path(std::string_view path);

// The path up to and including its last separator; empty when there is none.
std::string path_folder(std::string_view path);

// The text after the last '.' of the file-name part; empty when there is none.
std::string path_extension(std::string_view path);

// In-place edits of the text without its trailing blanks (the blanks stay).
void underscores_to_blanks(std::string& text);
void text_upper(std::string& text);  // a-z to A-Z, nothing else changes
void text_lower(std::string& text);  // A-Z to a-z, nothing else changes

// When the trimmed text holds at least two double quotes, the text becomes
// what stands between the first two; otherwise it is left unchanged.
void strip_quotes(std::string& text);

}  // namespace qel
