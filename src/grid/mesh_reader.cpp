#include "grid/mesh_reader.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "grid/cell_names.hpp"
#include "grid/grid_file_text.hpp"

namespace qel {

namespace {

// An element card of the 2dm format: E, a node count, a shape letter (E2L,
// E3T, E6T, E4Q, E8Q, E4R, E5J, ...).
bool is_element_card(const std::string& word) {
    std::size_t k = 1;
    if (word.size() < 3 || word[0] != 'E') return false;
    while (k < word.size() && std::isdigit(static_cast<unsigned char>(word[k]))) ++k;
    if (k == 1 || k == word.size()) return false;
    for (; k < word.size(); ++k)
        if (!std::isupper(static_cast<unsigned char>(word[k]))) return false;
    return true;
}

constexpr int max_string_nodes = 1000;     // longest node string accepted
constexpr int max_sequence_warnings = 10;  // node ids out of sequence reported one by one

std::string where(const line_reader& in) {
    return "  Line " + std::to_string(in.line_number()) + ": " + in.line();
}

// A node string while it is read, with the line of each id for messages.
struct string_draft {
    std::vector<int> ids;
    std::vector<long> lines;
};

// Reads the node strings that begin on an "NS" line: every id of the
// current line (after its card word, which `first` has already taken; files
// hold up to ten a line, longer lines are read whole rather than cut), then
// from the following lines, each again starting with "NS", until an id is
// negative. Its absolute value is the last node of the string. Ids after it
// on the same line begin the next string, which mesh tools write there; the
// strings are appended to `drafts` in file order.
void read_node_strings(line_reader& in, free_reader& first, const std::string& file,
                       std::vector<string_draft>& drafts) {
    string_draft s;
    // Takes the ids of one line; true when a string is still open at its end
    // (an "NS" line without ids leaves its string to the next line).
    auto take_ids = [&](free_reader& r) {
        for (bool any = false;; any = true) {
            long long id = 0;
            const int before = r.values_read();
            if (r.read(id) == read_status::bad_data) {
                diag_error("Could not read node string in 2dm file: " + file, where(in), "  " + r.describe());
            }
            if (r.values_read() == before) return !s.ids.empty() || !any;  // the line holds no more ids
            if (id == 0 || id > INT_MAX || id < -static_cast<long long>(INT_MAX)) {
                diag_error("Node id out of range in 2dm file: " + file, where(in),
                           "  Node id: " + std::to_string(id));
            }
            if (static_cast<int>(s.ids.size()) == max_string_nodes) {
                diag_error("Node string longer than " + std::to_string(max_string_nodes) +
                               " nodes in 2dm file: " + file,
                           where(in));
            }
            s.ids.push_back(static_cast<int>(id < 0 ? -id : id));
            s.lines.push_back(in.line_number());
            if (id < 0) {
                if (s.ids.size() < 2)
                    diag_error("Node string of fewer than two nodes in 2dm file: " + file, where(in));
                drafts.push_back(std::move(s));
                s = string_draft{};
            }
        }
    };
    bool open = take_ids(first);
    while (open) {
        if (!next_grid_line(in)) {
            diag_error("Node string not ended by a negative node id in 2dm file: " + file,
                       "  String starting on line " +
                           std::to_string(s.lines.empty() ? in.line_number() : s.lines.front()));
        }
        free_reader r(in.line());
        std::string word;
        if (r.read(word) != read_status::ok || word != "NS") {
            diag_error("Node string not ended by a negative node id in 2dm file: " + file, where(in));
        }
        open = take_ids(r);
    }
}

// Copies a (n1, n2) array into a (n1, n2new) one, new columns set to 0.
template <class T>
void grow_columns(mat1<T>& a, std::size_t n2) {
    mat1<T> b(a.size1(), n2, T{});
    std::copy(a.data(), a.data() + std::min(a.size(), b.size()), b.data());
    a = std::move(b);
}

// Nodes of a cell: its faces' nodes for an active cell, two for a ghost.
int cell_nodes(const grid_geom& g, int c) {
    return c <= g.ncells ? g.ncface(c) : 2;
}

bool cell_has_node(const grid_geom& g, int c, int node) {
    const int m = cell_nodes(g, c);
    for (int k = 1; k <= m; ++k) {
        if (g.cell2node(k, c) == node) return true;
    }
    return false;
}

// Number of elements having the edge from node a to node b (either way).
int elements_on_edge(const grid_geom& g, int a, int b) {
    int count = 0;
    for (int j = 1; j <= g.nncell(a); ++j) {
        const int c = g.node2cell(j, a);
        if (c < 1 || c > g.ncells) continue;  // node-string ghosts are not elements
        const int nf = g.ncface(c);
        for (int k = 1; k <= nf; ++k) {
            const int n1 = g.cell2node(k, c), n2 = g.cell2node(k == nf ? 1 : k + 1, c);
            if ((n1 == a && n2 == b) || (n1 == b && n2 == a)) ++count;
        }
    }
    return count;
}

// True when node a lies on the edge of the mesh: an edge of one of its
// elements belongs to that element alone.
bool node_on_mesh_edge(const grid_geom& g, int a) {
    for (int j = 1; j <= g.nncell(a); ++j) {
        const int c = g.node2cell(j, a);
        if (c < 1 || c > g.ncells) continue;
        const int nf = g.ncface(c);
        for (int k = 1; k <= nf; ++k) {
            const int n1 = g.cell2node(k, c), n2 = g.cell2node(k == nf ? 1 : k + 1, c);
            if (n1 == a && elements_on_edge(g, a, n2) == 1) return true;
            if (n2 == a && elements_on_edge(g, a, n1) == 1) return true;
        }
    }
    return false;
}

// Every node string of the mesh becomes an open boundary, with a ghost cell
// outside each of its edges: its nodes and edges must lie on the edge of the
// mesh. Needs the node-to-element lists.
void check_nodestrings_on_edge(const grid_geom& g, const std::vector<node_str>& nodestr) {
    // An edge gets one ghost cell: two strings over it (or one string that
    // runs over it twice) would give it two.
    std::map<std::pair<int, int>, std::size_t> edge_string;
    for (std::size_t s = 0; s < nodestr.size(); ++s) {
        const node_str& ns = nodestr[s];
        for (int l = 1; l <= ns.nseg; ++l) {
            const int a = ns.nodes(l), b = ns.nodes(l + 1);
            const auto [it, fresh] = edge_string.try_emplace({std::min(a, b), std::max(a, b)}, s + 1);
            if (fresh) continue;
            diag_error(it->second == s + 1 ? "A node string runs over one edge twice"
                                           : "Two node strings run over one edge",
                       "  Nodes: " + std::to_string(a) + " " + std::to_string(b),
                       "  Mesh file: " + grid_source_file(g) + ", node string" +
                           (it->second == s + 1
                                ? " " + std::to_string(s + 1)
                                : "s " + std::to_string(it->second) + " and " + std::to_string(s + 1)),
                       "  Each edge of the open boundary belongs to one node string, once");
        }
    }
    for (std::size_t s = 0; s < nodestr.size(); ++s) {
        const node_str& ns = nodestr[s];
        const std::string where =
            "  Mesh file: " + grid_source_file(g) + ", node string " + std::to_string(s + 1);
        for (int l = 1; l <= ns.nnode; ++l) {
            const int a = ns.nodes(l);
            if (a >= 1 && a <= g.nnodes && !node_on_mesh_edge(g, a))
                diag_error("Node string is not on the open edge of the mesh", "  Node: " + std::to_string(a),
                           where, "  Each node string of a mesh file is an open boundary of the mesh");
        }
        for (int l = 1; l <= ns.nseg; ++l) {
            const int a = ns.nodes(l), b = ns.nodes(l + 1);
            // An edge of no element is reported with the connectivity.
            if (elements_on_edge(g, a, b) > 1)
                diag_error("Node string is not on the open edge of the mesh",
                           "  Nodes: " + std::to_string(a) + " " + std::to_string(b), where,
                           "  The edge between the two nodes lies between two elements");
        }
    }
}

// Second pass: element and node lines; node_line takes the line of each node.
void read_elements_and_nodes(grid_geom& g, line_reader& in, const std::string& file, vec1<long>& node_line) {
    vec1<char> node_seen(static_cast<std::size_t>(g.nnodes), 0);
    vec1<char> cell_seen(static_cast<std::size_t>(g.ncells), 0);
    int count = 0, warnings = 0;
    while (next_grid_line(in)) {
        free_reader r(in.line());
        std::string word;
        if (r.read(word) != read_status::ok) continue;
        if (word == "E3T" || word == "E4Q") {
            const int m = word == "E3T" ? 3 : 4;
            long long id = 0;
            std::array<long long, 4> nd{};
            r.read(id);
            for (int k = 0; k < m; ++k) r.read(nd[static_cast<std::size_t>(k)]);
            if (r.status() != read_status::ok || r.values_read() < 1 + m + 1) {
                diag_error("Could not read element in 2dm file: " + file, where(in),
                           "  " + (r.describe().empty() ? std::string("values missing") : r.describe()));
            }
            if (id < 1 || id > g.ncells) {
                diag_error("Element id out of range in 2dm file: " + file, where(in),
                           "  Element id: " + std::to_string(id),
                           "  Elements: " + std::to_string(g.ncells) + ", numbered 1 to " +
                               std::to_string(g.ncells) + " without gaps");
            }
            for (int k = 0; k < m; ++k) {
                const long long node = nd[static_cast<std::size_t>(k)];
                if (node < 1 || node > g.nnodes) {
                    diag_error("Node id out of range in 2dm file: " + file, where(in),
                               "  Node id: " + std::to_string(node),
                               "  Nodes: " + std::to_string(g.nnodes) + ", numbered 1 to " +
                                   std::to_string(g.nnodes) + " without gaps");
                }
                for (int j = 0; j < k; ++j) {
                    if (nd[static_cast<std::size_t>(j)] == node) {
                        diag_error("Element uses a node more than once in 2dm file: " + file, where(in),
                                   "  Element id: " + std::to_string(id),
                                   "  Node id: " + std::to_string(node));
                    }
                }
            }
            const int c = static_cast<int>(id);
            if (cell_seen(c)) {
                diag_error("Element id given twice in 2dm file: " + file, where(in),
                           "  Element id: " + std::to_string(id));
            }
            cell_seen(c) = 1;
            for (int k = 1; k <= m; ++k)
                g.cell2node(k, c) = static_cast<int>(nd[static_cast<std::size_t>(k - 1)]);
            g.ncface(c) = m;
        } else if (word == "ND") {
            long long id = 0;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            if (r.read(id, x, y, z) != read_status::ok || r.values_read() < 5) {
                diag_error("Could not read node in 2dm file: " + file, where(in),
                           "  " + (r.describe().empty() ? std::string("values missing") : r.describe()));
            }
            if (!grid_line_done(r.rest_of_line())) {
                std::vector<std::string> lines{"Could not read node in 2dm file: " + file, where(in)};
                for (std::string& l : left_over_lines(in.line(), "node id, x, y and depth", r.rest_of_line()))
                    lines.push_back(std::move(l));
                diag_error_lines(lines);
            }
            ++count;
            if (id < 1 || id > g.nnodes) {
                diag_error("Node id out of range in 2dm file: " + file, where(in),
                           "  Node id: " + std::to_string(id),
                           "  Nodes: " + std::to_string(g.nnodes) + ", numbered 1 to " +
                               std::to_string(g.nnodes) + " without gaps");
            }
            const int n = static_cast<int>(id);
            if (node_seen(n)) {
                diag_error("Node id given twice in 2dm file: " + file, where(in),
                           "  Node id: " + std::to_string(id));
            }
            node_seen(n) = 1;
            node_line(n) = in.line_number();
            if (n != count && warnings < max_sequence_warnings) {
                ++warnings;
                diag_warning("Node id out of sequence in 2dm file: " + file, where(in),
                             "  Node id: " + std::to_string(n), "  Node count: " + std::to_string(count));
                if (warnings == max_sequence_warnings) {
                    diag_message("  Further node ids out of sequence are not reported.");
                }
            }
            g.node_x(n) = x;
            g.node_y(n) = y;
            g.node_zb(n) = -z;
        }
        // E4R, E5J (refused in the first pass), NS (read in the first pass),
        // the mesh header and any other line: not read here.
    }
}

// A node that no element uses takes no part in the run (its output values
// are those of a node without cells); it is named, as it is most likely a
// node left behind by an edit of the mesh.
void warn_unused_nodes(const grid_geom& g, const vec1<long>& node_line, const std::string& file) {
    constexpr int max_named = 5;
    vec1<char> used(static_cast<std::size_t>(g.nnodes), 0);
    for (int c = 1; c <= g.ncells; ++c)
        for (int k = 1; k <= g.ncface(c); ++k) used(g.cell2node(k, c)) = 1;
    std::vector<std::string> lines{"Nodes used by no element in 2dm file: " + file};
    int unused = 0;
    for (int n = 1; n <= g.nnodes; ++n) {
        if (used(n)) continue;
        if (++unused <= max_named)
            lines.push_back("  Node " + std::to_string(n) + " (line " + std::to_string(node_line(n)) +
                            "): x " + number_text(g.node_x(n)) + ", y " + number_text(g.node_y(n)));
    }
    if (unused == 0) return;
    if (unused > max_named) lines.push_back("  and " + std::to_string(unused - max_named) + " more");
    lines.push_back(
        "  Such a node takes no part in the run; its output values are those of a node without cells");
    diag_warning_lines(lines);
}

// The projection of the grid as the cards give it, for messages.
std::string projection_cards(const proj_record& p) {
    if (p.hdatum == 2 && p.hsystem == 22)
        return "  No HORIZONTAL_PROJECTION_BEGIN block: local coordinates in " +
               std::string(proj_name(hunits_names, p.hunits));
    return "  HORIZONTAL_PROJECTION_BEGIN block: DATUM " + std::string(proj_name(hdatum_names, p.hdatum)) +
           ", SYSTEM " + std::string(proj_name(hsystem_names, p.hsystem)) + ", UNITS " +
           std::string(proj_name(hunits_names, p.hunits));
}

// Longitudes and latitudes read as metres make a mesh a few hundred metres
// across at most, deeper than it is wide and far from its origin compared
// with its width; under a projection in metres such a mesh ends the run,
// naming the projection cards. All three signs are needed: a small mesh in
// metres (a flume, a test basin) also lies within +-180 and +-90, but it is
// wider than deep or starts near its origin.
void check_not_geographic(const grid_geom& g, const std::string& file) {
    if (g.grid_proj.hunits != 2 || g.nnodes < 1) return;
    float xmin = g.node_x(1), xmax = xmin, ymin = g.node_y(1), ymax = ymin;
    float deepest = -g.node_zb(1), nearest = std::hypot(g.node_x(1), g.node_y(1));
    for (int n = 1; n <= g.nnodes; ++n) {
        const float x = g.node_x(n), y = g.node_y(n);
        if (!(std::fabs(x) <= 180.0f && std::fabs(y) <= 90.0f)) return;
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
        deepest = std::max(deepest, -g.node_zb(n));
        nearest = std::min(nearest, std::hypot(x, y));
    }
    const float width = std::max(xmax - xmin, ymax - ymin);
    if (!(deepest > width && nearest > width)) return;
    diag_error("Mesh coordinates look geographic under a projection in metres: " + file,
               "  Nodes from x " + number_text(xmin) + " to " + number_text(xmax) + " and y " +
                   number_text(ymin) + " to " + number_text(ymax) + ": longitudes and latitudes in degrees",
               "  In metres the mesh would be " + number_text(width, 4) + " m wide, " +
                   number_text(nearest, 4) + " m from its origin and " + number_text(deepest, 4) + " m deep",
               projection_cards(g.grid_proj),
               "  The flow model computes in metres: project the mesh (UTM, state plane or local metres) and",
               "  name its projection in the HORIZONTAL_PROJECTION_BEGIN block (SYSTEM, ZONE, UNITS METERS)");
}

}  // namespace

void write_listing(const std::string& file, const std::function<void(std::ostream&)>& body) {
    input_guard_check_output(file, "listing file");
    const std::string tmp = temp_file_made(file);
    temp_file_held held(tmp);
    std::error_code ec;
    {
        std::ofstream out(temp_file_path(tmp), std::ios::out | std::ios::trunc);
        if (!out.is_open()) diag_error("Could not open file: " + file);
        body(out);
        out.close();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            diag_error("Could not write file: " + file);
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        diag_error("Could not write file: " + file, "  " + ec.message());
    }
    held.release();
}

void read_grid_2dm(grid_geom& g, std::vector<node_str>& nodestr, const mesh_listings& listings) {
    g.nmaxfaces = 3;
    g.nmaxcells_node = 8;
    const std::string& file = g.grid_file;
    line_reader in = open_grid_text(file, "Could not open 2dm file: ");

    // First pass: counts and node strings. The whole file is read.
    long long npoly = 0, nnodes = 0, nghost = 0;
    std::vector<string_draft> drafts;
    while (next_grid_line(in)) {
        free_reader r(in.line());
        std::string word;
        if (r.read(word) != read_status::ok) continue;  // blank line, no card word
        if (word == "E3T") {
            ++npoly;
            g.nmaxfaces = std::max(g.nmaxfaces, 3);
        } else if (word == "E4Q") {
            ++npoly;
            g.nmaxfaces = std::max(g.nmaxfaces, 4);
        } else if (is_element_card(word)) {
            // E4R, E5J, E6T, E8Q and the other element cards: their nodes are
            // not part of the format this reader knows, and an element left
            // out would leave a hole in the mesh.
            diag_error("Element type not supported in 2dm file: " + file, where(in));
        } else if (word == "ND") {
            ++nnodes;
        } else if (word == "NS") {
            read_node_strings(in, r, file, drafts);
        }
    }
    for (const string_draft& d : drafts) nghost += static_cast<long long>(d.ids.size()) - 1;
    if (npoly + nghost > INT_MAX || nnodes > INT_MAX) diag_error("Mesh too large in 2dm file: " + file);
    if (npoly == 0) diag_error("No elements in 2dm file: " + file);

    g.nnodes = static_cast<int>(nnodes);
    g.ncells_poly = static_cast<int>(npoly);
    g.ncells_regular = 0;
    g.ncells_joint = 0;
    g.ncells = g.ncells_poly;
    g.ncells_total = g.ncells + static_cast<int>(nghost);

    // Node strings may come before the nodes: their ids are checked now.
    for (const string_draft& s : drafts) {
        for (std::size_t l = 0; l < s.ids.size(); ++l) {
            if (s.ids[l] > g.nnodes) {
                diag_error("Node id out of range in 2dm file: " + file,
                           "  Line " + std::to_string(s.lines[l]), "  Node id: " + std::to_string(s.ids[l]),
                           "  Nodes: " + std::to_string(g.nnodes) + ", numbered 1 to " +
                               std::to_string(g.nnodes) + " without gaps");
            }
        }
        node_str ns;
        ns.nnode = static_cast<int>(s.ids.size());
        ns.nseg = ns.nnode - 1;
        ns.nodes.assign(s.ids.size(), 0);
        for (int l = 1; l <= ns.nnode; ++l) ns.nodes(l) = s.ids[static_cast<std::size_t>(l - 1)];
        nodestr.push_back(std::move(ns));
    }

    const std::size_t nf = static_cast<std::size_t>(g.nmaxfaces);
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    g.cell2node.resize(nf, nt, 0);
    g.ncface.assign(nt, 0);
    g.node_x.assign(static_cast<std::size_t>(g.nnodes), 0.0f);
    g.node_y.assign(static_cast<std::size_t>(g.nnodes), 0.0f);
    g.node_zb.assign(static_cast<std::size_t>(g.nnodes), 0.0f);

    // Second pass: elements and nodes.
    try {
        in.rewind();
    } catch (const io_error& e) {
        diag_error("Could not read file: " + file, "  " + e.detail());
    }
    vec1<long> node_line(static_cast<std::size_t>(g.nnodes), 0);
    read_elements_and_nodes(g, in, file, node_line);
    check_not_geographic(g, file);
    warn_unused_nodes(g, node_line, file);

    mesh_nodestrings(g, nodestr);
    mesh_node2cell(g);
    check_nodestrings_on_edge(g, nodestr);
    mesh_cell2cell(g);
    mesh_ghost_cells(g, listings);
    mesh_node2cell(g, listings);
    backward_connectivity(g);
    g.ncells_full = g.nnodes;
}

void mesh_nodestrings(grid_geom& g, const std::vector<node_str>& nodestr) {
    for (int c = g.ncells + 1; c <= g.ncells_total; ++c) g.ncface(c) = 0;
    int c = g.ncells + 1;
    for (const node_str& s : nodestr) {
        for (int l = 1; l <= s.nseg; ++l) {
            if (c > g.ncells_total) diag_error("Problem creating node string ghost cells");
            g.cell2node(1, c) = s.nodes(l);
            g.cell2node(2, c) = s.nodes(l + 1);
            g.ncface(c) = 1;
            ++c;
        }
    }
}

void mesh_node2cell(grid_geom& g, const mesh_listings& listings) {
    const std::size_t nn = static_cast<std::size_t>(g.nnodes);
    // The table is as wide as the node with most cells needs (at least the
    // usual 8): a valid mesh may join 9 or more elements at a node.
    {
        std::vector<int> per_node(nn + 1, 0);
        for (int c = 1; c <= g.ncells_total; ++c) {
            const int m = cell_nodes(g, c);
            for (int k = 1; k <= m; ++k) {
                const int node = g.cell2node(k, c);
                if (node >= 1 && node <= g.nnodes) ++per_node[static_cast<std::size_t>(node)];
            }
        }
        for (const int n : per_node) g.nmaxcells_node = std::max(g.nmaxcells_node, n);
    }
    g.node2cell.resize(static_cast<std::size_t>(g.nmaxcells_node), nn, 0);
    g.nncell.assign(nn, 0);
    for (int c = 1; c <= g.ncells_total; ++c) {
        const int m = cell_nodes(g, c);
        for (int k = 1; k <= m; ++k) {
            const int node = g.cell2node(k, c);
            if (node == 0) continue;  // a cell without nodes
            if (node < 0 || node > g.nnodes) {
                diag_error("Problem calculating node to cell connectivity", "  Cell: " + std::to_string(c),
                           "  Node: " + std::to_string(node));
            }
            const int count = ++g.nncell(node);
            if (count > g.nmaxcells_node) {
                diag_error("Problem calculating node to cell connectivity",
                           "  Node:                           " + std::to_string(node),
                           "  Neighboring cells:              " + std::to_string(count),
                           "  Maximum # of neighboring cells: " + std::to_string(g.nmaxcells_node));
            }
            g.node2cell(count, node) = c;
        }
    }
    if (listings.node2cell) {
        write_listing(listings.prefix + "_node2cell.txt", [&](std::ostream& out) {
            out << "j,(node2cell(i,j),i=1,nncell(j))\n";
            std::string line;
            for (int j = 1; j <= g.nnodes; ++j) {
                line = format_i(j, 6);
                for (int i = 1; i <= g.nncell(j); ++i) line += format_i(g.node2cell(i, j), 8);
                out << line << '\n';
            }
        });
    }
}

void mesh_cell2cell(grid_geom& g) {
    g.cell2cell.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total), 0);
    for (int i = 1; i <= g.ncells_total; ++i) {
        const int m = cell_nodes(g, i);
        for (int j = 1; j <= m; ++j) {
            const int a = g.cell2node(j, i);
            const int b = g.cell2node(j < m ? j + 1 : 1, i);
            if (a < 1 || a > g.nnodes) continue;  // a cell without nodes
            for (int l = 1; l <= g.nncell(a); ++l) {
                const int i2 = g.node2cell(l, a);
                if (i2 != i && cell_has_node(g, i2, b)) g.cell2cell(j, i) = i2;
            }
        }
    }
}

