// The model's interface to the model-data library.
#include "kolf/kolf_model.hpp"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "control/messages.hpp"
#include "kolf/kolf_coords.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_files.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_open_objects.hpp"
#include "kolf/kolf_properties.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_types.hpp"

namespace qel {

// Adapts the model's calls to the model-data library: text fields become C strings, spans are
// checked against their counts, and most results come back through a status argument. Text passes
// through ko_field_text, which drops trailing blanks and then cuts at the first zero byte, so
// "depth   " becomes "depth". Identifiers go out in their own argument, while id_status reduces
// them to a sign-preserving int. A failed time step write is the exception to status reporting: it
// ends in step_failed, which does not return. ko_initialize belongs before the other calls and
// ko_close_all after them.
std::string ko_field_text(std::string_view field) {
    std::size_t n = field.size();
    while (n > 0 && field[n - 1] == ' ') --n;
    std::string_view t = field.substr(0, n);
    const std::size_t z = t.find('\0');
    return std::string(z == std::string_view::npos ? t : t.substr(0, z));
}

namespace {

// A count of values that the caller's buffer must hold.
bool fits(std::size_t size, int count, int per = 1) {
    // Negative counts are refused before the casts below, which would turn them into huge unsigned
    // numbers.
    if (count < 0 || per < 0) return false;
    // The product is formed in size_t rather than int: 100 values of 2 components need a span of
    // at least 200. A longer span is accepted.
    return static_cast<std::size_t>(count) * static_cast<std::size_t>(per) <= size;
}

// Identifiers are 64 bits wide and can exceed an int, and a plain cast could flip the sign. Large
// ones become INT32_MAX and very negative ones -1, so the sign still tells success from failure.
// The result is a status and must not be used as an identifier.
int id_status(hid_t id) {
    if (id >= 0) return id > INT32_MAX ? INT32_MAX : static_cast<int>(id);
    return id < INT32_MIN ? -1 : static_cast<int>(id);
}

[[noreturn]] void step_failed(hid_t group, double time, int status) {
    std::string path;
    // The path serves the message alone, so failing to find it must not hide the real error.
    if (kopGetObjectPath(group, path) < 0) path = "(unknown group)";
    char line[96];
    // snprintf cuts the line at the buffer's size, so a time with very many digits shortens the
    // message instead of overrunning it.
    std::snprintf(line, sizeof line, "Time: %.6f, model-data library status: %d", time, status);
    diag_error("Could not write a time step of the model-data dataset " + path, std::string(line));
}

}  // namespace

void ko_initialize(int& status) {
    (void)H5open();
    kopSetDefaultFileTypes();
    status = 0;
}

void ko_close_all(int& status) {
    int count = 0;
    if (koGetNumOpenIdentifiers(static_cast<hid_t>(H5F_OBJ_ALL), count) > 0) {
        std::vector<KoOpenObjectInfo> records;
        (void)koGetOpenIdentifiersInfo(static_cast<hid_t>(H5F_OBJ_ALL), count, records);
    }
    // Shuts the HDF5 library down and releases what is still open, so identifiers obtained earlier
    // are invalid from here on.
    H5close();
    status = 0;
}

namespace {

// An empty file: a temporary file a run has made and recorded before it
// writes into it (temp_file_held), made anew as a model-data file.
bool empty_file(const std::string& name) {
    // The error_code overloads do not throw; a path that cannot be examined counts as not empty.
    std::error_code ec;
    // symlink_status does not follow links, so a link to an empty file is not taken for one.
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(name, ec)) &&
           std::filesystem::file_size(name, ec) == 0 && !ec;
}

}  // namespace

namespace {

// The two library calls differ in how the new file treats freed room; the name, identifier and
// overwrite flag are passed alike.
hid_t create(const std::string& name, hid_t& file, bool overwrite, bool compressed) {
    return compressed ? koCreateFileKeepingFreedRoom(name.c_str(), file, overwrite)
                      : koCreateFile(name.c_str(), file, overwrite);
}

}  // namespace

