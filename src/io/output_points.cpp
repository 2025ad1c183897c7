/*
 * Turns the observation and save-point cards into lists of cells, names and coordinates, and works
 * out which multiple of an output interval a step records. Two constant tables supply the names,
 * units and group keywords, and a row's position in its table ties it to the matching array
 * element of the caller. savept_defaults has to run before points are added, since it resets each
 * group. The card reader and the block reader each gather one point, check its group words and
 * pass it to add_save_point, which files it under the groups named. The two schedule functions
 * keep no state: the caller holds the next multiple.
 */
#include "io/output_points.hpp"

#include <algorithm>
#include <cmath>

#include "control/card_readers.hpp"
#include "control/free_reader.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// One observation kind: read_obs_cell_list copies the name and the variables into the obs_group
// and takes nvars from the length of vars.
struct obs_kind_def {
    const char* name;
    std::vector<const char*> vars;
};

// Indexed by kind - 1, so the order of the rows is tied to the kind numbers: kind 3 takes the
// third row, Transport, with its five variables.
const std::array<obs_kind_def, n_obs_kinds> obs_kinds = {{
    {"Time_Series", {"u", "v", "eta", "velpro"}},
    {"Flow_Rate", {"Qx", "Qy"}},
    {"Transport", {"Csus", "qtx", "qty", "sal", "Csuspro"}},
    {"Bed_Composition", {"bed"}},
}};

struct savept_var_def {
    const char* name;
    const char* units;
    // Components per point, copied to var_ncomp: 2 for uv, 1 for eta.
    int ncomp;
};

struct savept_group_def {
    const char* name;
    std::vector<savept_var_def> vars;
    std::vector<const char*> keywords;
};

// Row a describes groups[a] in savept_defaults and add_save_point, so reordering rows moves points
// to another slot. add_save_point stops at the first row that holds a keyword, so a word belongs
// in one row only.
const std::array<savept_group_def, n_savept_groups> savept_defs = {{
    {"HYDRO",
     {{"eta", "m", 1}, {"uv", "m/sec", 2}, {"flux", "m^2/sec", 2}, {"totdep", "m", 1}},
     {"HYDRO", "FLOW"}},
    {"SEDIMENT",
     {{"susp_conc", "kg/m^3", 1},
      {"trans", "kg/m/sec", 2},
      {"susp_epsv", "m^2/sec", 1},
      {"susp_beta", "-", 1}},
     {"SEDIMENT", "SED"}},
    {"SALINITY", {{"salt", "ppt", 1}}, {"SALINITY", "SAL", "SALT"}},
    {"WAVES",
     {{"height", "m", 1}, {"period", "sec", 1}, {"hgt-vec", "m", 2}, {"diss", "N/m/s", 1}},
     {"WAVE", "WAVES"}},
    {"Morhology", {{"depth", "m", 1}, {"morph", "m", 1}}, {"MORPH", "MORPHOLOGY"}},
}};

