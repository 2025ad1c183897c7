#include "grid/grid_summary.hpp"

#include <cmath>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

std::vector<std::string> grid_summary_lines(const grid_geom& g) {
    std::vector<std::string> out;
    out.emplace_back("");
    out.emplace_back("Grid ");
    // The file the grid was read from: a telescoping grid comes from its
    // .tel file, whatever GRID_FILE (or its default) names.
    const path_parts file = split_path(text_trimmed(g.grid_type == 1 ? g.tel_file : g.grid_file));
    out.push_back("  Grid File:                   " + std::string(" ") + file.base + "." + file.extension);
    if (g.grid_type < 2) {
        out.push_back("  Depth Dataset:               " + std::string(" ") +
                      std::string(text_trimmed(g.depth_dataset)));
        // The turn of the grid's axes from east and north, held as 360 minus
        // the GRID_ANGLE card: shown from 0 to 360 with its sense.
        float turn = std::fmod(g.grid_angle, 360.0f);
        if (turn < 0.0f) turn += 360.0f;
        if (turn >= 359.9995f) turn = 0.0f;  // 360.000 is the turn 0.000
        out.push_back("  Orientation:                 " + format_f(turn, 8, 3) + " deg (counter-clockwise)");
        out.push_back("  x-Origin:                    " + format_f(g.grid_origin[0], 13, 3) + " m");
        out.push_back("  y-Origin:                    " + format_f(g.grid_origin[1], 13, 3) + " m");
    }
    out.push_back("  Average Latitude:            " + format_f(g.avg_lat, 6, 2) + " deg");
    // active cells and the ghost cells outside their edges
    out.push_back("  Total cells:                 " + format_i(g.ncells_total, 7));
    out.push_back("  Active cells:                " + format_i(g.ncells, 7));
    if (g.grid_type == 1) {
        out.emplace_back("  Telescoping:                  ON");
        out.push_back("  Regular cells:              " + format_i(g.ncells_regular, 7));
        out.push_back("  Joint cells:                " + format_i(g.ncells_joint, 7));
    } else {
        out.emplace_back("  Telescoping:                  OFF");
    }
    const proj_record& p = g.grid_proj;
    out.emplace_back("  Horizontal Projection");
    out.push_back("    Coordinate System:          " +
                  std::string(text_trimmed(proj_name(hsystem_names, p.hsystem))));
    if (p.hsystem != 22) {
        out.push_back("    Datum:                      " +
                      std::string(text_trimmed(proj_name(hdatum_names, p.hdatum))));
        out.push_back("    Zone:                       " + format_i(p.hzone, 4));
    }
    out.push_back("    Units:                      " +
                  std::string(text_trimmed(proj_name(hunits_names, p.hunits))));
    return out;
}

void grid_summary(const grid_geom& g) {
    diag_print_lines(grid_summary_lines(g));
}

}  // namespace qel
