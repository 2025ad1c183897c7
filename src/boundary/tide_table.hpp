#pragma once
// The tidal constituent table: the 37 constituents the model knows, with
// their speeds and species, and for every start year 1850 to 2050 their
// nodal factors f and equilibrium arguments V0+u (at 00:00 on 1 January of
// that year). Other years get neutral corrections, f = 1 and V0+u = 0.
#include <array>
#include <string>
#include <string_view>

namespace qel {

inline constexpr int ntide_const = 37;
inline constexpr int tide_table_first_year = 1850;
inline constexpr int tide_table_last_year = 2050;

// The table resolved for one year, in the fixed constituent order (M2, S2,
// N2, K1, ... MS4). Names are six characters, blank-padded.
struct tide_table {
    std::array<std::string, ntide_const> name;
    std::array<float, ntide_const> speed{};  // deg/h
    std::array<int, ntide_const> species{};  // cycles per day
    std::array<float, ntide_const> fact{};   // nodal factor
    std::array<float, ntide_const> eqarg{};  // V0+u, deg in [0, 360)
};

// The table for the calendar year of the run start. Prints nothing.
tide_table tide_const_table(int year);

// Place 1..37 of a constituent name in the table, compared exactly over six
// characters (upper case, trailing blanks ignored); 0 when it is not there.
int tide_const_index(std::string_view name);

// True when the year has a row of nodal factors.
inline bool tide_year_in_table(int year) {
    return year >= tide_table_first_year && year <= tide_table_last_year;
}

}  // namespace qel
