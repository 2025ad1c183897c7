#include "io/hotstart_grid.hpp"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/file_room.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

constexpr const char* grid_group = "Hot_Start_Grid";

// Centres written and read as 32-bit reals agree to their rounding; a cell
// of another grid lies at least a cell's width away.
bool same_place(float a, float b) {
    return std::fabs(a - b) <= 1.0e-3f + 1.0e-6f * std::max(std::fabs(a), std::fabs(b));
}

bool same_bed(float a, float b) {
    return std::fabs(a - b) <= 1.0e-4f + 1.0e-6f * std::max(std::fabs(a), std::fabs(b));
}

int cell_id(const grid_geom& g, int i) {
    return static_cast<std::size_t>(i) <= g.cell_id.size() ? g.cell_id(i) : i;
}

std::string point(float x, float y) {
    return "(" + free_number(x) + ", " + free_number(y) + ")";
}

// Whether the grid has centres and beds of its active cells to compare.
bool has_centres(const grid_geom& g) {
    const auto n = static_cast<std::size_t>(std::max(g.ncells, 0));
    return n > 0 && g.x.size() >= n && g.y.size() >= n && g.zb.size() >= n;
}

// The centres of the active cells on the map: the grid turned by its angle
// about its origin. A grid moved or turned keeps its local centres.
void map_centres(const grid_geom& g, std::vector<float>& xm, std::vector<float>& ym) {
    const double theta = static_cast<double>(g.grid_angle * deg2rad_f);
    const double c = std::cos(theta), s = std::sin(theta);
    xm.resize(static_cast<std::size_t>(g.ncells));
    ym.resize(xm.size());
    for (int i = 1; i <= g.ncells; ++i) {
        const double x = g.x(i), y = g.y(i);
        xm[static_cast<std::size_t>(i - 1)] = static_cast<float>(g.grid_origin[0] + x * c - y * s);
        ym[static_cast<std::size_t>(i - 1)] = static_cast<float>(g.grid_origin[1] + x * s + y * c);
    }
}

// Whether the file holds the grid group (files written before it was kept
// do not). A group that is named and cannot be opened (a link to itself or
// to nothing, another kind of object) ends the run: the check would be
// skipped without a word.
bool has_grid(const std::string& file, const std::string& shown, const std::string& path) {
    hid_t f = -1, group = -1;
    int status = 0;
    ko_open_file(file, readonly, f, status);
    if (status < 0) return false;
    bool named = false;
    {
        const kop_quiet_errors quiet;
        named = H5Lexists(f, grid_group, H5P_DEFAULT) > 0;
    }
    if (!named) {
        ko_close_file(f, status);
        return false;
    }
    ko_open_group(f, path, group, status);
    const bool found = status >= 0;
    if (found) ko_close_group(group, status);
    ko_close_file(f, status);
    if (!found)
        diag_error("The grid of hot start file " + shown + " cannot be read",
                   "  Group: " + path + " (a link to itself or to nothing, or not a group of properties)",
                   "  The file cannot be checked against the run's grid");
    return true;
}

// Whether the property `name` is in the group at `path`.
bool has_property(const std::string& file, const std::string& path, const char* name) {
    hid_t f = -1, group = -1;
    int status = 0, n = 0;
    ko_open_file(file, readonly, f, status);
    if (status < 0) return false;
    ko_open_group(f, path, group, status);
    bool found = false;
    if (status >= 0) {
        ko_get_property_number(group, name, n, status);
        found = status >= 0 && n >= 0;
        ko_close_group(group, status);
    }
    ko_close_file(f, status);
    return found;
}

}  // namespace

void write_hotstart_grid(const std::string& file, const grid_geom& g) {
    if (!has_centres(g)) return;
    const int n = g.ncells;
    std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), bed(x.size());
    for (int i = 1; i <= n; ++i) {
        x[static_cast<std::size_t>(i - 1)] = g.x(i);
        y[static_cast<std::size_t>(i - 1)] = g.y(i);
        bed[static_cast<std::size_t>(i - 1)] = g.zb(i);
    }
    hid_t f = -1, group = -1, props = -1;
    int status = 0;
    const auto fail = [&](const std::string& what) {
        int st = 0;
        if (f >= 0) ko_close_file(f, st);
        diag_error("Could not write the grid of hot start file: " + temp_file_shown(file), "  " + what,
                   free_line("  Model-data library status:", status));
    };
    // (five arrays of the cells and their records)
    if (const std::string why = file_room_take(file, 5 * sizeof(float) * x.size() + 16384); !why.empty())
        fail("No room for it: " + why);
    ko_open_file(file, readwrite, f, status);
    if (status < 0) fail("The file cannot be opened");
    ko_create_generic_group(f, grid_group, group, status);
    if (status < 0) fail("The group cannot be made");
    ko_create_property_group(group, props, status);
    if (status < 0) fail("The properties cannot be made");
    std::vector<float> xm, ym;
    map_centres(g, xm, ym);
    for (const auto& [name, v] : {std::pair<const char*, const std::vector<float>*>{"Cell_X", &x},
                                  {"Cell_Y", &y},
                                  {"Cell_Bed", &bed},
                                  {"Cell_Map_X", &xm},
                                  {"Cell_Map_Y", &ym}}) {
        ko_write_property_float(props, name, n, *v, -1, status);
        if (status < 0) fail("A property cannot be written");
    }
    ko_close_group(props, status);
    ko_close_group(group, status);
    const hid_t closing = f;
    f = -1;
    ko_close_file(closing, status);
    if (status < 0) fail("The file cannot be closed");
}

