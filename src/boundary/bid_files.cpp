#include "boundary/bid_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_maps.hpp"
#include "io/input_file_kind.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

vec1<int> to_vec1(const std::vector<int>& v) {
    vec1<int> out(v.size(), 0);
    for (std::size_t i = 0; i < v.size(); ++i) out(static_cast<std::ptrdiff_t>(i) + 1) = v[i];
    return out;
}

// The string id given as the path text of a bid or 2dm string.
int id_from_path(const std::string& path, const std::string& file) {
    int id = 0;
    free_reader r(path);
    if (r.read(id) != read_status::ok || r.values_read() < 1)
        diag_error("Could not read the boundary string id: " + path, "  Boundary ID file: " + file);
    return id;
}

// A cell as the user knows it: its input-grid number where the grid keeps one.
int user_cell(const grid_geom& g, int c) {
    if (c >= 1 && static_cast<std::size_t>(c) <= g.cell_id.size() && g.cell_id(c) > 0) return g.cell_id(c);
    return c;
}

// Side code of face k of cell c; 0 when the grid has none (meshes).
int side_of(const grid_geom& g, int k, int c) {
    if (g.face_dir.size1() < static_cast<std::size_t>(k) || g.face_dir.size2() < static_cast<std::size_t>(c))
        return 0;
    return g.face_side(k, c);
}

bool open_face(const grid_geom& g, int k, int c) {
    return g.cell2cell(k, c) > g.ncells;
}

// Two cells that follow each other in a cell string touch: they share a
// side or, where the edge turns, a corner. Cartesian and telescoping cells
// are boxes of cell_dx by cell_dy about their centres; mesh cells share a
// node.
bool cells_touch(const grid_geom& g, int a, int b) {
    const auto n = static_cast<std::size_t>(std::max(a, b));
    if (g.cell_dx.size() >= n && g.cell_dy.size() >= n && g.x.size() >= n && g.y.size() >= n) {
        const float gap_x = std::fabs(g.x(a) - g.x(b)) - 0.5f * (g.cell_dx(a) + g.cell_dx(b));
        const float gap_y = std::fabs(g.y(a) - g.y(b)) - 0.5f * (g.cell_dy(a) + g.cell_dy(b));
        const float tol =
            1.0e-3f * std::min(std::min(g.cell_dx(a), g.cell_dx(b)), std::min(g.cell_dy(a), g.cell_dy(b)));
        return gap_x <= tol && gap_y <= tol;
    }
    if (g.cell2node.size2() >= n) {
        for (int k = 1; k <= g.ncface(a); ++k)
            for (int m = 1; m <= g.ncface(b); ++m)
                if (g.cell2node(k, a) == g.cell2node(m, b)) return true;
        return false;
    }
    return true;
}

// Consecutive cells of a string that do not touch leave the edge cells
// between them out of the boundary: those are walls. The first such gap is
// named, with the number of them.
struct string_gaps {
    int gaps = 0, first = 0;
};

string_gaps find_string_gaps(const grid_geom& g, int n, const vec1<int>& cells) {
    string_gaps s;
    for (int i = 1; i < n; ++i)
        if (!cells_touch(g, cells(i), cells(i + 1))) {
            if (s.gaps == 0) s.first = i;
            ++s.gaps;
        }
    return s;
}

// The lines that name the first gap and the number of gaps.
std::pair<std::string, std::string> gap_lines(const grid_geom& g, const vec1<int>& cells,
                                              const string_gaps& s) {
    const auto num = [](int v) { return std::to_string(v); };
    return {"  Cells " + num(user_cell(g, cells(s.first))) + " and " + num(user_cell(g, cells(s.first + 1))) +
                " (places " + num(s.first) + " and " + num(s.first + 1) +
                " of the string) are not neighbours",
            "  Gaps in the string: " + num(s.gaps)};
}

void warn_string_gaps(const grid_geom& g, int n, const vec1<int>& cells, const std::string& at) {
    const string_gaps s = find_string_gaps(g, n, cells);
    if (s.gaps == 0) return;
    const auto [named, count] = gap_lines(g, cells, s);
    diag_warning("A boundary cell string skips cells along the edge", named, count, at,
                 "  The edge cells between them are walls, not part of the boundary");
}

