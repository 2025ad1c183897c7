#include "boundary/bnd_string_uses.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "boundary/bnd_kinds.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_names.hpp"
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

// A string as its record holds it: the card that named it (found among the
// claims) and its file and id, or its kind and place where no claim is
// found.
struct string_of_record {
    std::string_view kind;
    int number = 0;
    int strtype = 0;
    std::string file, path;
    int id = 0;
};

std::string record_text(const bnd_state& bs, const string_of_record& r) {
    bnd_string_use u;
    u.strtype = r.strtype;
    u.file = file_key(r.file);
    u.id = r.id;
    u.path = std::string(text_trimmed(r.path));
    const std::string shown = string_text(u, std::string(text_trimmed(r.file)));
    for (const bnd_string_use& e : bs.string_uses) {
        // An id read from the path at set-up was 0 on the card.
        const bool id_from_path = e.id == 0 && e.path == u.path;
        if (e.strtype == u.strtype && e.file == u.file &&
            (input_file_kind(e.file) == file_kind::h5 ? e.path == u.path : e.id == u.id || id_from_path))
            return e.place + ": " + shown;
    }
    return std::string(r.kind) + " boundary " + std::to_string(r.number) + ": " + shown;
}

}  // namespace

void bnd_shared_faces_check(const grid_geom& g, const bnd_state& bs) {
    // The string (1 up, in the order of the kinds) that holds each ghost
    // cell; 0 for none.
    std::vector<int> holder(static_cast<std::size_t>(std::max(g.ncells_total, 0)) + 1, 0);
    std::vector<string_of_record> strings;
    bnd_each_kind(bs, [&](auto row, const auto& list) {
        for (int s = 1; s <= bnd_count(list); ++s) {
            const auto& r = list(s);
            strings.push_back({decltype(row)::name, s, r.strtype, r.bidfile, r.bidpath, r.idcs});
            const int me = static_cast<int>(strings.size());
            for (int k = 1; k <= r.nbcells; ++k) {
                const int c = r.bcells(k), f = r.bfaces(k);
                if (c < 1 || c > g.ncells || f < 1 || f > g.ncface(c)) continue;
                const int gh = g.cell2cell(f, c);
                if (gh < 1 || gh > g.ncells_total) continue;  // said with the ghost lists
                int& h = holder[static_cast<std::size_t>(gh)];
                if (h != 0 && h != me)
                    diag_error("Two boundaries on the same cells: " + cell_text(g, c),
                               "  " + record_text(bs, strings[static_cast<std::size_t>(h - 1)]),
                               "  " + record_text(bs, strings.back()),
                               "  Both would force the cell through the same face: give each cell one "
                               "boundary");
                h = me;
            }
        }
    });
}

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