// Keeps the first `width` characters; a shorter string comes back unchanged, without padding.
std::string cut(std::string s, std::size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

// The group keywords of the save points, exact and case-sensitive.
const std::vector<card_word>& savept_keyword_words() {
    // Built once, on the first call, from savept_defs, so a keyword added to the table is accepted
    // here and matched in add_save_point alike. The code is the row number from 1: SALINITY, SAL
    // and SALT all give 3.
    static const std::vector<card_word> words = [] {
        std::vector<card_word> w;
        for (std::size_t a = 0; a < savept_defs.size(); ++a)
            for (const char* k : savept_defs[a].keywords) w.push_back({k, static_cast<int>(a) + 1});
        return w;
    }();
    return words;
}

// The group keywords read from the current card line: a word beginning "!"
// or "#" begins a comment, which ends them; a word that is no group keyword
// ends the run naming it and the line.
void check_savept_keywords(const line_reader& cards, std::string_view card,
                           std::array<std::string, 5>& keywords) {
    // Stays set for the remaining slots once a comment begins: HYDRO, !old, SAL leaves HYDRO
    // alone, and the other two are cleared.
    bool comment = false;
    for (std::string& kw : keywords) {
        comment = comment || kw.starts_with('!') || kw.starts_with('#');
        if (comment) kw.clear();
        if (text_len_trim(kw) == 0) continue;
        card_word_code(cards, card, kw, savept_keyword_words());
    }
}

// The first item of a line as text.
std::string first_item(const std::string& line) {
    free_reader r(line);
    std::string w;
    r.read(w);
    return std::string(text_trimmed(w));
}

// An end card of an observation list: those the output cards claim, or the
// begin card as written with its _BEGIN turned into _END.
bool is_obs_end_card(std::string_view w, std::string_view begin) {
    for (std::string_view e :
         {"ELEV_OBS_CELLS_END", "FLOW_OBS_CELLS_END", "Q_TRANS_OBS_CELLS_END", "BED_OBS_CELLS_END", "END"})
        if (w == e) return true;
    // The ends_with test comes first because it proves that `begin` has at least 6 characters, so
    // size() - 6 cannot wrap. ELEV_OBS_CELLS_BEGIN (20 characters) matches ELEV_OBS_CELLS_END
    // (18).
    return begin.ends_with("_BEGIN") && w.size() + 2 == begin.size() &&
           w == std::string(begin.substr(0, begin.size() - 6)) + "_END";
}

// The ids after the first on a line of an observation list ("150 160 170"):
// each is taken, up to max_obs_cells; a 0 ends the list. Text after them
// that is not a comment is named, as are ids past the limit. False when
// the list ends on this line.
bool more_cells_of_line(const line_reader& cards, free_reader& r, std::string_view block,
                        std::vector<int>& ids) {
    const auto comment = [](const std::string& t) { return t.starts_with('!') || t.starts_with('#'); };
    for (;;) {
        const std::string rest(text_trimmed(r.rest_of_line()));
        if (rest.empty() || comment(rest)) return true;
        // An ok status alone does not prove that a number was stored, so the count before the read
        // is kept to tell a null value from an id.
        const int before = r.values_read();
        int id = 0;
        if (r.read(id) != read_status::ok) {
            diag_warning(std::string(block) + ": text after the cell ids is ignored: " + rest,
                         card_location(cards));
            return true;
        }
        if (r.ended_by_slash()) {
            // Ids after a "/" would be dropped without a word.
            if (const std::string after(text_trimmed(r.rest_of_line())); !after.empty() && !comment(after))
                diag_error(std::string(block) + ": a \"/\" stands among the cell ids: \"" + after +
                               "\" after it would not be read",
                           "  Separate the ids by blanks or commas", card_location(cards));
            return true;
        }
        if (r.values_read() == before) {  // a null value
            // A null value that leaves the rest of the line as it was would be met again on each
            // pass; returning here keeps the loop from running forever.
            if (std::string(text_trimmed(r.rest_of_line())) == rest) return true;
            continue;
        }
        if (id == 0) {
            const std::string after(text_trimmed(r.rest_of_line()));
            if (!after.empty() && !comment(after))
                diag_warning(
                    std::string(block) + ": the cell id 0 ends the list; text after it is ignored: " + after,
                    card_location(cards));
            return false;
        }
        // Tested after the read and before the push, so a line that ends exactly at the limit
        // gives no warning, and `id` is the first one left out.
        if (static_cast<int>(ids.size()) >= max_obs_cells) {
            diag_warning(std::string(block) + " lists more than " + std::to_string(max_obs_cells) +
                             " cells: those from " + std::to_string(id) + " on are not taken",
                         "  Not taken: " + rest, card_location(cards));
            return false;
        }
        ids.push_back(id);
    }
}

}  // namespace

bool point_record_due(long long& next, double every, const output_clock& clock, double& at) {
    // Written as a negation so that a NaN interval is turned away along with zero and negative
    // ones.
    if (!(every > 0.0)) return false;
    const double reach = clock.secs + clock.reach;
    if (!(static_cast<double>(next) * every < reach)) return false;
    // The quotient gives a first guess and the loop steps it down while it is not strictly below
    // the reach, which also covers rounding in the division. With every = 10, next = 1 and a reach
    // of 30.5, k is 3, `at` is 30 and next becomes 4; multiples 1 and 2 are passed over. With a
    // reach of exactly 30, k drops to 2.
    long long k = std::max(next, static_cast<long long>(std::floor(reach / every)));
    while (k > next && !(static_cast<double>(k) * every < reach)) --k;
    at = static_cast<double>(k) * every;
    next = k + 1;
    return true;
}