[[noreturn]] void read_failed(const std::string& file, const std::string& why = {},
                              const std::string& found = {}) {
    if (why.empty()) diag_error("Could not read Boundary ID File: ", file);
    if (found.empty()) diag_error("Could not read Boundary ID File: ", file, why);
    diag_error("Could not read Boundary ID File: ", file, why, found);
}

}  // namespace

namespace {

// One line of a boundary-ID file that holds values, and the values.
struct bid_line {
    long number = 0;
    std::string text;
    std::vector<int> values;
};

// The next line that holds values; false at the end of the file. Every value
// of the line is read: one that is not an integer ends the run naming it and
// the line.
bool next_values(line_reader& in, const std::string& file, bid_line& l) {
    while (in.next()) {
        free_reader r(in.line());
        r.require_values();  // no "/" and no empty value: every cell written is read
        std::vector<int> v;
        for (;;) {
            const int before = r.values_read();
            int x = 0;
            if (const read_status st = r.read(x);
                st == read_status::bad_data || st == read_status::missing_value)
                read_failed(file, "  " + r.describe() + " on line " + std::to_string(in.line_number()) +
                                      " of " + file);
            if (r.values_read() == before) break;
            v.push_back(x);
        }
        if (!r.rest_of_line().empty())
            read_failed(file, "  could not read \"" + std::string(r.rest_of_line()) + "\" on line " +
                                  std::to_string(in.line_number()) + " of " + file);
        if (v.empty()) continue;  // a blank line
        l = bid_line{in.line_number(), in.line(), std::move(v)};
        return true;
    }
    return false;
}

std::string line_text(const bid_line& l) {
    return "  Line " + std::to_string(l.number) + ": " + std::string(text_trimmed(l.text));
}

struct bid_string {
    long count_line = 0;
    std::vector<int> ids;
    std::vector<long> id_lines;  // the line of each id
};

// Every string of the file, each count checked against the ids after it and
// the number of strings against the first line.
std::vector<bid_string> bid_strings(line_reader& in, const std::string& file, int& nstr) {
    bid_line l;
    if (!next_values(in, file, l)) read_failed(file);
    if (l.values.size() != 1)
        read_failed(file, "  Line " + std::to_string(l.number) +
                              " holds more than the number of strings: " + std::string(text_trimmed(l.text)));
    nstr = l.values.front();
    const long head_line = l.number;
    std::vector<bid_string> strings;
    while (next_values(in, file, l)) {
        const int s = static_cast<int>(strings.size()) + 1;
        const std::string which = "String " + std::to_string(s);
        if (l.values.size() != 1)
            diag_error("Could not read Boundary ID File: ", file,
                       "  Line " + std::to_string(l.number) + " holds more than the count of string " +
                           std::to_string(s) + ": " + std::string(text_trimmed(l.text)),
                       "  A count stands alone on its line; the ids follow on the next lines");
        const int count = l.values.front();
        const std::string counted =
            which + " counts " + std::to_string(count) + " ids on line " + std::to_string(l.number);
        if (count < 0) read_failed(file, "  " + counted);
        bid_string str{l.number, {}, {}};
        if (count == 0) {
            // An empty string still takes the line after its count.
            if (!in.next()) read_failed(file, "  " + counted + "; the file ends there");
            free_reader r(in.line());
            int x = 0;
            if (r.read(x) != read_status::end_of_file)
                read_failed(file,
                            "  " + counted + "; line " + std::to_string(in.line_number()) + " lists ids",
                            "  Line " + std::to_string(in.line_number()) + ": " +
                                std::string(text_trimmed(in.line())));
        }
        while (static_cast<int>(str.ids.size()) < count) {
            if (!next_values(in, file, l))
                read_failed(file, "  " + counted + "; the file ends after " + std::to_string(str.ids.size()));
            str.ids.insert(str.ids.end(), l.values.begin(), l.values.end());
            str.id_lines.insert(str.id_lines.end(), l.values.size(), l.number);
            if (static_cast<int>(str.ids.size()) > count)
                read_failed(file,
                            "  " + counted + "; line " + std::to_string(l.number) + " takes it to " +
                                std::to_string(str.ids.size()),
                            line_text(l));
        }
        strings.push_back(std::move(str));
    }
    if (static_cast<long long>(strings.size()) != nstr)
        read_failed(file, "  Line " + std::to_string(head_line) + " counts " + std::to_string(nstr) +
                              " strings; the file holds " + std::to_string(strings.size()));
    return strings;
}

}  // namespace

