#pragma once
// Output settings: the output groups and their time lists, the global file
// switches, one switch per optional output dataset, the grid listings, the
// observation cells and the save points, with the module's defaults, cards
// and set-up. The summary is in output_summary.hpp, the writers in
// kolf_writers.hpp, ascii_dataset_writers.hpp, ts_file_writers.hpp and
// tecplot_writers.hpp.
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/array1.hpp"
#include "io/output_points.hpp"
#include "io/output_time_lists.hpp"
#include "io/text_output.hpp"

namespace qel {

class line_reader;
struct grid_geom;

// Number of output groups and their numbers (1-based, fixed order).
inline constexpr int n_out_groups = 13;
enum out_group_no : int {
    og_wse = 1,
    og_vel = 2,
    og_eddy = 3,
    og_sed = 4,
    og_morph = 5,
    og_salt = 6,
    og_wave = 7,
    og_met = 8,
    og_trans = 9,
    og_bedcomp = 10,
    og_sedfrac = 11,
    og_waveadv = 12,
    og_fric = 13,
};

// One output group: datasets written at the same times into one model-data file.
struct out_group {
    std::string key;            // "WSE", "VEL", ... (set by the output set-up)
    bool active = false;        // the group has output times
    int list_index = 0;         // chosen time list 1..4; 0 none
    int next_time = 1;          // index of the next output time not yet passed
    int ntimes = 0;             // number of output times
    std::vector<double> times;  // output times (h)
    std::string file;           // model-data file of the group
    std::string card;           // the card that chose the list (for the warnings)
    bool writes = false;        // one of its times lies within the run (set by the output set-up)
};

struct output_ctl {
    std::string sim_label = "Simulation";  // top group of the dataset paths
    std::string output_path;               // put in front of the card file's base name
    int kolf_compression = 0;              // compression level of created datasets
    double out_reftime = 0.0;              // day number of the simulation start ("Reftime")
    std::string tecplot_snap_file, tecplot_hist_file, diag_kolf_file;
    std::string grid_cart_file;  // ASCII grid file written by write_grid_cart

    std::array<out_group, n_out_groups> groups;
    std::array<out_time_list, n_time_lists> time_lists;
    std::array<obs_group, n_obs_kinds> obs;
    std::array<savept_group, n_savept_groups> savept;
    bool obs_cells_on = false;
    bool save_points_on = false;
    std::string savept_label;

    // ---- global and grid listing switches ----------------------------------
    bool tecplot_on = false;
    bool super_on = false;
    bool output_wave_details = false;
    bool write_ascii_inputs = false;  // card WRITE_ASCII_INPUT_FILES
    bool cell_area_output = false;
    bool cell_to_cell_output = false;
    bool cell_from_cell_output = false;
    bool cell_to_node_output = false;
    bool node_to_cell_output = false;
    bool geometry_output = false;
    bool grid_ascii_output = false;

    // ---- dataset switches: water level ----------------------------------------
    bool pressure_output = false;
    bool total_depth_output = false;
    bool pred_water_depth_output = false;
    bool predicted_water_level_output = false;
    bool water_level_gradient_output = false;
    bool pressure_gradient_output = false;
    bool pressure_correction_output = false;
    bool pressure_correction_gradient_output = false;
    bool pressure_residuals_output = false;
    bool vol_res_output = false;
    // ---- velocity --------------------------------------------------------------
    bool vel_mag_output = true;
    bool total_vel_output = false;
    bool total_vel_mag_output = false;
    bool pred_cur_vel_output = false;
    bool velocity_gradient_output = false;
    bool velocity_curvature_output = false;
    bool streamwise_curvature_output = false;
    bool velocity_residuals_output = false;
    // ---- sediment and morphology ---------------------------------------------
    bool conc_output = true;
    bool capac_output = true;
    bool frac_susp_output = false;
    bool morph_output = true;
    // ---- waves -------------------------------------------------------------------
    bool wave_diss_output = false;
    bool wave_break_index_output = false;
    bool wave_rad_output = false;
    bool wave_frac_break_output = false;
    bool wave_dissip_coef_output = false;
    bool wave_bot_orb_vel_output = false;
    bool wave_length_output = false;
    bool wave_velocity_output = false;
    bool wave_velocity_magnitude_output = false;
    bool roller_energy_output = false;
    bool roller_stress_output = false;
    bool roller_dissipation_output = false;
    // ---- wind and pressure ---------------------------------------------------------
    bool output_wind_velocity = false;
    bool wind_mag_output = false;
    bool wind_stress_output = false;
    bool wind_stress_mag_output = false;
    bool atm_press_output = false;
    bool atm_press_grad_output = false;
    // ---- bed friction and roughness ----------------------------------------------
    bool mean_bed_shear_stress_output = false;
    bool normalized_bed_roughness_output = false;
    bool normalized_apparent_roughness_output = false;
    bool roughness_height_output = false;
    bool ripple_roughness_height_output = false;
    bool megaripple_roughness_height_output = false;
    bool dune_roughness_height_output = false;
    bool grain_roughness_height_output = false;
    bool transport_roughness_height_output = false;
    bool mannings_coef_output = false;  // "Mannings_Coefficient", set with the friction group

