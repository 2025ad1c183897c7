/*
 * Turns the wind, air pressure, station and rain cards of a card file into the fields of a
 * met_state. wind_cards matches one card name, stores its values and returns true, or returns
 * false when the name is not one of its own. A card that opens a block hands over to a block
 * reader, which steps through the lines itself up to the end card. All readers work on the
 * line_reader's current line, and card_values starts again from the head of that line at each
 * call. Later cards overwrite earlier ones in the same fields, so wind_default has to run before
 * the cards, not after them.
 */
#include "forcing/met_cards.hpp"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "control/card_no_unit.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"
#include "forcing/wind_grid.hpp"
#include "grid/projection_blocks.hpp"
#include "io/output_time_lists.hpp"

namespace qel {

namespace {

// Exact, case-sensitive match against a list of spellings of one card.
bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The card line read again: the card name, then the values asked for.
template <class... T>
void card_values(line_reader& cards, T&... values) {
    // Each call parses the whole line afresh, so a second call on the same card gets the first
    // value again, not the next one. file_maybe_path and the direction cards rely on this.
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    r.read(name);
    // The count so far holds the card name, so only the difference afterwards tells how many
    // values were found. A WIND_FACTOR card without a number gives 1 before and 1 after, and 0 < 1
    // ends in the missing-value error.
    const int before = r.values_read();
    (r.read(values), ...);
    // Bad data is tested before the count, since an unreadable word also leaves the count short
    // and would otherwise be reported as missing.
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
    if (r.values_read() - before < static_cast<int>(sizeof...(T)))
        card_value_error(cards, line, "  Missing Card Value");
    card_line_read(cards, r);
    // Numbers read so are plain: no unit word may follow them.
    if constexpr ((std::is_arithmetic_v<T> && ...))
        card_refuse_unit_word(cards, static_cast<int>(sizeof...(T)));
}

// The first token of the line, or empty for a blank line.
std::string first_token(const std::string& line) {
    free_reader r(line);
    std::string w;
    r.read(w);
    return w;
}

// Only the first two characters of the extension count, so any extension that begins with h5 is
// taken as a file with paths inside it.
bool is_h5(std::string_view file) {
    return path_extension(file).substr(0, 2) == "h5";
}

// File name, and with an "h5" extension the path inside it as well.
void file_maybe_path(line_reader& cards, std::string& file, std::string& path) {
    // The first read takes one value only, because a plain file has no second value and asking for
    // two would end in the missing-value error.
    std::string f;
    card_values(cards, f);
    if (is_h5(f)) {
        // Starts again at the first value, so file receives the same name as f and path the word
        // after it.
        card_values(cards, file, path);
    } else {
        // path keeps what it had: a plain speed file may be joined by a direction file that
        // another card puts there.
        file = f;
    }
}

// The wind curve of a WIND_INPUT_CURVE card or WIND_FILE line: a model-data
// file with the path inside it, or one file of another kind, or two XYS
// files, the speeds and then the directions (into wnd_path). Each file not
// found as written is looked for in the card file's folder.
void wind_curve_files(line_reader& cards, const std::string& grid_file, const std::string& flow_path,
                      met_state& ms) {
    card_read_dataset(cards, grid_file, flow_path, ms.wnd_file, ms.wnd_path);
    // From here on only the XYS pair is handled; for other kinds card_read_dataset has already
    // filled both fields.
    if (path_extension(text_trimmed(ms.wnd_file)) != "xys") return;
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, speed, dir;
    r.read(name, speed, dir);
    card_line_read(cards, r);
    dir = std::string(text_trimmed(dir));
    // Three values are the card name, the speed file and the direction file, so a count of 2 means
    // the direction file was left out. The blank test also catches a direction given as an empty
    // quoted word.
    if (r.values_read() < 3 || dir.empty())
        diag_error("Wind speed file without a wind direction file: " + ms.wnd_file,
                   "  Give the direction file after it: " + name + " " + speed + " <directions>.xys",
                   card_location(cards));
    // The error_code form of exists reports a failed lookup as not found instead of throwing.
    std::error_code ec;
    std::string file = dir;
    // The name as written comes first and the card file's folder second. The folder is joined as
    // it stands, so flow_path must end in its separator.
    if (!std::filesystem::exists(file, ec)) file = std::string(text_trimmed(flow_path)) + dir;
    refuse_not_regular(dir, "wind direction file of the " + name + " card");
    if (!std::filesystem::exists(file, ec)) diag_error("Could not find file: " + file, card_location(cards));
    input_guard_add(file, "wind direction file of the " + name + " card");
    // wnd_path holds a file name here, not a path inside wnd_file; code that uses the pair has to
    // go by the extension of wnd_file.
    ms.wnd_path = file;
}

// Smoothing passes of a field, 0 to 100; others are cut with a warning.
int clamp_passes(const line_reader& cards, std::string_view name, int n) {
    return card_clamp_count(cards, name, n, 0, 100);
}

// The wind's reference frame: a word beginning "LAG" (as written) is the
// Lagrangian frame; any other word is the Eulerian frame.
void read_frame(line_reader& cards, std::string_view name, met_state& ms) {
    static constexpr card_word frames[] = {{"EULERIAN", 0}, {"LAGRANGIAN", 1, 3}};
    std::string word;
    card_values(cards, word);
    // The trailing 0 is the code for words that match neither frame, so an unknown word gives the
    // Eulerian frame.
    ms.wndframe = card_word_code_or(cards, name, word, frames, {}, 0);
}

// The ambient pressure, in mb unless a unit word follows: a pressure of the
// air at sea level (850 to 1100 mb), as the gridded pressures are. A value
// in Pa written without its unit would be taken as 100 times the air's.
void read_ambient_pressure(line_reader& cards, std::string_view name, met_state& ms) {
    // patm_amb is held in Pa after this call, and the limits pres_min and pres_max it is compared
    // with are in Pa too.
    card_read_real(cards, "mb", "Pa", ms.patm_amb);
    // Written as a test for being inside the range, so that a NaN, which fails both comparisons,
    // goes on to the error. 101325 without a unit word becomes 10132500 Pa and is refused as well.
    if (ms.patm_amb >= ms.pres_min && ms.patm_amb <= ms.pres_max) return;
    diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
               "  " + std::string(name) + " must be from " + number_text(ms.pres_min / 100.0f) + " to " +
                   number_text(ms.pres_max / 100.0f) + " mb (" + number_text(ms.pres_min) + " to " +
                   number_text(ms.pres_max) + " Pa): " + number_text(ms.patm_amb) + " Pa",
               "  A value without a unit word is in mb: 1013.25, or 101325 Pa", card_location(cards));
}

// The pressure curve's values are read in Pa: a unit word after the file
// name is taken when it is Pa, and any other unit ends the run, since it
// would not be applied.
void pressure_curve_unit(line_reader& cards) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name, file, word;
    r.read(name, file, word);
    // With fewer than three words there is no unit to judge, and after an h5 file the third word
    // is the path inside it, not a unit.
    if (r.values_read() < 3 || is_h5(file)) return;
    const unit_entry_id u = unit_lookup(word);
    // A word that is not a known unit is passed over here without an error.
    if (u.status != 0 || u.family == unit_none) return;
    // The factor is asked for only when the two units can be converted into each other; a length,
    // for example, goes straight to the error below.
    if (unitconv_problem(word, "Pa").empty()) {
        float factor = 0.0f, offset = 0.0f;
        unitconv_factor(word, "Pa", factor, &offset);
        // The test is on the conversion and not on the spelling: a unit passes when it changes
        // nothing. mb has a factor of 100 and is refused.
        if (factor == 1.0f && offset == 0.0f) {
            card_line_read(cards, r);
            return;
        }
    }
    diag_error(
        "Invalid Card Specification: " + std::string(text_trimmed(line)),
        "  The pressure curve's values are read in Pa: the unit word " + word + " would not be applied",
        "  Write its values in Pa (a value in mb or hPa times 100), with no unit word or Pa",
        card_location(cards));
}

