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
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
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

// What gives a boundary its forcing: a card or sub-block of one family. A
// block takes the sources of one family only; within it, two sources of one
// role (two water levels, two velocities, two discharges) are refused too,
// and so are two of different variants (a constant level and per-cell
// levels; tidal constituents and harmonics).
enum class bnd_family {
    flux,      // FLUX_CONSTANT, FLUX_CURVE
    series,    // WSE_CONSTANT, WSE_CURVE, WSE_DATA, VEL_DATA
    tide,      // the tidal, harmonic and station sub-blocks; WSE_CONSTITUENTS TIDAL or HARMONIC
    nest,      // WSE_NEST, VEL_NEST, the parent sub-block
    database,  // the tidal-database sub-block; WSE_ or VEL_CONSTITUENTS TIDAL_DATABASE
};
enum class bnd_role {
    discharge,
    level,
    velocity,
    declared,  // names the family only (WSE_NEST, WSE_CONSTITUENTS): may stand beside its source
};
// Variants within a family: 0 fits any; two different non-zero ones clash.
enum : int {
    bnd_variant_any = 0,
    bnd_variant_single = 1,    // one level for the whole string (WSE_CONSTANT)
    bnd_variant_percell = 2,   // per-cell series (WSE_DATA, VEL_DATA)
    bnd_variant_tidal = 1,     // constituents of the table, nodal corrections on
    bnd_variant_harmonic = 2,  // speeds, amplitudes and phases as given
};

struct bnd_source {
    std::string card;  // as written on its line
    long line = 0;
    bnd_family family = bnd_family::flux;
    bnd_role role = bnd_role::level;
    int variant = bnd_variant_any;
};

// A setting of a sub-block given with a value other than its default, and
// the kinds of boundary that use it.
struct bnd_setting {
    std::string card;
    long line = 0;
    std::vector<bnd_kind> used_by;
};

// The working values of one boundary block.
struct bnd_block_values {
    long begin_line = 0;      // the BOUNDARY_BEGIN line
    std::string card_file;    // the card file, for the messages
    std::string name;         // NAME
    std::string string_card;  // CELLSTRING or NODESTRING as written, and its line
    long string_line = 0;
    std::vector<bnd_source> sources;
    std::vector<bnd_setting> settings;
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
    std::string wseoutfile;  // the output series of a nested boundary, never an input's field
    bool wsecor = true;
    // velocity
    int velorder = 1;
    std::string velfile, velpath;
    int veltsiter = 0, veltswidth = 0, velssiter = 0, velsswidth = 0;
    bool velout = false;
    std::string veloutfile;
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

// Notes a source of the boundary's forcing given on the current card line
// (`card` as written). Fatal when it clashes with one given before:
//   "Boundary block with two forcings: <card 1> and <card 2>"
//   "  <card 1> at line <n> of <card file>"
//   "  <card 2> at line <m> of <card file>"
//   "  A boundary takes one forcing: remove one of them"
//   "  Boundary block at line <b> of <card file>"
// (a discharge beside another forcing keeps the first lines "Invalid
// boundary specification" / "  Cannot specify both flux and wse/vel
// conditions" / "  at the same boundary"; a parent sub-block beside another
// forcing "Found conflicing boundary specifications" / "  Parent block
// specification conflicts with the boundary type").
void bnd_source_add(const line_reader& cards, bnd_block_values& b, std::string_view card, bnd_family family,
                    bnd_role role, int variant = bnd_variant_any);

// Notes a setting read from the current card line: when `is_default` it is
// forgotten, otherwise the block's end names it in a warning if the boundary
// is of a kind that does not use it:
//   "<card> is read and not used"
//   "  The boundary of the block at line <b> is a <kind>: it takes no such setting"
//   "  Line <n> of <card file>"
void bnd_setting_note(const line_reader& cards, bnd_block_values& b, std::string_view card, bool is_default,
                      std::initializer_list<bnd_kind> used_by);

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
