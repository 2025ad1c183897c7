/*
 * Translates unit words into a family and an index, and from these derives the factor and offset
 * that convert one unit into another of the same family. unitconv_scal and unitconv_vec get both
 * numbers from unitconv_factor, which first has unitconv_problem check the two words, then divides
 * two unit sizes or, for temperatures, reads a table of pairs. unit_word_lines uses the same word
 * table to list the words accepted for a family. The tables are tied together only by the family
 * and index numbers, so a new unit needs its word and its size at matching positions.
 */
#include "control/unit_conversion.hpp"

#include <array>
#include <string>

#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {

// One accepted spelling of a unit. Spellings that share family and index are the same unit, and
// converting between them gives the factor 1.
struct unit_word {
    // Must be in lower case and without trailing blanks, because unit_lookup compares it with a
    // key brought into that form.
    std::string_view word;
    // Selects the row in unit_sizes and the entry in family_names; 0 is the family of the no-unit
    // words.
    int family;
    // Position within the family, from 1 up. Only the no-unit words have 0, which unitconv_factor
    // takes as a sign that there is nothing to convert.
    int index;
};

// Every word the model knows, in search order: the no-unit words first, then
// the families in code order, units in index order. No word stands twice.
// "\xBA" is the degree sign of the Windows-1252 code page as a single byte.
// clang-format off
constexpr unit_word unit_words[] = {
    // No unit.
    {"", 0, 0}, {"!", 0, 0}, {"#", 0, 0}, {"-", 0, 0},
    // Angle.
    {"rad", 1, 1}, {"radian", 1, 1}, {"radians", 1, 1},
    {"deg", 1, 2}, {"\xBA", 1, 2}, {"degree", 1, 2}, {"degrees", 1, 2},
    // Time.
    {"s", 2, 1}, {"sec", 2, 1}, {"second", 2, 1}, {"seconds", 2, 1},
    {"min", 2, 2}, {"minute", 2, 2}, {"minutes", 2, 2},
    {"h", 2, 3}, {"hr", 2, 3}, {"hrs", 2, 3}, {"hour", 2, 3}, {"hours", 2, 3},
    {"d", 2, 4}, {"dy", 2, 4}, {"day", 2, 4}, {"days", 2, 4},
    {"w", 2, 5}, {"wk", 2, 5}, {"week", 2, 5}, {"weeks", 2, 5},
    {"y", 2, 6}, {"yr", 2, 6}, {"yrs", 2, 6}, {"year", 2, 6}, {"years", 2, 6},
    // Length.
    {"um", 3, 1}, {"micron", 3, 1}, {"microns", 3, 1},
    {"mm", 3, 2}, {"millimeter", 3, 2}, {"millimeters", 3, 2},
    {"cm", 3, 3}, {"centimeter", 3, 3}, {"centimeters", 3, 3},
    {"m", 3, 4}, {"meter", 3, 4}, {"meters", 3, 4},
    {"km", 3, 5}, {"kilometer", 3, 5}, {"kilometers", 3, 5},
    {"in", 3, 6}, {"inch", 3, 6}, {"inches", 3, 6},
    {"ft", 3, 7}, {"feet", 3, 7}, {"foot", 3, 7},
    {"yd", 3, 8}, {"yds", 3, 8}, {"yard", 3, 8}, {"yards", 3, 8},
    {"sm", 3, 9}, {"smi", 3, 9}, {"mile", 3, 9}, {"mi", 3, 9}, {"statutemile", 3, 9}, {"statmi", 3, 9},
    {"nm", 3, 10}, {"nmi", 3, 10}, {"nauticalmile", 3, 10}, {"nautmi", 3, 10},
    // Velocity.
    {"mmps", 4, 1}, {"mm/s", 4, 1}, {"mm/sec", 4, 1}, {"millimeter/second", 4, 1}, {"millimeters/second", 4, 1},
    {"cmps", 4, 2}, {"cm/s", 4, 2}, {"cm/sec", 4, 2}, {"centimeter/second", 4, 2}, {"centimeters/second", 4, 2},
    {"mps", 4, 3}, {"m/s", 4, 3}, {"m/sec", 4, 3}, {"meter/second", 4, 3}, {"meters/second", 4, 3},
    {"kph", 4, 4}, {"km/hr", 4, 4}, {"km/h", 4, 4}, {"kilometer/hour", 4, 4}, {"kilometers/hour", 4, 4},
    {"fps", 4, 5}, {"ftps", 4, 5}, {"ft/s", 4, 5}, {"ft/sec", 4, 5}, {"feet/sec", 4, 5}, {"feet/second", 4, 5},
    {"foot/second", 4, 5},
    {"knot", 4, 6}, {"knots", 4, 6},
    {"mph", 4, 7}, {"mile/hr", 4, 7}, {"mi/hr", 4, 7}, {"miles/hour", 4, 7}, {"mile/hour", 4, 7},
    {"m/min", 4, 8}, {"meter/minute", 4, 8}, {"meters/minute", 4, 8},
    {"m/hr", 4, 9}, {"m/hrs", 4, 9}, {"meter/hour", 4, 9}, {"meters/hour", 4, 9}, {"meters/hours", 4, 9},
    {"ft/min", 4, 10}, {"fpm", 4, 10}, {"feet/min", 4, 10}, {"foot/min", 4, 10},
    {"ft/hr", 4, 11}, {"ft/hour", 4, 11}, {"feet/hr", 4, 11}, {"feet/hour", 4, 11},
    // Temperature.
    {"\xBA" "c", 5, 1}, {"c", 5, 1}, {"celcius", 5, 1}, {"cel", 5, 1}, {"centigrade", 5, 1}, {"cen", 5, 1},
    {"\xBA" "f", 5, 2}, {"f", 5, 2}, {"fahrenheit", 5, 2}, {"fah", 5, 2},
    {"\xBA" "k", 5, 3}, {"k", 5, 3}, {"kelvin", 5, 3}, {"kel", 5, 3},
    {"\xBA" "r", 5, 4}, {"r", 5, 4}, {"rankine", 5, 4}, {"ran", 5, 4},
    // Mass.
    {"mg", 6, 1}, {"milligram", 6, 1},
    {"cg", 6, 2}, {"centigram", 6, 2},
    {"g", 6, 3}, {"gram", 6, 3},
    {"kg", 6, 4}, {"kilogram", 6, 4},
    {"oz", 6, 5}, {"once", 6, 5},
    {"lb", 6, 6}, {"pound", 6, 6},
    {"ton", 6, 7}, {"tonus", 6, 7},
    // Density.
    {"g/cm^3", 7, 1}, {"gram/cm^3", 7, 1}, {"gram/centimeter^3", 7, 1},
    {"g/m^3", 7, 2}, {"gram/meter^3", 7, 2},
    {"kg/m^3", 7, 3}, {"kilogram/meter^3", 7, 3},
    {"oz/gal", 7, 4},
    {"oz/in^3", 7, 5},
    {"lb/in^3", 7, 6},
    {"lb/ft^3", 7, 7},
    {"lb/yd^3", 7, 8},
    {"ton/yd^3", 7, 9},
    // Pressure.
    {"pa", 8, 1}, {"pascal", 8, 1}, {"pascals", 8, 1},
    {"hpa", 8, 2}, {"heptopascal", 8, 2}, {"heptopascals", 8, 2},
    {"kpa", 8, 3}, {"kilopascal", 8, 3}, {"kilopascals", 8, 3},
    {"kg/cm^2", 8, 4},
    {"kg/m^2", 8, 5},
    {"mb", 8, 6}, {"milibar", 8, 6},
    {"b", 8, 7}, {"bar", 8, 7},
    {"mmhg", 8, 8},
    {"inhg", 8, 9},
    {"psf", 8, 10}, {"lb/ft^2", 8, 10}, {"lb/foot^2", 8, 10},
    {"psi", 8, 11}, {"lb/in^2", 8, 11}, {"lb/inch^2", 8, 11},
    // Mass ratio.
    {"pph", 9, 1}, {"%", 9, 1},
    {"ppt", 9, 2}, {"g/kg", 9, 2}, {"psu", 9, 2},
    {"ppm", 9, 3}, {"mg/kg", 9, 3}, {"mgr/kg", 9, 3},
    {"kg/kg", 9, 4}, {"g/g", 9, 4},
    // Discharge.
    {"cms", 10, 1}, {"m^3/s", 10, 1}, {"cu m/s", 10, 1}, {"m^3/sec", 10, 1}, {"meter^3/second", 10, 1},
    {"meter^3/seconds", 10, 1},
    {"cmh", 10, 2}, {"m^3/hr", 10, 2}, {"cu m/hr", 10, 2}, {"m^3/hour", 10, 2}, {"meter^3/hour", 10, 2},
    {"meter^3/hours", 10, 2},
    {"cmd", 10, 3}, {"m^3/d", 10, 3}, {"cu m/d", 10, 3}, {"m^3/day", 10, 3}, {"meter^3/day", 10, 3},
    {"meter^3/days", 10, 3},
    {"cfs", 10, 4}, {"ft^3/s", 10, 4}, {"cu ft/s", 10, 4}, {"ft^3/sec", 10, 4}, {"feet^3/second", 10, 4},
    {"feet^3/seconds", 10, 4},
    {"cfh", 10, 5}, {"ft^3/hr", 10, 5}, {"cu ft/hr", 10, 5}, {"ft^3/hour", 10, 5}, {"feet^3/hour", 10, 5},
    {"feet^3/hours", 10, 5},
    {"cfd", 10, 6}, {"ft^3/d", 10, 6}, {"cu ft/d", 10, 6}, {"ft^3/day", 10, 6}, {"feet^3/day", 10, 6},
    {"feet^3/days", 10, 6},
    {"ls", 10, 7}, {"l/s", 10, 7}, {"l/sec", 10, 7}, {"l/second", 10, 7}, {"l/seconds", 10, 7},
    {"lh", 10, 8}, {"l/h", 10, 8}, {"l/hr", 10, 8}, {"l/hour", 10, 8}, {"l/hours", 10, 8},
    {"ld", 10, 9}, {"l/d", 10, 9}, {"l/day", 10, 9}, {"l/days", 10, 9},
    {"cys", 10, 10}, {"yd^3/s", 10, 10}, {"cu yd/s", 10, 10}, {"yd^3/sec", 10, 10}, {"yard^3/second", 10, 10},
    {"yard^3/seconds", 10, 10},
    {"cyh", 10, 11}, {"yd^3/hr", 10, 11}, {"cu yd/hr", 10, 11}, {"yard^3/hour", 10, 11},
    {"yard^3/hours", 10, 11},
    {"cyd", 10, 12}, {"yd^3/d", 10, 12}, {"cu yd/d", 10, 12}, {"yard^3/day", 10, 12}, {"yard^3/days", 10, 12},
    // Volume.
    {"mm^3", 11, 1}, {"millimeter^3", 11, 1}, {"cu millimeter", 11, 1}, {"cu millimeters", 11, 1},
    {"cm^3", 11, 2}, {"centimeter^3", 11, 2}, {"cu centimeter", 11, 2}, {"cu centimeters", 11, 2},
    {"m^3", 11, 3}, {"cu m", 11, 3}, {"cu meter", 11, 3}, {"cu meters", 11, 3},
    {"km^3", 11, 4}, {"cu kilometer", 11, 4}, {"cu kilometers", 11, 4},
    {"in^3", 11, 5}, {"inch^3", 11, 5}, {"cu inch", 11, 5}, {"cu inches", 11, 5},
    {"ft^3", 11, 6}, {"feet^3", 11, 6}, {"foot^3", 11, 6},
    {"yd^3", 11, 7}, {"yds^3", 11, 7}, {"yard^3", 11, 7}, {"cu yards", 11, 7},
    {"sm^3", 11, 8}, {"smi^3", 11, 8}, {"mile^3", 11, 8}, {"cu mile", 11, 8}, {"mi^3", 11, 8}, {"cu mi", 11, 8},
    {"statutemile^3", 11, 8}, {"statmi^3", 11, 8},
    {"nm^3", 11, 9}, {"nmi^3", 11, 9}, {"nauticalmile^3", 11, 9}, {"cu nauticalmile", 11, 9},
    {"nautmi^3", 11, 9},
    {"gal", 11, 10}, {"gallon", 11, 10}, {"gallons", 11, 10},
    {"ml", 11, 11}, {"mililiter", 11, 11}, {"mililitre", 11, 11},
    {"l", 11, 12}, {"liter", 11, 12}, {"litre", 11, 12},
};
// clang-format on