// The settings shared by the cards and the wind-curve block.
bool wind_setting(std::string_view name, line_reader& cards, met_state& ms) {
    // Returns false without touching ms when the name is not one of its settings, so wind_cards
    // can go on to its other cards and wind_curve_block can report the word as unknown.
    if (is_one_of(name, {"WIND_REFERENCE_FRAME", "WIND_RELATIVE_VELOCITY"})) {
        read_frame(cards, name, ms);
    } else if (name == "WIND_DRAG_COEFFICIENT") {
        // A drag law with a negative coefficient would let the water drive the wind.
        card_values(cards, ms.dragfac);
        card_check_range(cards, name, ms.dragfac, card_range::at_least(0.0));
    } else if (name == "WIND_DRAG_SCALE_FACTOR") {
        float f = 1.0f;
        card_values(cards, f);
        card_check_range(cards, name, f, card_range::at_least(0.0));
        // Both drag cards write dragfac, so the later one holds. The scale factor is relative to
        // 0.4: a factor of 0.5 stores 0.2, and 1 stores 0.4.
        ms.dragfac = 0.4f * f;
    } else if (is_one_of(name, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
        card_values(cards, ms.windfac);
    } else if (name == "ANEMOMETER_HEIGHT") {
        // The wind is brought to 10 m by (10 / height)^(1/7).
        card_read_real(cards, "m", "m", ms.anemht);
        // A height of zero would divide by zero, and a negative one has no real seventh root in
        // pow. A height of 20 m gives 0.5^(1/7), about 0.91.
        card_check_range(cards, name, ms.anemht, card_range::positive());
    } else if (is_one_of(name,
                         {"AMBIENT_ATM_PRESSURE", "AMBIENT_ATMOSPHERIC_PRESSURE", "ATMOSPHERIC_PRESSURE"})) {
        read_ambient_pressure(cards, name, ms);
    } else {
        return false;
    }
    return true;
}

// The order on the card is the two sizes, then the origin and the spacing, each with y before x.
// Swapping the arguments here would turn the grid without an error.
void grid_param(line_reader& cards, met_state& ms) {
    card_values(cards, ms.wgrid_ni, ms.wgrid_nj, ms.wgrid_y0, ms.wgrid_x0, ms.wgrid_dy, ms.wgrid_dx);
    // The arrays are made from the size at start: refuse a size no memory holds.
    if (const std::string big = wind_grid_size_problem(ms.wgrid_ni, ms.wgrid_nj); !big.empty())
        card_value_error(cards, cards.line(), big);
}

// The records of a single file lie this far apart: a time going back is
// none (0 fits a file of one record; more are judged when the file is read).
void time_increment(line_reader& cards, std::string_view name, met_state& ms) {
    // A bare number is in seconds and is stored in hours: 3600 becomes 1, and 10800 becomes 3.
    card_read_real(cards, "sec", "hrs", ms.wnd_dt);
    // The negated comparison also refuses a NaN, which wnd_dt < 0 would let through.
    if (!(ms.wnd_dt >= 0.0f))
        card_value_error(cards, cards.line(),
                         "  " + std::string(name) + " must be at least 0: " + number_text(ms.wnd_dt) +
                             " hrs (a value without a unit word is in seconds)");
}

// A longitude is stored positive west of Greenwich: values below 180 change sign.
float west_longitude(float lon) {
    // -90 becomes 90 and 10 becomes -10. Between -180 and 180 a second call would undo the first,
    // so each longitude must pass through here once, right after it is read.
    return lon < 180.0f ? -lon : lon;
}

// Sets the same system and units codes that ow_block falls back to, and leaves datum and zone
// alone. wnd_proj is shared by all stations, so one station given by latitude or longitude changes
// it for the others too.
void geographic_stations(met_state& ms) {
    ms.wnd_proj.hsystem = 0;
    ms.wnd_proj.hunits = 4;
}

// Looks at the first character of the line only; a comment mark after blanks is caught later, in
// unknown_in_block, where the first word is tested.
bool is_comment(const std::string& line) {
    return !line.empty() && (line[0] == '!' || line[0] == '#');
}

// A line of a block whose first word the block does not take: named, unless
// it is blank or a comment after blanks.
// Steps to the next line of a block, which is read to its end card however
// many lines it holds. The end of the file, or the card that ends all cards,
// before the end card means the end card is missing: the run ends naming it.
bool block_next_line(line_reader& cards, const std::string& block, std::string_view end_card) {
    // The title is built before the step because both errors use it. It names the block as
    // block_begin_word returned it.
    const std::string title = "Block " + block + " not ended: " + std::string(end_card) + " is missing";
    if (!cards.next()) diag_error(title, "  The file ends within the block: " + cards.name());
    // Without this test a block with no end card would swallow the end of the cards and report the
    // end of the file instead, far from the mistake.
    if (first_token(cards.line()) == "END_PARAMETERS")
        diag_error(title, "  Card found within the block: END_PARAMETERS", card_location(cards));
    // There is no false return: a missing end card ends the run above. The loops therefore finish
    // through their own break on an end word, and a new block reader needs such a break.
    return true;
}

// The file of the wind grid is checked against the run's inputs when its card
// is read, so that the card is named, and again when it is written.
void wind_grid_output_named(const line_reader& cards, const std::string& flow_path, const met_state& ms) {
    input_guard_check_output(met_complete_name(ms.wgrid_outfile, flow_path), "wind grid file", &cards);
}

// A blank line gives an empty word and passes silently.
void unknown_in_block(const line_reader& cards, const std::string& word, const std::string& block) {
    if (!word.empty() && !is_comment(word))
        block_card_unknown(cards, word, block, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"});
}

}  // namespace

// Puts every setting back to its default except wndtype, which is saved first because the
// assignment would wipe it. The projection defaults come last for the same reason.
void wind_default(met_state& ms) {
    const int wndtype = ms.wndtype;
    ms = met_state{};
    ms.wndtype = wndtype;
    proj_defaults(ms.wnd_proj);
}

// Reads the block line by line. The block's own words are tried first, then the settings shared
// with the single cards through wind_setting, and what is left is reported as unknown.
void wind_curve_block(line_reader& cards, const std::string& grid_file, const std::string& flow_path,
                      met_state& ms) {
    // Set on entry, so the block switches the wind curve on even when it names no file.
    ms.wnd_curve_on = true;
    const std::string block = block_begin_word(cards, "WIND_CURVE_BEGIN");
    while (block_next_line(cards, block, "WIND_CURVE_END")) {
        const std::string& line = cards.line();
        if (is_comment(line)) continue;
        const std::string w = first_token(line);
        if (w == "WIND_FILE") {
            wind_curve_files(cards, grid_file, flow_path, ms);
        } else if (w == "STATION_NAME") {
            card_values(cards, ms.wnd_file);
        } else if (w == "STATION_PATH") {
            card_values(cards, ms.wnd_path);
        } else if (w == "HORIZONTAL_PROJECTION_BEGIN" || w == "HORIZ_PROJ_BEGIN") {
            // Reads on through the lines of the nested block, so the loop continues after its end
            // and not after its first line.
            horiz_proj_block2(cards, ms.wnd_proj);
            ms.wnd_proj_given = true;
        } else if (w == "WIND_CURVE_END" || w == "END") {
            break;
        } else if (!wind_setting(w, cards, ms)) {
            unknown_in_block(cards, w, block);
        }
    }
    // Runs after the loop, since WIND_FILE and STATION_PATH may come in any order or not at all.
    // Only a path that is still blank is replaced by the card file's folder.
    if (text_trimmed(ms.wnd_path).empty()) ms.wnd_path = flow_path;
}

void ow_block(line_reader& cards, met_state& ms) {
    ms.wndtype = 0;
    // Kept apart from wnd_proj_given, which an earlier card may have set: only a projection inside
    // this block prevents the fallback below.
    bool proj_read = false;
    const std::string block = block_begin_word(cards, "OCEANWEATHER_BEGIN");
    while (block_next_line(cards, block, "OCEANWEATHER_END")) {
        const std::string& line = cards.line();
        if (is_comment(line)) continue;
        const std::string w = first_token(line);
        if (w == "WIND_FILE") {
            card_values(cards, ms.wnd_file);
            // Wind and pressure are switched on separately, each by its own file line, so a block
            // may give one of the two.
            ms.wndfld_on = true;
            ms.wnd_path = path_folder(ms.wnd_file);
        } else if (is_one_of(w, {"PRESSURE_FILE", "PRES_FILE", "PRESS_FILE"})) {
            card_values(cards, ms.pres_file);
            ms.presfld_on = true;
            ms.pres_path = path_folder(ms.pres_file);
        } else if (w == "HORIZONTAL_PROJECTION_BEGIN" || w == "HORIZ_PROJ_BEGIN") {
            horiz_proj_block2(cards, ms.wnd_proj);
            ms.wnd_proj_given = true;
            proj_read = true;
        } else if (w == "OCEANWEATHER_END" || w == "END") {
            break;
        } else {
            unknown_in_block(cards, w, block);
        }
    }
    // Without a projection in the block the four codes are set here, replacing what an earlier
    // card had put in wnd_proj.
    if (!proj_read) {
        ms.wnd_proj.hdatum = 1;
        ms.wnd_proj.hsystem = 0;
        ms.wnd_proj.hzone = 0;
        ms.wnd_proj.hunits = 4;
    }
}

// Unlike ow_block, this switches both fields on at entry, because a single file carries wind and
// pressure together. The lines then fill in the file, its grid, its time step and the values for
// undefined data.
void windpres_block(line_reader& cards, met_state& ms, const std::string& flow_path) {
    ms.wndtype = 6;
    ms.wndfld_on = true;
    ms.presfld_on = true;
    const std::string block = block_begin_word(cards, "WIND_PRESSURE_BEGIN");
    while (block_next_line(cards, block, "WIND_PRESSURE_SINGLE_END")) {
        const std::string& line = cards.line();
        if (is_comment(line)) continue;
        const std::string w = first_token(line);
        // Three end words are accepted, though the message for a missing end names only
        // WIND_PRESSURE_SINGLE_END.
        if (is_one_of(w, {"WIND_PRESSURE_SINGLE_END", "WIND_PRESSURE_END", "END"})) break;
        if (is_one_of(w, {"FILE", "WIND_PRESSURE_FILE"})) {
            card_values(cards, ms.wnd_file);
        } else if (is_one_of(w, {"GRID_PARAM", "GRID_PARAMETERS"})) {
            grid_param(cards, ms);
        } else if (w == "TIME_INCREMENT") {
            time_increment(cards, w, ms);
        } else if (is_one_of(w, {"XY_FILE", "COORDINATES_FILE"})) {
            card_values(cards, ms.wgrid_xyfile);
            ms.wgrid_xy_on = true;
        } else if (is_one_of(w, {"UNDEFINED_VELOCITY", "VELOCITY_UNDEFINED"})) {
            card_values(cards, ms.vel_undef);
        } else if (is_one_of(w, {"DEFAULT_VELOCITY", "VELOCITY_DEFAULT"})) {
            card_values(cards, ms.vel_default);
        } else if (is_one_of(w, {"UNDEFINED_PRESSURE", "PRESSURE_UNDEFINED"})) {
            card_values(cards, ms.pres_undef);
        } else if (is_one_of(w, {"DEFAULT_PRESSURE", "PRESSURE_DEFAULT"})) {
            card_values(cards, ms.pres_default);
        } else if (w == "OUTPUT_GRID_FILE") {
            card_values(cards, ms.wgrid_outfile);
            ms.wgrid_out = true;
            // Must follow the read above, since the name that is checked is completed from
            // wgrid_outfile.
            wind_grid_output_named(cards, flow_path, ms);
        } else if (w == "HORIZONTAL_PROJECTION_BEGIN" || w == "HORIZ_PROJ_BEGIN") {
            horiz_proj_block2(cards, ms.wnd_proj);
            ms.wnd_proj_given = true;
        } else {
            unknown_in_block(cards, w, block);
        }
    }
}

// Each block adds one station, and the lines up to its end word fill that station. The projection
// is the exception: it goes into the shared wnd_proj, where the last one read holds for all
// stations.
void metsta_block(line_reader& cards, met_state& ms) {
    ms.metsta_on = true;
    ms.metsta.emplace_back();
    // nmetsta is taken from the vector and not counted up, so the two cannot drift apart here.
    ms.nmetsta = static_cast<int>(ms.metsta.size());
    const std::string block = block_begin_word(cards, "MET_STATION_BEGIN");
    while (block_next_line(cards, block, "MET_STATION_END")) {
        // The reference is to the station added above. Nothing in the loop may add another one, or
        // the remaining lines would go to the wrong station.
        met_station& st = ms.metsta.back();
        const std::string& line = cards.line();
        if (is_comment(line)) continue;
        const std::string w = first_token(line);
        if (is_one_of(w, {"MET_STATION_END", "METEOROLOGICAL_STATION_END", "MET_STA_END", "END"})) break;
        if (is_one_of(w, {"NAME", "STATION_NAME"})) {
            card_values(cards, st.sta_name);
            // Longer names are cut to 100 characters without a message.
            if (st.sta_name.size() > 100) st.sta_name.resize(100);
        } else if (is_one_of(w, {"MET_FILE", "METEOROLOGICAL_FILE", "FILE", "WIND_DATASET", "WIND_DATA"})) {
            card_values(cards, st.sta_file);
        } else if (is_one_of(w, {"WIND_PATH", "PATH"})) {
            card_values(cards, st.sta_path);
        } else if (is_one_of(w, {"WIND_INPUT_CURVE", "WIND_CURVE"})) {
            card_values(cards, st.sta_file, st.sta_path);
        } else if (w == "WIND_SPEED_CURVE") {
            // With plain files the speed file goes to sta_file and the direction file to sta_path.
            // With an h5 file each of the two cards fills both fields, so the later one decides.
            file_maybe_path(cards, st.sta_file, st.sta_path);
        } else if (w == "WIND_DIRECTION_CURVE") {
            std::string f;
            card_values(cards, f);
            if (is_h5(f)) {
                card_values(cards, st.sta_file, st.sta_path);
            } else {
                // Only the direction is stored, so the speed file in sta_file stays, whichever of
                // the two cards comes first.
                st.sta_path = f;
            }
        } else if (w == "COORDINATES") {
            card_values(cards, st.sta_x, st.sta_y);
        } else if (w == "LATITUDE_LONGITUDE") {
            // Latitude comes first on this card and longitude second; only the longitude has its
            // sign changed.
            card_values(cards, st.sta_lat, st.sta_lon);
            st.sta_lon = west_longitude(st.sta_lon);
            geographic_stations(ms);
        } else if (w == "LATITUDE") {
            // Latitude and longitude may stand on separate lines, so each of them marks the
            // stations as geographic by itself.
            card_values(cards, st.sta_lat);
            geographic_stations(ms);
        } else if (w == "LONGITUDE") {
            card_values(cards, st.sta_lon);
            st.sta_lon = west_longitude(st.sta_lon);
            geographic_stations(ms);
        } else if (is_one_of(w, {"WIND_FACTOR", "WIND_VELOCITY_FACTOR"})) {
            card_values(cards, st.sta_windfac);
        } else if (w == "ANEMOMETER_HEIGHT") {
            card_read_real(cards, "m", "m", st.sta_anemht);
            card_check_range(cards, w, st.sta_anemht, card_range::positive());
        } else if (is_one_of(w, {"TIME_SMOOTH_ITER", "SMOOTHING_ITERATIONS"})) {
            card_values(cards, st.sta_smooth_iter);
            st.sta_smooth_iter = card_clamp_count(cards, w, st.sta_smooth_iter, 0, card_iterations_limit);
        } else if (is_one_of(w, {"TIME_SMOOTH_WIDTH", "SMOOTHING_WIDTH"})) {
            card_values(cards, st.sta_smooth_width);
            st.sta_smooth_width = card_smooth_width(cards, w, st.sta_smooth_width);
        } else if (w == "POWER_PARAMETER") {
            card_values(cards, st.sta_power);
            card_check_range(cards, w, st.sta_power, card_range::any());
            // A value outside 1 to 5 is brought to the nearer limit, so 7 becomes 5; the range
            // check before it works on the value as written.
            st.sta_power = card_clamp_real(cards, w, st.sta_power, 1.0f, 5.0f);
        } else if (w == "HORIZONTAL_PROJECTION_BEGIN" || w == "HORIZ_PROJ_BEGIN") {
            horiz_proj_block2(cards, ms.wnd_proj);
            ms.wnd_proj_given = true;
        } else {
            unknown_in_block(cards, w, block);
        }
    }
}

// For callers without a grid file or a card folder at hand; the work is done by the full form
// below.
bool wind_cards(std::string_view name, line_reader& cards, met_state& ms) {
    return wind_cards(name, cards, std::string(), std::string(), ms);
}

// One chain of names in which the first match takes the card. wind_setting does its reading inside
// the condition, which is why its branch is empty.
bool wind_cards(std::string_view name, line_reader& cards, const std::string& grid_file,
                const std::string& flow_path, met_state& ms) {
    if (name == "WIND_OUT_TIMES_LIST") {
        card_values(cards, ms.wind_out_list);
        // The list number indexes the output module's four time lists.
        if (ms.wind_out_list < 0 || ms.wind_out_list > n_time_lists)
            card_value_error(cards, cards.line(), "  The output time list must be 0 (none) or 1 to 4");
    } else if (wind_setting(name, cards, ms)) {
    } else if (is_one_of(name, {"AMB_ATM_PRESSURE", "AMB_ATM_PRES"})) {
        // These two short spellings are known here only, so they work as single cards but not
        // inside a WIND_CURVE_BEGIN block.
        read_ambient_pressure(cards, name, ms);
    } else if (name == "WIND_INPUT_CURVE") {
        wind_curve_files(cards, grid_file, flow_path, ms);
        ms.wnd_curve_on = true;
    } else if (name == "WIND_SPEED_CURVE") {
        file_maybe_path(cards, ms.wnd_file, ms.wnd_path);
        ms.wnd_curve_on = true;
    } else if (name == "WIND_DIRECTION_CURVE") {
        std::string f;
        card_values(cards, f);
        if (is_h5(f)) {
            // An h5 direction card names the file and the path together, replacing what the speed
            // card stored.
            card_values(cards, ms.wnd_file, ms.wnd_path);
        } else {
            ms.wnd_path = f;
        }
        ms.wnd_curve_on = true;
    } else if (name == "WIND_CURVE_BEGIN") {
        wind_curve_block(cards, grid_file, flow_path, ms);
    } else if (is_one_of(name, {"ATM_PRESSURE_INPUT_CURVE", "ATM_PRESSURE_CURVE", "PRESSURE_INPUT_CURVE",
                                "PRESSURE_CURVE"})) {
        card_read_dataset(cards, grid_file, flow_path, ms.prescrv_file, ms.prescrv_path);
        // Comes after the dataset has been read and rereads the same line, looking only at the
        // word after the file name.
        pressure_curve_unit(cards);
        ms.pres_curve_on = true;
    } else if (name == "OCEANWEATHER_WIND_FILE") {
        card_values(cards, ms.wnd_file);
        ms.wndfld_on = true;
        // The three single OCEANWEATHER cards set the same type, so they can come in any order and
        // any number of them may be given.
        ms.wndtype = 0;
    } else if (is_one_of(name, {"OCEANWEATHER_PRES_FILE", "OCEANWEATHER_PRESSURE_FILE"})) {
        card_values(cards, ms.pres_file);
        ms.presfld_on = true;
        ms.wndtype = 0;
    } else if (name == "OCEANWEATHER_XY_FILE") {
        card_values(cards, ms.wgrid_xyfile);
        ms.wgrid_xy_on = true;
        ms.wndtype = 0;
    } else if (name == "OCEANWEATHER_BEGIN") {
        ow_block(cards, ms);
    } else if (name == "WIND_FLEET_FILE") {
        card_values(cards, ms.wnd_file);
        ms.wndfld_on = true;
        // Switches off a pressure field that an earlier card switched on, since this kind of file
        // is read for wind alone. A pressure card after it would switch the field on again and
        // change wndtype with it.
        ms.presfld_on = false;
        ms.wndtype = 3;
    } else if (is_one_of(name, {"WIND_PRESSURE_SINGLE_FILE", "WIND_PRESSURE_FLEET_FILE",
                                "WIND_AND_PRESSURE_FILE"})) {
        card_values(cards, ms.wnd_file);
        ms.wndfld_on = true;
        ms.presfld_on = true;
        ms.wndtype = 6;
    } else if (name == "STRESS_PRESSURE_SINGLE_FILE") {
        card_values(cards, ms.wnd_file);
        ms.wndfld_on = true;
        ms.presfld_on = true;
        // The stress file differs from the wind and pressure file above in this type only; the
        // cards for its grid and time increment are shared.
        ms.wndtype = 7;
    } else if (is_one_of(name,
                         {"WIND_PRESSURE_XY_FILE", "WIND_PRES_XY_FILE", "WIND_PRESSURE_COORDINATES_FILE"})) {
        card_values(cards, ms.wgrid_xyfile);
        // wndtype is left alone, unlike at OCEANWEATHER_XY_FILE, so this card can stand before or
        // after the file card.
        ms.wgrid_xy_on = true;
    } else if (is_one_of(name, {"WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS",
                                "STRESS_PRESSURE_GRID_PARAMETERS"})) {
        grid_param(cards, ms);
    } else if (is_one_of(name, {"WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT",
                                "STRESS_PRESSURE_TIME_INCREMENT"})) {
        time_increment(cards, name, ms);
    } else if (is_one_of(name, {"WIND_PRESSURE_SINGLE_BEGIN", "WIND_PRESSURE_BEGIN"})) {
        windpres_block(cards, ms, flow_path);
    } else if (is_one_of(name, {"MET_STATION_BEGIN", "METEOROLOGICAL_STATION_BEGIN", "MET_STA_BEGIN"})) {
        metsta_block(cards, ms);
    } else if (name == "OUTPUT_WIND_PRESSURE_GRID") {
        // The later card holds: OFF here after a file card stops the output again, while a file
        // card after OFF switches it back on.
        card_read_onoff(cards, ms.wgrid_out);
    } else if (name == "OUTPUT_WIND_PRESSURE_GRID_FILE") {
        card_values(cards, ms.wgrid_outfile);
        ms.wgrid_out = true;
        wind_grid_output_named(cards, flow_path, ms);
    } else if (is_one_of(name, {"WIND_SPATIAL_SMOOTHING_ITERATIONS", "WIND_SPATIAL_SMOOTH_ITER"})) {
        card_values(cards, ms.wnd_smooth);
        ms.wnd_smooth = clamp_passes(cards, name, ms.wnd_smooth);
    } else if (is_one_of(name, {"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS",
                                "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS", "ATM_PRES_SPATIAL_SMOOTH_ITER"})) {
        card_values(cards, ms.pres_smooth);
        ms.pres_smooth = clamp_passes(cards, name, ms.pres_smooth);
    } else if (is_one_of(name, {"RAIN_EVAP_INPUT_CURVE", "PRECIP_EVAP_INPUT_CURVE", "RAIN_EVAP_CURVE",
                                "PRECIP_EVAP_CURVE"})) {
        card_values(cards, ms.rainevap_file);
        // The name is copied into a string because the view belongs to the caller. All three kinds
        // of curve card write this field, so it keeps the name of the last one.
        ms.precip_curve_card = std::string(name);
        ms.precip_on = true;
    } else if (is_one_of(name, {"RAIN_INPUT_CURVE", "PRECIPITATION_INPUT_CURVE", "RAIN_CURVE",
                                "PRECIPITATION_CURVE"})) {
        card_values(cards, ms.rain_file);
        ms.precip_curve_card = std::string(name);
        ms.precip_on = true;
    } else if (is_one_of(name, {"EVAP_INPUT_CURVE", "EVAPORATION_INPUT_CURVE", "EVAP_CURVE",
                                "EVAPORATION_CURVE"})) {
        card_values(cards, ms.evap_file);
        ms.precip_curve_card = std::string(name);
        ms.precip_on = true;
    } else if (is_one_of(name, {"RAIN_VALUE", "RAIN", "RAIN_CONSTANT", "PRECIPITATION_CONSTANT",
                                "PRECIPITATION_VALUE"})) {
        card_read_real(cards, "m/hr", "m/hr", ms.rain_rate);
        // flow_rain turns the rate into a depth per step by dtime / 3600: at full ramp 0.036 m/hr
        // over 100 s gives 0.001 m.
        card_check_range(cards, name, ms.rain_rate, card_range::at_least(0.0));
        ms.precip_on = true;
    } else if (is_one_of(name, {"EVAPORATION_VALUE", "EVAPORATION", "EVAPORATION_CONSTANT"})) {
        card_read_real(cards, "m/hr", "m/hr", ms.evap_rate);
        // Evaporation is given as a positive rate; flow_evap puts in the minus sign. A negative
        // value would add water, so it is refused.
        card_check_range(cards, name, ms.evap_rate, card_range::at_least(0.0));
        ms.precip_on = true;
    } else {
        // No field has been changed on this path, so the caller may offer the card to another
        // reader.
        return false;
    }
    return true;
}

}  // namespace qel
