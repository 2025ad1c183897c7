#pragma once
// Output settings: which output groups, listings and observation points a
// run writes, with the module's defaults, cards, initialisation and summary.
// The output writers fill in the rest of this module; until then no card is
// claimed and a run writes no output files.
#include <string>
#include <string_view>

namespace qel {

class line_reader;

struct output_ctl {
    bool super_on = false;            // ASCII super-file output
    bool tecplot_on = false;          // Tecplot output
    bool write_ascii_inputs = false;  // ASCII copies of the input files
    bool obs_cells_on = false;        // observation cells given
    bool save_points_on = false;      // save points given
    std::string grid_cart_file;       // ASCII grid file written by write_grid_cart
    // Listings of the grid set-up, off unless a card asks for them.
    bool cell2cell_output_on = false;
    bool cell2node_output_on = false;
    bool node2cell_output_on = false;
    bool geo_output_on = false;
};

// Start values: every output switch off.
void output_defaults(output_ctl& oc);

// Offered each card name of the card file; true when it is an output card.
bool output_cards(std::string_view name, line_reader& cards, output_ctl& oc);

// Prepares the output files once the grid is known.
void init_output_files(output_ctl& oc);

// Writes the output block of the settings summary.
void output_summary(const output_ctl& oc);

}  // namespace qel
