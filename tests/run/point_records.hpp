#pragma once
// The numbers of the records of a point-output text file: the lines not
// beginning with "%" of an observation file, those after "..._TS_BEGIN" of
// a save-point file (.sp).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qel::runtest {

inline std::vector<std::vector<double>> point_records(const std::filesystem::path& file) {
    std::vector<std::vector<double>> out;
    std::ifstream in(file);
    bool header = file.extension() == ".sp";
    for (std::string line; std::getline(in, line);) {
        if (header) {
            header = line.find("_TS_BEGIN") == std::string::npos;
            continue;
        }
        if (line.find_first_not_of(' ') == std::string::npos || line.starts_with("%")) continue;
        std::istringstream s(line);
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        if (!v.empty()) out.push_back(v);
    }
    return out;
}

}  // namespace qel::runtest
