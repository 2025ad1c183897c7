#pragma once
// Sediment settings and scalar state (sed_params), with the records of the
// size classes (sed_size_class) and bed layers (sed_bed_layer) as the card
// file gives them. The defaults are set by sed_defaults before the card file
// is read; the sediment cards overwrite them card by card; the sediment
// initialisation resolves the values left to it (the -1 entries) and fills
// the derived fields.
//
// Units as held: grain sizes of the records in mm, times in hours, lengths
// in m, concentrations in kg/m^3.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "control/array1.hpp"

namespace qel {

// The grain-size percentiles of the percentile datasets, by slot 1..13.
inline constexpr std::array<int, 13> pct_table{5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};
inline constexpr int n_pct = 13;

// Transport model (sed_model), capacity formula (sed_formula) and the other
// option codes, as the cards and the summary number them.
enum : int { sed_model_net = 1, sed_model_ad = 2, sed_model_exner = 3 };
enum : int {
    sedform_lundvarl = 1,
    sedform_vanrijn = 2,
    sedform_watanabe = 3,
    sedform_soulsby = 4,
    sedform_wu = 5
};

// One size class as its block or the grain-size cards give it. -1 marks a
// value not given.
struct sed_size_class {
    std::string class_name;      // label (up to 100 characters)
    int diam_mode = 0;           // 0 not given, 1 characteristic diameter, 2 diameter limits
    float diameter = -1.0f;      // characteristic diameter (mm)
    float diam_lower = -1.0f;    // lower limit (mm)
    float diam_upper = -1.0f;    // upper limit (mm)
    int fall_mode = 0;           // 0 not given, 1 value given, 2 SOULSBY, 3 WU
    float fall_vel = -1.0f;      // given fall velocity (m/s)
    int crit_mode = 0;           // 0 not given, 1 Shields parameter, 2 shear stress, 3 SOULSBY, 4 WU
    float crit_shields = -1.0f;  // given critical Shields parameter
    float crit_stress = -1.0f;   // given critical shear stress (Pa)
    float shape_factor = 0.7f;   // Corey shape factor
    bool shape_given = false;    // the class's own shape factor (else SEDIMENT_COREY_SHAPE_FACTOR's)
    std::string given_by;        // the card that gave its size: "SEDIMENT_SIZE_CLASS_DIAMETERS, line 7"
};

// One percentile-diameter dataset of a bed layer.
struct sed_pct_dataset {
    std::string file;
    std::string path;
    bool given = false;
};

// The input of one bed layer (layer 1 on top).
struct sed_bed_layer {
    int thick_mode = 0;         // 0 NONE, 1 CONSTANT, 2 LAYER_THICKNESS, 3 LAYER_DATASET
    float thickness = -999.0f;  // constant initial thickness (m)
    std::string thick_file, thick_path;
    bool specified = false;        // a block or composition card has described the layer
    int comp_mode = 0;             // 0 NONE, 1 D50_SIGMA, 2 D16_D50_D84, 3 D35_D50_D90,
                                   // 4 SIZE_CLASS_FRACTIONS, 5 FRACTIONS_DATASET, 6 PERCENTILES
    std::vector<float> fractions;  // one per class, class order; empty until a fractions card
    float sigma = -999.0f;         // geometric standard deviation, 1.1..10 once read
    std::array<sed_pct_dataset, n_pct> pct_ds{};  // by slot of pct_table
    std::string frac_file, frac_path;
    std::string given_by;  // the block that describes it: "BED_LAYER_BEGIN block, line 12"
};

// Where a card stood in the card file, for the messages given once every
// card is read: the card as named, its line as written and its place
// ("  Line <n> of <card file>").
struct sed_card_mark {
    std::string key;  // the card's first name, whatever name the line used
    std::string card;
    std::string line;
    long line_number = 0;
    std::string where;
    std::string used;  // for a setting: the value the card gave it
};

// A list of one value per size class and the count it gave.
struct sed_class_list {
    sed_card_mark mark;
    int count = 0;
};

struct sed_params {
    // Switches and model choice
    bool sed_on = false;  // sediment transport computed
    int sed_model = sed_model_net;
    int sed_formula = sedform_lundvarl;
    bool sed_coupling = true;  // iteration lines carry the errpbk column
    bool single_size = true;   // one grain size, no bed sorting
    bool balance_on = false;   // global sediment balance log