// Size of each unit in its family's reference unit (rad, s, m, m/s, -, kg,
// kg/m^3, Pa, kg/kg, m^3/s, m^3), by family and index. Temperatures have
// their own factor and offset table below.
constexpr int max_units = 12;
// Column 0 is a filler, since indices start at 1; row 0 (no unit) and row 5 (temperature) stay
// empty. "ft" is family 3, index 7, and so 0.3048 m. Entries not listed are zero, so a word added
// without its size would make the ratio in unitconv_factor divide by zero. Discharge and volume
// fill the row up to index 12; a longer family needs a larger max_units.
constexpr float unit_sizes[12][max_units + 1] = {
    {},
    {0.0f, 1.0f, deg2rad_f},
    {0.0f, 1.0f, 60.0f, 3600.0f, 86400.0f, 604800.0f, 31536000.0f},
    {0.0f, 1e-6f, 0.001f, 0.01f, 1.0f, 1000.0f, 0.0254f, 0.3048f, 0.9144f, 1609.344f, 1852.0f},
    {0.0f, 0.001f, 0.01f, 1.0f, 0.2777778f, 0.3048f, 0.5144444f, 0.44704f, 0.01666667f, 2.777778e-4f,
     0.00508f, 8.466667e-5f},
    {},
    {0.0f, 1e-6f, 1e-5f, 0.001f, 1.0f, 0.02834952f, 0.4535924f, 1016.047f},
    {0.0f, 1000.0f, 0.001f, 1.0f, 7.489152f, 1729.994f, 27679.90f, 16.01846f, 0.5932764f, 1328.939f},
    {0.0f, 1.0f, 100.0f, 1000.0f, 98066.5f, 9.80665f, 100.0f, 100000.0f, 133.3224f, 3386.389f, 47.88026f,
     6894.757f},
    {0.0f, 0.01f, 0.001f, 1e-6f, 1.0f},
    {0.0f, 1.0f, 2.777778e-4f, 1.157407e-5f, 0.02831685f, 7.865791e-6f, 3.277413e-7f, 0.001f, 2.777778e-7f,
     1.157407e-8f, 0.7645549f, 2.123763e-4f, 8.849015e-6f},
    {0.0f, 1e-9f, 1e-6f, 1.0f, 1e9f, 1.638706e-5f, 0.02831685f, 0.7645549f, 4.168182e9f, 6.352182e9f,
     0.003785412f, 1e-6f, 0.001f},
};