long long point_record_from(double every, double limit_hrs, double (*shown)(double secs)) {
    if (!(every > 0.0) || !(limit_hrs > 0.0)) return 0;
    // Starts two multiples low, but not below 0, because the time as shown may be rounded up to
    // the limit; the loop then climbs to the first that qualifies. For 1 h and every = 600 s it
    // starts at 4 and, with unrounded hours, stops at 6. `shown` must grow with its argument, or
    // the loop does not end.
    long long k = std::max(0LL, static_cast<long long>(std::floor(limit_hrs * 3600.0 / every)) - 2);
    while (shown(static_cast<double>(k) * every) < limit_hrs) ++k;
    return k;
}

void savept_defaults(std::array<savept_group, n_savept_groups>& groups) {
    for (std::size_t a = 0; a < groups.size(); ++a) {
        savept_group& g = groups[a];
        // Wipes points, interval, next_record and the on flag too, so anything set on the group
        // earlier is lost.
        g = savept_group{};
        g.name = savept_defs[a].name;
        for (const savept_var_def& v : savept_defs[a].vars) {
            g.var_names.emplace_back(v.name);
            g.var_units.emplace_back(v.units);
            g.var_ncomp.push_back(v.ncomp);
        }
        g.nvars = static_cast<int>(g.var_names.size());
        g.var_files.assign(g.var_names.size(), std::string());
    }
}

void read_obs_cell_list(line_reader& cards, int kind, std::array<obs_group, n_obs_kinds>& obs,
                        bool& obs_cells_on) {
    obs_group& o = obs[static_cast<std::size_t>(kind - 1)];
    const obs_kind_def& def = obs_kinds[static_cast<std::size_t>(kind - 1)];
    o.name = def.name;
    o.on = true;
    o.var_names.assign(def.vars.begin(), def.vars.end());
    o.nvars = static_cast<int>(o.var_names.size());

    // A repeated begin card starts the kind's list afresh.
    const std::string block = block_begin_word(cards, "ELEV_OBS_CELLS_BEGIN");
    std::vector<int> ids;
    std::string line;
    // The size is tested before next(), so once the list is full no further line is taken from the
    // cards.
    while (static_cast<int>(ids.size()) < max_obs_cells && cards.next(line)) {
        if (text_len_trim(line) == 0) continue;
        free_reader r(line);
        int id = 0;
        // values_read() must be 1 as well, since a null first item can read as ok without giving
        // an id.
        if (r.read(id) != read_status::ok || r.values_read() != 1) {
            // Normally the end card; any other word ends the list too, and is named.
            const std::string w = first_item(line);
            if (!is_obs_end_card(w, block) && !w.starts_with('!') && !w.starts_with('#'))
                diag_warning(block_card_unknown_line(w, block) + "; the list of cells ends there",
                             card_location(cards));
            break;
        }
        if (id == 0) {
            // Puts the line back, so that the card loop reads it as its next card.
            cards.backspace();
            break;
        }
        ids.push_back(id);
        if (!more_cells_of_line(cards, r, block, ids)) break;
    }
    o.ncells = static_cast<int>(ids.size());
    o.cells = std::move(ids);
    // Shared by the observation kinds, so it is only ever set here; a kind with an empty list
    // leaves it as it was.
    if (o.ncells >= 1) obs_cells_on = true;
}

void add_save_point(std::array<savept_group, n_savept_groups>& groups, std::string_view name, int cell,
                    float x, float y, std::array<std::string, 5>& keywords, bool& save_points_on,
                    bool xy_given) {
    const std::string quoted = cut("\"" + std::string(text_trimmed(name)) + "\"", savept_name_width);
    for (std::string& kw : keywords) {
        if (text_len_trim(kw) == 0) continue;
        const std::string_view word = text_trimmed(kw);
        for (std::size_t a = 0; a < groups.size(); ++a) {
            bool match = false;
            for (const char* k : savept_defs[a].keywords) match = match || word == k;
            if (!match) continue;
            savept_group& g = groups[a];
            // npoints and the five point vectors grow together, so one index names the same point
            // in each of them.
            ++g.npoints;
            g.point_names.push_back(quoted);
            g.point_cells.push_back(cell);
            g.point_x.push_back(x);
            g.point_y.push_back(y);
            g.point_xy.push_back(xy_given);
            g.on = true;
            save_points_on = true;
            // Marks the keyword as used in the caller's array. `word` may view these characters,
            // so it must not be read after this; the break sees to that.
            kw.clear();
            break;
        }
    }
}