    // Sediment properties
    float rhosed = 2650.0f;  // kg/m^3
    float porosity = 0.4f;
    float solid_frac = 0.0f;  // init: 1 - porosity
    float corey = 0.7f;
    float rel_dens_g = 0.0f;  // init: (rhosed/rhow - 1) g (m/s^2)
    float dstar_fac = 0.0f;   // init: D* = d dstar_fac, d in m
    int nsed = 0;             // size classes

    // Transport capacity, mixing and correction factors
    float bedload_scale = 1.0f;
    float suspload_scale = 1.0f;
    float cap_max = 200.0f;  // kg/m^3
    float watanabe_a = 0.5f;
    float watanabe_a_eff = 0.0f;  // init: watanabe_a / (rhow g)
    float schmidt = 1.0f;
    bool constmix_on = false;
    float constmix = 0.0f;  // m^2/s
    float bedload_disp = 0.0f;
    int conc_profile = 1;  // 1 EXPONENTIAL, 2 ROUSE, 3 LUND-VARL, 4 VAN_RIJN
    int btk_method = 1;    // 0 constant btk_const, 1 exponential table, 2 Rouse table
    float btk_const = 0.3f;

    // Hiding and exposure
    int hidexp_form = -1;       // -1: chosen at initialisation
    float hidexp_coef = -1.0f;  // below 0: chosen at initialisation
    float hidexp_min = 0.01f;
    float hidexp_max = 100.0f;

    // Adaptation
    int adapt_tot = 1, adapt_susp = 1, adapt_bed = 1;
    float adapt_len_tot = 10.0f, adapt_erolen_tot = 10.0f, adapt_deplen_tot = 5.0f, adapt_time_tot = 2.0f;
    float adapt_len_bed = 10.0f, adapt_erolen_bed = 10.0f, adapt_deplen_bed = 5.0f, adapt_time_bed = 2.0f;
    float adapt_dfac_bed = 10.0f;
    float adapt_len_susp = 10.0f, adapt_erolen_susp = 10.0f, adapt_deplen_susp = 5.0f, adapt_time_susp = 2.0f;
    float adapt_coef_susp = 2.0f;
    std::string adapt_len_file, adapt_len_path;

    // Morphology and bed composition timing (hours)
    float morfac = 1.0f;
    float morph_start = 0.0f;
    bool morph_now = false;
    bool morph_after_ramp = false;  // CALC_MORPH_DURING_RAMP OFF not overridden by a later start time
    bool calc_bed_comp = true;
    float bed_comp_start = 0.0f;

    // Bed layers and mixing layer
    int nlayers = 0;
    int layer_blocks = 0;
    int layers_max = 0;        // BED_LAYERS_MAX_NUMBER; 0 not given
    int thick_input = 0;       // BED_LAYER_THICKNESS_INPUT: 1..3, 0 not given
    int nlayers_cards = 0;     // init: the layers the cards gave, before graded sediment raised them
    std::string layers_added;  // init: where the layers it added take their thickness and composition
    bool mixlay_const = false;
    float mixlay_thick = 0.01f;
    float layer_min_thick = 0.01f;
    float layer_max_thick = 0.5f;
    float layer_ref_thick = 0.025f;

    // Bed slope and avalanching
    int slope_form = -1;  // 0 none, 1 DEY, 2 BAILARD, 3 WU; -1 becomes 0
    float slope_bl_coef = 1.6f;
    float slope_susp_coef = 0.02f;
    bool slope_diff_on = true;
    float slope_diff_coef = 0.1f;
    bool aval_on = false;
    int aval_maxiter = 200;
    float repose_angle = 32.0f;  // degrees; init: the tangent
    float aval_relax = 0.1f;

