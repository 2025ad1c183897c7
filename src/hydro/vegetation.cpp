/*
 * Turns vegetation cards into settings, loads the stem-density field and subtracts stem drag from
 * the flow equation's sp coefficient. The settings, path names and density all live in one
 * veg_params: veg_cards fills in the names that veg_dsets later reads from, and veg_drag needs the
 * density array that veg_dsets sizes. Unreadable cards and failed dataset reads go to diag_error,
 * while a density array that is too short just means no drag.
 */
#include "hydro/vegetation.hpp"

#include <algorithm>

#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_value_check.hpp"

namespace qel {

namespace {

// Card names are compared on their first 32 characters.
bool card_is(std::string_view name, std::string_view card) {
    const std::string_view n = text_trimmed(name).substr(0, 32);
    return n == card.substr(0, 32);
}

[[noreturn]] void bad_card(const line_reader& cards, const std::string& why) {
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
               "  " + why + " (line " + std::to_string(cards.line_number()) + " of " + cards.name() + ")");
}

// Values after the card name on the current card line; all must be there.
template <class... T>
void read_values(const line_reader& cards, T&... values) {
    free_reader r(cards.line());
    std::string name;
    const read_status st = r.read(name, values...);
    if (st == read_status::bad_data) bad_card(cards, "Could not read the value \"" + r.bad_text() + "\"");
    // The card name counts as a value read, so a card with two values needs a count of 3.
    if (st != read_status::ok || r.values_read() < static_cast<int>(1 + sizeof...(T)))
        bad_card(cards, "Missing Card Value");
}

}  // namespace

void veg_default(veg_params& vp) {
    vp.veg_height = 1.0f;
    vp.veg_diameter = 0.0064f;
    vp.veg_density_file.clear();
    vp.veg_density_path.clear();
    vp.veg_drag_coef = 1.0f;
    vp.veg_shape_factor = 0.75f;
}

bool veg_cards(std::string_view name, line_reader& cards, veg_params& vp) {
    if (card_is(name, "INCLUDE_VEGETATION")) {
        std::string word;
        read_values(cards, word);
        // Only the exact word ON sets the flag; any other word leaves it as it was.
        if (word == "ON") vp.veg_on = true;
    } else if (card_is(name, "VEGETATION_STEM_DENSITY")) {
        read_values(cards, vp.veg_density_file, vp.veg_density_path);
    } else if (card_is(name, "VEGETATION_DIAMETER")) {
        read_values(cards, vp.veg_diameter);
    } else if (card_is(name, "VEGETATION_HEIGHT")) {
        read_values(cards, vp.veg_height);
    } else {
        return false;
    }
    return true;
}

void veg_dsets(const grid_geom& g, veg_params& vp, const scal_dataset_reader& read_scal) {
    // Clamping at 0 keeps a negative count from becoming a huge unsigned size.
    vp.veg_density.assign(static_cast<std::size_t>(std::max(g.ncells_total, 0)), 0.0f);
    // An empty reader yields -1 and so ends in the same error as a failed read.
    const int status = read_scal ? read_scal(vp.veg_density_file, vp.veg_density_path,
                                             "VEGETATION_STEM_DENSITY", vp.veg_density)
                                 : -1;
    if (status < 0)
        diag_error("Could not read vegetation stem density dataset",
                   "       File: " + std::string(text_trimmed(vp.veg_density_file)),
                   "       Path: " + std::string(text_trimmed(vp.veg_density_path)));
    check_cell_values(g, vp.veg_density, vp.veg_density_file, vp.veg_density_path, "vegetation stem density",
                      card_range::at_least(0.0));
}

std::vector<std::string> veg_summary_lines(const veg_params& vp) {
    return {"", vp.veg_on ? "Vegetation Flow Drag:           ON" : "Vegetation Flow Drag:           OFF"};
}

void veg_print(const veg_params& vp) {
    diag_print_lines(veg_summary_lines(vp));
}

void veg_drag(const grid_geom& g, const veg_params& vp, flow_state& fs) {
    const int n = g.ncells;
    if (static_cast<int>(vp.veg_density.size()) < n) return;
    // With the defaults this is 0.5 * 0.75 * 1.0 * 0.0064 = 0.0024.
    const float coef = 0.5f * vp.veg_shape_factor * vp.veg_drag_coef * vp.veg_diameter;
    const float hv = vp.veg_height;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        const float h = fs.h(i);
        // Also keeps the division by h below from meeting zero; the negated test catches NaN too.
        if (!(h > 0.0f)) return;  // no water column, no stems in the flow
        // Stems count only up to the water surface: with hv = 1, he * he / h is 0.5 both at h =
        // 0.5 (emergent) and at h = 2 (submerged).
        const float he = std::min(hv, h);
        // Accumulates into sp, so a second call on the same assembly would double the drag.
        fs.sp(i) -= coef * he * he * vp.veg_density(i) / h * fs.uv(i) * g.areap(i);
    });
}

}  // namespace qel
