// Sub-blocks of a boundary block for tidal forcing and nesting: tidal
// constituents, harmonics, a tidal station, a parent simulation and a tidal
// database. Nodal factors and equilibrium arguments are not set here: they
// belong to the year of the run start, which is known only once every card
// has been read (bnd_cards_resolve).
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "boundary/bnd_block.hpp"
#include "boundary/bnd_card_values.hpp"
#include "boundary/bnd_subblock_loop.hpp"
#include "boundary/tdb_harmonics.hpp"
#include "boundary/tide_table.hpp"
#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/io_error.hpp"
#include "control/line_reader.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "control/time_calendar.hpp"
#include "control/unit_conversion.hpp"
#include "grid/projection_blocks.hpp"

namespace qel {

using namespace bnd_detail;

namespace {

// Fills the working constituents from table positions with amplitudes (m)
// and phases (rad) given per position; speeds from the table.
void constituents_from_table(const std::vector<int>& list, const std::array<float, ntide_const>& amp,
                             const std::array<float, ntide_const>& phase, bnd_block_values& b) {
    // Shared last step of the tidal and station blocks. The table supplies names and speeds, the
    // caller amplitudes and phases already in m and rad, so nothing but the speed is converted
    // here.
    const tide_table t = tide_const_table(0);
    // The four vectors are parallel, one entry per constituent, and are emptied together so that a
    // repeated block replaces the earlier constituents instead of adding to them.
    b.cname.clear();
    b.camp.clear();
    b.cphase.clear();
    b.cspeed.clear();
    for (int k : list) {
        // Positions in the list count from 1, the arrays from 0: position 1 reads element 0. A
        // position of 0 would wrap to a huge index, so callers must pass valid ones.
        const std::size_t i = static_cast<std::size_t>(k - 1);
        b.cname.push_back(const_name(t.name[i]));
        b.camp.push_back(amp[i]);
        b.cphase.push_back(phase[i]);
        // Table speeds are in degrees and the working ones in radians: a speed of 30 becomes about
        // 0.5236.
        b.cspeed.push_back(t.speed[i] * deg2rad_f);
    }
}

// A unit word of a constituent block, cut to six characters; one that is
// unknown, or not of the family of `target`, ends the run naming the line.
std::string unit_text(line_reader& cards, std::string_view target) {
    // The text is returned unconverted; the caller looks up its factor once the block has ended.
    std::string unit = card_text(cards, 6);
    card_check_unit(cards, unit, target);
    return unit;
}

}  // namespace

// Reads constituents named in the table. Values are stored by table position as written on the
// cards and converted after the block ends, so a unit card may stand before or after the lines it
// applies to; the last one given holds for the whole block.
void tidal_block_read(line_reader& cards, bnd_block_values& b) {
    b.kind = bnd_kind::tide;
    // Units in force when the block has no unit card.
    std::string amp_unit = "m", phase_unit = "deg";
    // Keeps the order of the cards, while amp and phase are indexed by table position; the working
    // constituents come out in card order.
    std::vector<int> list;
    std::array<float, ntide_const> amp{}, phase{};
    constituent_lines given;
    // Taken before the block is read, because afterwards the reader stands at its end and the
    // check on an empty block needs the place where it began.
    const std::string begin_where = card_location(cards);
    const sub_block_unknown unknown = read_sub_block(cards, "TIDAL_CONSTITUENTS_BEGIN", 10, {"TIDAL_CONSTITUENTS_END", "TIDAL_END", "END"},
                   [&](const std::string& t) {
                       if (t == "AMPLITUDE_UNITS") {
                           amp_unit = unit_text(cards, "m");
                       } else if (t == "PHASE_UNITS") {
                           phase_unit = unit_text(cards, "rad");
                       } else if (is_one_of(t, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
                           card_read_real(cards, "deg", "deg", b.incang_card);
                       } else if (t == "CONSTITUENT") {
                           // The line is parsed again from its start, so the first value read is
                           // the card name itself and the constituent name is the second.
                           const std::string line = reread_card_line(cards);
                           free_reader r(line);
                           std::string name, cn;
                           float a = 0.0f, p = 0.0f;
                           // Only the two words are read at first, so that a missing name and
                           // missing numbers get different messages.
                           r.read(name, cn);
                           if (r.status() != read_status::ok || r.values_read() < 2)
                               card_value_error(cards, line, "  Missing constituent name");
                           // A name outside the table, or one given twice,
                           // would change the tide without a word.
                           const int k = constituent_index(cards, cn);
                           given.add(cards, const_name(cn), "Tidal constituent");
                           // The same reader carries on behind the name and its count runs on:
                           // card name, constituent, amplitude and phase make the 4 tested below.
                           r.read(a, p);
                           card_line_read(cards, r);
                           if (r.status() != read_status::ok || r.values_read() < 4)
                               card_value_error(cards, line, "  Missing or unreadable amplitude and phase");
                           refuse_left_over(cards, line, r.rest_of_line(), "the amplitude and phase");
                           // Tested in the unit of the card; zero is accepted. A negative
                           // amplitude would amount to a phase shift of half a turn.
                           card_check_range(cards, "CONSTITUENT amplitude", a, card_range::at_least(0.0));
                           amp[static_cast<std::size_t>(k - 1)] = a;
                           phase[static_cast<std::size_t>(k - 1)] = p;
                           list.push_back(k);
                       } else {
                           // Tells read_sub_block that the card is not one of this block; handled
                           // cards reach the true below.
                           return false;
                       }
                       return true;
                   });
    // Comes before the conversion, with the unknown cards met in the block, so that a block
    // without constituents is dealt with here rather than passed on as an empty tide.
    require_constituents(unknown, list.size(), begin_where);
    // Factors from the units of the cards to m and rad. With amplitudes in cm, 50 becomes 0.5;
    // with the default degrees, a phase of 90 becomes about 1.5708.
    float fa = 1.0f, fp = 1.0f;
    unitconv_factor(amp_unit, "m", fa);
    unitconv_factor(phase_unit, "rad", fp);
    // Positions that no card named hold zero and stay zero; only those in the list are copied out
    // below.
    for (std::size_t i = 0; i < ntide_const; ++i) {
        amp[i] *= fa;
        phase[i] *= fp;
    }
    constituents_from_table(list, amp, phase, b);
}

// Like tidal_block_read, but each line brings its own speed and no table is consulted. The values
// therefore go into vectors in card order instead of arrays by table position.
void harmonic_block_read(line_reader& cards, bnd_block_values& b) {
    b.kind = bnd_kind::tide;
    // Only the angle part of the speed has a unit card; the time it is counted per is not
    // converted.
    std::string amp_unit = "m", phase_unit = "deg", speed_unit = "deg";
    std::vector<float> speed, amp, phase;
    constituent_lines given;
    const std::string begin_where = card_location(cards);
    const sub_block_unknown unknown = read_sub_block(cards, "HARMONIC_CONSTITUENTS_BEGIN", 20,
                   {"HARMONIC_CONSTITUENTS_END", "HARMONIC_END", "END"}, [&](const std::string& t) {
                       if (t == "AMPLITUDE_UNITS") {
                           amp_unit = unit_text(cards, "m");
                       } else if (t == "PHASE_UNITS") {
                           phase_unit = unit_text(cards, "rad");
                       } else if (t == "SPEED_UNITS") {
                           speed_unit = unit_text(cards, "rad");
                       } else if (is_one_of(t, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
                           card_read_real(cards, "deg", "deg", b.incang_card);
                       } else if (is_one_of(t, {"HARMONIC", "CONSTITUENT"})) {
                           const std::string line = reread_card_line(cards);
                           free_reader r(line);
                           std::string name;
                           float s = 0.0f, a = 0.0f, p = 0.0f;
                           // Four values in one read: the card name, then speed, amplitude and
                           // phase.
                           r.read(name, s, a, p);
                           card_line_read(cards, r);
                           std::string speed_text;
                           {
                               free_reader w(line);
                               // Both reads go to the same string, so the card name is overwritten
                               // by the second word. For the line HARMONIC 28.50 0.4 90 the string
                               // ends as 28.50, the speed as the user typed it.
                               w.read(speed_text, speed_text);
                           }
                           if (r.status() != read_status::ok || r.values_read() < 4)
                               card_value_error(cards, line,
                                                "  Missing or unreadable speed, amplitude and phase");
                           refuse_left_over(cards, line, r.rest_of_line(), "the speed, amplitude and phase");
                           card_check_range(cards, std::string(t) + " amplitude", a,
                                            card_range::at_least(0.0));
                           // Duplicates are judged by the number, not by its spelling: 30 and 30.0
                           // parse to the same value and give the same key. The typed text is
                           // passed along beside it.
                           given.add(cards, number_text(s, 9), "Harmonic speed", speed_text);
                           speed.push_back(s);
                           amp.push_back(a);
                           phase.push_back(p);
                       } else {
                           return false;
                       }
                       return true;
                   });
    require_constituents(unknown, speed.size(), begin_where);
    float fa = 1.0f, fp = 1.0f, fs = 1.0f;
    unitconv_factor(amp_unit, "m", fa);
    unitconv_factor(phase_unit, "rad", fp);
    unitconv_factor(speed_unit, "rad", fs);
    // Harmonics have no names, but cname must stay as long as the other three vectors, so it is
    // filled with empty strings.
    b.cname.assign(speed.size(), std::string());
    b.camp.clear();
    b.cphase.clear();
    b.cspeed.clear();
    // Converted only now, when the last unit card is known. With the default units a line with
    // speed 30, amplitude 0.4 and phase 90 becomes 0.5236, 0.4 and 1.5708.
    for (std::size_t j = 0; j < speed.size(); ++j) {
        b.camp.push_back(amp[j] * fa);
        b.cphase.push_back(phase[j] * fp);
        b.cspeed.push_back(speed[j] * fs);
    }
}

namespace {

// The first five values of a station line: sequence number, name, id,
// latitude, longitude. False when they cannot be read.
struct station_head {
    std::string name;
    int id = 0;
    float lat = 0.0f, lon = 0.0f;
};

// Checks the head alone; the values behind it are left for station_block_read, which parses the
// chosen line a second time.
bool read_station_head(const std::string& line, station_head& h) {
    free_reader r(line);
    int seq = 0;
    r.read(seq, h.name, h.id, h.lat, h.lon);
    return r.status() == read_status::ok && r.values_read() == 5;
}

// Works on a trimmed copy, so names can be compared without regard to case or outer blanks while
// the originals keep their spelling.
std::string lower(std::string_view s) {
    std::string t(text_trimmed(s));
    text_lower(t);
    return t;
}

[[noreturn]] void station_failed(const std::string& file, const std::string& why) {
    diag_error("Problem reading Station Constituents", "  " + why, "  Station database: " + file);
}

}  // namespace

// Takes the tide from one line of a station database. The cards are collected first and the file
// is searched after the block ends, since the id, name, position and database cards may come in
// any order. The chosen line is then read in full and its constituents selected.
void station_block_read(line_reader& cards, bnd_block_values& b) {
    b.kind = bnd_kind::tide;
    std::string name, db_name = "station_database.txt", db_path;
    // Zero stands for no id given; the search uses an id only from 1 upwards.
    int id = 0;
    float lon = bnd_unset, lat = bnd_unset;
    // Kept apart from the list itself, because a CONSTITUENTS card switches off the amplitude
    // threshold used further down.
    bool have_list = false;
    std::vector<std::string> wanted;
    read_sub_block(cards, "TIDAL_STATION_BEGIN", 10, {"TIDAL_STATION_END", "STATION_END", "END"},
                   [&](const std::string& t) {
                       if (is_one_of(t, {"DATABASE_NAME", "STATION_DATABASE"})) {
                           db_name = card_text(cards, 100);
                       } else if (t == "DATABASE_PATH") {
                           db_path = card_text(cards, 100);
                       } else if (is_one_of(t, {"STATION_NAME", "NAME"})) {
                           name = card_text(cards, 100);
                       } else if (is_one_of(t, {"STATION_ID", "ID", "ID_NUMBER"})) {
                           id = card_int(cards);
                       } else if (t == "LONGITUDE") {
                           lon = card_float(cards);
                           card_check_range(cards, t, lon, card_range::between(-360.0, 360.0));
                       } else if (t == "LATITUDE") {
                           lat = card_float(cards);
                           card_check_range(cards, t, lat, card_range::between(-90.0, 90.0));
                       } else if (t == "CONSTITUENTS") {
                           wanted = card_name_list(cards);
                           have_list = true;
                           // Every name of the list is a table constituent,
                           // named once.
                           constituent_lines listed;
                           for (const std::string& w : wanted) {
                               // Called for its check alone; the position is looked up again when
                               // the list is turned into table positions.
                               constituent_index(cards, w);
                               listed.add(cards, w, "Tidal constituent");
                           }
                       } else if (is_one_of(t, {"INCIDENT_ANGLE", "INCIDENT_DIRECTION"})) {
                           card_read_real(cards, "deg", "deg", b.incang_card);
                       } else {
                           return false;
                       }
                       return true;
                   });

    // The database file: its folder followed directly by its name.
    const std::string file = std::string(text_trimmed(db_path)) + std::string(text_trimmed(db_name));
    refuse_not_regular(file, "tidal station database");
    std::error_code ec;
    // With the error code the test does not throw: a missing file simply gives false and ends in
    // the message below.
    if (!std::filesystem::is_regular_file(file, ec))
        diag_error("Could not open the tidal station database: " + file);
    // A position needs both coordinates; one alone does not start a nearest-station search. The
    // tolerance avoids an exact comparison with the unset mark.
    const bool by_position = std::fabs(lon - bnd_unset) > 0.001f && std::fabs(lat - bnd_unset) > 0.001f;
    // Stays empty until a station is accepted, which is how the test after the search knows that
    // nothing matched.
    std::string chosen_line;
    station_head chosen;
    try {
        line_reader in(file);
        // Three header lines come before the first station and are skipped unread, but they must
        // exist.
        for (int k = 1; k <= 3; ++k)
            if (!in.next())
                diag_error("Could not read the tidal station database: " + file, "  Missing header lines");
        // Far larger than any distance in degrees between valid coordinates, so the first station
        // read becomes the first candidate.
        double best = 1.0e6;
        // At most 1000 stations are looked at. The count is tested before the next line is
        // fetched.
        for (int n = 1; n <= 1000 && in.next(); ++n) {
            station_head h;
            // The first line without a readable head ends the station list; it is not skipped. A
            // nearest station found up to there still counts.
            if (!read_station_head(in.line(), h)) break;
            bool take = false;
            // An id outranks a name and a name outranks a position; a lower one is ignored when a
            // higher one is given. With none of the three, no line is taken and the search ends
            // without a station.
            if (id >= 1) {
                take = h.id == id;
            } else if (!text_trimmed(name).empty()) {
                take = lower(h.name) == lower(name);
            } else if (by_position) {
                // Plain distance in degrees, formed in double: a station 0.3 away in longitude and
                // 0.4 in latitude is at 0.5.
                const double d = std::sqrt(static_cast<double>(lon - h.lon) * (lon - h.lon) +
                                           static_cast<double>(lat - h.lat) * (lat - h.lat));
                // The strict comparison keeps the earlier of two stations at equal distance.
                if (d < best) {
                    best = d;
                    chosen_line = in.line();
                    chosen = h;
                }
                // The nearest station is known only after the last line, so the search goes on,
                // whereas an id or a name stops at its first match below.
                continue;
            }
            if (take) {
                chosen_line = in.line();
                chosen = h;
                break;
            }
        }
    } catch (const io_error&) {
        diag_error("Could not read the tidal station database: " + file);
    }
    if (chosen_line.empty()) station_failed(file, "No station matches the station block");

    // The whole station line: head, then phase (deg) and amplitude (m) of
    // each table constituent.
    std::array<float, 2 * ntide_const> pa{};
    {
        free_reader r(chosen_line);
        int seq = 0;
        // A throwaway copy: the head is already in chosen and is read again only to move the
        // reader on to the constituent values.
        station_head h;
        r.read(seq, h.name, h.id, h.lat, h.lon);
        r.read(std::span<float>(pa));
        // The count covers both reads, five head values and two for each table constituent. A line
        // cut short anywhere is refused, even if the missing constituents were not asked for.
        if (r.status() != read_status::ok || r.values_read() != 5 + 2 * ntide_const)
            station_failed(file,
                           "Station line of " + std::string(text_trimmed(chosen.name)) + " is incomplete");
    }
    // When the station was found by id or position, its name comes from the database, replacing
    // even a name given beside an id. When it was found by name, the spelling of the card is kept.
    if (id >= 1 || text_trimmed(name).empty()) name = chosen.name;
    b.station = std::string(text_trimmed(name));

    std::array<float, ntide_const> amp{}, phase{};
    for (std::size_t k = 0; k < ntide_const; ++k) {
        // Each constituent takes two neighbouring values, phase before amplitude: the first uses
        // elements 0 and 1, the second 2 and 3. Only the phase needs converting.
        phase[k] = pa[2 * k] * deg2rad_f;
        amp[k] = pa[2 * k + 1];
        // Tested for the whole table, before the selection, so a negative amplitude counts even
        // for a constituent that would not be used.
        if (amp[k] < 0.0f)
            tide_amplitude_negative(file, amp[k],
                                    "  Station " + b.station + ", constituent " +
                                        std::string(text_trimmed(tide_const_table(2000).name[k])));
    }
    // With a CONSTITUENTS card the tide follows its order and keeps even very small amplitudes;
    // without one it follows the table order and drops the negligible ones.
    std::vector<int> list;
    if (have_list) {
        // Every name was found in the table when the list was read.
        for (const std::string& w : wanted)
            if (const int k = tide_const_index(w); k > 0) list.push_back(k);
    } else {
        // The threshold is one millimetre: an amplitude of 0.0008 m is left out, one of 0.002 m is
        // used.
        for (int k = 1; k <= ntide_const; ++k)
            if (amp[static_cast<std::size_t>(k - 1)] >= 0.001f) list.push_back(k);
    }
    constituents_from_table(list, amp, phase, b);
}

// Collects the files, start time and projection of a parent simulation. Cards act in the order
// they come, so where two set the same value the later one holds. The boundary kind is not touched
// here.
void parent_block_read(line_reader& cards, bnd_block_values& b) {
    // Both serve the dataset cards only and are handed over as they stand at that moment, so the
    // control and parameter file cards must come before the dataset cards that rely on them.
    std::string params_file, search_folder;
    read_sub_block(
        cards, "PARENT_BEGIN", 10, {"PARENT_END", "PARENT_SIMULATION_END", "END"}, [&](const std::string& t) {
            if (is_one_of(t, {"CONTROL_FILE", "PARENT_CONTROL_FILE", "PARENT_CTL_FILE", "CTL_FILE"})) {
                b.ctlfile = card_text(cards, 200);
                // The folder of the control file becomes the search folder for the datasets.
                search_folder = split_path(b.ctlfile).folder;
            } else if (is_one_of(t, {"GRID_FILE", "PARENT_GRID_FILE"})) {
                b.pgridfile = card_text(cards, 200);
            } else if (is_one_of(t, {"PARAMS_FILE", "PARAMETERS_FILE", "PARENT_PARAMETERS_FILE"})) {
                params_file = card_text(cards, 200);
            } else if (is_one_of(t, {"SOL_FILE", "SOLUTION_FILE"})) {
                b.pwsefile = card_text(cards, 200);
                // One solution file serves levels and velocities alike. A velocity file card after
                // it replaces only the velocity part; a solution file card after a velocity file
                // card replaces both.
                b.pvelfile = b.pwsefile;
            } else if (is_one_of(t, {"WSE_FILE", "PARENT_WSE_FILE", "WSE_OUT_FILE", "WSE_SOL_FILE"})) {
                b.pwsefile = card_text(cards, 200);
            } else if (is_one_of(t, {"VEL_FILE", "PARENT_VEL_FILE", "VEL_OUT_FILE", "VEL_SOL_FILE"})) {
                b.pvelfile = card_text(cards, 200);
            } else if (is_one_of(t, {"WSE_SOLUTION", "WSE_DATASET"})) {
                card_read_dataset(cards, params_file, search_folder, b.pwsefile, b.pwsepath);
            } else if (is_one_of(t, {"VEL_SOLUTION", "VEL_DATASET"})) {
                card_read_dataset(cards, params_file, search_folder, b.pvelfile, b.pvelpath);
            } else if (is_one_of(t, {"STARTING_DATE_TIME", "START_DATE_TIME", "PARENT_STARTING_DATE_TIME"})) {
                int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
                card_read_date(cards, y, mo, d, h, mi, s);
                b.pstartday = julian_date(y, mo, d, h, mi, s);
                // Records which form of the start was given, a date or an offset in hours. Both
                // values have their own field, and this mark follows the later card.
                b.pstart_given = parent_start_date;
            } else if (is_one_of(t, {"RELATIVE_START_TIME", "REFERENCE_TIME", "PARENT_STARTING_TIME"})) {
                float hrs = 0.0f;
                card_read_real(cards, "hrs", "hrs", hrs);
                b.pstarthrs = hrs;
                b.pstart_given = parent_start_offset;
            } else if (is_one_of(t, {"TEMPORAL_INTERPOLATION_ORDER", "ORDER", "ORDER_INTERP"})) {
                b.wseorder = card_clamp_count(cards, t, card_int(cards), 1, 3);
            } else if (is_one_of(t, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
                horiz_proj_block2(cards, b.pproj);
            } else {
                return false;
            }
            return true;
        });
}

// Stores the settings of a tidal database: constituents, name, folder, projection and smoothing.
// No database file is opened here, and the boundary kind is left as it is.
void tdb_block_read(line_reader& cards, bnd_block_values& b) {
    read_sub_block(cards, "TIDAL_DATABASE_BEGIN", 10, {"TIDAL_DATABASE_END", "DATABASE_END", "END"},
                   [&](const std::string& t) {
                       if (t == "CONSTITUENTS") {
                           b.tdbcname = card_name_list(cards);
                       } else if (is_one_of(t, {"TIDAL_DATABASE_NAME", "DATABASE_NAME", "NAME"})) {
                           // The databases the set-up reads, known by the
                           // beginning of their names (FES by three letters).
                           static constexpr card_word databases[] = {{"EC2001", 1, 6},
                                                                     {"ENPAC2003", 2, 9},
                                                                     {"LEPROVOST", 3, 9},
                                                                     {"FES952", 4, 3},
                                                                     {"FES2004", 4, 3}};
                           // Ten characters are enough, as at most nine are compared.
                           b.tdbname = card_text(cards, 10);
                           // Called for its check; the code it finds is not kept, and b.tdbname
                           // holds the text of the card. Both FES entries compare three letters
                           // and share code 4, so any name beginning with FES passes.
                           card_word_code(cards, t, b.tdbname, databases);
                       } else if (is_one_of(t, {"TIDAL_DATABASE_PATH", "DATABASE_PATH", "PATH"})) {
                           // The folder always ends in a separator.
                           b.tdbpath = card_text(cards, 200);
                           // Either kind of slash counts as a separator, so data becomes data/ and
                           // data/ stays as it is. An empty folder stays empty; adding a slash
                           // would turn it into the root folder.
                           if (!b.tdbpath.empty() && b.tdbpath.back() != '/' && b.tdbpath.back() != '\\')
                               b.tdbpath += '/';
                       } else if (is_one_of(t, {"HORIZONTAL_PROJECTION_BEGIN", "HORIZ_PROJ_BEGIN"})) {
                           horiz_proj_block2(cards, b.tdbproj);
                       } else if (is_one_of(t, {"SPACE_SMOOTH_ITER", "SPACE_SMOOTH_ITERATIONS",
                                                "SPACIAL_SMOOTHING_ITERATIONS", "SMOOTHING_ITERATIONS",
                                                "SMOOTH_ITERATIONS", "SMOOTHING_ITER"})) {
                           // INT_MIN as the lower bound leaves small and negative counts alone;
                           // only the upper limit can act.
                           b.tdbssiter =
                               card_clamp_count(cards, t, card_int(cards), INT_MIN, card_iterations_limit);
                       } else if (is_one_of(t, {"SPACE_SMOOTH_WIDTH", "SPACAIAL_SMOOTHING_WIDTH",
                                                "SMOOTHING_WIDTH", "SMOOTH_WIDTH"})) {
                           b.tdbsswidth = card_smooth_width(cards, t, card_int(cards));
                       } else {
                           return false;
                       }
                       return true;
                   });
}

}  // namespace qel
