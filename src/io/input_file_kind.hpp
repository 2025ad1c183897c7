#pragma once
// The kind of an input file, told by its extension. Every reader that picks
// its format by the file name (time series, boundary strings, datasets) asks
// here, so extensions are compared in one place and in any letter case:
// "Series.TSD", "grid.H5" and "bnd.Bid" are what their users meant.
//
//   const file_kind k = input_file_kind(file);                     // other when unknown
//   const file_kind k = input_file_kind_of(file, series_kinds,     // fatal when not listed
//                                          "Unsupported time series file type: ",
//                                          "  File must be *.h5, *.xys, or *.tsd");
#include <initializer_list>
#include <string>
#include <string_view>

namespace qel {

enum class file_kind {
    h5,        // model-data file
    xys,       // XYS curve file
    tsd,       // TSD time-series file
    bid,       // ASCII boundary-ID file
    mesh_2dm,  // 2dm mesh file (its node strings)
    other,     // any other extension, or none
};

// The extension of the file-name part of the path (after its last "."),
// lower-cased; empty when there is none. Trailing blanks are not part of it.
std::string input_extension(std::string_view file);

// The kind of the file from its extension, in any letter case.
file_kind input_file_kind(std::string_view file);

// The kind of the file, which must be one of `accepted`; any other ends the
// run through diag_error with `message` followed by the file name, and the
// line `hint` (when not empty) telling which kinds are accepted.
file_kind input_file_kind_of(std::string_view file, std::initializer_list<file_kind> accepted,
                             std::string_view message, std::string_view hint);

}  // namespace qel