void save_point_card(line_reader& cards, std::array<savept_group, n_savept_groups>& groups,
                     bool& save_points_on) {
    std::string text = reread_card_line(cards);
    if (text.size() > 120) text.resize(120);
    free_reader r(text);
    std::string card, name;
    int cell = 0;
    float x = 0.0f, y = 0.0f;
    std::array<std::string, 5> kw;
    r.read(card, name, cell, x, y);
    // The card word, name, cell, x and y make five values, so "SAVE_POINT P1 12" counts 3 and the
    // point goes in without coordinates.
    const bool xy_given = r.values_read() >= 5;
    for (std::string& k : kw) {
        // After a failed or ended read the remaining slots stay blank, and blank slots are skipped
        // later.
        if (r.status() != read_status::ok) break;
        std::string word;
        if (r.read(word) == read_status::ok) k = cut(word, savept_name_width);
    }
    card_line_read(cards, r);
    // Has to come before add_save_point, which passes over unknown words silently.
    check_savept_keywords(cards, card, kw);
    add_save_point(groups, cut(name, savept_name_width), cell, x, y, kw, save_points_on, xy_given);
}

void save_point_block(line_reader& cards, std::array<savept_group, n_savept_groups>& groups,
                      bool& save_points_on) {
    std::array<std::string, 5> kw;
    std::string name;
    int cell = 0;
    float x = 0.0f, y = 0.0f;
    bool xy_given = false;
    std::string line;
    // Counts non-blank lines, comment lines and the end card among them; blank lines are free.
    // After the tenth the loop ends without reading on.
    for (int counted = 0; counted < 10;) {
        if (!cards.next(line)) break;
        if (text_len_trim(line) == 0) continue;
        ++counted;
        free_reader r(line);
        std::string item;
        r.read(item);
        item = cut(item, savept_name_width);
        if (item.starts_with('!') || item.starts_with('#')) continue;
        if (item == "NAME" || item == "LABEL") {
            std::string v;
            // 34 characters and the two quotes make 36, within the 37 that add_save_point keeps,
            // so the closing quote survives.
            if (r.read(v) == read_status::ok) name = cut(v, 34);
        } else if (item == "CELL") {
            r.read(cell);
        } else if (item == "COORDINATES") {
            // Both coordinates are needed: a "/", an empty value or a
            // line that ends before y stops the run.
            r.require_values();
            const read_status st = r.read(x, y);
            // The item word is value 1, x is 2 and y is 3: "COORDINATES 3.5" has read two values,
            // so y is the one reported.
            const bool missing_x =
                st == read_status::missing_value ? r.missing_place() <= 2 : r.values_read() < 2;
            if (st != read_status::ok)
                diag_error(
                    "Save point COORDINATES needs x and y: " +
                        (st == read_status::bad_data ? r.describe()
                                                     : std::string(missing_x ? "x" : "y") + " is missing"),
                    "  " + std::string(text_trimmed(line)), card_location(cards));
            xy_given = true;
        } else if (item == "GROUPS") {
            // every group named on the line, each word or quoted list of words
            kw = {};
            // n runs on across both loops, so GROUPS "HYDRO SAL" WAVES fills slots 0, 1 and 2.
            // Both loops stop at five words, which keeps kw[n++] in range. A later GROUPS line
            // replaces the earlier one.
            std::size_t n = 0;
            std::string v;
            while (n < kw.size() && r.read(v) == read_status::ok) {
                free_reader words(cut(v, 100));
                std::string w;
                while (n < kw.size() && words.read(w) == read_status::ok) kw[n++] = cut(w, savept_name_width);
            }
            check_savept_keywords(cards, "GROUPS", kw);
        } else if (item == "SAVE_POINT_END" || item == "SAVEPOINT_END" || item == "END") {
            break;
        } else {
            block_card_unknown(cards, item, "SAVE_POINT_BEGIN");
        }
    }
    // Reached however the loop ended: by an end card, the tenth line or the end of the file.
    // Without a GROUPS line all slots are blank and no group takes the point.
    add_save_point(groups, name, cell, x, y, kw, save_points_on, xy_given);
}

}  // namespace qel