void bid_read_ascii(std::string_view file_in, int id, int& n, vec1<int>& entries, std::vector<long>* lines) {
    const std::string file(text_trimmed(file_in));
    refuse_not_regular(file, "Boundary ID file");
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        diag_error("Could not find the Boundary ID file: ", file);
    try {
        line_reader in(file);
        int nstr = 0;
        const std::vector<bid_string> strings = bid_strings(in, file, nstr);
        if (nstr < id) {
            diag_error("Boundary ID number is larger than the number of ",
                       "  strings in the Boundary ID File: ", file);
        }
        if (nstr <= 0 || id < 1) read_failed(file);
        const bid_string& str = strings[static_cast<std::size_t>(id - 1)];
        n = static_cast<int>(str.ids.size());
        entries = to_vec1(str.ids);
        if (lines) *lines = str.id_lines;
    } catch (const io_error& e) {
        diag_error("Could not read Boundary ID File: ", file, "  " + e.detail());
    }
}

void bid_read_kolf(const grid_geom& g, std::string_view file_in, std::string_view path_in, int& n,
                   vec1<int>& cells) {
    const std::string file(text_trimmed(file_in)), path(text_trimmed(path_in));
    kolf_handles h;
    if (h.open_file(file) < 0)
        diag_error("Could not open KOLF Boundary ID File: ", file, "  Check the input and rerun");
    if (h.open_group(path) < 0) {
        h.close();
        diag_error("Incorrect Boundary ID Path", "  File " + file, "  Path " + path,
                   "  Check the input and rerun");
    }
    int count = 0, status = 0;
    ko_get_property_number(h.group, "Cells", count, status);
    if (status < 0 || count < 0) {
        h.close();
        diag_error("No property Cells in the Boundary ID path", "  File " + file, "  Path " + path,
                   "  Check the input and rerun");
    }
    // A string runs along the grid's edge: it cannot hold more cells than
    // the grid has active cells.
    if (count > g.ncells) {
        h.close();
        diag_error("Too many cells in the Boundary ID path", "  File " + file, "  Path " + path,
                   free_line("  Cells:", count, ", active cells of the grid:", g.ncells));
    }
    vec1<int> work(static_cast<std::size_t>(count), 0);
    if (count > 0) ko_read_property_int(h.group, "Cells", count, {work.data(), work.size()}, status);
    h.close();
    if (status < 0) {
        diag_error("Could not read property Cells of the Boundary ID path", "  File " + file,
                   "  Path " + path, free_line("  Model-data library status:", status));
    }
    n = count;
    cells = std::move(work);
}

void bid_nodes_to_cells(const grid_geom& g, int m, const vec1<int>& nodes, int& nbcells, vec1<int>& bcells,
                        vec1<int>& bfaces, std::string_view where) {
    const std::string at(where);
    if (m < 2) diag_error("A boundary node string needs at least two nodes", free_line("  Nodes:", m), at);
    for (int i = 1; i <= m; ++i) {
        const int a = nodes(i);
        if (a < 1 || a > g.nnodes || static_cast<std::size_t>(a) > g.nncell.size())
            diag_error("Boundary string node is not a node of the mesh", free_line("  Node:", a), at);
    }
    // A boundary node lies on a cell edge toward the outside.
    for (int i = 1; i <= m; ++i) {
        const int a = nodes(i);
        bool on_edge = false;
        for (int j = 1; j <= g.nncell(a) && !on_edge; ++j) {
            const int c = g.node2cell(j, a);
            if (c < 1 || c > g.ncells) continue;
            const int nf = g.ncface(c);
            for (int k = 1; k <= nf && !on_edge; ++k)
                on_edge = open_face(g, k, c) &&
                          (g.cell2node(k, c) == a || g.cell2node(k == nf ? 1 : k + 1, c) == a);
        }
        if (!on_edge)
            diag_error("Boundary string node is not on the open edge of the mesh", free_line("  Node:", a),
                       at, "  Every node of a boundary string needs an element edge on the edge of the mesh");
    }
    vec1<int> cells(static_cast<std::size_t>(m - 1), 0), faces(static_cast<std::size_t>(m - 1), 0);
    for (int i = 1; i <= m - 1; ++i) {
        const int a = nodes(i), b = nodes(i + 1);
        // The first face, of the active cells around a in their order, whose
        // edge joins a and b.
        for (int j = 1; j <= g.nncell(a) && cells(i) == 0; ++j) {
            const int c = g.node2cell(j, a);
            if (c < 1 || c > g.ncells) continue;
            const int nf = g.ncface(c);
            for (int k = 1; k <= nf; ++k) {
                const int n1 = g.cell2node(k, c), n2 = g.cell2node(k == nf ? 1 : k + 1, c);
                if ((n1 == a && n2 == b) || (n1 == b && n2 == a)) {
                    cells(i) = c;
                    faces(i) = k;
                    break;
                }
            }
        }
        if (cells(i) == 0)
            diag_error("No cell edge joins two nodes of a boundary node string", free_line("  Nodes:", a, b),
                       at);
        if (!open_face(g, faces(i), cells(i)))
            diag_error("Boundary string edge is not on the open edge of the mesh",
                       free_line("  Nodes:", a, b), at,
                       "  The edge between the two nodes lies between two elements");
    }
    nbcells = m - 1;
    bcells = std::move(cells);
    bfaces = std::move(faces);
}