// Temperature conversions, [from][to] = {factor, offset} with
// value_to = factor * value_from + offset; 1 Celsius, 2 Fahrenheit,
// 3 Kelvin, 4 Rankine.
struct factor_offset {
    // Applied to the value before the offset is added.
    float factor;
    // Given in the target unit, because it is added after scaling.
    float offset;
};
// Row and column 0 are fillers, as unit indices start at 1. From Fahrenheit to Celsius, [2][1], 68
// becomes 0.5555556 * 68 - 17.77778, about 20. Each pair has its own entry, so no conversion goes
// through a third unit.
constexpr factor_offset temperature_table[5][5] = {
    {},
    {{}, {1.0f, 0.0f}, {1.8f, 32.0f}, {1.0f, 273.15f}, {1.8f, 491.67f}},
    {{}, {0.5555556f, -17.77778f}, {1.0f, 0.0f}, {0.5555556f, 255.3722f}, {1.0f, 459.67f}},
    {{}, {1.0f, -273.15f}, {1.8f, -459.67f}, {1.0f, 0.0f}, {1.8f, 0.0f}},
    {{}, {0.5555556f, -273.15f}, {1.0f, -459.67f}, {0.5555556f, 0.0f}, {1.0f, 0.0f}},
};

// Removes blanks only, not tabs. An all-blank text becomes empty and so matches the no-unit word
// "". The result points into the caller's text and is valid only as long as that text.
std::string_view trim_right(std::string_view s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// One message line: a leading blank, then the text, within 100 characters.
std::string message_line(const std::string& text) {
    // The leading blank counts towards the 100 characters, so a long unit word is cut at the end
    // of the line.
    return (" " + text).substr(0, 100);
}

}  // namespace

