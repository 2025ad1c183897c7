/*
 * Turns the output-related cards of the card file into settings in output_ctl. output_cards looks
 * a card's name up in a table built on first use; the entry found holds an action kind, a number
 * and sometimes a pointer to a switch, and the switch statement on that kind reads the value and
 * stores it. One action thus serves many names, and a new alias needs only a table entry. The
 * numbers in the table count from 1, while the arrays they select count from 0. output_defaults
 * resets the same output_ctl but keeps what was set at program start.
 */
#include "io/output_cards.hpp"

#include <initializer_list>
#include <unordered_map>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

// Entries pair by position with out_group_suffixes below, so a new group goes in at the same place
// in both. The array size is fixed by n_out_groups, and a list that is too short would still
// compile and leave null pointers at its end.
const std::array<const char*, n_out_groups> out_group_keys = {
    "WSE", "VEL",   "EDDY",    "SED",     "MORPH",   "SALT", "WAVE",
    "MET", "TRANS", "BEDCOMP", "SEDFRAC", "WAVEADV", "FRIC"};
// WAVE and WAVEADV carry the same suffix, so a suffix does not identify a group; the key does.
const std::array<const char*, n_out_groups> out_group_suffixes = {
    "_wse.h5", "_vel.h5",   "_visc.h5",    "_sed.h5",     "_morph.h5", "_salt.h5", "_wave.h5",
    "_met.h5", "_trans.h5", "_bedcomp.h5", "_sedfrac.h5", "_wave.h5",  "_fric.h5"};

// Starts from a newly built output_ctl, moves the members to be kept into it and puts it in place
// of the old one. A member added to output_ctl is therefore reset to its own initialiser unless it
// is carried over here.
void output_defaults(output_ctl& oc) {
    // Kept from program start: the lists, the groups' choices, the observation kinds.
    output_ctl fresh;
    // Moving out of oc is harmless, because the whole of oc is replaced a few lines further down.
    fresh.time_lists = std::move(oc.time_lists);
    fresh.obs = std::move(oc.obs);
    // Only the list number of a group survives; the card name stored beside it by the choice cards
    // returns to its initial value.
    for (int g = 1; g <= n_out_groups; ++g) fresh.group(g).list_index = oc.group(g).list_index;
    fresh.grid_cart_file = std::move(oc.grid_cart_file);
    oc = std::move(fresh);
    // Comes after the assignment, which replaces savept along with the rest and would undo
    // anything set earlier.
    savept_defaults(oc.savept);
}