void bid_cells_faces(const grid_geom& g, int& nbcells, vec1<int>& bcells, vec1<int>& bfaces,
                     std::string_view where) {
    const std::string at(where);
    const int n = nbcells;
    if (n < 2) {
        if (n == 1)
            diag_error("A boundary cell string needs at least two cells",
                       free_line("  Cell:", user_cell(g, bcells(1))), at);
        diag_error("A boundary cell string needs at least two cells", free_line("  Cells:", n), at);
    }
    for (int i = 1; i <= n; ++i) {
        if (bcells(i) < 1 || bcells(i) > g.ncells)
            diag_error("Boundary string cell is not an active cell", free_line("  Cell:", bcells(i)), at);
    }
    // A boundary acts through the faces of its cells toward the outside: a
    // cell without one lies inside the grid, where no boundary can act.
    for (int i = 1; i <= n; ++i) {
        const int c = bcells(i);
        bool on_edge = false;
        for (int k = 1; k <= g.ncface(c) && !on_edge; ++k) on_edge = open_face(g, k, c);
        if (!on_edge)
            diag_error("Boundary string cell is not on the open edge of the grid",
                       free_line("  Cell:", user_cell(g, c)), at,
                       "  Every cell of a boundary string needs a side on the edge of the active cells");
    }
    const string_gaps gaps = find_string_gaps(g, n, bcells);
    std::vector<int> cells, faces;
    // An end cell c takes the outward sides of its neighbour nb in the
    // string, through its own faces that lie on the edge: across a channel
    // of two cells, where both are corner cells, the neighbour's wall side
    // is the side of c that faces the neighbour, through which no boundary
    // acts.
    const auto end_cell = [&](int c, int nb) {
        for (int w = 1; w <= g.ncface(nb); ++w) {
            if (!open_face(g, w, nb)) continue;
            const int s = side_of(g, w, nb);
            int face = 0;
            bool inward = false;
            for (int k = 1; k <= g.ncface(c) && face == 0; ++k) {
                if (s == 0 || side_of(g, k, c) != s) continue;
                if (open_face(g, k, c))
                    face = k;
                else
                    inward = true;
            }
            if (face == 0 && inward) continue;
            if (face == 0) {
                diag_error(
                    "No face of a boundary string end cell lies on the outward side of its neighbour",
                    free_line("  Cell:", user_cell(g, c), ", neighbour in the string:", user_cell(g, nb)),
                    free_line("  Side:", s), at);
            }
            cells.push_back(c);
            faces.push_back(face);
        }
    };
    end_cell(bcells(1), bcells(2));
    for (int i = 2; i <= n - 1; ++i) {
        const int c = bcells(i);
        for (int k = 1; k <= g.ncface(c); ++k) {
            if (!open_face(g, k, c)) continue;
            cells.push_back(c);
            faces.push_back(k);
        }
    }
    end_cell(bcells(n), bcells(n - 1));
    // Two cells on different sides of the edge leave the boundary no side
    // to act through: it would act nowhere.
    if (cells.empty()) {
        const std::string why =
            "  The two cells share no side of the edge: the boundary would act through none";
        const std::string mend = "  List the cells of one side of the edge, each next to the one before";
        if (gaps.gaps > 0) {
            const auto [named, count] = gap_lines(g, bcells, gaps);
            diag_error("A boundary cell string skips cells along the edge", named, count, at, why, mend);
        }
        diag_error("A boundary cell string has no side on the edge to act through",
                   free_line("  Cells:", user_cell(g, bcells(1)), user_cell(g, bcells(n))), at, why, mend);
    }
    if (gaps.gaps > 0) {
        const auto [named, count] = gap_lines(g, bcells, gaps);
        diag_warning("A boundary cell string skips cells along the edge", named, count, at,
                     "  The edge cells between them are walls, not part of the boundary");
    }
    nbcells = static_cast<int>(cells.size());
    bcells = to_vec1(cells);
    bfaces = to_vec1(faces);
}

