#include "grid/grid_cards.hpp"

#include "control/card_no_unit.hpp"
#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/text_utils.hpp"
#include "grid/projection_blocks.hpp"

namespace qel {

namespace {

// The text values after the card name on the card line, all of them present
// and not blank; otherwise the run ends naming the card line.
template <class... T>
void card_texts(line_reader& cards, T&... values) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string card;
    r.read(card, values...);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
    const bool blank = (... || text_trimmed(values).empty());
    if (r.status() != read_status::ok || r.values_read() < 1 + static_cast<int>(sizeof...(T)) || blank)
        card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    ((values = std::string(text_trimmed(values))), ...);
}

// A file name from the card line, with the flow folder in front when it
// names no folder of its own.
std::string card_file_name(line_reader& cards, const std::string& flow_path) {
    std::string file;
    card_texts(cards, file);
    if (split_path(file).folder.empty()) file = std::string(text_trimmed(flow_path)) + file;
    return file;
}

int card_integer(line_reader& cards) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string card;
    int value = 0;
    r.read(card, value);
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\" as a number");
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    return value;
}

}  // namespace

bool grid_cards(std::string_view name, line_reader& cards, const run_control& rc, grid_geom& g) {
    if (name == "GRID_MODIFICATION_NUMBER") {
        g.grid_modnum = card_integer(cards);
        card_refuse_unit_word(cards);
    } else if (name == "GRID_FILE") {
        g.grid_file = card_file_name(cards, rc.flow_path);
        g.grid_card_line = std::string(text_trimmed(cards.line()));
        g.grid_card_where = card_location(cards);
        input_guard_add(g.grid_file, "grid file");
        // The mesh test ignores letter case; the reader choice later does not.
        std::string ext = path_extension(g.grid_file);
        text_lower(ext);
        if (ext.starts_with("2dm")) g.grid_type = 2;
    } else if (name == "TELESCOPING" || name == "TELESCOPING_FILE") {
        g.tel_file = card_file_name(cards, rc.flow_path);
        g.tel_card = true;
        g.tel_card_line = std::string(text_trimmed(cards.line()));
        g.tel_card_where = card_location(cards);
        input_guard_add(g.tel_file, "telescoping file");
    } else if (name == "BATHYMETRY_DATASET") {
        // Read where the card says, relative names in the flow folder.
        std::string file, path;
        card_texts(cards, file, path);
        if (split_path(file).folder.empty()) file = std::string(text_trimmed(rc.flow_path)) + file;
        g.depth_file = file;
        g.depth_dataset = path;
        g.depth_card_line = std::string(text_trimmed(cards.line()));
        g.depth_card_where = card_location(cards);
    } else if (name == "GRID_CELL_TYPES") {
        card_texts(cards, g.celltypes_path);
    } else if (name == "GRID_ANGLE" || name == "GRID_ORIENTATION") {
        // one card under two names, as the reader of a parent's card file takes it
        float angle = 0.0f;
        card_read_real(cards, "deg", "deg", angle);
        card_check_range(cards, name, angle, card_range::any());
        g.grid_angle = 360.0f - angle;
        g.grid_angle_card = true;
        g.grid_angle_card_line = std::string(text_trimmed(cards.line()));
        g.grid_angle_card_where = card_location(cards);
    } else if (name == "GRID_ORIGIN_X" || name == "GRID_ORIGIN_Y") {
        float origin = 0.0f;
        card_read_real(cards, "m", "m", origin);
        const std::size_t a = name == "GRID_ORIGIN_X" ? 0 : 1;
        g.grid_origin[a] = origin;
        g.grid_origin_card_line[a] = std::string(text_trimmed(cards.line()));
        g.grid_origin_card_where[a] = card_location(cards);
    } else if (name == "CELL_LATITUDES") {
        card_read_dataset(cards, rc.mp_file, rc.flow_path, g.lat_file, g.lat_path);
    } else if (name == "CELL_LONGITUDES") {
        card_read_dataset(cards, rc.mp_file, rc.flow_path, g.lon_file, g.lon_path);
        card_not_used(cards, name, "Nothing of the run depends on the longitude");
    } else if (name == "AVERAGE_LATITUDE" || name == "LATITUDE_AVERAGE") {
        card_read_real(cards, "deg", "deg", g.avg_lat);
        card_check_range(cards, name, g.avg_lat, card_range::between(-90.0, 90.0));
        g.avg_lat_card = card_place_of(cards, name);
    } else if (name == "AVERAGE_LONGITUDE") {
        // Known, but nothing of the model uses it: any value is named.
        card_pass_over_value(cards, "deg");
        card_not_used(cards, name, "Nothing of the run depends on the longitude");
    } else if (name == "HORIZONTAL_PROJECTION_BEGIN" || name == "HORIZ_PROJ_BEGIN") {
        horiz_proj_block(cards, g.grid_proj);
    } else if (name == "VERTICAL_PROJECTION_BEGIN" || name == "VERT_PROJ_BEGIN") {
        vert_proj_block(cards, g.grid_proj);
    } else {
        return false;
    }
    return true;
}

}  // namespace qel