void mesh_ghost_cells(grid_geom& g, const mesh_listings& listings) {
    int m = 0;
    for (int c = 1; c <= g.ncells; ++c) {
        for (int k = 1; k <= g.ncface(c); ++k) m += g.cell2cell(k, c) == 0;
    }
    if (m > 0) {
        if (g.ncells_total > INT_MAX - m) diag_error("Mesh too large in 2dm file: " + g.grid_file);
        const int first = g.ncells_total + 1;
        g.ncells_total += m;
        const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
        grow_columns(g.cell2cell, nt);
        grow_columns(g.cell2node, nt);
        g.ncface.resize(nt, 0);
        int gh = first;
        for (int c = 1; c <= g.ncells; ++c) {
            const int n = g.ncface(c);
            for (int k = 1; k <= n; ++k) {
                if (g.cell2cell(k, c) != 0) continue;
                g.ncface(gh) = 1;
                g.cell2cell(k, c) = gh;
                g.cell2cell(1, gh) = c;
                g.cell2node(1, gh) = g.cell2node(k, c);
                g.cell2node(2, gh) = g.cell2node(k < n ? k + 1 : 1, c);
                ++gh;
            }
        }
    }
    if (listings.cell2node) {
        write_listing(listings.prefix + "_cell2node.txt", [&](std::ostream& out) {
            out << "i,(cell2node(j,i),j=1,ncface(i))\n";
            std::string line;
            for (int i = 1; i <= g.ncells_total; ++i) {
                line = free_field(i);
                const int n = cell_nodes(g, i);
                for (int j = 1; j <= n; ++j) line += free_field(g.cell2node(j, i));
                out << line << '\n';
            }
        });
    }
    if (listings.cell2cell) {
        write_listing(listings.prefix + "_cell2cell.txt", [&](std::ostream& out) {
            out << "i,(cell2cell(j,i),j=1,ncface(i))\n";
            std::string line;
            for (int i = 1; i <= g.ncells_total; ++i) {
                line = free_field(i);
                for (int j = 1; j <= g.ncface(i); ++j) line += free_field(g.cell2cell(j, i));
                out << line << '\n';
            }
        });
    }
}