void ko_create_file(std::string_view name, ko_logical overwrite, hid_t& file, int& status, bool compressed) {
    const std::string n = ko_field_text(name);
    // A zero-length file is replaced even when overwrite is 0, since it holds nothing to lose and
    // the run may have put it there to reserve the name.
    status = id_status(create(n, file, overwrite != 0 || empty_file(n), compressed));
}

void ko_open_file(std::string_view name, ko_logical readOnly, hid_t& file, int& status) {
    const std::string n = ko_field_text(name);
    status = id_status(koOpenFile(n.c_str(), file, readOnly != 0));
}

std::string ko_open_failure(std::string_view name) {
    return koOpenFailure(ko_field_text(name).c_str());
}

void ko_close_file(hid_t file, int& status) {
    status = koCloseFile(file);
}

// Three cases: a file with content is opened for writing, an empty one is made anew, and a missing
// one is created. The compressed flag matters in the last two alone.
void ko_open_or_create_file(std::string_view name, hid_t& file, int& status, bool compressed) {
    const std::string n = ko_field_text(name);
    std::error_code ec;
    // An error while looking counts as "exists", so a path that cannot be checked is opened and
    // not created over. Further down the same flag is the overwrite argument, where it can be true
    // just for an empty file.
    const bool exists = std::filesystem::exists(n, ec) || ec;
    if (exists && !empty_file(n))
        status = id_status(koOpenFile(n.c_str(), file, false));
    else
        status = id_status(create(n, file, exists, compressed));
}

void ko_create_generic_group(hid_t parent, std::string_view path, hid_t& group, int& status) {
    const std::string p = ko_field_text(path);
    status = id_status(koCreateGenericGroup(parent, p.c_str(), group));
}

// The group belongs to the caller afterwards and is given back with ko_close_group.
void ko_open_group(hid_t parent, std::string_view path, hid_t& group, int& status) {
    const std::string p = ko_field_text(path);
    status = id_status(koOpenGroup(parent, p.c_str(), group));
}

void ko_close_group(hid_t group, int& status) {
    status = koCloseGroup(group);
}

void ko_create_property_group(hid_t parent, hid_t& group, int& status) {
    status = id_status(koCreatePropertyGroup(parent, group));
}

void ko_write_property_float(hid_t group, std::string_view name, int count, std::span<const float> values,
                             int compression, int& status) {
    // A span shorter than count is refused before the library sees the pointer, and nothing is
    // written.
    if (!fits(values.size(), count)) {
        status = ko_out_of_range;
        return;
    }
    const std::string n = ko_field_text(name);
    status = koWritePropertyFloat(group, n.c_str(), count, values.data(), compression);
}

// Gives the count with which a caller can size the span for the property readers.
void ko_get_property_number(hid_t group, std::string_view name, int& count, int& status) {
    const std::string n = ko_field_text(name);
    status = koGetPropertyNumber(group, n.c_str(), count);
}

void ko_read_property_int(hid_t group, std::string_view name, int count, std::span<int> values, int& status) {
    // Here the check protects the caller's memory, because the library writes count values through
    // the bare pointer.
    if (!fits(values.size(), count)) {
        status = ko_out_of_range;
        return;
    }
    const std::string n = ko_field_text(name);
    status = koReadPropertyInt(group, n.c_str(), count, values.data());
}

void ko_read_property_float(hid_t group, std::string_view name, int count, std::span<float> values,
                            int& status) {
    if (!fits(values.size(), count)) {
        status = ko_out_of_range;
        return;
    }
    const std::string n = ko_field_text(name);
    status = koReadPropertyFloat(group, n.c_str(), count, values.data());
}

void ko_create_scalar_dataset(hid_t parent, std::string_view path, std::string_view units,
                              std::string_view timeUnits, int compression, hid_t& group, int& status) {
    // Three separate strings keep the C pointers valid for the whole library call.
    const std::string p = ko_field_text(path), u = ko_field_text(units), t = ko_field_text(timeUnits);
    status = id_status(koCreateScalarDataset(parent, p.c_str(), u.c_str(), t.c_str(), compression, group));
}

