#include "boundary/bnd_string_uses.hpp"

#include <filesystem>

#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/input_file_kind.hpp"

namespace qel {

namespace {

// The file as one name for every way of writing it: absolute and without
// "." or ".." where it exists, else as written.
std::string file_key(const std::string& file) {
    const std::string f(text_trimmed(file));
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(f, ec);
    return ec ? f : p.string();
}

std::string string_text(const bnd_string_use& u, const std::string& shown) {
    switch (input_file_kind(shown)) {
        case file_kind::h5:
            return shown + ", path " + u.path;
        case file_kind::mesh_2dm:
            return shown + ", node string " + std::to_string(u.id);
        default:
            return shown + ", string " + std::to_string(u.id);
    }
}

bool same_string(const bnd_string_use& a, const bnd_string_use& b) {
    if (a.strtype != b.strtype || a.file != b.file) return false;
    if (input_file_kind(a.file) == file_kind::h5) return a.path == b.path;
    return a.id == b.id;
}

}  // namespace

void bnd_string_claim(bnd_state& bs, int strtype, const std::string& file, int id, const std::string& path,
                      const std::string& place, bnd_kind older) {
    bnd_string_use u;
    u.strtype = strtype;
    u.file = file_key(file);
    u.id = id;
    u.path = std::string(text_trimmed(path));
    u.place = place;
    u.older = older;
    for (const bnd_string_use& e : bs.string_uses) {
        if (!same_string(e, u)) continue;
        const bool merged = (e.older == bnd_kind::mwse && u.older == bnd_kind::mwsevel) ||
                            (e.older == bnd_kind::mwsevel && u.older == bnd_kind::mwse);
        if (merged) continue;
        diag_error("Two boundaries on one string: " + string_text(u, std::string(text_trimmed(file))),
                   "  " + e.place, "  " + u.place,
                   "  Both would force the same cells: give each string one boundary");
    }
    bs.string_uses.push_back(std::move(u));
}

}  // namespace qel
