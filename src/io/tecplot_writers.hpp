#pragma once
// Tecplot ASCII output of the flow state: one I-ordered zone of all cells
// (ghost cells included) in block form, free-format numbers, every line
// beginning with one blank.
//
//   title= "QEL2D Results"
//   variables = "x","y","u","v",
//   "uv","h","zs","zb","taub","vis","iwet"
//   ,"sed"                 (sediment transport on) and further optional names
//   zone f=block,          (history: zone t=" 1.5 ",    f=block,)
//   i = n
//   one block of n values per variable
//
// The snapshot file always holds the latest state only (rewritten whole);
// the history file, opened once by the output step, gains one zone per
// call. A field shorter than n (kept for active cells only) is completed
// with -999, and so is a cell without water in the fields of the water.
#include <fstream>
#include <string>

#include "control/array1.hpp"
#include "io/text_output.hpp"

namespace qel {

// The fields a Tecplot zone shows; optional groups are written when their
// switch is on (and then their fields must be given).
struct tecplot_fields {
    int n = 0;  // ncells_total
    float timesecs = 0.0f;
    const vec1<float>* x = nullptr;
    const vec1<float>* y = nullptr;
    const vec1<float>* u = nullptr;
    const vec1<float>* v = nullptr;
    const vec1<float>* uv = nullptr;
    const vec1<float>* h = nullptr;
    const vec1<float>* p = nullptr;  // zs = p / g
    const vec1<float>* zb = nullptr;
    const vec1<float>* taub = nullptr;
    const vec1<float>* vis = nullptr;
    const vec1<int>* iwet = nullptr;
    // The cells that hold water (text_wet_flags), written as "iwet" in place
    // of the flags above; the others carry -999 in u, v, uv, h, zs, taub,
    // vis and the fields of sediment, salinity and waves. Null: every cell
    // carries its values.
    const vec1<int>* wet = nullptr;

    bool sed_on = false;
    const vec1<float>* sed = nullptr;  // the concentration written as "Concentration"
    bool sal_on = false;
    const vec1<float>* sal = nullptr;
    bool waves_on = false;  // wave model run in the same process
    const vec1<float>* wavestrx = nullptr;
    const vec1<float>* wavestry = nullptr;
    const vec1<float>* whgt = nullptr;
    const vec1<float>* wper = nullptr;
    const vec1<float>* worb = nullptr;
    const vec1<float>* wang = nullptr;
    const vec1<float>* wdiss = nullptr;
    bool wind_on = false;  // uniform wind curves or a gridded wind field
    const vec1<float>* tauwindx = nullptr;
    const vec1<float>* tauwindy = nullptr;
    bool pres_on = false;  // gridded pressure field
    const vec1<float>* pressatm = nullptr;
};

// Values written per line of a block.
inline constexpr std::size_t tecplot_values_per_line = 10;

// One snapshot or history zone as text. history: the zone line carries the time.
std::string tecplot_zone_text(const tecplot_fields& f, bool history);

// Rewrites the snapshot file with the current state.
void write_tecplot_snap(const std::string& file, const tecplot_fields& f);

// Creates the history file (or empties it) and returns it open for the run.
text_file_appender open_tecplot_history(const std::string& file);

// Appends one zone to the open history file.
void write_tecplot_zone(text_file_appender& hist, const std::string& file, const tecplot_fields& f);

}  // namespace qel