namespace {

// The lines of the mesh file that hold the elements `ids`, by element; 0
// where none is found.
std::vector<long> element_lines(const std::string& file, const std::vector<int>& ids) {
    std::vector<long> lines(ids.size(), 0);
    try {
        line_reader in(file);
        while (next_grid_line(in)) {
            free_reader r(in.line());
            std::string word;
            long long id = 0;
            if (r.read(word) != read_status::ok || (word != "E3T" && word != "E4Q")) continue;
            if (r.read(id) != read_status::ok) continue;
            for (std::size_t k = 0; k < ids.size(); ++k)
                if (ids[k] == id && lines[k] == 0) lines[k] = in.line_number();
        }
    } catch (const io_error&) {
        // the lines are named where they can be found
    }
    return lines;
}

}  // namespace

void mesh_check_lone_elements(const grid_geom& g, const std::vector<char>& open_ghost) {
    constexpr int max_named = 5;
    std::vector<int> lone;
    for (int c = 1; c <= g.ncells; ++c) {
        bool joined = false;
        for (int k = 1; k <= g.ncface(c) && !joined; ++k) {
            const int nb = g.cell2cell(k, c);
            joined = (nb >= 1 && nb <= g.ncells) ||
                     (nb > g.ncells && static_cast<std::size_t>(nb) < open_ghost.size() &&
                      open_ghost[static_cast<std::size_t>(nb)] != 0);
        }
        if (!joined) lone.push_back(c);
    }
    if (lone.empty()) return;
    const std::string file = grid_source_file(g);
    std::vector<int> named(lone.begin(), lone.begin() + std::min<std::size_t>(lone.size(), max_named));
    const std::vector<long> lines = element_lines(file, named);
    std::vector<std::string> text{
        "Element with no side on another element or on an open boundary in 2dm file: " + file};
    for (std::size_t k = 0; k < named.size(); ++k) {
        const int c = named[k];
        // The nodes it shares with other elements: at most corners.
        std::string shared;
        int nshared = 0;
        for (int n = 1; n <= g.ncface(c); ++n) {
            const int node = g.cell2node(n, c);
            for (int j = 1; j <= g.nncell(node); ++j) {
                const int o = g.node2cell(j, node);
                if (o != c && o >= 1 && o <= g.ncells) {
                    shared += (shared.empty() ? "" : ", ") + std::to_string(node);
                    ++nshared;
                    break;
                }
            }
        }
        text.push_back("  " + cell_text(g, c) +
                       (lines[k] > 0 ? ", line " + std::to_string(lines[k]) : std::string()) + ": " +
                       (shared.empty() ? "it touches no other element"
                                       : "it touches the other elements at node" +
                                             std::string(nshared > 1 ? "s " : " ") + shared + " only"));
    }
    if (lone.size() > named.size())
        text.push_back("  and " + std::to_string(lone.size() - named.size()) + " more");
    text.push_back("  Water passes between elements through the sides they share: an element without one");
    text.push_back(
        "  holds its water apart. Join it to the mesh by a side, give it an open boundary, or remove it");
    diag_error_lines(text);
}

