#pragma once
// PROJ's cs2cs (Debian proj-bin), used by the tests only to check our
// conversions against an independent implementation.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qel::test {

// The path of cs2cs on PATH, or empty when it is not installed.
std::string cs2cs_path();

// Converts the points (first, second coordinate in the source system's
// axis order) from src to dst, both given as PROJ definitions; nullopt when
// cs2cs fails. Runs cs2cs directly, without a shell.
std::optional<std::vector<std::array<double, 2>>> cs2cs_convert(
    const std::string& src, const std::string& dst, const std::vector<std::array<double, 2>>& pts);

}  // namespace qel::test