void ko_create_vector_dataset(hid_t parent, std::string_view path, std::string_view units,
                              std::string_view timeUnits, int compression, hid_t& group, int& status) {
    const std::string p = ko_field_text(path), u = ko_field_text(units), t = ko_field_text(timeUnits);
    status = id_status(koCreateVectorDataset(parent, p.c_str(), u.c_str(), t.c_str(), compression, group));
}

void ko_write_scalar_timestep(hid_t group, double time, int count, std::span<const float> values,
                              int& status) {
    // A span that is too short takes the same path as a failed library write, so it stops the run
    // as well.
    status = fits(values.size(), count) ? koWriteScalarTimestep(group, time, count, values.data())
                                        : ko_out_of_range;
    // On return from this function status is therefore never negative.
    if (status < 0) step_failed(group, time, status);
}

void ko_write_vector_timestep(hid_t group, double time, int count, int components,
                              std::span<const float> values, int& status) {
    // The span must hold count * components floats: 50 points with 2 components need 100.
    status = fits(values.size(), count, components)
                 ? koWriteVectorTimestep(group, time, count, components, values.data())
                 : ko_out_of_range;
    if (status < 0) step_failed(group, time, status);
}

void ko_write_reftime(hid_t group, double reftime, int& status) {
    status = koWriteReftime(group, reftime);
}

void ko_read_reftime(hid_t group, double& reftime, int& status) {
    status = koReadReftime(group, reftime);
}

// Comes before ko_read_dataset_times, whose span has to hold n times.
void ko_get_dataset_num_times(hid_t group, int& n, int& status) {
    status = koGetDatasetNumTimes(group, n);
}

void ko_read_dataset_times(hid_t group, int n, std::span<double> times, int& status) {
    status = fits(times.size(), n) ? koReadDatasetTimes(group, n, times.data()) : ko_out_of_range;
}

void ko_read_scalar_vals_step(hid_t group, int step, int count, std::span<float> values, int& status) {
    // Unlike the time step writers, the readers hand a failure back in status and leave the
    // decision to the caller.
    status = fits(values.size(), count) ? koReadScalarValuesStep(group, step, count, values.data())
                                        : ko_out_of_range;
}

void ko_read_vector_vals_step(hid_t group, int step, int count, int components, std::span<float> values,
                              int& status) {
    status = fits(values.size(), count, components)
                 ? koReadVectorValuesStep(group, step, count, components, values.data())
                 : ko_out_of_range;
}

void ko_write_dset_location(hid_t group, int code, int& status) {
    status = koWriteDatasetLocation(group, code);
}

void ko_write_dset_loc_ij(hid_t group, int i, int j, int& status) {
    status = koWriteDatasetLocationIJ(group, i, j);
}

void ko_write_local_coords(hid_t group, int& status) {
    status = koWriteLocalCoords(group);
}

void ko_open_coordinate_group(hid_t file, hid_t& group, int& status) {
    status = id_status(koOpenCoordinateGroup(file, group));
}

void ko_get_horiz_units(hid_t group, int& code, int& status) {
    status = koGetHorizUnits(group, code);
}

void ko_get_vert_datum(hid_t group, int& code, int& status) {
    status = koGetVertDatum(group, code);
}

void ko_get_vert_units(hid_t group, int& code, int& status) {
    status = koGetVertUnits(group, code);
}

// Call this before ko_get_wkt to learn how much room the text needs.
void ko_get_wkt_string_size(hid_t group, int& length, int& status) {
    status = koGetWktStringSize(group, length);
}

void ko_get_wkt(hid_t group, std::span<char> text, int& status) {
    // The span's own size is passed as the limit, so no separate length argument can disagree with
    // the buffer.
    status = koGetWkt(group, text.data(), text.size());
}

void ko_get_coord_version(hid_t group, int& version, int& status) {
    status = koGetCoordVersion(group, version);
}

void ko_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                           double& julian, int& status) {
    // Any nonzero era is passed as true; the date fields go on unchecked and the library's status
    // is the verdict on them.
    status = koCalendarToJulian(era != 0, year, month, day, hour, minute, second, julian);
}

}  // namespace qel
