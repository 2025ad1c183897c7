#pragma once
// Bottom and wall friction: the settings record fric_params, the per-cell
// friction arrays fric_state, and the four module routines (defaults, cards,
// initialisation, summary). The per-step evaluation is fric_eval
// (bed_stress.hpp); the bedform predictors are in bedform_roughness.hpp.
//
// The bed roughness is given in one of five ways (fric_method):
//   0 dynamic bedform roughness (rough_len, 1e-5 m unless the bedform
//     predictors set it), 1 drag coefficient, 2 Manning coefficient,
//   3 roughness height ks (stored as rough_len = ks/30),
//   4 linear friction coefficient (1/s, constant only),
// either as one constant for the whole grid or as a scalar dataset.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "control/card_place.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

class line_reader;

// Roughness methods.
enum fric_method_code : int {
    fric_dynamic = 0,
    fric_drag_coef = 1,
    fric_manning = 2,
    fric_rough_height = 3,
    fric_linear = 4,
};

// Wave-current mean stress models, wc_model 1..7.
enum wc_model_code : int {
    wc_quad = 1,
    wc_data2 = 2,
    wc_data13 = 3,
    wc_ht91 = 4,
    wc_f84 = 5,
    wc_dsk88 = 6,
    wc_gm79 = 7,
};

// Names of the wave-current models in the order of wc_model (1-based:
// wc_model_names[wc_model - 1]).
inline constexpr std::array<const char*, 7> wc_model_names = {"QUAD", "DATA2", "DATA13", "HT91",
                                                              "F84",  "DSK88", "GM79"};

struct fric_params {
    int fric_method = fric_dynamic;  // roughness method (fric_method_code)
    std::string fric_dset_file;      // file of the roughness dataset
    std::string fric_dset_path;      // dataset path inside that file
    bool bbl_streaming = false;      // wave bottom-boundary-layer streaming stress
    int wc_model = wc_quad;          // wave-current mean stress model (wc_model_code)
    float wave_fric_coef = 0.65f;    // wave friction coefficient fw of QUAD
    bool fric_is_const = false;      // input is fric_value rather than a dataset
    float fric_value = 0.0f;         // the constant, in the unit of fric_method
    // Coefficient tables of the parametric wave-current models, loaded by
    // wcstress_coefs. The look-up tables hold values at log10 = 2, 3, 4, 5.
    std::array<float, 4> wc_lnfw_table{};  // ln fw at log10(A/z0) = 2..5 (models 4-7)
    std::array<float, 4> wc_lncd_table{};  // ln cd at log10(h/z0) = 2..5 (HT91)
    float wc_coef_i = 0.0f;                // exponent I of the maximum-stress coefficients
    float wc_coef_j = 0.0f;                // exponent J of the mean-stress coefficients
    std::array<float, 4> wc_coef_a{}, wc_coef_m{}, wc_coef_n{};  // maximum stress a1-a4, m1-m4, n1-n4
    std::array<float, 4> wc_coef_b{}, wc_coef_p{}, wc_coef_q{};  // mean stress b1-b4, p1-p4, q1-q4
    bool wall_fric = true;                                       // wall friction on
    float wall_fric_factor = 1.0f;   // factor on the bed roughness length used for walls
    bool bedslope_fric = false;      // bed-slope friction factor on
    int ripple_method = 1;           // wave-ripple predictor of the bedform module
    int wave_ripple_method = 1;      // shown by the summary; no card sets it
    int current_ripple_method = 1;   // shown by the summary; no card sets it
    int transport_rough_method = 1;  // transport-roughness predictor; no card sets it
    float ripple_scale = 1.0f;       // scale factors of the bedform roughness heights
    float megaripple_scale = 1.0f;
    float dune_scale = 1.0f;
    float grain_scale = 1.0f;
    float transport_scale = 1.0f;
    float ripple_time_scale = 180000.0f;  // time scale of the time-dependent ripples (s)
    // The card that gave the friction's value or dataset and the card that
    // named its method, settled by fric_init whatever their order: the
    // value's own method is used.
    int value_method = -1;  // method of the value card; -1: none given
    int named_method = -1;  // method of the method card; -1: none given
    card_place value_card, method_card;
    // The ripple method and roughness scale-factor cards: the bed-form
    // roughness predictors they set are not run, so fric_init names each as
    // read and not used.
    std::vector<card_place> bedform_cards;
    card_place bedslope_card;  // BED_SLOPE_FRICTION_FACTOR: acts only while the bed moves
};