// Finds a word by comparing it whole with the table entries: "KM/H  " becomes "km/h" and returns
// index 4 of family 4. Case makes no difference, and a leading blank makes a word unknown because
// only trailing ones are removed.
unit_entry_id unit_lookup(std::string_view word) {
    // Lower-case A-Z only; other bytes (the degree sign among them) stay.
    std::string key(trim_right(word));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& u : unit_words) {
        if (u.word == key) return {u.index, u.family, 0};
    }
    // An unknown word has the same index and family as a no-unit word; only the status of -1 tells
    // them apart, so callers must test it first.
    return {0, 0, -1};
}

// Returns the message lines that explain why two words cannot be converted, or an empty list when
// they can. The checks run in order, so with two unknown words only the "from" word is named. The
// messages show the words as the caller wrote them, without trailing blanks.
std::vector<std::string> unitconv_problem(std::string_view from, std::string_view to) {
    const unit_entry_id a = unit_lookup(from);
    if (a.status != 0)
        return {"Unit conversion error",
                message_line("   Unknown \"from\" unit type: " + std::string(trim_right(from)))};
    const unit_entry_id b = unit_lookup(to);
    if (b.status != 0)
        return {"Unit conversion error",
                message_line("   Unknown \"to\" unit type: " + std::string(trim_right(to)))};
    // No-unit words form a family of their own: "-" to "#" passes, while "-" to "m" is a mismatch.
    if (a.family != b.family)
        return {"Unit conversion error", message_line("   \"To\" and \"from\" units do not match "),
                message_line("   \"To\" Units: " + std::string(trim_right(to))),
                message_line("   \"From\" Units: " + std::string(trim_right(from)))};
    return {};
}

