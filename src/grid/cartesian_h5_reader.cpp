/*
 * Loads a rectangular grid from a model-data file into the input arrays of grid_geom and hands
 * them to cart_connectivity, which turns them into numbered cells. Counts are read first, because
 * they size the arrays the library then fills. Edges and cell types come from the grid file,
 * depths possibly from a second one. Failures met through an open file go through its fail(),
 * which closes the file before the run ends.
 */
#include "grid/cartesian_h5_reader.hpp"

#include <string>
#include <string_view>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/cell_dataset_check.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// The open grid file; closing it closes every group opened in it, also when
// the run ends with an error on the way.
class grid_h5_file {
public:
    explicit grid_h5_file(std::string_view name) : name_(text_trimmed(name)) {
        int status = 0;
        ko_open_file(name_, readonly, file_, status);
        if (status < 0) fail("  Could not open the file", status);
    }
    // Two owners of one handle would close it twice.
    grid_h5_file(const grid_h5_file&) = delete;
    grid_h5_file& operator=(const grid_h5_file&) = delete;
    ~grid_h5_file() { close(); }

    // Resetting file_ to -1 makes a second call harmless, so the destructor may follow an explicit
    // close() or a fail().
    void close() {
        if (file_ < 0) return;
        int status = 0;
        ko_close_file(file_, status);
        file_ = -1;
    }

    // Also opens datasets, as read_grid_h5 does for the depths. The id is valid only while this
    // file stays open. An empty path is refused before any library call, hence status 0.
    hid_t group(const std::string& path, std::string_view what) {
        if (path.empty()) fail("  No group in the path of the " + std::string(what), 0);
        hid_t id = -1;
        int status = 0;
        ko_open_group(file_, path, id, status);
        if (status < 0) fail("  Could not open group " + path + " (" + std::string(what) + ")", status);
        return id;
    }

    int count(hid_t group, std::string_view property, const std::string& group_path) {
        int n = 0, status = 0;
        ko_get_property_number(group, property, n, status);
        if (status < 0)
            fail("  Could not read property " + std::string(property) + " in " + group_path, status);
        // An empty property reads without an error status, yet would leave the grid without
        // columns, rows or cells.
        if (n < 1)
            fail("  Property " + std::string(property) + " in " + group_path + " holds no values", status);
        return n;
    }

    // Closes the file, then ends the run naming it, the failing item and the
    // library's status.
    [[noreturn]] void fail(const std::string& what, int status) {
        close();
        diag_error("Could not read grid file: " + name_, what,
                   "  Model-data library status: " + std::to_string(status));
    }

    hid_t id() const { return file_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    hid_t file_ = -1;
};

// The group part of a path: up to and including its first or last "/";
// empty when it has none.
std::string group_of(std::string_view path, bool last) {
    // For "a/b/c" the last slash gives "a/b/" and the first gives "a/"; a path starting with "/"
    // gives just "/" when the first is asked for.
    const std::size_t s = last ? path.rfind('/') : path.find('/');
    return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s + 1));
}

// Edges measured from the origin must increase, or cells would have no size.
void check_edges(grid_h5_file& f, const vec1<float>& edges, const char* property) {
    float before = 0.0f;
    for (int i = 1; i <= static_cast<int>(edges.size()); ++i) {
        // Written as a negated comparison so that a NaN edge fails too. Edges 10, 25, 25 stop at
        // value 3; a first edge of 0 stops at value 1.
        if (!(edges(i) > before)) {
            f.fail("  " + std::string(property) + " must increase from the origin: value " +
                       std::to_string(i) + " is " + free_number(edges(i)) + " after " + free_number(before),
                   0);
        }
        before = edges(i);
    }
}

}  // namespace

void read_grid_h5(grid_geom& g) {
    g.nmaxfaces = 4;
    g.nmaxcells_axis = 2;
    grid_h5_file f(g.grid_file);

    const std::string depth_path(text_trimmed(g.depth_dataset));
    const std::string types_group = group_of(text_trimmed(g.celltypes_path), true);
    const std::string coords_group = group_of(depth_path, false);

    const hid_t tg = f.group(types_group, "cell types");
    g.ncells_full = f.count(tg, "CellTypes", types_group);
    const hid_t cg = f.group(coords_group, "grid coordinates");
    g.ncells_i = f.count(cg, "CoordsI", coords_group);
    g.ncells_j = f.count(cg, "CoordsJ", coords_group);
    // Multiplied in 64 bits: 65536 x 65536 would overflow an int before it could be compared.
    if (static_cast<long long>(g.ncells_i) * g.ncells_j != g.ncells_full) {
        f.close();
        diag_error("Grid structure is not understood by this code", "  Grid file: " + f.name(),
                   "  CellTypes: " + std::to_string(g.ncells_full) + ", CoordsI: " +
                       std::to_string(g.ncells_i) + ", CoordsJ: " + std::to_string(g.ncells_j));
    }

    const std::size_t nfull = static_cast<std::size_t>(g.ncells_full);
    g.depth_full.assign(nfull, 0.0f);
    g.celltype_full.assign(nfull, 0);
    g.coords_i.assign(static_cast<std::size_t>(g.ncells_i), 0.0f);
    g.coords_j.assign(static_cast<std::size_t>(g.ncells_j), 0.0f);

    int status = 0;
    ko_read_property_float(cg, "CoordsI", g.ncells_i, {g.coords_i.data(), g.coords_i.size()}, status);
    if (status < 0) f.fail("  Could not read property CoordsI in " + coords_group, status);
    ko_read_property_float(cg, "CoordsJ", g.ncells_j, {g.coords_j.data(), g.coords_j.size()}, status);
    if (status < 0) f.fail("  Could not read property CoordsJ in " + coords_group, status);
    // cart_connectivity takes cell sizes as differences of these edges: 10, 25 gives widths 10 and
    // 15.
    check_edges(f, g.coords_i, "CoordsI");
    check_edges(f, g.coords_j, "CoordsJ");

    ko_read_property_int(tg, "CellTypes", g.ncells_full, {g.celltype_full.data(), nfull}, status);
    if (status < 0) f.fail("  Could not read property CellTypes in " + types_group, status);

    // The depths: the dataset of the BATHYMETRY_DATASET card, in the file it
    // names (the grid file when it names none).
    const std::string depth_name(text_trimmed(g.depth_file));
    // The names are compared as text, so another spelling of the same path counts as a separate
    // file.
    const bool own_file = depth_name.empty() || depth_name == f.name();
    // Closing f ends tg and cg as well, so everything needed from them has to be read above this
    // line.
    if (!own_file) f.close();
    // A handle of its own in either case; when the depths lie in the grid file, f is still open
    // beside it.
    grid_h5_file df(own_file ? f.name() : depth_name);
    const hid_t dg = df.group(depth_path, "depth dataset");
    check_cell_dataset(dg, {df.name(), depth_path, g.depth_card_line.empty() ? "" : "BATHYMETRY_DATASET"},
                       g.ncells_full, false, dataset_step::first);
    ko_read_scalar_vals_step(dg, 1, g.ncells_full, {g.depth_full.data(), nfull}, status);
    if (status < 0) df.fail("  Could not read the first time step of dataset " + depth_path, status);
    df.close();
    f.close();

    // Must precede cart_connectivity, which clears the depths and cell types that this check
    // reads.
    check_cart_depths(g, g.grid_file);
    cart_connectivity(g);
}

}  // namespace qel
