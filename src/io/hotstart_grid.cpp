#include "io/hotstart_grid.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "io/kolf_dataset_readers.hpp"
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

// Whether the file holds the grid group: files written before it was kept
// do not.
// Whether the grid has centres and beds of its active cells to compare.
bool has_centres(const grid_geom& g) {
    const auto n = static_cast<std::size_t>(std::max(g.ncells, 0));
    return n > 0 && g.x.size() >= n && g.y.size() >= n && g.zb.size() >= n;
}

bool has_grid(const std::string& file, const std::string& path) {
    hid_t f = -1, group = -1;
    int status = 0;
    ko_open_file(file, readonly, f, status);
    if (status < 0) return false;
    ko_open_group(f, path, group, status);
    const bool found = status >= 0;
    if (found) ko_close_group(group, status);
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
    ko_open_file(file, readwrite, f, status);
    const auto fail = [&](const char* what) {
        int st = 0;
        if (f >= 0) ko_close_file(f, st);
        diag_error("Could not write the grid of hot start file: " + file, std::string("  ") + what,
                   free_line("  Model-data library status:", status));
    };
    if (status < 0) fail("The file cannot be opened");
    ko_create_generic_group(f, grid_group, group, status);
    if (status < 0) fail("The group cannot be made");
    ko_create_property_group(group, props, status);
    if (status < 0) fail("The properties cannot be made");
    for (const auto& [name, v] : {std::pair<const char*, const std::vector<float>*>{"Cell_X", &x},
                                  {"Cell_Y", &y},
                                  {"Cell_Bed", &bed}}) {
        ko_write_property_float(props, name, n, *v, -1, status);
        if (status < 0) fail("A property cannot be written");
    }
    ko_close_group(props, status);
    ko_close_group(group, status);
    ko_close_file(f, status);
}

void check_hotstart_grid(const std::string& file, const std::string& shown, const grid_geom& g,
                         bool bed_read) {
    const std::string path = std::string(grid_group) + "/PROPERTIES";
    if (!has_centres(g) || !has_grid(file, path)) return;
    int nx = 0, ny = 0, nb = 0;
    vec1<float> x, y, bed;
    read_kolf_prop_array(file, path, "Cell_X", nx, x);
    read_kolf_prop_array(file, path, "Cell_Y", ny, y);
    read_kolf_prop_array(file, path, "Cell_Bed", nb, bed);
    const std::string title = "Hot start file was written on another grid: " + shown;
    if (nx != g.ncells || ny != g.ncells || nb != g.ncells)
        diag_error(title, "  Active cells in the file: " + std::to_string(nx),
                   "  Active cells in the grid: " + std::to_string(g.ncells));
    for (int i = 1; i <= g.ncells; ++i) {
        if (same_place(x(i), g.x(i)) && same_place(y(i), g.y(i))) continue;
        diag_error(title, "  Cell " + std::to_string(cell_id(g, i)) + ": centre " + point(x(i), y(i)) +
                              " in the file, " + point(g.x(i), g.y(i)) + " in the grid");
    }
    if (bed_read) return;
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
            "  The run uses the grid's bed with the file's water levels");
}

}  // namespace qel
