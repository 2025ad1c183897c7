/*
 * Turns the projection stored with a grid into codes in a proj_record and two quoted text lines.
 * Control starts in parse_prj_text, which opens the grid file, finds the coordinate group and
 * reads its integer attributes, then hands the WKT string to parse_prj_wkt. That routine cuts
 * names out by fixed offsets from the WKT keywords and, for state-plane systems, looks the zone
 * name up in a table through spcs_name2fips. Lookups signal failure by leaving their output
 * untouched, so callers preset a value or test the returned flag.
 */
#include "grid/prj_text.hpp"

#include <array>
#include <charconv>
#include <vector>

#include "control/text_utils.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// One zone name in upper case with blanks, the form spcs_name2fips gives its key before comparing.
// Both views point at string literals, so they stay valid for the whole run.
struct spcs_name_entry {
    std::string_view name;
    std::string_view code;
};

// The state-plane zone names, in the order they are searched.
// clang-format off
constexpr std::array<spcs_name_entry, 127> spcs_name_table{{
    {"ALASKA ZONE 1", "5001"},
    {"ALASKA ZONE 2", "5002"},
    {"ALASKA ZONE 3", "5003"},
    {"ALASKA ZONE 4", "5004"},
    {"ALASKA ZONE 5", "5005"},
    {"ALASKA ZONE 6", "5006"},
    {"ALASKA ZONE 7", "5007"},
    {"ALASKA ZONE 8", "5008"},
    {"ALASKA ZONE 9", "5009"},
    {"ALASKA ZONE 10", "5010"},
    {"ALABAMA EAST ZONE", "0101"},
    {"ALABAMA WEST ZONE", "0102"},
    {"ARIZONA EAST ZONE", "0201"},
    {"ARIZONA CENTRAL ZONE", "0202"},
    {"ARIZONA WEST ZONE", "0203"},
    {"ARKANSAS NORTH ZONE", "0301"},
    {"ARKANSAS SOUTH ZONE", "0302"},
    {"CALIFORNIA ZONE I", "0401"},
    {"CALIFORNIA ZONE II", "0402"},
    {"CALIFORNIA ZONE III", "0403"},
    {"CALIFORNIA ZONE IV", "0404"},
    {"CALIFORNIA ZONE V", "0405"},
    {"CALIFORNIA ZONE VI", "0406"},
    {"CALIFORNIA ZONE VII", "0407"},
    {"COLORADO NORTH ZONE", "0501"},
    {"COLORADO CENTRAL ZONE", "0502"},
    {"COLORADO SOUTH ZONE", "0503"},
    {"CONNECTICUT", "0600"},
    {"DELAWARE", "0700"},
    {"FLORIDA EAST ZONE", "0901"},
    {"FLORIDA WEST ZONE", "0902"},
    {"FLORIDA NORTH ZONE", "0903"},
    {"GEORGIA EAST ZONE", "1001"},
    {"GEORGIA WEST ZONE", "1002"},
    {"HAWAII ZONE 1", "5101"},
    {"HAWAII ZONE 2", "5102"},
    {"HAWAII ZONE 3", "5103"},
    {"HAWAII ZONE 4", "5104"},
    {"HAWAII ZONE 5", "5105"},
    {"IDAHO EAST ZONE", "1101"},
    {"IDAHO CENTRAL ZONE", "1102"},
    {"IDAHO WEST ZONE", "1103"},
    {"ILLINOIS EAST ZONE", "1201"},
    {"ILLINOIS WEST ZONE", "1202"},
    {"INDIANA EAST ZONE", "1301"},
    {"INDIANA WEST ZONE", "1302"},
    {"IOWA NORTH ZONE", "1401"},
    {"IOWA SOUTH ZONE", "1402"},
    {"KANSAS NORTH ZONE", "1501"},
    {"KANSAS SOUTH ZONE", "1502"},
    {"KENTUCKY NORTH ZONE", "1601"},
    {"KENTUCKY SOUTH ZONE", "1602"},
    {"LOUISIANA NORTH ZONE", "1701"},
    {"LOUISIANA SOUTH ZONE", "1702"},
    {"MAINE EAST ZONE", "1801"},
    {"MAINE WEST ZONE", "1802"},
    {"MARYLAND", "1900"},
    {"MASSACHUSETTS MAINLAND", "2001"},
    {"MASSACHUSETTS ISLAND", "2002"},
    {"MICHIGAN NORTH ZONE", "2111"},
    {"MICHIGAN CENTRAL ZONE", "2112"},
    {"MICHIGAN SOUTH ZONE", "2113"},
    {"MINNESOTA NORTH ZONE", "2201"},
    {"MINNESOTA CENTRAL ZONE", "2202"},
    {"MINNESOTA SOUTH ZONE", "2203"},
    {"MISSISSIPPI EAST ZONE", "2301"},
    {"MISSISSIPPI WEST ZONE", "2302"},
    {"MISSOURI EAST ZONE", "2401"},
    {"MISSOURI CENTRAL ZONE", "2402"},
    {"MISSOURI WEST ZONE", "2403"},
    {"MONTANA", "2500"},
    {"MONTANA NORTH ZONE", "2501"},
    {"MONTANA CENTRAL ZONE", "2502"},
    {"MONTANA SOUTH ZONE", "2503"},
    {"NEBRASKA", "2600"},
    {"NEBRASKA NORTH ZONE", "2601"},
    {"NEBRASKA SOUTH ZONE", "2602"},
    {"NEVADA EAST ZONE", "2701"},
    {"NEVADA CENTRAL ZONE", "2702"},
    {"NEVADA WEST ZONE", "2703"},
    {"NEW HAMPSHIRE", "2800"},
    {"NEW JERSEY", "2900"},
    {"NEW MEXICO EAST ZONE", "3001"},
    {"NEW MEXICO CENTRAL ZONE", "3002"},
    {"NEW MEXICO WEST ZONE", "3003"},
    {"NEW YORK EAST ZONE", "3101"},
    {"NEW YORK CENTRAL ZONE", "3102"},
    {"NEW YORK WEST ZONE", "3103"},
    {"NEW YORK LONG ISLAND ZONE", "3104"},
    {"NORTH DAKOTA NORTH ZONE", "3301"},
    {"NORTH DAKOTA SOUTH ZONE", "3302"},
    {"OHIO NORTH ZONE", "3401"},
    {"OHIO SOUTH ZONE", "3402"},
    {"OKLAHOMA NORTH ZONE", "3501"},
    {"OKLAHOMA SOUTH ZONE", "3502"},
    {"OREGON NORTH ZONE", "3601"},
    {"OREGON SOUTH ZONE", "3602"},
    {"PENNSYLVANIA NORTH ZONE", "3701"},
    {"PENNSYLVANIA SOUTH ZONE", "3702"},
    {"RHODE ISLAND", "3800"},
    {"SOUTH CAROLINA", "3900"},
    {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901"},
    {"SOUTH CAROLINA SOUTH ZONE (NAD27)", "3902"},
    {"SOUTH DAKOTA NORTH ZONE", "4001"},
    {"SOUTH DAKOTA SOUTH ZONE", "4002"},
    {"TENNESSEE", "4100"},
    {"TEXAS NORTH ZONE", "4201"},
    {"TEXAS NORTH CENTRAL ZONE", "4202"},
    {"TEXAS CENTRAL ZONE", "4203"},
    {"TEXAS SOUTH CENTRAL ZONE", "4204"},
    {"UTAH NORTH ZONE", "4301"},
    {"UTAH CENTRAL ZONE", "4302"},
    {"UTAH SOUTH ZONE", "4303"},
    {"VERMONT", "4400"},
    {"VIRGINIA NORTH ZONE", "4501"},
    {"VIRGINIA SOUTH ZONE", "4502"},
    {"WASHINGTON NORTH ZONE", "4601"},
    {"WASHINGTON SOUTH ZONE", "4602"},
    {"WEST VIRGINIA NORTH ZONE", "4701"},
    {"WEST VIRGINIA SOUTH ZONE", "4702"},
    {"WISCONSIN NORTH ZONE", "4801"},
    {"WISCONSIN CENTRAL ZONE", "4802"},
    {"WISCONSIN SOUTH ZONE", "4803"},
    {"WYOMING EAST ZONE", "4901"},
    {"WYOMING EAST CENTRAL ZONE", "4902"},
    {"WYOMING WEST CENTRAL ZONE", "4903"},
    {"WYOMING WEST ZONE", "4904"},
}};
// clang-format on

// The longest WKT text read; a longer attribute is taken as missing.
constexpr int wkt_max_length = 1 << 20;

// Text between two 0-based positions (inclusive); empty when the range is
// empty or leaves the text.
std::string span_text(std::string_view t, std::size_t from, std::size_t to) {
    // The from > to test also covers a name that begins with "_": the caller then passes us - 1,
    // one less than from, and gets an empty text.
    if (from == std::string_view::npos || to == std::string_view::npos || from > to || to >= t.size())
        return {};
    return std::string(t.substr(from, to - from + 1));
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of reading past its end.
bool starts_with(std::string_view t, std::string_view p) {
    return t.substr(0, p.size()) == p;
}

// The integer of the text's first four characters; false when they hold none.
bool read_int4(std::string_view t, int& v) {
    std::string_view s = text_trimmed(t.substr(0, 4));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Four blanks, the preset of an unmatched state-plane code, end here and leave v alone.
    if (s.empty()) return false;
    int out = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must use up all the characters kept: "0901" gives 901, while "17N" is refused
    // because the N is left over.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    v = out;
    return true;
}

}  // namespace

// Prefix matching makes the table order part of the result. "ALASKA ZONE 1" finds 5001 because its
// entry stands before "ALASKA ZONE 10", and the bare "FLORIDA" finds 0901, the first of its three
// zones. Reordering or inserting entries can therefore change the code an abbreviated name gets.
void spcs_name2fips(std::string_view name, std::string& code) {
    std::string copy(name);
    underscores_to_blanks(copy);
    text_upper(copy);
    const std::string_view key = text_trimmed(copy);
    // Without this test an empty key would be a prefix of the first entry and return 5001.
    if (key.empty()) return;  // an empty name names no zone
    for (const spcs_name_entry& e : spcs_name_table) {
        // the entry's name up to the key's length, blank-padded
        if (key.size() <= e.name.size() && e.name.substr(0, key.size()) == key) {
            code = std::string(e.code);
            return;
        }
    }
}

prj_wkt_texts parse_prj_wkt(std::string_view wkt, proj_record& p) {
    prj_wkt_texts t;
    constexpr auto npos = std::string_view::npos;
    // PROJCS["<system>_<zone>",GEOGCS[...
    const std::size_t pc = wkt.find("PROJCS");
    const std::size_t gc = wkt.find("GEOGCS");
    if (pc != npos) {
        const std::size_t name = pc + 8;  // after PROJCS, the bracket and the quote
        const std::size_t us = name < wkt.size() ? wkt.find('_', name) : npos;
        if (us != npos) {
            t.system = span_text(wkt, name, us - 1);
            // The zone ends three places before GEOGCS, skipping the comma and the closing quote.
            // In PROJCS["UTM_Zone_17_North",GEOGCS the name starts at 8, the first "_" is at 11
            // and GEOGCS at 27, so the zone is characters 12 to 24, "Zone_17_North". The offsets
            // count on there being no blanks between these tokens.
            if (gc != npos && gc >= 3) t.zone = span_text(wkt, us + 1, gc - 3);
        }
    }
    if (starts_with(t.system, "UTM")) {
        p.hsystem = 1;
        // "Zone_17_North": the number from the sixth character to the next "_"
        const std::string rest = t.zone.size() > 5 ? t.zone.substr(5) : std::string();
        // With "17_North" the "_" is at 2, so the zone text becomes "17" and the letter at 3
        // decides the hemisphere. Without a "_" the whole rest is the zone and counts as northern.
        const std::size_t end = rest.find('_');
        t.zone = rest.substr(0, end);
        // The npos test has to come first, since npos + 1 wraps to 0 and would examine the first
        // character instead.
        const bool south = end != std::string::npos && end + 1 < rest.size() &&
                           (rest[end + 1] == 'S' || rest[end + 1] == 's');
        int zone = 0;
        // An unreadable number leaves hzone as it was, although hsystem is already set to UTM; the
        // state-plane branch stores 0 instead.
        if (read_int4(t.zone, zone)) p.hzone = south ? -zone : zone;
    } else if (starts_with(t.system, "NAD83") || starts_with(t.system, "NAD27")) {
        // The prefix has served its purpose in the test above, so the text is replaced by the
        // system's name for display. The zone text keeps the name as written; only hzone receives
        // the code.
        t.system = "State Plane";
        p.hsystem = 2;
        // Blanks make a failed lookup recognisable, because spcs_name2fips does not touch code
        // without a match.
        std::string code = "    ";
        spcs_name2fips(t.zone, code);
        int zone = 0;
        p.hzone = read_int4(code, zone) ? zone : 0;  // no match reads as 0
    }
    // DATUM["<datum>",SPHEROID[...
    const std::size_t dt = wkt.find("DATUM");
    const std::size_t sp = wkt.find("SPHEROID");
    // DATUM, its bracket and its quote take seven characters; the end again skips a quote and a
    // comma.
    if (dt != npos && sp != npos && sp >= 3) t.datum = span_text(wkt, dt + 7, sp - 3);
    // The datum comes from this name alone, not from the NAD83 or NAD27 prefix of the system.
    // Other names stay in the text and leave hdatum unchanged.
    if (t.datum == "NAD83" || t.datum == "D_NORTH_AMERICAN_1983") {
        p.hdatum = 1;
        t.datum = "NAD83";
    } else if (t.datum == "NAD27" || t.datum == "D_NORTH_AMERICAN_1927") {
        p.hdatum = 0;
        t.datum = "NAD27";
    }
    return t;
}

void parse_prj_text(grid_geom& g) {
    int status = 0;
    hid_t file = -1;
    ko_open_file(text_trimmed(g.grid_file), readonly, file, status);
    // Nothing in g has been written yet, and there is no open file to close.
    if (status < 0) return;

    // the grid group: the cell-type path without its last two components
    std::string_view path = text_trimmed(g.celltypes_path);
    // "/a/b/c" becomes "/a"; a path with too few components becomes empty.
    for (int k = 0; k < 2; ++k) {
        const std::size_t s = path.rfind('/');
        path = s == std::string_view::npos ? std::string_view() : path.substr(0, s);
    }
    hid_t group = -1, coords = -1;
    // The reset makes an empty path count as a missing group, since the open below is then skipped
    // and the status of the file open would otherwise pass as success.
    status = -1;
    if (!path.empty()) ko_open_group(file, path, group, status);
    if (status >= 0) ko_open_coordinate_group(group, coords, status);

    proj_record& p = g.grid_proj;
    std::string vdatum_text, vunits_text;
    // Only the texts are set here; the codes in g.grid_proj keep their earlier values.
    if (status < 0) {
        g.hproj_text = "\"Local, m\"";
        vdatum_text = "Local";
        vunits_text = "m";
    } else {
        std::string hunits_text;
        int v = 0;
        ko_get_horiz_units(coords, v, status);
        if (status >= 0) {
            hunits_text = v == 0 ? "US ft" : v == 1 ? "Intl ft" : "m";
            // Both kinds of foot share the code for feet, so the distinction survives only in the
            // text. Any value other than 0 or 1 counts as metres, whereas the vertical attributes
            // below are ignored outside 0 to 2.
            p.hunits = v == 0 || v == 1 ? 1 : 2;
        }
        ko_get_vert_units(coords, v, status);
        if (status >= 0 && v >= 0 && v <= 2) {
            vunits_text = v == 0 ? "US ft" : v == 1 ? "Intl ft" : "m";
            p.vunits = v == 2 ? 2 : 1;
        }
        ko_get_vert_datum(coords, v, status);
        if (status >= 0 && v >= 0 && v <= 2) {
            vdatum_text = v == 0 ? "Local" : v == 1 ? "NGVD29" : "NAVD88";
            // The file's 0, 1, 2 map to 9, 8, 7, the places of LOCAL, NGVD29 and NAVD88 in
            // vdatum_names.
            p.vdatum = v == 0 ? 9 : v == 1 ? 8 : 7;
        }
        int version = 1, length = 0;
        ko_get_coord_version(coords, version, status);
        ko_get_wkt_string_size(coords, length, status);
        prj_wkt_texts t;
        // the buffer is sized from the attribute's own length, within a bound
        if (status >= 0 && length >= 0 && length <= wkt_max_length) {
            // The extra zero gives the view built from the bare pointer an end even when the text
            // fills the whole length; a length of 0 still yields a valid one-character buffer.
            std::vector<char> buf(static_cast<std::size_t>(length) + 1, '\0');
            ko_get_wkt(coords, buf, status);
            if (status >= 0) t = parse_prj_wkt(std::string_view(buf.data()), p);
        }
        // Parts that could not be read stay empty but keep their commas, so the line has four
        // fields in either case, such as "NAD83, UTM, 17, m".
        g.hproj_text = "\"" + std::string(text_trimmed(t.datum)) + ", " +
                       std::string(text_trimmed(t.system)) + ", " + std::string(text_trimmed(t.zone)) + ", " +
                       hunits_text + "\"";
    }
    g.vproj_text = "\"" + vdatum_text + ", " + vunits_text + "\"";
    ko_close_file(file, status);
}

}  // namespace qel