namespace {

// Each value names one branch of the switch in output_cards. A new value needs its branch there,
// otherwise its cards are claimed without being read.
enum class act {
    label,
    path,
    compression,
    series,     // TIME_SERIES_k: a list given time by time
    list,       // TIME_LIST_k: a list given by ranges
    choice,     // list choice of a group
    file,       // group file name: read and set aside
    onoff,      // a switch
    increment,  // observation increment (s)
    obs_begin,
    interval,  // save-point interval
    sp_label,
    sp_card,
    sp_block,
    old_switch,  // an older switch whose work other cards do: named unless OFF
    none,        // claimed, nothing read
};

// What to do for one card name. How index is read depends on kind: {act::series, 2} fills
// time_lists[1], {act::increment, 2} sets obs[1], and for old_switch it picks the wording of the
// message. sw is set for onoff entries alone and is null in the others, so no other branch may use
// it.
struct card_action {
    act kind;
    int index = 0;                   // list, group, kind
    bool output_ctl::*sw = nullptr;  // switch
};

using card_table = std::unordered_map<std::string_view, card_action>;

// Enters the same action under each name. The keys are views of the character arrays passed in,
// which must outlive the table; string literals do. emplace keeps an existing entry, so a name
// listed twice silently keeps its first action.
void add(card_table& t, std::initializer_list<const char*> names, card_action a) {
    for (const char* n : names) t.emplace(n, a);
}

// Binds the names to one bool member of output_ctl. The member pointer names the member and not an
// object, so the one shared table works for whichever output_ctl is handed to output_cards.
void add_switch(card_table& t, bool output_ctl::*sw, std::initializer_list<const char*> names) {
    add(t, names, {act::onoff, 0, sw});
}

// Lists the names that output_cards claims. Names are matched whole and letter for letter, so
// MORPH_OUTPUT and MORPH_OUTPUT_INTERVAL are separate cards, and a spelling that is not entered
// here is not claimed.
card_table build_table() {
    card_table t;
    add(t, {"SIMULATION_LABEL"}, {act::label});
    add(t, {"OUTPUT_PATH"}, {act::path});
    add(t, {"KOLF_COMPRESSION"}, {act::compression});
    add(t, {"TIME_SERIES_1"}, {act::series, 1});
    add(t, {"TIME_SERIES_2"}, {act::series, 2});
    add(t, {"TIME_SERIES_3"}, {act::series, 3});
    add(t, {"TIME_SERIES_4"}, {act::series, 4});
    // The TIME_LIST cards address the same four lists as the TIME_SERIES cards: TIME_SERIES_1 and
    // TIME_LIST_1 are two ways to fill time_lists[0], not two lists.
    add(t, {"TIME_LIST_1"}, {act::list, 1});
    add(t, {"TIME_LIST_2"}, {act::list, 2});
    add(t, {"TIME_LIST_3"}, {act::list, 3});
    add(t, {"TIME_LIST_4"}, {act::list, 4});

    // For these cards the table number is the output group, and the list number comes from the
    // card's value.
    add(t, {"WSE_OUT_TIMES_LIST"}, {act::choice, og_wse});
    add(t, {"VEL_OUT_TIMES_LIST"}, {act::choice, og_vel});
    add(t, {"EDDY_OUT_TIMES_LIST", "VISC_OUT_TIMES_LIST", "EDDY_VISCOSITY_OUT_TIMES_LIST"},
        {act::choice, og_eddy});
    add(t, {"SED_OUT_TIMES_LIST"}, {act::choice, og_sed});
    add(t, {"MORPH_OUT_TIMES_LIST"}, {act::choice, og_morph});
    add(t, {"WAVE_OUT_TIMES_LIST", "WAVES_OUT_TIMES_LIST"}, {act::choice, og_wave});
    add(t, {"TRANS_OUT_TIMES_LIST"}, {act::choice, og_trans});
    add(t, {"BED_OUT_TIMES_LIST", "BEDCOMP_OUT_TIMES_LIST"}, {act::choice, og_bedcomp});
    add(t, {"SEDMIX_OUT_TIMES_LIST"}, {act::choice, og_sedfrac});
    add(t, {"WAVE_DETAILS_OUT_TIMES_LIST"}, {act::choice, og_waveadv});
    // Stress, roughness and friction share one group and so one list. STRESS_OUT_TIMES_LIST 1
    // followed by ROUGHNESS_OUT_TIMES_LIST 2 leaves list 2 for both.
    add(t,
        {"STRESS_OUT_TIMES_LIST", "BED_SHEAR_STRESS_OUT_TIMES_LIST", "ROUGHNESS_OUT_TIMES_LIST",
         "ROUGHNESS_STRESS_OUT_TIMES_LIST", "FRICTION_OUT_TIMES_LIST"},
        {act::choice, og_fric});

    // No group number is needed here, since the file name is dropped whichever group it was meant
    // for.
    add(t,
        {"GLOBAL_WATER_LEVEL_OUTPUT",
         "WSE_OUT_FILE",
         "WSE_SOL_FILE",
         "GLOBAL_VELOCITY_OUTPUT",
         "VEL_OUT_FILE",
         "VEL_SOL_FILE",
         "GLOBAL_EDDY_VISCOSITY_OUTPUT",
         "EDDY_VISCOSITY_OUT_FILE",
         "EDDY_OUT_FILE",
         "VISC_OUT_FILE",
         "VISC_SOL_FILE",
         "SED_OUT_FILE",
         "SED_SOL_FILE",
         "SEDIMENT_OUTPUT_FILE",
         "GLOBAL_MORPHOLOGY_OUTPUT",
         "MORPH_OUT_FILE",
         "MORPHOLOGY_OUTPUT_FILE",
         "GLOBAL_SALINITY_OUTPUT",
         "SAL_OUT_FILE",
         "SALT_OUT_FILE",
         "SALINITY_OUTPUT_FILE",
         "GLOBAL_WAVES_OUTPUT",
         "GLOBAL_WAVE_OUTPUT",
         "WAVE_OUT_FILE",
         "WAVES_OUT_FILE",
         "WAVE_SOL_FILE",
         "GLOBAL_WIND_OUTPUT",
         "WIND_OUT_FILE",
         "WIND_SOL_FILE",
         "WIND_OUTPUT_FILE",
         "GLOBAL_TRANS_RATE_OUTPUT",
         "TRANS_OUT_FILE",
         "TRANSPORT_OUTPUT_FILE",
         "BED_OUT_FILE",
         "BED_SOL_FILE",
         "BEDCOMP_OUT_FILE",
         "BEDCOMP_SOL_FILE",
         "SEDMIX_OUT_FILE",
         "WAVEADV_OUT_FILE",
         "WAVEADV_OUTPUT_FILE",
         "BED_SHEAR_STRESS_OUT_FILE",
         "SHEAR_OUT_FILE",
         "ROUGHNESS_OUT_FILE",
         "ROUGHNESS_OUTPUT_FILE"},
        {act::file});

    using o = output_ctl;
    // Names in one braces list set the same member, so if a card file uses two aliases of a
    // switch, the later card decides.
    add_switch(t, &o::tecplot_on, {"GLOBAL_TECPLOT_FILES"});
    add_switch(t, &o::super_on, {"GLOBAL_SUPER_FILES", "GLOBAL_SUPER_ASCII"});
    add_switch(t, &o::output_wave_details, {"OUTPUT_WAVE_DETAILS", "WAVE_OUTPUT_DETAILS"});
    add_switch(t, &o::write_ascii_inputs, {"WRITE_ASCII_INPUT_FILES"});
    add_switch(t, &o::cell_area_output,
               {"CELL_AREA_OUTPUT", "OUTPUT_CELL_AREA", "OUTPUT_AREA", "AREA_OUTPUT"});
    add_switch(t, &o::cell_to_cell_output, {"CELL_TO_CELL_OUTPUT", "OUTPUT_CELL_TO_CELL"});
    add_switch(t, &o::cell_from_cell_output, {"CELL_FROM_CELL_OUTPUT", "OUTPUT_CELL_FROM_CELL"});
    add_switch(t, &o::cell_to_node_output, {"CELL_TO_NODE_OUTPUT", "OUTPUT_CELL_TO_NODE"});
    add_switch(t, &o::node_to_cell_output, {"NODE_TO_CELL_OUTPUT", "OUTPUT_NODE_TO_CELL"});
    add_switch(t, &o::geometry_output,
               {"GEOMETRY_OUTPUT", "OUTPUT_GEOMETRY", "GEO_CELLS_OUTPUT", "OUTPUT_GEO_CELLS"});
    add_switch(t, &o::grid_ascii_output, {"GRID_ASCII_OUTPUT", "OUTPUT_ASCII_GRID"});

    add_switch(t, &o::pressure_output,
               {"PRESSURE_OUTPUT", "WATER_PRESSURE_OUTPUT", "OUTPUT_PRESSURE", "PRES_OUTPUT",
                "OUTPUT_WATER_PRESSURE"});
    add_switch(
        t, &o::total_depth_output,
        {"TOTAL_DEPTH_OUTPUT", "WATER_DEPTH_OUTPUT", "TOTAL_WATER_DEPTH_OUTPUT", "OUTPUT_WATER_DEPTH"});
    add_switch(
        t, &o::pred_water_depth_output,
        {"PRED_WATER_DEPTH_OUTPUT", "PREDICTED_TOTAL_WATER_DEPTH_OUTPUT", "PREDICTED_WATER_DEPTH_OUTPUT"});
    // The 40-character alias of this switch reaches us cut to 37 characters.
    add_switch(t, &o::predicted_water_level_output,
               {"PREDICTED_WATER_LEVEL_OUTPUT", "PREDICTED_WATER_ELEVATION_OUTPUT", "PRED_WATER_LEVEL_OUTPUT",
                "PREDICTED_WATER_SURFACE_ELEVATION_OUT"});
    add_switch(t, &o::water_level_gradient_output,
               {"WATER_LEVEL_GRADIENT_OUTPUT", "OUTPUT_WATER_LEVEL_GRADIENT"});
    add_switch(t, &o::pressure_gradient_output,
               {"PRESSURE_GRADIENT_OUTPUT", "WATER_PRES_GRAD_OUTPUT", "OUTPUT_PRESSURE_GRADIENT",
                "PRES_GRAD_OUTPUT"});
    add_switch(
        t, &o::pressure_correction_output,
        {"PRESSURE_CORRECTION_OUTPUT", "PRES_COR_OUTPUT", "OUTPUT_PRES_COR", "OUTPUT_PRESSURE_CORRECTION"});
    add_switch(t, &o::pressure_correction_gradient_output,
               {"PRESSURE_CORRECTION_GRADIENT_OUTPUT", "PRES_COR_GRAD_OUTPUT", "OUTPUT_PRES_COR_GRAD",
                "OUTPUT_PRESSURE_CORRECTION_GRADIENT"});
    add_switch(t, &o::pressure_residuals_output, {"PRESSURE_RESIDUALS_OUTPUT", "OUTPUT_PRESSURE_RESIDUALS"});
    add_switch(t, &o::vol_res_output,
               {"VOL_RES_OUTPUT", "VOLUME_RESIDUAL_OUTPUT", "OUTPUT_VOLUME_RESIDUAL", "VOLUME_BALANCE_OUTPUT",
                "OUTPUT_VOLUME_BALANCE"});

    add_switch(t, &o::vel_mag_output,
               {"VEL_MAG_OUTPUT", "OUTPUT_VELOCITY_MAGNITUDE", "VELOCITY_MAGNITUDE_OUTPUT"});
    add_switch(
        t, &o::total_vel_output,
        {"TOTAL_VEL_OUTPUT", "OUTPUT_TOTAL_VELOCITY", "TOTAL_FLUX_VELOCITY_OUTPUT", "TOTAL_FLUX_VEL_OUTPUT"});
    add_switch(t, &o::total_vel_mag_output,
               {"TOTAL_VEL_MAG_OUTPUT", "OUTPUT_TOTAL_VELOCITY_MAGNITUDE", "TOTAL_FLUX_VELOCITY_MAG_OUTPUT",
                "TOTAL_FLUX_VEL_MAG_OUTPUT"});
    add_switch(t, &o::pred_cur_vel_output, {"PRED_CUR_VEL_OUTPUT", "PREDICTED_CURRENT_VELOCITY_OUTPUT"});
    add_switch(t, &o::velocity_gradient_output, {"VELOCITY_GRADIENT_OUTPUT", "OUTPUT_VELOCITY_GRADIENT"});
    add_switch(t, &o::velocity_curvature_output, {"VELOCITY_CURVATURE_OUTPUT", "OUTPUT_VELOCITY_CURVATURE"});
    add_switch(t, &o::streamwise_curvature_output,
               {"STREAMWISE_CURVATURE_OUTPUT", "OUTPUT_STREAMWISE_CURVATURE"});
    add_switch(t, &o::velocity_residuals_output, {"VELOCITY_RESIDUALS_OUTPUT", "OUTPUT_VELOCITY_RESIDUALS"});

    add_switch(t, &o::conc_output, {"CONC_OUTPUT"});
    add_switch(t, &o::capac_output, {"CAPAC_OUTPUT"});
    add_switch(t, &o::frac_susp_output,
               {"FRAC_SUSP_OUTPUT", "SUSP_FRAC_OUTPUT", "FRACTION_SUSPENDED_OUTPUT"});
    add_switch(t, &o::morph_output, {"MORPH_OUTPUT"});

    add_switch(
        t, &o::wave_diss_output,
        {"WAVE_DISS_OUTPUT", "WAVE_DISSIP_OUTPUT", "WAVE_BREAK_DISS_OUTPUT", "WAVE_DISSIPATION_OUTPUT"});
    add_switch(t, &o::wave_break_index_output, {"WAVE_BREAK_INDEX_OUTPUT", "WAVE_BREAKING_INDEX_OUTPUT"});
    add_switch(t, &o::wave_rad_output,
               {"WAVE_RAD_OUTPUT", "WAVE_STRESS_OUTPUT", "WAVE_RADIATION_STRESS_OUTPUT"});
    add_switch(t, &o::wave_frac_break_output, {"WAVE_FRAC_BREAK_OUTPUT"});
    add_switch(t, &o::wave_dissip_coef_output, {"WAVE_DISSIP_COEF_OUTPUT", "WAVE_DISSIP_COEFF_OUTPUT"});
    add_switch(t, &o::wave_bot_orb_vel_output, {"WAVE_BOT_ORB_VEL_OUTPUT", "WAVE_ORB_VEL_OUTPUT"});
    add_switch(t, &o::wave_length_output, {"WAVE_LENGTH_OUTPUT", "OUTPUT_WAVE_LENGTH"});
    add_switch(
        t, &o::wave_velocity_output,
        {"WAVE_VELOCITY_OUTPUT", "OUTPUT_WAVE_VELOCITY", "WAVE_VEL_OUTPUT", "WAVE_FLUX_VELOCITY_OUTPUT"});
    add_switch(t, &o::wave_velocity_magnitude_output,
               {"WAVE_VELOCITY_MAGNITUDE_OUTPUT", "OUTPUT_WAVE_VELOCITY_MAGNITUDE", "WAVE_VEL_MAG_OUTPUT",
                "WAVE_FLUX_VELOCITY_MAG_OUTPUT", "WAVE_FLUX_VEL_MAG_OUTPUT"});
    add_switch(t, &o::roller_energy_output, {"ROLLER_ENERGY_OUTPUT", "OUTPUT_ROLLER_ENERGY"});
    add_switch(t, &o::roller_stress_output, {"ROLLER_STRESS_OUTPUT", "OUTPUT_ROLLER_STRESS"});
    add_switch(t, &o::roller_dissipation_output, {"ROLLER_DISSIPATION_OUTPUT", "OUTPUT_ROLLER_DISSIPATION"});

    add_switch(t, &o::output_wind_velocity, {"OUTPUT_WIND_VELOCITY", "WIND_VELOCITY_OUTPUT"});
    add_switch(t, &o::wind_mag_output,
               {"WIND_MAG_OUTPUT", "OUTPUT_WIND_MAG", "WIND_MAGNITUDE_OUTPUT", "OUTPUT_WIND_MAGNITUDE"});
    add_switch(t, &o::wind_stress_output, {"WIND_STRESS_OUTPUT", "OUTPUT_WIND_STRESS"});
    add_switch(t, &o::wind_stress_mag_output, {"WIND_STRESS_MAG_OUTPUT", "OUTPUT_WIND_STRESS_MAG"});
    add_switch(t, &o::atm_press_output,
               {"ATM_PRESS_OUTPUT", "OUTPUT_ATM_PRESS", "ATM_PRES_OUTPUT", "OUTPUT_ATM_PRES",
                "OUTPUT_ATMOSPHERIC_PRESSURE"});
    add_switch(t, &o::atm_press_grad_output,
               {"ATM_PRESS_GRAD_OUTPUT", "OUTPUT_ATM_PRESS_GRAD", "ATM_PRES_GRAD_OUTPUT",
                "OUTPUT_ATM_PRES_GRAD", "OUTPUT_ATMOSPHERIC_PRESSURE_GRADIENT"});

    add_switch(t, &o::mean_bed_shear_stress_output,
               {"MEAN_BED_SHEAR_STRESS_OUTPUT", "OUTPUT_MEAN_BED_SHEAR_STRESS"});
    add_switch(t, &o::normalized_bed_roughness_output,
               {"NORMALIZED_BED_ROUGHNESS_OUTPUT", "NORMALIZED_ROUGHNESS_OUTPUT", "NORM_BED_ROUGH_OUTPUT"});
    add_switch(t, &o::normalized_apparent_roughness_output,
               {"NORMALIZED_APPARENT_ROUGHNESS_OUTPUT", "NORM_BED_APP_ROUGH_OUTPUT"});
    add_switch(t, &o::roughness_height_output, {"ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_ROUGHNESS_HEIGHT"});
    add_switch(t, &o::ripple_roughness_height_output,
               {"RIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_RIPPLE_ROUGHNESS_HEIGHT"});
    add_switch(t, &o::megaripple_roughness_height_output,
               {"MEGARIPPLE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_MEGARIPPLE_ROUGHNESS_HEIGHT"});
    add_switch(t, &o::dune_roughness_height_output,
               {"DUNE_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_DUNE_ROUGHNESS_HEIGHT"});
    add_switch(t, &o::grain_roughness_height_output,
               {"GRAIN_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_GRAIN_ROUGHNESS_HEIGHT"});
    add_switch(t, &o::transport_roughness_height_output,
               {"TRANSPORT_ROUGHNESS_HEIGHT_OUTPUT", "OUTPUT_TRANSPORT_ROUGHNESS_HEIGHT"});

    // The numbers 1 to 4 are the observation kinds, the position in oc.obs plus one. The
    // OBS_CELLS_BEGIN cards below and increment_cards in obs_cells.cpp use the same order, so all
    // three must change together.
    add(t, {"TIME_SERIES_INCREMENT"}, {act::increment, 1});
    add(t, {"FLOW_RATE_INCREMENT"}, {act::increment, 2});
    add(t, {"Q_TRANS_RATE_INCREMENT"}, {act::increment, 3});
    add(t, {"BED_COMPOSITION_INCREMENT"}, {act::increment, 4});
    add(t, {"ELEV_OBS_CELLS_BEGIN", "HYDRO_OBS_CELLS_BEGIN", "TIME_SERIES_OBS_CELLS_BEGIN"},
        {act::obs_begin, 1});
    add(t, {"FLOW_OBS_CELLS_BEGIN"}, {act::obs_begin, 2});
    add(t, {"Q_TRANS_OBS_CELLS_BEGIN"}, {act::obs_begin, 3});
    add(t, {"BED_OBS_CELLS_BEGIN"}, {act::obs_begin, 4});
    // These numbers select the save-point group, the position in oc.savept plus one. They are a
    // numbering of their own: 2 is sediment here but flow rate among the observation kinds.
    add(t, {"HYDRO_OUTPUT_INTERVAL", "FLOW_OUTPUT_INTERVAL"}, {act::interval, 1});
    add(t, {"SEDIMENT_OUTPUT_INTERVAL"}, {act::interval, 2});
    add(t, {"SALINITY_OUTPUT_INTERVAL", "SALT_OUTPUT_INTERVAL"}, {act::interval, 3});
    add(t, {"WAVE_OUTPUT_INTERVAL", "WAVES_OUTPUT_INTERVAL"}, {act::interval, 4});
    add(t, {"MORPHOLOGY_OUTPUT_INTERVAL", "MORPH_OUTPUT_INTERVAL"}, {act::interval, 5});
    add(t, {"SAVE_POINT_LABEL"}, {act::sp_label});
    add(t, {"SAVE_POINT_BEGIN"}, {act::sp_block});
    add(t, {"SAVE_POINT"}, {act::sp_card});

    // Claimed without reading anything, so that output_cards answers true when it is handed one of
    // these names.
    add(t, {"ELEV_OBS_CELLS_END", "FLOW_OBS_CELLS_END", "Q_TRANS_OBS_CELLS_END", "BED_OBS_CELLS_END", "END"},
        {act::none});
    // The number chooses the advice given by old_switch_card: 1 points to CONC_OUTPUT and
    // CAPAC_OUTPUT, 2 to the observation cell blocks.
    add(t, {"GLBL_CONC_CAPAC_OUTPUT", "GLBL_CONCENTRATION_OUTPUT"}, {act::old_switch, 1});
    add(t,
        {"U_TIME_SERIES_OUTPUT", "V_TIME_SERIES_OUTPUT", "ETA_TIME_SERIES_OUTPUT", "X_FLOW_RATE_OUTPUT",
         "Y_FLOW_RATE_OUTPUT", "QX_TRANS_RATE_OUTPUT", "QY_TRANS_RATE_OUTPUT"},
        {act::old_switch, 2});
    return t;
}

// The table is built at the first call and lives until the program ends, so references and
// iterators into it stay valid; nothing changes it after it is built.
const card_table& output_card_table() {
    static const card_table table = build_table();
    return table;
}

// One value of the card, from the card line only (a card without its value
// does not take the next card's name). Fatal when it is missing or cannot
// be read as T.
template <class T>
void read_card_value(line_reader& cards, T& value) {
    const std::string line = reread_card_line(cards);
    free_reader r(line);
    std::string name;
    T v{};
    // The card's own name is read first to get past it, and it counts as a value: a bare
    // OUTPUT_PATH gives a count of 1, a card with its value gives 2. That is why fewer than 2
    // below means the value is missing.
    r.read(name, v);
    card_line_read(cards, r);
    // Unreadable text is tested before the general status, so that the message can quote the
    // offending text instead of calling the value missing.
    if (r.status() == read_status::bad_data)
        card_value_error(cards, line, "  Could not read \"" + r.bad_text() + "\"");
    if (r.status() != read_status::ok || r.values_read() < 2)
        card_value_error(cards, line, "  Missing Card Value");
    // Assigned only after both tests, so the target never receives a half-read value.
    value = v;
}

// An older switch: claimed, and named as read and not used unless its first
// value begins with OFF (in any letter case).
void old_switch_card(line_reader& cards, std::string_view name, int kind) {
    // Works on a copy of the first value in capitals, so "off" and "Off" count as OFF too.
    free_reader r(cards.line());
    std::string card, word;
    r.read(card, word);
    text_upper(word);
    // A card without a value leaves the count at 1 and is reported just like one set to ON.
    if (r.values_read() >= 2 && word.starts_with("OFF")) return;
    card_not_used(cards, name,
                  kind == 1 ? "CONC_OUTPUT and CAPAC_OUTPUT decide what the sediment group writes"
                            : "The observation cell blocks (ELEV_OBS_CELLS_BEGIN, FLOW_OBS_CELLS_BEGIN, "
                              "Q_TRANS_OBS_CELLS_BEGIN) decide what is written");
}

// A text item cut to its field width.
void read_card_value(line_reader& cards, std::string& value, std::size_t width) {
    // The template does the reading and its error handling; this overload only adds the cut. Text
    // beyond the width is dropped without a message.
    read_card_value<std::string>(cards, value);
    if (value.size() > width) value.resize(width);
}

// Reads a card of the form name, count, times in two passes: the first learns the count, the
// second reads everything again into an array of that size. The list is replaced only when the
// second pass has succeeded.
void read_time_series(line_reader& cards, out_time_list& list) {
    const std::string line = reread_card_line(cards);
    const long card_line_no = cards.line_number();
    long long n = 0;
    {
        // The card line has already been read, so the input steps back one line for the reader to
        // begin with the card's name.
        cards.backspace();
        free_reader r(cards);
        std::string name;
        r.read(name, n);
        if (r.status() != read_status::ok || r.values_read() < 2)
            card_value_error(cards, line, "  Could not read the number of times");
    }
    // Tested before the array is made, so a mistyped huge count ends in a message and not in a
    // huge allocation. A count equal to max_list_times is still accepted.
    if (n > max_list_times)
        card_value_error(cards, line,
                         "  A list may hold at most " + std::to_string(max_list_times) + " times");
    // A zero or negative count gives an empty list and is not an error.
    const std::size_t m = n > 0 ? static_cast<std::size_t>(n) : 0;
    // Read again from the card line: the name, the count and the times,
    // running on over the following lines as long as times are missing.
    for (long k = cards.line_number(); k >= card_line_no; --k) cards.backspace();
    free_reader r(cards);
    std::string name;
    long long again = 0;
    std::vector<double> times(m, 0.0);
    r.read(name, again);
    // Asks for exactly m values, the size of the span; the name and the count before them have to
    // be read again to reach the first time.
    r.read(std::span<double>(times));
    card_line_read(cards, r);
    // The status matters only when times were asked for; with m = 0 there is nothing that could be
    // missing.
    if (m > 0 && r.status() != read_status::ok)
        card_value_error(cards, line, "  Expected " + std::to_string(m) + " times: " + r.describe());
    // Both members are set together, so ntimes equals the size of times. An earlier list under the
    // same number is replaced, not extended.
    list.ntimes = static_cast<int>(m);
    list.times = std::move(times);
}

}  // namespace

