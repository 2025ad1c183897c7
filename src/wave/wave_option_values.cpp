/*
 * Stops the run on option values the wave model cannot use, before anything is computed with them.
 * The check goes through the switches, the counts, kout and then the coefficients, and the first
 * bad value ends the run, so one message appears per run. Each message takes the option's origin
 * from wave_option_place, which searches by name. The count of observation cells is also used by
 * the reader of the cell lists, so both apply the same limit.
 */
#include "wave/wave_option_values.hpp"

#include <cmath>
#include <initializer_list>
#include <string>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"

namespace qel {

namespace {

// The name must be spelled as in option_table: wave_option_place reports an unknown name as a
// default that was not given.
struct switch_values {
    const char* name;
    int wave_options::*field;
    // The list does not own its numbers; they live as long as the entry of switches they
    // initialise.
    std::initializer_list<int> values;  // the values the option takes
    const char* meaning;
};

// The switches with a closed list of values (iwvb has its own rule: another
// value warns and runs 2; imud takes every integer).
const switch_values switches[] = {
    {"iprp", &wave_options::iprp, {-1, 0, 1, 2, 3}, "what drives the waves"},
    {"icur", &wave_options::icur, {0, 1, 2}, "the current input"},
    {"ibre", &wave_options::ibre, {0, 1, 2}, "the breaking output"},
    {"irs", &wave_options::irs, {0, 1, 2}, "the radiation stress and setup"},
    {"ibnd", &wave_options::ibnd, {0, 1, 2}, "the spectrum file's form"},
    {"iwet", &wave_options::iwet, {-3, -2, -1, 0, 1}, "the dry-cell rule and the sea and swell files"},
    {"ibf", &wave_options::ibf, {0, 1, 2, 3}, "the bottom friction"},
    {"iark", &wave_options::iark, {0, 1, 2}, "the forward reflection"},
    {"iarkr", &wave_options::iarkr, {0, 1, 2}, "the backward reflection"},
    {"nonln", &wave_options::nonln, {0, 1}, "the nonlinear transfer between direction bins"},
    {"igrav", &wave_options::igrav, {0, 1, 2}, "the infragravity switch"},
    {"irunup", &wave_options::irunup, {0, 1, 2}, "the run-up cells"},
    {"iwnd", &wave_options::iwnd, {0, 1}, "the wind input"},
    {"isolv", &wave_options::isolv, {0, 1, 2}, "the column solver"},
    {"ikolf", &wave_options::ikolf, {0, 1, 2}, "the outputs"},
    {"iview", &wave_options::iview, {0, 1, 2}, "the second pass for the opposite half plane"},
};

// For {0, 1, 2} this gives "0, 1, 2": only the first value finds t empty and goes without a comma.
std::string list_text(std::initializer_list<int> values) {
    std::string t;
    for (int v : values) t += (t.empty() ? "" : ", ") + std::to_string(v);
    return t;
}

}  // namespace

int wave_observation_count(const wave_options& o) {
    // Widened before the sign is dropped, since the magnitude of -2147483648 overflows an int.
    const long long n = std::llabs(static_cast<long long>(o.kout));
    if (n > wave_list_max)
        diag_error("Wave option kout " + std::to_string(o.kout) + " asks for " + std::to_string(n) +
                       " observation cells; at most " + std::to_string(wave_list_max) + " are allowed",
                   wave_option_place(o, "kout"));
    return static_cast<int>(n);
}

// Runs before wave_options_read cuts coefficients to their upper limits, so akap 5 passes here and
// becomes 4 there.
void wave_option_values_check(const wave_options& o) {
    for (const auto& s : switches) {
        const int v = o.*s.field;
        bool listed = false;
        for (int a : s.values) listed = listed || a == v;
        if (!listed)
            diag_error("Wave option " + std::string(s.name) + " " + std::to_string(v) + " is not one of its values",
                       "  " + std::string(s.name) + ", " + s.meaning + ", takes " + list_text(s.values),
                       wave_option_place(o, s.name));
    }
    // Counts: below 0 they count nothing.
    for (const auto& [name, v] : {std::pair{"iproc", o.iproc}, std::pair{"iroll", o.iroll}})
        if (v < 0)
            diag_error("Wave option " + std::string(name) + " " + std::to_string(v) + " is below 0",
                       std::string(name) == "iproc" ? "  iproc is the number of threads of the column solver (0 is 1)"
                                                    : "  iroll is the roller's strength, 0 (off) or more",
                       wave_option_place(o, name));
    // Called for its check alone; the count is not needed here.
    wave_observation_count(o);

    // Coefficients: diffraction spreads energy, friction takes it; one below 0
    // would make both grow waves. A coefficient that is not a number is no
    // coefficient.
    const auto coefficient = [&](const char* name, float v, const char* meaning) {
        // NaN fails the first comparison and infinity the second, so both reach the message; 0
        // passes.
        if (v >= 0.0f && std::isfinite(v)) return;
        diag_error("Wave option " + std::string(name) + " " + free_number(v) +
                       (std::isnan(v) ? " is not a number" : v < 0.0f ? " is below 0" : " is not finite"),
                   "  " + std::string(meaning), wave_option_place(o, name));
    };
    coefficient("akap", o.akap, "akap is the diffraction coefficient, 0 (off) to 4");
    // With ibf 0 any bf passes, even NaN, because wave_options_read then sets it to 0.
    if (o.ibf != 0) coefficient("bf", o.bf, "bf is the bottom friction coefficient, 0 to 1");
    // Only NaN is caught here: the later tests for below 0 and above 1 are both false for it, so
    // it would slip through them.
    for (const auto& [name, v] : {std::pair{"ark", o.ark}, std::pair{"arkr", o.arkr}})
        if (std::isnan(v))
            coefficient(name, v, "A reflection coefficient is the ratio of the reflected to the incident height, 0 to 1");
}

}  // namespace qel