    // The dataset switches a card turned on, each with that card ("WAVE_RAD_OUTPUT
    // ON"), in card order: the set-up warns of those whose output the run
    // will not write.
    std::vector<std::pair<bool output_ctl::*, std::string>> switch_cards;

    // ---- run state of the writers ----------------------------------------------
    std::vector<std::string> kolf_files;          // the model-data files the groups write (set-up)
    std::string super_file;                       // the ASCII output's super file (set-up)
    std::vector<std::string> dat_begun;           // ASCII dataset files written so far
    std::shared_ptr<text_file_appender> tecplot_hist;  // history file, open from its first zone on
    std::array<vec1<float>, 3> work;              // derived fields of one output call

    out_group& group(int no) { return groups[static_cast<std::size_t>(no - 1)]; }
    const out_group& group(int no) const { return groups[static_cast<std::size_t>(no - 1)]; }
};

// Group keys and file-name suffixes, groups 1..13.
extern const std::array<const char*, n_out_groups> out_group_keys;
extern const std::array<const char*, n_out_groups> out_group_suffixes;

// Start values: the defaults above, and the save-point groups' names,
// variables and units with no points. The time lists, the groups' list
// choices and the observation kinds keep what they hold (zero at start).
void output_defaults(output_ctl& oc);

// Offered each card name of the card file (the card line was the last one
// read from `cards`); true when it is an output card. Values are read from
// the card line and, where a card needs more values than its line holds,
// from the following lines.
// Fatal (naming the card): an unreadable or missing value of a list-choice,
// TIME_SERIES_k, increment, label or path card; a list choice outside 0..4.
bool output_cards(std::string_view name, line_reader& cards, output_ctl& oc);

// What the output set-up needs of the rest of the model.
struct output_setup_env {
    std::string flow_path;       // folder of the card file, with its separator
    std::string flow_name;       // base name of the card file
    float input_version = 0.0f;  // the card file's version (0 without a version card)
    bool sed_on = false;
    int nsed = 1;
    bool sal_on = false;
    bool waves = false;  // wave fields are part of the run (run mode 3 or more)
    bool roller_on = false;
    bool wave_flux = false;  // wave mass flux in the flow equations
    bool wind_on = false;    // wind stations, curves or field
    bool pres_on = false;    // atmospheric-pressure curve or field
    bool pred_corr = false;  // predictor-corrector scheme
    // What the writers cannot serve, by the kind of grid or forcing (the
    // defaults serve every dataset):
    bool grid_listings = true;      // the grid is a mesh, whose reader writes the grid listings
    int sed_model = 0;              // sediment transport model; 3 computes no capacity
    bool wind_curve_only = false;   // the wind is a uniform curve: no wind stress field
    bool wind_no_velocity = false;  // the gridded wind file holds stresses only (type 7)
    bool wind_no_stress = false;    // no wind stress field is formed (the Lagrangian frame)
    bool pres_curve_only = false;   // the pressure is a curve: it acts on the boundary levels only
    bool bedform_roughness = true;  // the roughness heights of the bedforms are formed (dynamic roughness)
    bool implicit = true;           // implicit solution scheme
    bool debug_mode = false;
    float time_start_hrs = 0.0f;          // start time of the run (h)
    float time_end_hrs = 1.0e30f;         // end time of the run (h)
    double reftime = 0.0;                 // day number of the simulation start
    bool cold_start = true;               // a cold start begins the output files afresh
    const grid_geom* grid = nullptr;      // for the point file and the cell areas
    const mat1<float>* nodewt = nullptr;  // node weights of a grid with polygonal cells
};

// "Reftime" of the output datasets: the day number of the start date and
// time as the model-data library counts days (Julian days); 0 when no valid
// start date is given.
double output_reftime(const std::array<int, 6>& start_date);

// The folder of OUTPUT_PATH ready for a file name: with one separator at its
// end whether or not the card gave one; empty for an empty path. A folder
// that does not exist ends the run naming it.
std::string output_folder(std::string_view path);

// The output set-up, after the grid is read: names the group files, the
// Tecplot and diagnostic files, clears the choices and switches of modules
// that are off, copies the chosen time lists into the groups, begins the
// model-data files of the groups that will be written afresh on a cold start
// (each replaced by an empty one; a hot start continues them, see
// continue_output_files), removes an old debug dump, and starts the super
// and point files and the cell-area datasets when asked for.
void init_output_files(output_ctl& oc, const output_setup_env& env);

// A hot-started run, once its start time is known (hours): its model-data
// files keep the records before that time, those from it on go (a record
// less than tol_hrs before it belongs to the output at that time), and the
// run writes them again: each group's next output time is the first listed
// time the files no longer hold.
void continue_output_files(output_ctl& oc, float start_hrs, float tol_hrs);

// The same for the ASCII dataset files the super file lists.
void continue_dat_files(const output_ctl& oc, float start_hrs, float tol_hrs);

}  // namespace qel