void backward_connectivity(grid_geom& g) {
    g.cell2cell_back.resize(static_cast<std::size_t>(g.nmaxfaces), static_cast<std::size_t>(g.ncells_total),
                            0);
    for (int i = 1; i <= g.ncells_total; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int n = g.cell2cell(k, i);
            int back = 0;
            if (n >= 1 && n <= g.ncells_total) {
                for (int j = 1; j <= g.ncface(n); ++j) {
                    if (g.cell2cell(j, n) == i) back = j;
                }
            }
            if (back == 0) {
                if (i > g.ncells && n < 1) {
                    // A ghost cell of a node string that found no element.
                    diag_error("Problem calculating backwards cell to cell connectivity",
                               "  Cell: " + std::to_string(i), "  Neighbor: " + std::to_string(n),
                               "  In " + grid_source_file(g) + ": the node string edge from node " +
                                   std::to_string(g.cell2node(1, i)) + " to node " +
                                   std::to_string(g.cell2node(2, i)) + " is no edge of an element");
                }
                diag_error("Problem calculating backwards cell to cell connectivity",
                           "  Cell: " + std::to_string(i), "  Neighbor: " + std::to_string(n),
                           "  In " + grid_source_file(g) + ": " + cell_text(g, i) + " has " +
                               cell_text(g, n) + " across face " + std::to_string(k) +
                               ", which does not have it back",
                           "  An edge is shared by more than two elements, or elements overlap");
            }
            g.cell2cell_back(k, i) = back;
        }
    }
}

}  // namespace qel
