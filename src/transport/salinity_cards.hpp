#pragma once
// Salinity settings (sal_params) with the record of one salinity boundary
// (sal_bnd), the module's defaults, cards and summary.
//
// Cards (read by sal_cards, the salinity link of the card chain):
//   CALC_SALINITY ON|OFF
//   WATER_SALINITY s [unit]              initial salinity and the water's salinity salw
//   SALINITY_IC_CONSTANT | SALINITY_IC s [unit]          constant initial condition
//   SALINITY_IC_DATASET [file.h5] path                   dataset initial condition
//   SALINITY_IC_ASCII | SALINITY_IC_SCATTERSET file      scatter-set initial condition
//   SALINITY_MAX_ITERATIONS | SALINITY_MAX_ITER n
//   SALINITY_SCHMIDT_NUMBER sc
//   SALT_OUT_TIMES_LIST n                output-time list of the "SALT" output group
//   SALINITY_CELLSTRING word name        counted, not used (warning)
//   SALINITY_BOUNDARY_BEGIN ... END      block of at most 10 lines, not used (warning)
// The last initial-condition card decides the kind of initial condition.
// Salinity boundaries are built from the open boundary strings by the
// salinity initialisation (sal_boundary.hpp); the records of card-level
// blocks are replaced then.
#include <string>
#include <string_view>
#include <vector>

#include "control/array1.hpp"
#include "transport/sal_state.hpp"

namespace qel {

class line_reader;
struct hydro_params;
struct output_ctl;

// Kinds of initial condition (sal_ic_type).
enum : int { sal_ic_constant = 1, sal_ic_dataset = 2, sal_ic_scatter = 3 };

// One salinity boundary: the cells of one open boundary string with their
// outward faces, the string's salinity series and the start salinity of its
// cells. The inflow salinity at a boundary face is salval + sal0(j): the
// series is a change from the start salinity of each boundary cell; a sum
// below zero is held at 0 (no water is less salt than fresh).
struct sal_bnd {
    int nbcells = 0;
    vec1<int> bcells;      // (nbcells) active cells
    vec1<int> bfaces;      // (nbcells) face towards the ghost cell outside
    int ntimes = 0;        // entries of the series; 0: salval keeps its value
    int itime = 0;         // current entry of the series
    float salval = 0.0f;   // current series value (ppt)
    vec1<float> saltimes;  // (ntimes) hours
    vec1<float> salvals;   // (ntimes) ppt
    vec1<float> sal0;      // (nbcells) salinity of each boundary cell at the start
    std::string salfile;   // SALINITY_CURVE of a card-level block
    std::string salpath;
    // The string the record is made from, for messages: its boundary-ID
    // file, the group of its series, its kind and its place in the kind.
    std::string bidfile;
    std::string bidpath;
    std::string kind;
    int number = 0;
    // An inflow salinity below zero has been held at 0 and said so: it is
    // said once for the boundary.
    mutable bool held_said = false;
};

struct sal_params {
    bool calc_sal = false;  // salinity transport on (CALC_SALINITY)
    int sal_maxit = 30;     // iterations of a salinity step (three times that for the scatter fill)
    int sal_ic_type = sal_ic_constant;
    float sal_ic_value = 35.0f;                // constant initial salinity (ppt)
    float sal_tol = 1.0e-5f;                   // tolerance of the salinity residual
    float sal_schmidt = 1.0f;                  // Schmidt number of salinity diffusion
    std::string sal_scat_file;                 // scatter-set file
    std::string sal_ic_file;                   // model-data file of the initial-condition dataset
    std::string sal_ic_path;                   // dataset path inside it
    int nsalbnd = 0;                           // salinity boundaries
    vec1<sal_bnd> salbnd;                      // (nsalbnd once built by sal_bnd_init)
    std::vector<std::string> sal_cellstrings;  // names of SALINITY_CELLSTRING cards
};

// Start values: salinity off, 30 iterations, tolerance 1e-5, constant
// initial salinity 35 ppt, Schmidt number 1, no boundaries.
void sal_default(sal_params& sp);

// What the salinity cards read or set in other modules.
struct sal_card_env {
    const std::string& grid_file;  // default file of SALINITY_IC_DATASET
    const std::string& mp_file;    // default file of SALINITY_CURVE
    const std::string& flow_path;  // folder where files not found as named are looked for
    hydro_params& hydro;           // salw (WATER_SALINITY)
    output_ctl& output;            // the "SALT" group's time list (SALT_OUT_TIMES_LIST)
};

// Offered each card name of the card file; true when it is a salinity card.
// Fatal: a value missing or unreadable on any card that takes one, naming
// the card line and the file; a time list outside 0..4.
bool sal_cards(std::string_view name, line_reader& cards, const sal_card_env& env, sal_params& sp);

// Adds one record with the contents of a new record; nsalbnd + 1.
void sal_bnd_grow(sal_params& sp);

// The older reader of a salinity boundary block, after its begin card: at
// most 10 lines (comments counted). Returns 1 after SALINITY_CONSTANT (value
// in `value`), 2 after SALINITY_CURVE (file and path), 0 when neither came.
int sal_bnd_block_read(line_reader& cards, const sal_card_env& env, float& value, std::string& file,
                       std::string& path);

// The salinity lines of the settings summary; sal_print writes them to the
// console and the diagnostic log.
std::vector<std::string> sal_print_lines(const sal_params& sp);
void sal_print(const sal_params& sp);

}  // namespace qel
