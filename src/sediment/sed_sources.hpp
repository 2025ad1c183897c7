#pragma once
// Sediment inflow series, read once by the sediment initialisation.
//
// A boundary-flux string comes from a "SEDIMENT_FLUX_CELLSTRING" card (a
// group of one model-data file holding the series and the "Cells" of the
// string) or from a flux, tidal, single or multiple water-level boundary
// whose boundary-ID group in a model-data file also holds "Sed_Times" (the
// cells and faces are then the boundary's). Point sources
// ("SEDIMENT_SOURCE_CELLSTRING") are read and checked the same way.
//
// A string group holds "Sed_Times" (hours, strictly increasing) and either
// "Sediment" of the same length (the total rate, kg/s) or "Sediment_1" ..
// "Sediment_<nsed>" (the rate of each class). The file of the card-named
// strings is the model-parameters file when the card gives none, and a name
// without a folder lies in the folder of the card file.
//
// Fatal, naming the file and the group: a missing file, a file that is not a
// model-data file, a named group that is missing or lacks "Sed_Times" or
// "Cells", a cell that is not active or has no face towards the outside,
// times that do not increase, and neither a total series of the right
// length nor a series of that length for every class ("Invalid input format
// for sediment boundary condition", or "... sediment source"). A boundary
// whose boundary-ID file is not a model-data file, or whose group holds no
// "Sed_Times", carries no series and says nothing.
#include "control/run_control.hpp"
#include "sediment/sed_params.hpp"
#include "sediment/sed_state.hpp"

namespace qel {

struct grid_geom;
struct bnd_state;

// Fills sedflux_str (nsedflux grows by the boundaries carrying a series),
// sedsrc_str, nsedstr = nsedsrc + nsedflux and sedstr_rate (nsedstr x nsed,
// no values yet).
void sed_source_read(const grid_geom& g, const bnd_state& bs, const run_control& rc, sed_params& sp,
                     sed_state& ss);

// The file of the card-named strings: the model-parameters file when blank;
// a name without a folder is put in the folder of the card file.
std::string sed_string_file(const std::string& given, const run_control& rc);
std::string sed_string_file(const std::string& given, const std::string& mp_file,
                            const std::string& flow_path);

}  // namespace qel