    // Hard bottom, inflow boundary and sediment strings
    bool hardbottom_on = false;
    std::string hardbottom_file, hardbottom_path;
    int n_hardbottom = 0;
    int inflow_bc = 1;         // 1 from the capacity, 2 from a given rate
    float inflow_rate = 0.0f;  // kg/s
    float inflow_load = 1.0f;
    int nsedflux = 0, nsedsrc = 0, nsedstr = 0;
    std::string sedflux_file, sedsrc_file;
    std::vector<std::string> sedflux_path, sedsrc_path;  // one per string card

    // Constant waves
    bool const_wave_on = false;
    float const_wave_hgt = 0.08f, const_wave_per = 1.5f, const_wave_dir = 0.0f;

    // Wave-induced transport
    bool wave_sed_on = false;
    float onshore_scale = 1.0f, offshore_scale = 1.0f, asym_scale = 1.0f, roller_scale = 1.0f,
          undertow_scale = 1.0f;
    float wfac_roller_susp = 0.0f, wfac_asym_bed = 0.0f, wfac_under_susp = 0.0f, wfac_under_bed = 0.0f;

    // Grain-size flags and percentile maps
    bool d50_variable = false;
    bool transport_d_given = false;
    bool const_d_given = false;
    bool d50_from_ds = false;
    std::array<bool, n_pct + 1> pct_out{};  // by slot 1..13
    std::array<int, 100> pct_slot{};        // by percentile 1..99; 0 outside pct_table
    int n_pct_ds = 0;

    // Sediment iteration
    int sed_maxiter = -1;
    int sed_maxiter0 = 0;
    int bed_maxiter = 10;
    float ctk_tol = 1.0e-8f;
    float pbk_tol = 1.0e-8f;
    float Ctk_res = 0.0f, Ctk_res_prev = 0.0f;
    float errpbk = 0.0f, errpbk_prev = 0.0f;

    // What the cards gave, for the checks once every card is read: the fall
    // velocity formula of SEDIMENT_FALL_VELOCITY_FORMULA (0 none, 2 SOULSBY,
    // 3 WU), the lists of one value per class, the last line of each card
    // (by the card's first name) and the card that set each setting that
    // several cards set.
    int fall_formula = 0;
    float sed_interval = -1.0f;  // SED_TRAN_CALC_INTERVAL or MORPH_UPDATE_INTERVAL (s); -1 not given
    std::vector<sed_class_list> class_lists;
    std::map<std::string, sed_card_mark> card_at;
    std::map<std::string, sed_card_mark> setting_by;

    // The size classes (1..nsed; in the order given while the cards are
    // read, finest first from the end of the cards on) and bed layers
    // (1..nlayers)
    std::vector<sed_size_class> classes;
    std::vector<sed_bed_layer> layers;

    sed_size_class& cls(int k) { return classes[static_cast<std::size_t>(k - 1)]; }
    const sed_size_class& cls(int k) const { return classes[static_cast<std::size_t>(k - 1)]; }
    sed_bed_layer& layer(int l) { return layers[static_cast<std::size_t>(l - 1)]; }
    const sed_bed_layer& layer(int l) const { return layers[static_cast<std::size_t>(l - 1)]; }
};

// True when a card or block has given anything of the layer: its
// thickness, composition, fractions or a percentile dataset.
bool sed_layer_given(const sed_bed_layer& l);

// Every field to its default, with the percentile map pct_slot.
void sed_defaults(sed_params& sp);

// Makes the class array hold exactly nsed records, keeping the first ones
// and giving new ones the defaults.
void sed_class_resize(sed_params& sp);

// Raises nlayers to 1 if it is 0, then makes the layer array hold exactly
// nlayers records, keeping the first ones (fractions included).
void bed_layer_resize(sed_params& sp);

// Sorts the classes by ascending diameter: a selection sort exchanging
// whole records, the first of equal smallest values taken. The fractions
// the layers give per class follow their classes. Returns the order used:
// entry k is the place (from 1) at which class k was given.
std::vector<int> sed_class_sort(sed_params& sp);

}  // namespace qel
