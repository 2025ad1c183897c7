#pragma once
// What the global output, the ASCII output and the debug dump read of the
// rest of the model: the flow records, the module switches, and the fields
// of the sediment, wave, roller and wind modules. A field pointer left null
// is a field this run does not compute; its dataset is not written. The
// flow driver fills one of these per call (output_sources_of in the run
// folder); the tests fill only what they need.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct grid_geom;
struct flow_state;
struct flow_ctrl;
struct fric_state;
struct wave_forcing;
struct met_fields;
struct der_op;

// Percentiles of the bed-composition output, in output order.
inline constexpr std::array<int, 13> sed_percentiles{5, 10, 16, 20, 30, 35, 40, 50, 65, 75, 84, 90, 95};

struct output_sources {
    const grid_geom* grid = nullptr;
    flow_state* flow = nullptr;  // the water level of ghost cells (ASCII) and of the dump is set here
    const mat1<float>* nodewt = nullptr;  // node weights of a grid with polygonal cells
    const der_op* grad_op = nullptr;      // gradients over every cell (velocity curvature)
    const fric_state* fric = nullptr;
    const wave_forcing* waves = nullptr;  // empty arrays: no waves
    const met_fields* met = nullptr;

    // ---- run and module switches -------------------------------------------------
    std::string flow_path, flow_name;  // folder (with its separator) and base name of the card file
    bool debug_mode = false;
    bool cold_start = true;  // a hot-started run appends to the Tecplot history it finds
    bool waves_on = false;   // waves are part of the run
    bool wave_flux = false;  // WAVE_MASS_FLUX
    bool roller_on = false;
    bool sed_on = false;
    int sed_model = 0;                  // sediment transport formulation; 3 has no capacity
    int nsed = 1;                       // size classes
    bool single_size = true;            // one grain size, no bed composition
    int nlayers = 0;                    // bed layers (BED_LAYER_MAX_NUMBER)
    int adapt_method = 0;               // total-load adaptation method; 5 or above has adaptation lengths
    int bed_layer1_input = 0;           // composition input of the first bed layer; 2 is D16_D50_D84
    bool wave_sed_trans = false;        // WAVE_INDUCED_SED_TRANS
    std::array<bool, 13> pct_output{};  // output flag of each entry of sed_percentiles
    bool sal_on = false;
    int wndtype = 0;  // type of the gridded wind file; 7 carries no wind velocity

    // ---- fields of other modules (per cell; null: not computed) ---------------
    const vec1<float>* sal = nullptr;
    const vec1<float>* ctot = nullptr;      // total concentration (kg/m^3)
    const vec1<float>* ctotstar = nullptr;  // total capacity (kg/m^3)
    const vec1<float>* qtx = nullptr;       // total transport (kg/m/s)
    const vec1<float>* qty = nullptr;
    const vec1<float>* frac_susp = nullptr;  // fraction of the total load in suspension
    const vec1<float>* conc_res = nullptr;   // residual of the concentration equations
    const vec1<float>* zb_start = nullptr;   // bed elevation at the start of the run (m)
    const vec1<float>* alphat = nullptr;
    const vec1<float>* vLsus = nullptr;
    const vec1<float>* vLtot = nullptr;
    const vec1<float>* d50 = nullptr;               // (m)
    const vec1<float>* d90 = nullptr;               // (m)
    const mat1<float>* Ctk = nullptr;               // (cell, class)
    const mat1<float>* Ctkstar = nullptr;           // (cell, class)
    const mat1<float>* btk = nullptr;               // (cell, class)
    const mat1<float>* bsk = nullptr;               // (cell, class)
    const mat1<float>* epsvk = nullptr;             // vertical mixing coefficient (cell, class), m^2/s
    const mat1<float>* db = nullptr;                // layer thickness (cell, layer)
    const std::vector<mat1<float>>* pbk = nullptr;  // pbk[layer - 1](cell, class)
    const mat1<float>* wave_sed_onshore = nullptr;  // wave-induced transport along the waves (cell, class), kg/m/s
    const vec1<float>* wavestrx = nullptr;          // wave forcing from the radiation-stress gradients
    const vec1<float>* wavestry = nullptr;
    const vec1<float>* rol_energy = nullptr;  // roller energy
    const vec1<float>* wbrkind = nullptr;     // wave breaking indicator

    // ---- derived fields computed by their own module ------------------------------
    std::function<void(int pct, vec1<float>& d)> sedpercentile;         // diameter (m) of a percentile
    std::function<void(vec1<float>& res)> volres;                       // volume residual of the step (m^3)
    std::function<void(vec1<float>& x, vec1<float>& y)> roller_stress;  // on the flow cells
    std::function<void(vec1<float>& d)> roller_diss;                    // on the flow cells
};

}  // namespace qel
