/*
 * Loads a triangular mesh from a text file, cuts the part near a box out of a loaded mesh, and
 * measures how wide its elements get. The reader gathers the values in local vectors, checks them
 * as they arrive, and hands them to the mesh at the end. The other two functions take that mesh as
 * it is: they look up coordinates through its connectivity without range checks of their own, so
 * they rely on the reader having held every node index within 1..np. Indices count from 1
 * throughout.
 */
#include "boundary/adcirc_grid.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "io/input_text.hpp"

namespace qel {

namespace {

// Ends the run with the reader's own account of the failure as the last line. The text in what
// must not be empty, since its first character decides the indent: text that already starts with a
// space is used as it stands.
[[noreturn]] void read_failed(const line_reader& in, const free_reader& r, const std::string& what) {
    diag_error("Problem reading ADCIRC grid file: ", in.name(), what.front() == ' ' ? what : "  " + what,
               "  " + r.describe());
}

}  // namespace

void adcirc_grid_read(const std::string& file_in, adcirc_mesh& mesh,
                      std::vector<std::vector<int>>* open_bnd) {
    const std::string file = input_name(file_in);
    std::error_code ec;
    refuse_not_regular(file, "ADCIRC grid file");
    // With the error code passed in, a failed file query returns false instead of throwing, so it
    // ends in this same message.
    if (!std::filesystem::is_regular_file(file, ec)) diag_error("Could not find ADCIRC grid file: ", file);
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        if (!in.next()) diag_error("Problem reading ADCIRC grid file: ", file, "  the title line is missing");
        int ne = 0, np = 0;
        {
            free_reader r(in);
            if (r.read(ne, np) != read_status::ok) read_failed(in, r, "element and node counts");
        }
        // Zero counts pass and give an empty mesh. A negative one must stop here, because ne is
        // later cast to an unsigned size.
        if (ne < 0 || np < 0)
            diag_error("Problem reading ADCIRC grid file: ", file, free_line("  NE=", ne, ", NP=", np));
        // counts are taken as given only as far as the file bears them out:
        // the arrays grow with the lines actually read
        std::vector<float> x, y, d;
        for (int i = 1; i <= np; ++i) {
            free_reader r(in);
            int node = 0;
            float a = 0, b = 0, c = 0;
            if (r.read(node, a, b, c) != read_status::ok) read_failed(in, r, free_line(" node line", i));
            x.push_back(a);
            y.push_back(b);
            d.push_back(c);
        }
        std::vector<int> nm;
        for (int i = 1; i <= ne; ++i) {
            free_reader r(in);
            int elem = 0, nv = 0, n[3] = {0, 0, 0};
            if (r.read(elem, nv, n[0], n[1], n[2]) != read_status::ok)
                read_failed(in, r, free_line(" element line", i));
            // Connectivity is stored by position, so the third element line must carry the number
            // 3.
            if (elem != i)
                diag_error("Problem reading ADCIRC grid connectivity at ", free_line("  Element: ", i));
            for (int k = 0; k < 3; ++k) {
                // Later lookups use these values directly as indices into the coordinate arrays,
                // which hold np entries.
                if (n[k] < 1 || n[k] > np)
                    diag_error("Node number of an element outside the mesh in ADCIRC grid file: ", file,
                               free_line("  Element: ", i), free_line("  Node: ", n[k]),
                               free_line("  Number of nodes: ", np));
                nm.push_back(n[k]);
            }
        }
        if (open_bnd) {
            // Earlier contents are dropped, so list b - 1 holds boundary b of this file.
            open_bnd->clear();
            int nope = 0, neta = 0;
            {
                free_reader r(in);
                if (r.read(nope) != read_status::ok) read_failed(in, r, "number of open boundaries");
            }
            {
                free_reader r(in);
                if (r.read(neta) != read_status::ok) read_failed(in, r, "number of open boundary nodes");
            }
            if (nope < 0 || neta < 0)
                diag_error("Problem reading ADCIRC grid file: ", file,
                           free_line("  NOPE=", nope, ", NETA=", neta));
            int total = 0;
            for (int b = 1; b <= nope; ++b) {
                int nvd = 0;
                {
                    free_reader r(in);
                    // A negative count is refused like an unreadable one; zero is accepted and
                    // leaves an empty list for that boundary.
                    if (r.read(nvd) != read_status::ok || nvd < 0)
                        read_failed(in, r, free_line(" open boundary", b));
                }
                std::vector<int> nodes;
                for (int k = 1; k <= nvd; ++k) {
                    free_reader r(in);
                    int node = 0;
                    if (r.read(node) != read_status::ok) read_failed(in, r, free_line(" open boundary", b));
                    if (node < 1 || node > np)
                        diag_error("Open boundary node outside the mesh in ADCIRC grid file: ", file,
                                   free_line("  Boundary: ", b), free_line("  Node: ", node));
                    nodes.push_back(node);
                }
                total += nvd;
                open_bnd->push_back(std::move(nodes));
            }
            // With two boundaries of 3 and 4 nodes, NETA must be 7.
            if (total != neta)
                diag_error("Open boundary node counts disagree in ADCIRC grid file: ", file,
                           free_line("  NETA=", neta), free_line("  Sum of the boundaries: ", total));
        }
        // The mesh is touched only from here on, after every line has been read and checked.
        mesh.ne = ne;
        mesh.np = np;
        mesh.x.assign(x.size(), 0.0f);
        mesh.y.assign(y.size(), 0.0f);
        mesh.depth.assign(d.size(), 0.0f);
        std::copy(x.begin(), x.end(), mesh.x.data());
        std::copy(y.begin(), y.end(), mesh.y.data());
        std::copy(d.begin(), d.end(), mesh.depth.data());
        mesh.nm.resize(3, static_cast<std::size_t>(ne), 0);
        // The flat list runs n1, n2, n3 of element 1, then those of element 2, so this copy
        // depends on the matrix keeping the three nodes of an element next to each other.
        std::copy(nm.begin(), nm.end(), mesh.nm.data());
    });
}

