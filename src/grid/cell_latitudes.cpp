#include "grid/cell_latitudes.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "control/fixed_format.hpp"
#include "control/text_utils.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// Reads the latitudes of the input grid; false when any step fails. The file
// is closed on every path.
bool read_lats_property(const grid_geom& g, vec1<float>& lats) {
    const std::string path(text_trimmed(g.lat_path));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || g.ncells_full < 1) return false;
    const std::string group_path = path.substr(0, slash + 1);

    hid_t file = -1;
    int status = 0;
    ko_open_file(g.lat_file, readonly, file, status);
    if (status < 0) return false;
    hid_t group = -1;
    ko_open_group(file, group_path, group, status);
    bool ok = status >= 0;
    if (ok) {
        lats.assign(static_cast<std::size_t>(g.ncells_full), 0.0f);
        ko_read_property_float(group, "Lats", g.ncells_full, {lats.data(), lats.size()}, status);
        ok = status >= 0;
    }
    int close_status = 0;
    ko_close_file(file, close_status);
    return ok;
}

}  // namespace

void read_cell_lats(const grid_geom& g, vec1<float>& cell_lat) {
    vec1<float> lats;
    if (!read_lats_property(g, lats)) {
        std::cout << free_line("Error reading all Latitudes - setting latitude to zero.") << '\n';
        std::cout.flush();
        cell_lat.fill(0.0f);
        return;
    }
    if (g.ncells_full >= 2) lats(1) = lats(2);
    const int nfull = std::min<int>(g.ncells_full, static_cast<int>(g.full2act.size()));
    const int nlat = static_cast<int>(cell_lat.size());
    for (int k = 1; k <= nfull; ++k) {
        const int n = g.full2act(k);
        if (n >= 1 && n <= nlat) cell_lat(n) = lats(k);
    }
}

}  // namespace qel
