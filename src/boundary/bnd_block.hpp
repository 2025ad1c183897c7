#pragma once
// The boundary block of the card file:
//
//   BOUNDARY_BEGIN
//     NAME        "North inlet"
//     CELLSTRING  inlet.bid 2
//     WSE_BEGIN
//       WSE_CURVE  tide.xys
//     WSE_END
//   BOUNDARY_END
//
// The block reader collects the block-level cards and the sub-blocks into
// one working set, decides the boundary kind from the sub-blocks present and
// appends one record of that kind (with, for a nested boundary, its parent
// simulation, shared with earlier boundaries naming the same parent grid).
#include <optional>
#include <string>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "grid/proj_record.hpp"

namespace qel {

class line_reader;

// What the block reads from other modules' cards at the time it is read.
struct bnd_card_env {
    std::string flow_path;  // folder of the card file, with its separator
    std::string mp_file;    // default file of dataset cards
};

// Line limits of the blocks.
inline constexpr int bnd_block_max_lines = 60;

// The working values of one boundary block.
struct bnd_block_values {
    std::string bidfile, bidpath;
    int idcs = -999;
    int strtype = -999;
    std::optional<bnd_kind> kind;  // none: a sub-block that gave no forcing yet
    bool flux_seen = false, wse_seen = false, vel_seen = false, parent_seen = false, tdb_seen = false;
    // discharge
    int qmode = 2;
    float qconst = 0.0f;
    std::string qfile, qpath;
    int qunits = 0;
    float qangle_card = bnd_unset;  // degrees from north
    float convcoef = 0.667f;
    int qorder = 1, qtsiter = 0, qtswidth = 0;
    // water level
    float wseconst = 0.0f;
    float wseoff = 0.0f;
    float wsegradx_card = 0.0f, wsegrady_card = 0.0f;  // east and north
    int wseorder = 2;
    std::string wsefile, wsepath;
    int wsetsiter = 0, wsetswidth = 0, wsessiter = 0, wsesswidth = 0;
    bool wseout = false;
    bool wsecor = true;
    // velocity
    int velorder = 1;
    std::string velfile, velpath;
    int veltsiter = 0, veltswidth = 0, velssiter = 0, velsswidth = 0;
    bool velout = false;
    // constituents
    bool nodalcor = true;
    std::vector<std::string> cname;
    std::vector<float> camp, cphase, cspeed;  // m, rad, rad/h
    float incang_card = bnd_unset;            // degrees from north
    std::string station;
    // parent simulation
    std::string ctlfile, pgridfile, pwsefile, pwsepath, pvelfile, pvelpath;
    double pstartday = bnd_unset, pstarthrs = bnd_unset;
    int pstart_given = parent_start_none;
    proj_record pproj;
    // tidal database
    std::string tdbname, tdbpath;
    std::vector<std::string> tdbcname;
    int tdbssiter = -999, tdbsswidth = -999;
    proj_record tdbproj;

    bnd_block_values() {
        proj_defaults(pproj);
        proj_defaults(tdbproj);
    }
};

// Reads one block after its BOUNDARY_BEGIN card and appends its record.
void bnd_block_read(line_reader& cards, const bnd_card_env& env, bnd_state& bs);

// Sub-block readers, each called after its begin card.
void flux_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b);
void wse_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b);
void vel_block_read(line_reader& cards, const bnd_card_env& env, bnd_block_values& b);
void tidal_block_read(line_reader& cards, bnd_block_values& b);
void harmonic_block_read(line_reader& cards, bnd_block_values& b);
void station_block_read(line_reader& cards, bnd_block_values& b);
void parent_block_read(line_reader& cards, bnd_block_values& b);
void tdb_block_read(line_reader& cards, bnd_block_values& b);

// Completes a parent's grid file from its control file or the other way
// round, and checks that both exist. Fatal when neither is given, an
// extension gives no partner, or a file is missing.
void parent_files_resolve(std::string& grid_file, std::string& control_file);

}  // namespace qel
