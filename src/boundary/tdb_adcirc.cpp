/*
 * Gets tidal constants at a set of points from an ADCIRC tidal database, made up of a mesh file
 * and a file of amplitudes and phases per node. tdb_adcirc_read drives the work: it cuts the mesh
 * down to a subgrid around the points, reads the harmonics of the subgrid nodes alone, computes
 * triangle weights and interpolates. The subgrid's nodemap ties the steps together, as row k of
 * the harmonics, subgrid node k and the interpolation indices all use one numbering. The steps
 * must therefore run in this order and on the same subgrid.
 */
#include "boundary/tdb_adcirc.hpp"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <limits>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/input_text.hpp"
#include "numerics/interp_coef_pts.hpp"

namespace qel {

namespace {

// Strips blanks only, not tabs; a string of nothing but blanks becomes empty.
std::string trim_right(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void console(const std::string& line) {
    std::cout << line << '\n';
}

[[noreturn]] void tdb_read_failed(const std::string& file, const free_reader& r, const std::string& what) {
    diag_error("Problem reading Tidal Database File: ", file, "  " + what, "  " + r.describe());
}

// One line of n (amplitude, phase) pairs into row i of amp and pha.
void read_pairs(line_reader& in, const std::string& file, int n, mat1<float>* amp, mat1<float>* pha, int i,
                const char* what) {
    if (!in.next())
        diag_error("Problem reading Tidal Database File: ", file, std::string("  ") + what,
                   "  the end of the file was reached");
    // Null targets mean the line is unwanted. It has been consumed but is not parsed, which keeps
    // the reader in step with the record layout at little cost.
    if (!amp) return;
    free_reader r(in.line());
    r.require_values();
    // Only the water-level line starts with the node number, which has to be skipped before the
    // pairs. The label thus steers the parsing as well as the messages, so its wording must match
    // the caller's.
    if (std::string(what) == "water level") {
        int node = 0;
        r.read(node);
    }
    for (int k = 1; k <= n; ++k) {
        if (r.read((*amp)(i, k), (*pha)(i, k)) != read_status::ok)
            tdb_read_failed(file, r, free_line(std::string(what) + " constants of line", in.line_number()));
        if ((*amp)(i, k) < 0.0f)
            tide_amplitude_negative(
                file, (*amp)(i, k),
                free_line(std::string("  The ") + what + " constant", k, "on line", in.line_number()));
    }
}

}  // namespace

// On an unknown name it returns false and leaves grd and tdb unchanged.
bool tdb_adcirc_files(const std::string& name, const std::string& path, std::string& grd, std::string& tdb) {
    std::string base;
    if (tdb_name_is(name, "EC2001"))
        base = "ec2001";
    else if (tdb_name_is(name, "ENPAC2003"))
        base = "enpac2003";
    else
        return false;
    const std::string p = trim_right(path);
    // Path and base name are joined without a separator, so the path must bring its own: "tides/"
    // gives "tides/ec2001.grd", while "tides" would give "tidesec2001.grd".
    grd = p + base + ".grd";
    tdb = p + base + ".tdb";
    return true;
}

// Fills row k of h with the constants of mesh node nodemap(k), for k from 1 to nsub. It makes a
// single forward pass, which requires both nodemap and the file's records to be in increasing node
// order.
void tdb_read_tdb(const std::string& file, int nsub, const vec1<int>& nodemap, bool with_vel,
                  tdb_harmonics& h) {
    require_input_file(file);
    line_reader in = open_input(file);
    with_input_errors(file, [&] {
        int n = 0;
        {
            free_reader r(in);
            r.require_values();
            if (r.read(n) != read_status::ok) tdb_read_failed(file, r, "number of constituents");
        }
        // Both bounds are checked before n is used to size anything; a negative count would turn
        // into a huge size in the casts below.
        if (n > tdb_max_file_const)
            diag_error("Maximum number of constituents exceeded in", "Tidal Database File: " + file);
        if (n < 0) diag_error("Problem reading Tidal Database File: ", file, free_line("  constituents:", n));
        h.allocate(nsub, n, with_vel);
        h.name.assign(static_cast<std::size_t>(n), std::string());
        h.speed.assign(static_cast<std::size_t>(n), 0.0f);
        for (int k = 1; k <= n; ++k) {
            free_reader r(in);
            r.require_values();
            float freq = 0, unused1 = 0, unused2 = 0;
            std::string nm;
            // The two middle numbers are read only to get to the name, which is the fourth item on
            // the line.
            if (r.read(freq, unused1, unused2, nm) != read_status::ok)
                tdb_read_failed(file, r, free_line("  constituent", k));
            // Names sit in a vector counted from 0 and speeds in an array counted from 1, hence
            // the shift for one and not for the other.
            h.name[static_cast<std::size_t>(k - 1)] = trim_right(nm);
            h.speed(k) = freq * tdb_freq_to_speed;
        }
        int m = 0;
        {
            free_reader r(in);
            r.require_values();
            if (r.read(m) != read_status::ok) tdb_read_failed(file, r, "number of node records");
        }
        // Step between progress lines, 0 when there are fewer than four records so that none are
        // printed. Integer division can give more than four lines: 10 records give a step of 2 and
        // a line at 20, 40, 60, 80 and 100 percent.
        const int quarter = m >= 4 ? m / 4 : 0;
        int next = 1;  // next wanted subgrid node
        // Stops as soon as the last wanted node has been stored; the rest of the file is not read.
        for (int rec = 1; rec <= m && next <= nsub; ++rec) {
            if (!in.next())
                diag_error("Problem reading Tidal Database File: ", file, free_line("  node record", rec),
                           "  the end of the file was reached");
            int node = 0;
            {
                free_reader r(in.line());
                r.require_values();
                if (r.read(node) != read_status::ok)
                    tdb_read_failed(file, r, free_line("  node record", rec));
            }
            // With increasing order, passing the wanted number proves that the node is absent. If
            // nodemap holds 5 and 9, record 7 is skipped while 9 is awaited, but meeting 10 before
            // 9 is an error.
            if (node > nodemap(next))
                diag_error("Tidal database node not found in", "Tidal Database File: " + file,
                           free_line("  Node:", nodemap(next)),
                           "  node records must hold every node in increasing order");
            const bool wanted = node == nodemap(next);
            // The node number shares its line with the water-level constants, so the line goes
            // back for read_pairs to fetch again.
            in.backspace();
            read_pairs(in, file, n, wanted ? &h.amp : nullptr, wanted ? &h.pha : nullptr, next,
                       "water level");
            const bool vel = wanted && with_vel;
            // A record always takes three lines: water level, u and v. The velocity lines are
            // consumed even when the node or the velocities are not wanted, otherwise the next
            // node number would be looked for in the wrong place.
            read_pairs(in, file, n, vel ? &h.uamp : nullptr, vel ? &h.upha : nullptr, next, "u");
            read_pairs(in, file, n, vel ? &h.vamp : nullptr, vel ? &h.vpha : nullptr, next, "v");
            if (wanted) ++next;
            if (quarter > 0 && rec % quarter == 0)
                console("    Percent Read: " + format_f(100.0 * rec / m, 5, 1));
        }
        // Catches wanted nodes beyond the last record, which the test inside the loop cannot see
        // because no larger node number turns up.
        if (next <= nsub)
            diag_error("Tidal database node not found in", "Tidal Database File: " + file,
                       free_line("  Node:", nodemap(next)));
    });
}

// Carries constants from subgrid nodes to points; coef must come from the same subgrid as nodes,
// since its indices address the rows of nodes directly.
void tdb_interp_amp_phase(const intp_coef& coef, const tdb_harmonics& nodes, tdb_harmonics& pts) {
    const int npts = coef.ntarget;
    const int nc = nodes.nconst;
    const int nnode = nodes.npoints();
    pts.allocate(npts, nc, nodes.vel);
    pts.name = nodes.name;
    pts.speed = nodes.speed;
    const auto one = [&](const mat1<float>& a, const mat1<float>& p, mat1<float>& ao, mat1<float>& po) {
        for (int i = 1; i <= npts; ++i) {
            // Entry 0 holds the number of nodes found for the point. Anything but 3 means no
            // enclosing triangle, so the point gets tdb_no_data amplitudes and zero phases in
            // place of a weighted value.
            if (coef.intp_idx(0, i) != 3) {
                for (int k = 1; k <= nc; ++k) {
                    ao(i, k) = tdb_no_data;
                    po(i, k) = 0.0f;
                }
                continue;
            }
            int idx[3];
            float w[3];
            for (int j = 0; j < 3; ++j) {
                idx[j] = coef.intp_idx(j + 1, i);
                w[j] = coef.intp_wt(j + 1, i);
                // Checked before the indices are used on the arrays, so coefficients that do not
                // fit this subgrid end in a message and not in a stray read.
                if (idx[j] < 1 || idx[j] > nnode)
                    diag_error("Interpolation node outside the tidal database subgrid",
                               free_line("  Point:", i), free_line("  Node:", idx[j]));
            }
            for (int k = 1; k <= nc; ++k) {
                const float av[3] = {a(idx[0], k), a(idx[1], k), a(idx[2], k)};
                const float pv[3] = {p(idx[0], k), p(idx[1], k), p(idx[2], k)};
                // Amplitude and phase go in together because a phase is an angle: averaging 350
                // and 10 degrees as plain numbers gives 180, although the two lie only 20 degrees
                // apart.
                tdb_vector_mean(3, w, av, pv, 0.0f, ao(i, k), po(i, k));
            }
        }
    };
    one(nodes.amp, nodes.pha, pts.amp, pts.pha);
    if (nodes.vel) {
        one(nodes.uamp, nodes.upha, pts.uamp, pts.upha);
        one(nodes.vamp, nodes.vpha, pts.vamp, pts.vpha);
    }
}

void tdb_adcirc_read(const std::string& name, const std::string& path, int npts, const vec1<float>& x,
                     const vec1<float>& y, bool with_vel, tdb_harmonics& out) {
    std::string grd, tdb;
    if (!tdb_adcirc_files(name, path, grd, tdb)) diag_error("Invalid Tidal Database Name", "  Name: " + name);
    if (npts < 0 || x.size() < static_cast<std::size_t>(npts) || y.size() < static_cast<std::size_t>(npts))
        diag_error("Point arrays shorter than their count", "  in tdb_adcirc_read",
                   free_line("  npts =", npts));
    adcirc_subgrid sub;
    {
        // The full mesh lives only in this block and is released before the harmonics are read;
        // from here on just the subgrid is kept.
        console(" Reading Tidal Database Grid ...");
        adcirc_mesh mesh;
        adcirc_grid_read(grd, mesh);
        console(free_line("   Elements: ", mesh.ne, " Nodes: ", mesh.np));
        // box of the points, widened by the largest element so that every
        // element holding a point has its nodes in it
        float xmin = std::numeric_limits<float>::max(), xmax = -xmin, ymin = xmin, ymax = -xmin;
        for (int i = 1; i <= npts; ++i) {
            // The extreme starting values let the first point set all four sides; with no points
            // the box stays inverted.
            xmin = std::min(xmin, x(i));
            xmax = std::max(xmax, x(i));
            ymin = std::min(ymin, y(i));
            ymax = std::max(ymax, y(i));
        }
        const float margin = adcirc_max_element_extent(mesh);
        console(" Extracting Subgrid ...");
        // Points between x = 10 and 12 with a largest element extent of 3 give a box from 7 to 15.
        // An element holding the point at 10 cannot reach below 7, so its three nodes are all
        // inside.
        adcirc_subgrid_count(mesh, xmin - margin, xmax + margin, ymin - margin, ymax + margin, sub);
        console(free_line("   Elements: ", sub.ne, " Nodes: ", sub.np));
    }
    console(" Reading Tidal Database: " + tdb);
    tdb_harmonics nodes;
    // Passing sub.nodemap here puts the harmonics in subgrid order, the order in which sub.nm and
    // thus the coefficients refer to nodes.
    tdb_read_tdb(tdb, sub.np, sub.nodemap, with_vel, nodes);
    console(" Calculating Interpolation Coefficients ...");
    intp_coef coef;
    interp_coef_tri2pts(sub.ne, sub.np, sub.x, sub.y, sub.nm, npts, x, y, 1.0e20f, coef);
    console(" Interpolating Tidal Constituents ...");
    tdb_interp_amp_phase(coef, nodes, out);
    int outside = 0, first = 0;
    // Uses the same test as the interpolation, so the count covers exactly the points that were
    // given tdb_no_data. The increment inside the condition also picks out the first such point
    // for the message.
    for (int i = 1; i <= npts; ++i)
        if (coef.intp_idx(0, i) != 3 && ++outside == 1) first = i;
    if (outside > 0)
        diag_warning("Boundary points outside the tidal database mesh", "  Tidal Database Grid: " + grd,
                     free_line("  Points outside:", outside, " of", npts),
                     free_line("  First: point", first, ", x =", x(first), ", y =", y(first)),
                     "  They take the constants of the nearest covered point");
}

}  // namespace qel
