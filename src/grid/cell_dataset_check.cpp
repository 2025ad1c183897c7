/*
 * Tests a dataset group before its values are read and ends the run at the first test that fails.
 * The tests go from the kind of group through storage filter, number type and shape to the step
 * and value counts, and later ones lean on earlier ones: the second extent can stand in for a
 * failed count because the shape has passed by then. Refusals and the warning share one block of
 * card, file and path lines.
 */
#include "grid/cell_dataset_check.hpp"

#include <string_view>
#include <vector>

#include "control/messages.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_model_ext.hpp"

namespace qel {

namespace {

const char* type_name(int code) {
    switch (code) {
        case ko_prop_int:
            return "integer";
        case ko_prop_uint:
            return "unsigned integer";
        case ko_prop_float:
            return "32-bit real";
        case ko_prop_double:
            return "64-bit real";
        case ko_prop_string:
            return "text";
        default:
            return "not a number";
    }
}

// Extents appear in stored order: {3, 24} gives "(3, 24)", and no extents at all give "()".
std::string shape_text(const std::vector<long long>& dims) {
    std::string s = "(";
    for (std::size_t k = 0; k < dims.size(); ++k) s += (k > 0 ? ", " : "") + std::to_string(dims[k]);
    return s + ")";
}

// The first line, then the card (when one names the dataset), the file, the
// path and the lines `more`.
template <class... L>
std::vector<std::string> named(const cell_dataset_ref& d, std::string_view first, const L&... more) {
    std::vector<std::string> lines{std::string(first)};
    if (!d.card.empty()) lines.push_back("  Card: " + d.card);
    lines.push_back("   File: " + d.file);
    lines.push_back("   Path: " + d.path);
    (lines.push_back(std::string(more)), ...);
    return lines;
}

template <class... L>
[[noreturn]] void refuse(const cell_dataset_ref& d, std::string_view first, const L&... more) {
    diag_error_lines(named(d, first, more...));
}

}  // namespace

int check_cell_dataset(hid_t group, const cell_dataset_ref& d, int nvalues, bool vector, dataset_step step,
                       bool per_node) {
    const char* kind = vector ? "vector" : "scalar";
    std::string type;
    std::vector<long long> dims;
    int value_type = 0, status = 0;
    ko_get_values_layout(group, type, dims, value_type, status);
    const std::string want = vector ? ko_type_vector : ko_type_scalar;
    // The kind is tested before the layout's status, so a group of another kind is reported as
    // such even when it also lacks Values.
    if (type != want)
        refuse(d, "Not a " + std::string(kind) + " dataset: " + d.path,
               "  Grouptype: " + (type.empty() ? std::string("none") : type) + " (a " + kind +
                   " dataset is of Grouptype \"" + want + "\")");
    if (status < 0) refuse(d, "Dataset values are missing", "  The group holds no \"Values\"");
    std::string filter;
    int fstatus = 0;
    ko_get_values_missing_filter(group, filter, fstatus);
    // A filter query that itself fails refuses nothing here.
    if (fstatus >= 0 && !filter.empty())
        refuse(d, "Dataset values are stored through a filter this program does not have",
               "  Filter: " + filter, "  Store the values uncompressed or compressed with gzip (deflate)");
    const bool number = value_type == ko_prop_int || value_type == ko_prop_uint ||
                        value_type == ko_prop_float || value_type == ko_prop_double;
    if (!number)
        refuse(d, "Dataset values are not numbers",
               "  Type of Values: " + std::string(type_name(value_type)));
    // The number of extents is compared first, so that dims[2] is read only when it exists. Three
    // steps on 24 cells are (3, 24) as scalars and (3, 24, 2) as vectors.
    const bool shaped = vector ? dims.size() == 3 && dims[2] == 2 : dims.size() == 2;
    if (!shaped)
        refuse(d,
               std::string("Dataset values are not stored as (time steps, values") + (vector ? ", 2)" : ")"),
               "  Shape of Values: " + shape_text(dims));
    int ntimes = 0;
    ko_get_dataset_num_times(group, ntimes, status);
    if (status < 0 || ntimes < 1) refuse(d, "Dataset holds no time step");
    int counted = 0;
    ko_get_dset_num_values(group, counted, status);
    // The stored size as it is: one beyond an int (2^32 + 24) is no grid's.
    const long long n = status < 0 ? dims[1] : counted;
    if (n != nvalues)
        refuse(d, "Dataset does not match the grid", "  Values in the dataset: " + std::to_string(n),
               grid_count_line(nvalues, per_node));
    // A caller that asks for the last step gets no warning.
    if (ntimes > 1 && step == dataset_step::first)
        diag_warning_lines(
            named(d, "Dataset holds " + std::to_string(ntimes) + " time steps; time step 1 is used"));
    return ntimes;
}

std::string grid_count_line(int nvalues, bool per_node) {
    return (per_node ? "  Nodes of the mesh: " : "  Cells in the grid: ") + std::to_string(nvalues);
}

}  // namespace qel
