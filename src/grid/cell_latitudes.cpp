/*
 * Fills the latitudes of active cells from a property stored per input-grid cell. The file, the
 * group, the value count and the range are all tested before the caller's array is written, so bad
 * input ends the run with that array untouched. The values then pass through full2act, which turns
 * an input cell number into an active one.
 */
#include "grid/cell_latitudes.hpp"

#include <algorithm>
#include <string>

#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// The file of the card, closed on every way out, also by a fatal error.
struct lat_file {
    // An id of -1 means no open file, and the destructor then closes nothing.
    hid_t id = -1;
    ~lat_file() {
        int status = 0;
        if (id >= 0) ko_close_file(id, status);
    }
};

// Ends the run: the latitudes cannot be read as the card names them.
[[noreturn]] void lats_error(const grid_geom& g, const std::string& group, const std::string& why) {
    diag_error("Could not read cell latitudes (CELL_LATITUDES)",
               "  File: " + std::string(text_trimmed(g.lat_file)),
               "  Path: " + std::string(text_trimmed(g.lat_path)),
               "  The latitudes are the real property \"Lats\" of the group " + group +
                   ", one value per input-grid cell",
               "  " + why);
}

// Reads the latitudes of the input grid into lats (ncells_full values).
void read_lats_property(const grid_geom& g, vec1<float>& lats) {
    const std::string path(text_trimmed(g.lat_path));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) lats_error(g, "(none)", "The path names no group (it holds no \"/\")");
    // The last slash stays in: "/grid/Lats" gives "/grid/", and "/Lats" gives the root "/". What
    // follows the slash is not used.
    const std::string group_path = path.substr(0, slash + 1);

    lat_file file;
    int status = 0;
    ko_open_file(g.lat_file, readonly, file.id, status);
    if (status < 0) lats_error(g, group_path, "The file cannot be opened");
    hid_t group = -1;
    ko_open_group(file.id, group_path, group, status);
    if (status < 0) lats_error(g, group_path, "The group is not in the file");
    int n = 0;
    ko_get_property_number(group, "Lats", n, status);
    if (status < 0) lats_error(g, group_path, "The group holds no property \"Lats\"");
    // The counts must agree before the read, because lats is sized from the grid and not from the
    // file.
    if (n != g.ncells_full)
        lats_error(g, group_path,
                   "Values of \"Lats\": " + std::to_string(n) +
                       ", cells in the grid: " + std::to_string(g.ncells_full));
    lats.assign(static_cast<std::size_t>(g.ncells_full), 0.0f);
    ko_read_property_float(group, "Lats", g.ncells_full, {lats.data(), lats.size()}, status);
    if (status < 0) lats_error(g, group_path, "\"Lats\" cannot be read as real numbers");
    // The first input cell takes the latitude of the second (below).
    for (int k = g.ncells_full >= 2 ? 2 : 1; k <= g.ncells_full; ++k)
        if (!(lats(k) >= -90.0f && lats(k) <= 90.0f))
            lats_error(g, group_path,
                       "Latitude of input cell " + std::to_string(k) +
                           " is not within -90 to 90 deg: " + std::to_string(lats(k)));
}

}  // namespace

void read_cell_lats(const grid_geom& g, vec1<float>& cell_lat) {
    vec1<float> lats;
    read_lats_property(g, lats);
    // A grid of one cell keeps its own value, which is why the range check starts at cell 1 there
    // and at cell 2 otherwise.
    if (g.ncells_full >= 2) lats(1) = lats(2);
    const int nfull = std::min<int>(g.ncells_full, static_cast<int>(g.full2act.size()));
    const int nlat = static_cast<int>(cell_lat.size());
    for (int k = 1; k <= nfull; ++k) {
        const int n = g.full2act(k);
        // Input cells without an active number inside cell_lat are passed over.
        if (n >= 1 && n <= nlat) cell_lat(n) = lats(k);
    }
}

}  // namespace qel
