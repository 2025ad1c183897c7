#include "grid/grid_setup.hpp"

#include <filesystem>
#include <system_error>

#include "control/card_readers.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/cartesian_h5_reader.hpp"
#include "grid/cartesian_reader.hpp"
#include "grid/geometry_cart.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/telescoping_reader.hpp"

namespace qel {

namespace {

bool file_exists(const std::string& name) {
    if (text_trimmed(name).empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::string(text_trimmed(name)), ec);
}

[[noreturn]] void unsupported(const std::string& detail) {
    diag_error("Unsupported Input Grid Type", detail);
}

// A grid file of text holds its own depths: a BATHYMETRY_DATASET card is
// named as not used, and the summary names no depth dataset.
void depth_card_not_used(grid_geom& g) {
    if (g.depth_card_line.empty()) return;
    diag_warning("BATHYMETRY_DATASET is read and not used",
                 "  The grid file " + std::string(text_trimmed(g.grid_type == 1 ? g.tel_file : g.grid_file)) +
                     " holds its own depths, which the run uses",
                 "  Card: " + g.depth_card_line, g.depth_card_where);
    g.depth_dataset.clear();
    g.depth_file.clear();
}

}  // namespace

void grid_read_and_build(grid_geom& g, std::vector<node_str>& nodestr, const grid_listings& listings) {
    if (file_exists(g.tel_file)) {
        g.grid_type = 1;
    } else if (g.tel_card) {
        // The card named the grid: a file that is not there (or a folder) is
        // reported under that name, not as the default grid read instead.
        const std::string title = "Could not find telescoping file: " + std::string(text_trimmed(g.tel_file));
        const std::string why = "  Named on the TELESCOPING card; it is missing or not a regular file";
        if (g.tel_card_line.empty()) diag_error(title, why);
        diag_error(title, why, "  Card: " + g.tel_card_line, g.tel_card_where);
    }
    // A grid file of a kind the model reads, named on its card but not
    // there, is named with the card.
    const auto require_grid_file = [&g] {
        if (!g.grid_card_line.empty() && !file_exists(g.grid_file) && not_regular_kind(g.grid_file).empty())
            card_file_missing("Could not find grid file: " + std::string(text_trimmed(g.grid_file)),
                              g.grid_card_line, g.grid_card_where);
    };
    // Without a GRID_FILE card (or a telescoping file) the grid is the
    // model-data file named after the card file; where that is not there
    // either, what is missing is the card, not that file.
    if (g.grid_type == 0 && g.grid_card_line.empty() && !g.tel_card && !file_exists(g.grid_file) &&
        not_regular_kind(g.grid_file).empty())
        diag_error("Missing Card GRID_FILE: the card file names no grid",
                   "  Give the grid on a GRID_FILE card (a .cart, .h5 or .2dm file) or on a TELESCOPING card",
                   "  Without either the grid is the model-data file " +
                       std::string(text_trimmed(g.grid_file)) + ", which is not there either");

    input_guard_add(g.grid_type == 1 ? g.tel_file : g.grid_file, "grid file");
    // A pipe or a folder would block the reader or fail deep inside it.
    refuse_not_regular(g.grid_type == 1 ? g.tel_file : g.grid_file, "grid file");
    switch (g.grid_type) {
        case 0: {
            // The extension is compared as written: "H5" or "CART" are not
            // grid files of this model.
            const std::string ext = path_extension(text_trimmed(g.grid_file));
            if (ext.compare(0, 4, "cart") == 0) {
                require_grid_file();
                depth_card_not_used(g);
                read_grid_cart(g);
            } else if (ext.compare(0, 2, "h5") == 0) {
                require_grid_file();
                read_grid_h5(g);
            } else {
                diag_error("Unsupported Input Grid Type", "  Grid file: " + g.grid_file,
                           "  GRID_FILE takes a .cart, .h5 or .2dm file (the extension in lower case but .2dm's);",
                           "  an ADCIRC mesh (fort.14) enters as the .2dm that scripts/fort14_to_2dm.py writes of it");
            }
            break;
        }
        case 1:
            depth_card_not_used(g);
            read_grid_tel(g);
            break;
        case 2: {
            mesh_listings ml;
            ml.prefix = listings.prefix;
            ml.cell2cell = listings.cell2cell;
            ml.cell2node = listings.cell2node;
            ml.node2cell = listings.node2cell;
            require_grid_file();
            depth_card_not_used(g);
            read_grid_2dm(g, nodestr, ml);
            break;
        }
        default:
            unsupported("  Grid type: " + std::to_string(g.grid_type));
    }

    // A grid without a computed cell has nothing to run on: every summary
    // and statistic after this point would describe a cell that is not there.
    if (g.ncells < 1) {
        const std::string& file = g.grid_type == 1 ? g.tel_file : g.grid_file;
        diag_error("The grid has no active cells: " + std::string(text_trimmed(file)),
                   "  Every cell is inactive (activity flag 0, depth -999 or CellType 0)");
    }

    if (g.grid_type > 1)
        geometry_unstruct(g, listings.geometry, listings.prefix);
    else
        geometry_cart(g);
}

}  // namespace qel