void adcirc_subgrid_count(const adcirc_mesh& mesh, float xmin, float xmax, float ymin, float ymax,
                          adcirc_subgrid& sub) {
    const auto inside = [&](int n) {
        const float x = mesh.x(n), y = mesh.y(n);
        return xmin <= x && x <= xmax && ymin <= y && y <= ymax;  // false for NaN
    };
    vec1<char> eflag(static_cast<std::size_t>(mesh.ne), 0);
    // Zero means not needed in both uses, which works because subgrid numbers start at 1.
    vec1<int> renum(static_cast<std::size_t>(mesh.np), 0);  // node flag, then its subgrid number
    int ne = 0;
    for (int e = 1; e <= mesh.ne; ++e) {
        // An element that overlaps the box without a node in it is skipped.
        if (!inside(mesh.nm(1, e)) && !inside(mesh.nm(2, e)) && !inside(mesh.nm(3, e))) continue;
        eflag(e) = 1;
        ++ne;
        // All three nodes are flagged, including those outside the box, so that each kept element
        // stays whole.
        for (int k = 1; k <= 3; ++k) renum(mesh.nm(k, e)) = 1;
    }
    int np = 0;
    // If nodes 2, 5 and 7 are flagged, they become 1, 2 and 3; the upward scan is what keeps
    // nodemap increasing.
    for (int n = 1; n <= mesh.np; ++n)
        if (renum(n)) renum(n) = ++np;
    sub.ne = ne;
    sub.np = np;
    sub.nodemap.assign(static_cast<std::size_t>(np), 0);
    sub.x.assign(static_cast<std::size_t>(np), 0.0f);
    sub.y.assign(static_cast<std::size_t>(np), 0.0f);
    sub.depth.assign(static_cast<std::size_t>(np), 0.0f);
    for (int n = 1; n <= mesh.np; ++n) {
        if (!renum(n)) continue;
        const int k = renum(n);
        sub.nodemap(k) = n;
        sub.x(k) = mesh.x(n);
        sub.y(k) = mesh.y(n);
        sub.depth(k) = mesh.depth(n);
    }
    sub.nm.resize(3, static_cast<std::size_t>(ne), 0);
    int j = 0;
    // Same order as the first pass, so j ends at ne and kept elements stay in mesh order. Their
    // nodes were all flagged, so renum gives no zero here.
    for (int e = 1; e <= mesh.ne; ++e) {
        if (!eflag(e)) continue;
        ++j;
        for (int k = 1; k <= 3; ++k) sub.nm(k, j) = renum(mesh.nm(k, e));
    }
}

// Takes the larger of width and height over all elements: corners (0,0), (4,1) and (1,6) give 4
// and 6, so 6 counts. A mesh without elements gives 0.
float adcirc_max_element_extent(const adcirc_mesh& mesh) {
    float ext = 0.0f;
    for (int e = 1; e <= mesh.ne; ++e) {
        const float x1 = mesh.x(mesh.nm(1, e)), x2 = mesh.x(mesh.nm(2, e)), x3 = mesh.x(mesh.nm(3, e));
        const float y1 = mesh.y(mesh.nm(1, e)), y2 = mesh.y(mesh.nm(2, e)), y3 = mesh.y(mesh.nm(3, e));
        const float w = std::max({x1, x2, x3}) - std::min({x1, x2, x3});
        const float h = std::max({y1, y2, y3}) - std::min({y1, y2, y3});
        if (w > ext) ext = w;  // NaN coordinates leave ext alone
        if (h > ext) ext = h;
    }
    return ext;
}

}  // namespace qel