bool check_hotstart_grid(const std::string& file, const std::string& shown, const grid_geom& g,
                         bool bed_read) {
    const std::string path = std::string(grid_group) + "/PROPERTIES";
    if (!has_centres(g) || !has_grid(file, shown, path)) return false;
    int nx = 0, ny = 0, nb = 0;
    vec1<float> x, y, bed;
    read_kolf_prop_array(file, path, "Cell_X", nx, x, shown);
    read_kolf_prop_array(file, path, "Cell_Y", ny, y, shown);
    read_kolf_prop_array(file, path, "Cell_Bed", nb, bed, shown);
    const std::string title = "Hot start file was written on another grid: " + shown;
    // A property whose count differs from the others is a damaged file,
    // not another grid: the message names it.
    if (nx != ny || nx != nb) {
        const auto count = [](const char* name, int n) {
            return std::string(name) + " " + std::to_string(n);
        };
        diag_error("Hot start file holds grid properties of different lengths: " + shown,
                   "  Values in " + path + ": " + count("Cell_X", nx) + ", " + count("Cell_Y", ny) + ", " +
                       count("Cell_Bed", nb),
                   "  Active cells in the grid: " + std::to_string(g.ncells));
    }
    if (nx != g.ncells)
        diag_error(title, "  Active cells in the file: " + std::to_string(nx),
                   "  Active cells in the grid: " + std::to_string(g.ncells));
    for (int i = 1; i <= g.ncells; ++i) {
        if (same_place(x(i), g.x(i)) && same_place(y(i), g.y(i))) continue;
        diag_error(title, "  Cell " + std::to_string(cell_id(g, i)) + ": centre " + point(x(i), y(i)) +
                              " in the file, " + point(g.x(i), g.y(i)) + " in the grid");
    }
    // The same grid moved (another origin) or turned (another angle) has the
    // same local centres: those on the map tell them apart. Files written
    // before the map centres were kept hold only the local ones.
    if (has_property(file, path, "Cell_Map_X") || has_property(file, path, "Cell_Map_Y")) {
        int mx = 0, my = 0;
        vec1<float> fx, fy;
        read_kolf_prop_array(file, path, "Cell_Map_X", mx, fx, shown);
        read_kolf_prop_array(file, path, "Cell_Map_Y", my, fy, shown);
        if (mx != g.ncells || my != g.ncells)
            diag_error(title, "  Map centres in the file: " + std::to_string(std::min(mx, my)),
                       "  Active cells in the grid: " + std::to_string(g.ncells));
        std::vector<float> gx, gy;
        map_centres(g, gx, gy);
        for (int i = 1; i <= g.ncells; ++i) {
            const float ax = gx[static_cast<std::size_t>(i - 1)], ay = gy[static_cast<std::size_t>(i - 1)];
            if (same_place(fx(i), ax) && same_place(fy(i), ay)) continue;
            diag_error(title,
                       "  Cell " + std::to_string(cell_id(g, i)) + ": centre on the map " +
                           point(fx(i), fy(i)) + " in the file, " + point(ax, ay) + " in the grid",
                       "  The grid's origin or angle differs from that of the run that wrote the file");
        }
    }
    if (bed_read) return false;
    int ndiff = 0, worst = 0;
    float dmax = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) {
        if (same_bed(bed(i), g.zb(i))) continue;
        ++ndiff;
        const float d = std::fabs(bed(i) - g.zb(i));
        if (d > dmax || worst == 0) {
            dmax = d;
            worst = i;
        }
    }
    if (ndiff > 0)
        diag_warning(
            "Hot start file was written over another bed: " + shown,
            "  Cells whose bed differs: " + std::to_string(ndiff) + " of " + std::to_string(g.ncells),
            "  Largest difference: " + free_number(dmax) + " m, cell " + std::to_string(cell_id(g, worst)) +
                " (file " + free_number(bed(worst)) + " m, grid " + free_number(g.zb(worst)) + " m)",
            "  The run uses the grid's bed with the file's water levels",
            "  (not the running state of the run that wrote the file, whose depths lie over its bed)");
    return ndiff > 0;
}

}  // namespace qel