namespace {

// Indexed by family number, so the order must follow the word table. The empty entry 0 keeps the
// numbering; unit_word_lines returns before it could read it.
constexpr std::array<std::string_view, 12> family_names = {"",         "Angle",       "Time",      "Length",
                                                           "Speed",    "Temperature", "Mass",      "Density",
                                                           "Pressure", "Mass ratio",  "Discharge", "Volume"};

// Accepts the bytes from blank (0x20) to tilde (0x7e). This keeps the spellings with the
// single-byte degree sign out of the word lists.
bool plain_ascii(std::string_view w) {
    // The cast to unsigned char makes bytes above 0x7f compare the same whether or not plain char
    // is signed.
    for (const char c : w)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
    return true;
}

// The words joined by ", " after `head`, wrapped within 100 characters.
std::vector<std::string> wrapped(const std::string& head, const std::vector<std::string_view>& words) {
    constexpr std::size_t width = 100;
    // The head opens the first line and is not measured itself; with no words it is the whole
    // result.
    std::vector<std::string> lines{head};
    bool first = true;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // The comma belongs to the item, so it is counted in the width and cannot end up past the
        // limit or at the start of a line.
        const std::string item = std::string(words[k]) + (k + 1 < words.size() ? "," : "");
        // The added 1 is the blank before the item: a line of 95 characters still takes an item of
        // 4, but not one of 5. The first word stays beside the head whatever its length. A new
        // line starts with three blanks, and the joining blank makes the indent four.
        if (!first && lines.back().size() + 1 + item.size() > width) lines.emplace_back("   ");
        lines.back() += " " + item;
        first = false;
    }
    return lines;
}

}  // namespace