void bid_mesh_cells_faces(const grid_geom& g, int& nbcells, vec1<int>& bcells, vec1<int>& bfaces,
                          std::string_view where) {
    const std::string at(where);
    const int n = nbcells;
    if (n < 2) {
        if (n == 1)
            diag_error("A boundary cell string needs at least two cells", free_line("  Element:", bcells(1)),
                       at);
        diag_error("A boundary cell string needs at least two cells", free_line("  Cells:", n), at);
    }
    for (int i = 1; i <= n; ++i) {
        const int c = bcells(i);
        if (c < 1 || c > g.ncells)
            diag_error("Boundary string element is not an element of the mesh", free_line("  Element:", c),
                       at, free_line("  Elements of the mesh:", g.ncells));
        bool on_edge = false;
        for (int k = 1; k <= g.ncface(c) && !on_edge; ++k) on_edge = open_face(g, k, c);
        if (!on_edge)
            diag_error("Boundary string element is not on the open edge of the mesh",
                       free_line("  Element:", c), at,
                       "  Every element of a boundary string needs an edge on the edge of the mesh");
    }
    warn_string_gaps(g, n, bcells, at);
    const auto nodes_of = [&](int k, int c) {
        const int nf = g.ncface(c);
        return std::pair<int, int>{g.cell2node(k, c), g.cell2node(k == nf ? 1 : k + 1, c)};
    };
    // Whether an edge face of element c has a node on an edge face of
    // another element of the string.
    const auto joins_string = [&](int k, int c) {
        const auto [a, b] = nodes_of(k, c);
        for (int i = 1; i <= n; ++i) {
            const int o = bcells(i);
            if (o == c) continue;
            for (int m = 1; m <= g.ncface(o); ++m) {
                if (!open_face(g, m, o)) continue;
                const auto [p, q] = nodes_of(m, o);
                if (p == a || p == b || q == a || q == b) return true;
            }
        }
        return false;
    };
    std::vector<int> cells, faces;
    // Every element acts through its faces on the edge of the mesh. An end
    // element at a corner of the mesh also has a face on the wall beside
    // the boundary: it acts only through the edge faces that join the rest
    // of the string (all of them when none does).
    for (int i = 1; i <= n; ++i) {
        const int c = bcells(i);
        const bool end = i == 1 || i == n;
        const std::size_t first = cells.size();
        for (int k = 1; k <= g.ncface(c); ++k) {
            if (!open_face(g, k, c) || (end && !joins_string(k, c))) continue;
            cells.push_back(c);
            faces.push_back(k);
        }
        if (end && cells.size() == first)
            for (int k = 1; k <= g.ncface(c); ++k) {
                if (!open_face(g, k, c)) continue;
                cells.push_back(c);
                faces.push_back(k);
            }
    }
    nbcells = static_cast<int>(cells.size());
    bcells = to_vec1(cells);
    bfaces = to_vec1(faces);
}

