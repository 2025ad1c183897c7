#pragma once
// Writers of small gridded meteorological files for the tests.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace qel::mettest {

// An Oceanweather record header: grid size in columns 6-9 and 16-19, the
// spacings in 23-28 and 32-37, the south-west corner in 44-49 and 58-63,
// the date (YYYYMMDDHHMM) in columns 69-80.
inline std::string ow_header(int ni, int nj, const std::string& date, const char* dx = "0.2500",
                             const char* dy = "0.2500", const char* swlat = "20.000",
                             const char* swlon = "-100.0") {
    char b[128];
    std::snprintf(b, sizeof b, "iLat=%4diLong=%4dDX=%6sDY=%6sSWLat=%6s  SWLon=%6s  DT=%12s", ni, nj, dx, dy,
                  swlat, swlon, date.c_str());
    return b;
}

// One block of values, row by row, eight to a line.
inline std::string ow_block(const std::vector<float>& v) {
    std::ostringstream s;
    for (std::size_t k = 0; k < v.size(); ++k)
        s << ' ' << v[k] << ((k % 8 == 7 || k + 1 == v.size()) ? "\n" : "");
    return s.str();
}

// Whether the text holds this whole line.
inline bool has_line(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (l == line) return true;
    return false;
}

}  // namespace qel::mettest