// Lists the words that may replace `to`, meaning those of its family that are plain ASCII and at
// most max_word_len long. It gives an empty list when the word is unknown or means no unit, since
// there is then no family to show.
std::vector<std::string> unit_word_lines(std::string_view to, std::size_t max_word_len,
                                         std::size_t max_lines) {
    const unit_entry_id t = unit_lookup(to);
    if (t.status != 0 || t.family <= 0) return {};
    // Both lists are filled in one pass. Their views point into the constant word table and so
    // stay valid.
    std::vector<std::string_view> all, one_each;
    int last_index = 0;
    for (const auto& u : unit_words) {
        if (u.family != t.family || u.word.size() > max_word_len || !plain_ascii(u.word)) continue;
        all.push_back(u.word);
        // Takes the first accepted spelling of each unit, which works because the spellings of a
        // unit stand together in the table. For angles the full list is rad, radian, radians, deg,
        // degree, degrees and the short one rad, deg.
        if (u.index != last_index) one_each.push_back(u.word);
        // Updated only for accepted words, so a unit whose first spelling was filtered out is
        // represented by its next one. The starting value 0 differs from the index of any real
        // unit.
        last_index = u.index;
    }
    const std::string name(family_names[static_cast<std::size_t>(t.family)]);
    std::vector<std::string> lines = wrapped("  " + name + " unit words:", all);
    // max_lines only decides between the two lists; the short one is returned whole even if it is
    // longer than that.
    if (lines.size() > max_lines) lines = wrapped("  " + name + " unit words (one of each unit):", one_each);
    return lines;
}

// Gives the numbers for value_to = factor * value_from + offset. The offset differs from zero only
// between temperature scales with different zero points.
void unitconv_factor(std::string_view from, std::string_view to, float& factor, float* offset) {
    // Comes before any table access: the code below relies on both words being known and of one
    // family.
    if (auto problem = unitconv_problem(from, to); !problem.empty()) diag_error_lines(problem);
    const unit_entry_id a = unit_lookup(from);
    const unit_entry_id b = unit_lookup(to);
    float f = 1.0f;
    float o = 0.0f;
    // Index 0 means both words are no-unit words, as the families agree; factor 1 and offset 0
    // then leave values unchanged.
    if (a.index != 0 && b.index != 0) {
        if (a.family == unit_temperature) {
            // The row is the unit converted from and the column the unit converted to; swapping
            // them would give the inverse conversion.
            f = temperature_table[a.index][b.index].factor;
            o = temperature_table[a.index][b.index].offset;
        } else {
            // Both sizes are in the family's reference unit, which cancels out: km to m is 1000 /
            // 1 = 1000, and min to h is 60 / 3600, about 0.0167.
            f = unit_sizes[a.family][a.index] / unit_sizes[b.family][b.index];
        }
    }
    factor = f;
    // The offset may be left out by passing null. For temperatures the factor alone converts
    // differences, not readings.
    if (offset) *offset = o;
}

// Converts the value in place, so a second call with the same words would scale it again.
void unitconv_scal(std::string_view from, std::string_view to, float& value) {
    float factor = 1.0f;
    float offset = 0.0f;
    unitconv_factor(from, to, factor, &offset);
    // The factor goes first, as the temperature table expects: 20 degrees Celsius to Fahrenheit is
    // 20 * 1.8 + 32 = 68.
    value = value * factor + offset;
}

// Converts all values in place with one factor and offset, so the words are checked and looked up
// once, not for each value. The check also runs for an empty span.
void unitconv_vec(std::string_view from, std::string_view to, std::span<float> values) {
    float factor = 1.0f;
    float offset = 0.0f;
    unitconv_factor(from, to, factor, &offset);
    // A signed count is needed because the last index passed on is n - 1, which is -1 for an empty
    // span; an unsigned count would wrap to a huge number.
    const long n = static_cast<long>(values.size());
    float* v = values.data();
    // Each step reads and writes only its own element, so the result does not depend on the order
    // in which the elements are handled.
    each_cell(0L, n - 1, work_kind::light_cells, [&](long i) { v[i] = v[i] * factor + offset; });
}

}  // namespace qel