void bid_read(const grid_geom& g, const std::vector<node_str>& nodestr, std::string_view bidfile,
              std::string_view bidpath, int strtype, int& idcs, int& nbcells, vec1<int>& bcells,
              vec1<int>& bfaces) {
    const std::string file(text_trimmed(bidfile)), path(text_trimmed(bidpath));
    if (strtype != bnd_cellstring && strtype != bnd_nodestring)
        diag_error("Invalid boundary string type", free_line("  String type:", strtype),
                   "  Boundary ID file: " + file);
    const file_kind kind =
        input_file_kind_of(file, {file_kind::h5, file_kind::bid, file_kind::mesh_2dm},
                           "Unsupported Boundary ID File type: ", "  File must be *.h5, *.2dm, or *.bid");

    int n = 0;
    vec1<int> entries;
    std::vector<long> lines;  // the line of each entry of a .bid file
    std::string where;
    switch (kind) {
        case file_kind::h5:
            if (strtype == bnd_nodestring)
                diag_error("Only cellstrings allowed in *.h5 files", "  File: " + file);
            where = "  Boundary ID file: " + file + ", path " + path;
            bid_read_kolf(g, file, path, n, entries);
            break;
        case file_kind::bid:
            if (idcs == 0) idcs = id_from_path(path, file);
            where = "  Boundary ID file: " + file + ", string " + std::to_string(idcs);
            bid_read_ascii(file, idcs, n, entries, &lines);
            break;
        default: {  // mesh_2dm
            if (strtype == bnd_cellstring)
                diag_error("Only nodestrings allowed in *.2dm files", "  File: " + file);
            if (idcs == 0) idcs = id_from_path(path, file);
            if (idcs < 1 || static_cast<std::size_t>(idcs) > nodestr.size())
                diag_error("Boundary ID does not exist", "  File: " + file,
                           free_line("  Boundary ID:", idcs));
            where = "  Mesh file: " + file + ", node string " + std::to_string(idcs);
            const node_str& s = nodestr[static_cast<std::size_t>(idcs - 1)];
            n = s.nnode;
            if (n < 0 || static_cast<std::size_t>(n) > s.nodes.size())
                diag_error("Boundary ID does not exist", "  File: " + file,
                           free_line("  Boundary ID:", idcs));
            entries = vec1<int>(static_cast<std::size_t>(n), 0);
            for (int i = 1; i <= n; ++i) entries(i) = s.nodes(i);
            break;
        }
    }

    if (strtype == bnd_cellstring) {
        // A cell listed twice would be counted twice (its faces twice among
        // the boundary's, its discharge share twice).
        std::vector<std::pair<int, int>> sorted;  // (cell, place in the string)
        for (int i = 1; i <= n; ++i) sorted.emplace_back(entries(i), i);
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t k = 1; k < sorted.size(); ++k)
            if (sorted[k].first == sorted[k - 1].first)
                diag_error(
                    "A boundary cell string lists a cell twice", free_line("  Cell:", sorted[k].first), where,
                    free_line("  Places in the string:", sorted[k - 1].second, "and", sorted[k].second));
        // The cells of a mesh are its elements, numbered as in the mesh file.
        if (g.grid_type == 2) {
            nbcells = n;
            bcells = std::move(entries);
            bid_mesh_cells_faces(g, nbcells, bcells, bfaces, where);
            return;
        }
        // Input-grid cells to active cells; one that is not active ends the run.
        if (g.full2act.size() < static_cast<std::size_t>(g.ncells_full > 0 ? g.ncells_full : 0) ||
            g.ncells_poly > 0)
            diag_error("Cell strings need a grid of input cells: use a node string on a mesh", where);
        // A cell that is no active cell is named with the string and the
        // line that hold it.
        for (int i = 1; i <= n; ++i) {
            if (active_of_cell_id(g, entries(i)) != 0) continue;
            const bool in_grid = entries(i) >= 1 && entries(i) <= g.ncells_full;
            diag_error("A boundary cell string names " +
                           std::string(in_grid ? "an inactive cell" : "a cell that is not in the grid") +
                           ": " + std::to_string(entries(i)),
                       where,
                       static_cast<std::size_t>(i) <= lines.size()
                           ? "  Line " + std::to_string(lines[static_cast<std::size_t>(i - 1)]) + ", place " +
                                 std::to_string(i) + " in the string"
                           : "  Place " + std::to_string(i) + " in the string",
                       "  Cell ids count the cells of the grid file from 1 to " +
                           std::to_string(g.ncells_full) + "; the cell must be active");
        }
        map_full2active(g, std::span<int>(entries.data(), entries.size()));
        nbcells = n;
        bcells = std::move(entries);
        bid_cells_faces(g, nbcells, bcells, bfaces, where);
    } else {
        bid_nodes_to_cells(g, n, entries, nbcells, bcells, bfaces, where);
    }
}

}  // namespace qel