// Returns false, with cards and oc untouched, when the name is not in the table, so the caller can
// offer the card elsewhere. Otherwise the card is handled and the result is true, even if its
// value was only set aside. Bad values do not show in the result; they are reported where they are
// read.
bool output_cards(std::string_view name, line_reader& cards, output_ctl& oc) {
    const card_table& table = output_card_table();
    const auto it = table.find(name);
    if (it == table.end()) return false;
    const card_action& a = it->second;
    switch (a.kind) {
        // The label is cut to 100 characters before the test for slashes, so the test covers
        // exactly the text that is kept.
        case act::label:
            // The whole label: every word of it.
            oc.sim_label = card_read_text(cards).substr(0, 100);
            // The label is the name of one group, the top of every dataset
            // path of the output files: a slash or a backslash would split it into a
            // path of groups ("a/b/../c" holds a group named "..") that a
            // hot start or a reader of the files would not find as one label.
            if (oc.sim_label.find_first_of("/\\") != std::string::npos)
                diag_error("Invalid Card Specification: " + std::string(text_trimmed(cards.line())),
                           "  SIMULATION_LABEL is the name of one group of the output files: it holds no \"/\" "
                           "or \"\\\": " + oc.sim_label,
                           card_location(cards));
            break;
        case act::path:
            read_card_value(cards, oc.output_path, 200);
            break;
        case act::compression: {
            // ON and OFF as written (a word beginning OFF is OFF); a missing
            // value leaves the level as it is, another word ends the run.
            static constexpr card_word levels[] = {{"ON", 1}, {"OFF", 0, 3}};
            free_reader r(reread_card_line(cards));
            std::string card, word;
            r.read(card, word);
            card_line_read(cards, r);
            // The warning names the level that stays in force, which an earlier card may have set:
            // level 1 is shown as ON, anything else as OFF.
            if (r.status() != read_status::ok) {
                card_missing_value_warning(cards, name, oc.kolf_compression == 1 ? "ON" : "OFF");
                break;
            }
            oc.kolf_compression = card_word_code(cards, name, word, levels);
            break;
        }
        case act::series:
            read_time_series(cards, oc.time_lists[static_cast<std::size_t>(a.index - 1)]);
            break;
        case act::list:
            read_time_list(cards, oc.time_lists[static_cast<std::size_t>(a.index - 1)]);
            break;
        case act::choice: {
            int k = 0;
            // WSE_OUT_TIMES_LIST 2 gives k = 2 and stores it unshifted as the list_index of
            // og_wse; 0 means no list. The group is changed only after the range test.
            read_card_value(cards, k);
            if (k < 0 || k > n_time_lists) {
                const std::string line = cards.line();
                card_value_error(cards, line, "  The output time list must be 0 (none) or 1 to 4");
            }
            oc.group(a.index).list_index = k;
            // Keeps the alias that was actually used on the card. It is stored as a string because
            // name is only a view of the caller's text.
            oc.group(a.index).card = std::string(name);
            break;
        }
        case act::file: {
            // The name is read and set aside: a group's file is always named
            // after the card file. A user who gave one is told so.
            std::string ignored;
            // The value is still required: a file card without a name ends in the missing-value
            // error, although the name would not be used.
            read_card_value(cards, ignored, 200);
            diag_warning(std::string(name) + " " + ignored + ": the file name is not used",
                         "  Each output group writes the file named after the card file (NAME_wse.h5, NAME_vel.h5, ...)",
                         card_location(cards));
            break;
        }
        case act::onoff: {
            // oc.*a.sw is the member of oc that a.sw points to; the dot in a.sw binds first, so no
            // brackets are needed.
            card_read_onoff(cards, oc.*a.sw);
            // the last card of a switch is the one that counts
            std::erase_if(oc.switch_cards, [&a](const auto& c) { return c.first == a.sw; });
            // Together with the removal above, this keeps at most one entry per switch, and only
            // for switches that are on. CONC_OUTPUT ON followed by CONC_OUTPUT OFF leaves no
            // entry.
            if (oc.*a.sw) oc.switch_cards.emplace_back(a.sw, std::string(name) + " ON");
            break;
        }
        // The value goes to obs[a.index - 1], so FLOW_RATE_INCREMENT sets obs[1]. The time step
        // plays no part here; init_obs_cells later raises an increment that is shorter than it.
        case act::increment:
            // Seconds, or the unit word after the value.
            card_read_real(cards, "sec", "sec", oc.obs[static_cast<std::size_t>(a.index - 1)].increment);
            // 0 or below would write a record at every step.
            card_check_range(cards, name, oc.obs[static_cast<std::size_t>(a.index - 1)].increment,
                             card_range::positive());
            break;
        case act::obs_begin:
            read_obs_cell_list(cards, a.index, oc.obs, oc.obs_cells_on);
            break;
        // Unlike the observation increments, a bare number here is in hours, while the stored
        // interval is in seconds: 0.5 is kept as 1800 and divided by 3600 again for the range
        // check, so that the check sees the 0.5 of the card.
        case act::interval:
            card_read_real(cards, "hrs", "sec", oc.savept[static_cast<std::size_t>(a.index - 1)].interval);
            // In hours, as written: 0 or below would write a record at every step.
            card_check_range(cards, name, oc.savept[static_cast<std::size_t>(a.index - 1)].interval / 3600.0,
                             card_range::positive());
            break;
        case act::sp_label:
            read_card_value(cards, oc.savept_label, 100);
            break;
        // A single save point and a whole block fill the same oc.savept and share the flag
        // save_points_on.
        case act::sp_card:
            save_point_card(cards, oc.savept, oc.save_points_on);
            break;
        case act::sp_block:
            save_point_block(cards, oc.savept, oc.save_points_on);
            break;
        case act::old_switch:
            old_switch_card(cards, name, a.index);
            break;
        case act::none:
            break;
    }
    // Reached from every branch, since each one ends in break; false comes only from the failed
    // lookup at the top.
    return true;
}

}  // namespace qel
