#pragma once
// Drag of emergent or submerged vegetation on the depth-averaged flow: the
// settings record veg_params with its cards, defaults and summary, the
// reader of the stem-density field and the drag term of the momentum
// equation being assembled. The flow set-up does not offer the vegetation
// cards to its card chain and no step adds the drag: the module stands
// ready for that.
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/friction_settings.hpp"

namespace qel {

class line_reader;

struct veg_params {
    bool veg_on = false;             // INCLUDE_VEGETATION
    float veg_height = 1.0f;         // stem height hv (m)
    float veg_diameter = 0.0064f;    // stem diameter D (m)
    std::string veg_density_file;    // file of the stem-density dataset
    std::string veg_density_path;    // dataset path inside it
    float veg_drag_coef = 1.0f;      // drag coefficient of a stem (no card)
    float veg_shape_factor = 0.75f;  // reduction factor of the stem drag (no card)
    vec1<float> veg_density;         // stems per m^2 (ncells_total), read by veg_dsets
};

// Sets the defaults of height, diameter, file names and the two fixed
// factors; veg_on is left as it is.
void veg_default(veg_params& vp);

// Offered the card name of the line just read from `cards`: true and the
// card read when it is a vegetation card (names compared on their first 32
// characters), false otherwise. A missing or unreadable value is fatal.
bool veg_cards(std::string_view name, line_reader& cards, veg_params& vp);

// Allocates veg_density and reads the stem-density dataset onto the active
// cells; a failed read ends the run naming the file and the path.
void veg_dsets(const grid_geom& g, veg_params& vp, const scal_dataset_reader& read_scal);

// The summary: an empty line and "Vegetation Flow Drag:           ON"/"OFF".
std::vector<std::string> veg_summary_lines(const veg_params& vp);
void veg_print(const veg_params& vp);

// Adds the implicit drag of the stems to sp of the equation being assembled:
// sp -= 0.5 * 0.75 * 1.0 * D * min(hv, h)^2 * N / h * |U| * area.
void veg_drag(const grid_geom& g, const veg_params& vp, flow_state& fs);

}  // namespace qel
