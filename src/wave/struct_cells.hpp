#pragma once
// Structure cells of the wave grid: land, reef or trench features with a
// given depth (type 1), wave run-up cells (type 2), floating (3), porous (6)
// and permeable (7) breakwaters and bottom mounds (4, 5), read from the
// structure file, and run-up cells found on the grid's land edge.
//
// Structure file: line 1 holds the number of lines N, then N lines
// "i j type [value]" in free format. A line with fewer than two numbers is
// skipped.
#include <optional>
#include <string>
#include <vector>

#include "control/line_reader.hpp"
#include "wave/wave_grid.hpp"
#include "wave/wave_options.hpp"

namespace qel {

inline constexpr int runup_max = 80000;       // run-up cells
inline constexpr int runup_auto_max = 79999;  // run-up cells found automatically

struct struct_feature {
    int i = 0, j = 0;
    float depth = 0.0f;  // feature depth, negative for land
};
struct struct_runup {
    int i = 0, j = 0;
    float value = 0.0f;  // run-up height above the water level
};
struct struct_breakwater {
    int i = 0, j = 0;
    int type = 0;               // 3 floating, 6 porous, 7 permeable (above 7 kept, not echoed)
    float value = 0.0f;         // draft (3) or depth without the breakwater (6, 7)
    float depth_before = 0.0f;  // depth of the cell before it was changed
};
struct struct_mound {
    int i = 0, j = 0;
    int type = 0;        // 4 or 5
    float crest = 0.0f;  // crest elevation, below 0 when submerged
};

struct struct_cells {
    std::vector<struct_feature> features;
    std::vector<struct_runup> runup;
    std::vector<struct_breakwater> breakwaters;
    std::vector<struct_mound> mounds;
};

// Reads the structure file `in` (absent: no structure cells), changes the
// depths of `grid` at the structure cells, finds or reads the run-up cells
// and prints the counts (in run mode 3 also to the diagnostic log). Sets
// irs to 2 when there are run-up cells. The reader is closed (reset) at the end.
void struct_cells_read(std::optional<line_reader>& in, int run_mode, wave_grid& grid, wave_options& opts,
                       struct_cells& s);

}  // namespace qel