// Per-cell friction arrays, ncells_total entries each (ghost cells after the
// active cells), allocated by fric_init.
struct fric_state {
    vec1<float> manning_n;     // Manning coefficient (s/m^(1/3))
    vec1<float> cfrict;        // bottom drag coefficient Cd
    vec1<float> rough_len;     // bed roughness length z0 (m)
    vec1<float> uelwc;         // effective near-bed speed: taub = rhow * cfrict * |U| * uelwc (m/s)
    vec1<float> taub;          // mean bed shear stress (Pa)
    vec1<float> ustar;         // friction velocity sqrt(taub/rhow + 1e-15) (m/s)
    vec1<float> fric_term;     // bed-friction coefficient of the momentum equations (m^3/s)
    vec1<float> bedslope_fac;  // bed-slope friction factor
    // Bedform roughness heights (m), dynamic method only.
    vec1<float> rough_ripple, rough_megaripple, rough_dune, rough_grain, rough_transport;
};

// Sets every friction setting to its default.
void fric_default(fric_params& fp);

// Offered the card name of the line just read from `cards`. Returns true
// and reads the card's values (stepping the file back to re-read the line)
// when the name is a friction card, false otherwise. `grid_file` is the file
// meant by a bare dataset path, `flow_path` the folder for relative names.
// Fatal: an unknown word for BOTTOM_ROUGHNESS_METHOD or RIPPPLE_METHOD, a
// method code outside 0..4 for BED_FRICTION_COEF, a missing or unreadable
// value.
bool fric_cards(std::string_view name, line_reader& cards, const std::string& grid_file,
                const std::string& flow_path, fric_params& fp);

// Reads one scalar dataset (file, path) named by the card `card` onto the
// active cells of `values` and returns a status that is negative on failure.
using scal_dataset_reader = std::function<int(const std::string& file, const std::string& path,
                                              const std::string& card, vec1<float>& values)>;

// Allocates and fills the friction arrays from the settings: the constant or
// dataset input (a roughness-height dataset is floored at 1e-5 m and divided
// by 30), bed-slope factors of 1, the ghost cells' values from their active
// neighbour, the wave-current coefficient tables, and for the dynamic method
// the bedform arrays and, when sediment transport is off, uniform grain
// sizes d50 = 2e-4 m and d90 = 3e-4 m. A dataset that fails to read ends
// the run (rough_dset_err).
void fric_init(const grid_geom& g, fric_params& fp, fric_state& fs, const scal_dataset_reader& read_scal,
               bool sed_on, vec1<float>& d50, vec1<float>& d90);

// The bed-slope friction factor is formed while the bed moves only. Given
// `still`, why the bed of this run never moves (empty when it does), the
// factor is switched off, with a warning naming BED_SLOPE_FRICTION_FACTOR ON
// and the reason when the card switched it on.
void fric_settle_bedslope(fric_params& fp, const std::string& still);

// Ends the run for a roughness dataset that could not be read.
[[noreturn]] void rough_dset_err(const std::string& file, const std::string& path);

// The lines of the friction summary ("  Bottom and Wall Friction" block),
// untrimmed; run_mode >= 3 adds the wave-current model. For linear friction
// read from a dataset the lines stop after the block's title.
std::vector<std::string> fric_summary_lines(const fric_params& fp, int run_mode);

// Writes the friction summary to the console and the diagnostic log. Linear
// friction read from a dataset ends the run at once (no key wait) with
// "ERROR: Linear bottom friction must be spatially constant".
void fric_print(const fric_params& fp, int run_mode);

}  // namespace qel
