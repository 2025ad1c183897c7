#include "io/output_files_start.hpp"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/temp_names.hpp"
#include "io/save_points.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

constexpr const char* times_member = "Times";
constexpr const char* num_times_attr = "NumTimes";

// The temporary name a file is made under, beside it.
std::string temp_name(const std::string& file) {
    return temp_file_made(file, "writing");
}

// The file exists; a folder (or anything else that is no file) ends the run.
bool existing_file(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) return false;
    if (!fs::is_regular_file(st))
        diag_error("Could not access output file " + file,
                   "  It is not a file; move it away or name another output");
    return true;
}

// Renames the finished temporary file over the file.
void put_in_place(const std::string& tmp, const std::string& file) {
    std::error_code ec;
    own_file_becomes(file, tmp);
    fs::rename(tmp, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        diag_error("Could not replace output file " + file, "  " + ec.message());
    }
}

bool is_group(hid_t loc, const char* name) {
    H5O_info_t info;
    return H5Oget_info_by_name2(loc, name, &info, H5O_INFO_BASIC, H5P_DEFAULT) >= 0 &&
           info.type == H5O_TYPE_GROUP;
}

std::vector<std::string> member_names(hid_t group) {
    std::vector<std::string> names;
    hsize_t idx = 0;
    H5Literate(
        group, H5_INDEX_NAME, H5_ITER_INC, &idx,
        [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
            static_cast<std::vector<std::string>*>(data)->emplace_back(name);
            return 0;
        },
        &names);
    return names;
}

// The paths of the dataset groups (groups holding "Times") under `path`.
void dataset_groups(hid_t file, const std::string& path, std::vector<std::string>& out) {
    const kop_handle g(H5Gopen2(file, path.c_str(), H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return;
    if (H5Lexists(g.get(), times_member, H5P_DEFAULT) > 0) {
        out.push_back(path);
        return;
    }
    for (const std::string& name : member_names(g.get()))
        if (is_group(g.get(), name.c_str()))
            dataset_groups(file, (path == "/" ? "/" : path + "/") + name, out);
}

// First extent of a dataset; -1 when it cannot be read.
long long first_extent(hid_t dset, int& rank) {
    const kop_handle s(H5Dget_space(dset), H5Sclose);
    rank = s.ok() ? H5Sget_simple_extent_ndims(s.get()) : -1;
    if (rank < 1) return -1;
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    H5Sget_simple_extent_dims(s.get(), dims.data(), nullptr);
    return static_cast<long long>(dims[0]);
}

// Cuts the dataset group at `path` to its steps before hrs; false when it
// cannot.
bool cut_group(hid_t file, const std::string& path, float hrs, float tol_hrs, kept_steps keep_as,
               double& last_kept) {
    long long stored = 0, n = 0;
    std::vector<double> times;
    {
        const kop_handle g(H5Gopen2(file, path.c_str(), H5P_DEFAULT), H5Gclose);
        if (!g.ok()) return false;
        const kop_handle t(H5Dopen2(g.get(), times_member, H5P_DEFAULT), H5Dclose);
        int rank = 0;
        stored = t.ok() ? first_extent(t.get(), rank) : -1;
        if (stored < 0 || rank != 1) return false;
        n = stored;
        if (H5Aexists(g.get(), num_times_attr) > 0) {
            const kop_handle a(H5Aopen(g.get(), num_times_attr, H5P_DEFAULT), H5Aclose);
            int count = 0;
            if (!a.ok() || H5Aread(a.get(), H5T_NATIVE_INT, &count) < 0) return false;
            if (count >= 0 && count < n) n = count;
        }
        times.assign(static_cast<std::size_t>(stored), 0.0);
        if (stored > 0 &&
            H5Dread(t.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, times.data()) < 0)
            return false;
    }
    long long keep = 0;
    if (keep_as == kept_steps::pairs) {
        // A window goes by its end: one that ended by hrs stays whole, the
        // one that ended at hrs included (the run being continued wrote it
        // at that step). Its end is stamped with the window's own time, the
        // step that wrote it lay within a statistics tolerance (0.0001 s) of
        // it, and hrs is that step's time in single-precision hours.
        const double ulp =
            static_cast<double>(std::nextafter(hrs, std::numeric_limits<float>::infinity()) - hrs);
        const double end_limit = static_cast<double>(hrs) + 0.0001 / 3600.0 + 2.0 * ulp;
        while (keep + 1 < n && times[static_cast<std::size_t>(keep + 1)] <= end_limit) keep += 2;
    } else {
        // A step of the restart time's own output may be stamped with a
        // listed time a little before it: a step within tol_hrs of hrs goes
        // as well.
        const double limit = static_cast<double>(hrs) - static_cast<double>(tol_hrs);
        while (keep < n && times[static_cast<std::size_t>(keep)] < limit) ++keep;
    }
    if (keep == 0) return H5Ldelete(file, path.c_str(), H5P_DEFAULT) >= 0;
    last_kept = std::max(last_kept, times[static_cast<std::size_t>(keep - 1)]);

    const kop_handle g(H5Gopen2(file, path.c_str(), H5P_DEFAULT), H5Gclose);
    if (!g.ok()) return false;
    // A run killed in the writes that count a record in may have left the
    // record's other datasets one step ahead of the times: that step goes too.
    const auto ahead = [&](const std::string& name, long long extent) {
        return extent == stored + 1 && (name == "Values" || name == "Maxs" || name == "Mins");
    };
    for (const std::string& name : member_names(g.get())) {
        H5O_info_t info;
        if (H5Oget_info_by_name2(g.get(), name.c_str(), &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0) return false;
        if (info.type != H5O_TYPE_DATASET) continue;
        const kop_handle d(H5Dopen2(g.get(), name.c_str(), H5P_DEFAULT), H5Dclose);
        int rank = 0;
        const long long extent = d.ok() ? first_extent(d.get(), rank) : -1;
        if (extent != stored && !ahead(name, extent)) continue;
        if (extent == keep) continue;
        std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
        {
            const kop_handle s(H5Dget_space(d.get()), H5Sclose);
            H5Sget_simple_extent_dims(s.get(), dims.data(), nullptr);
        }
        dims[0] = static_cast<hsize_t>(keep);
        if (H5Dset_extent(d.get(), dims.data()) < 0) return false;
    }
    if (H5Aexists(g.get(), num_times_attr) > 0) {
        const kop_handle a(H5Aopen(g.get(), num_times_attr, H5P_DEFAULT), H5Aclose);
        const int count = static_cast<int>(keep);
        if (!a.ok() || H5Awrite(a.get(), H5T_NATIVE_INT, &count) < 0) return false;
    }
    return true;
}

// Copies the attributes of the root group of `from` to that of `to`; false
// when one cannot be (a variable-length one, which this program does not
// write).
bool copy_root_attributes(hid_t from, hid_t to) {
    const kop_handle src(H5Gopen2(from, "/", H5P_DEFAULT), H5Gclose);
    const kop_handle dst(H5Gopen2(to, "/", H5P_DEFAULT), H5Gclose);
    if (!src.ok() || !dst.ok()) return false;
    H5O_info_t info;
    if (H5Oget_info2(src.get(), &info, H5O_INFO_NUM_ATTRS) < 0) return false;
    for (hsize_t k = 0; k < info.num_attrs; ++k) {
        const kop_handle attr(
            H5Aopen_by_idx(src.get(), ".", H5_INDEX_NAME, H5_ITER_INC, k, H5P_DEFAULT, H5P_DEFAULT),
            H5Aclose);
        if (!attr.ok()) return false;
        const kop_handle type(H5Aget_type(attr.get()), H5Tclose);
        const kop_handle space(H5Aget_space(attr.get()), H5Sclose);
        if (!type.ok() || !space.ok() || H5Tdetect_class(type.get(), H5T_VLEN) != 0 ||
            H5Tis_variable_str(type.get()) != 0)
            return false;
        const ssize_t len = H5Aget_name(attr.get(), 0, nullptr);
        if (len < 0) return false;
        std::string name(static_cast<std::size_t>(len) + 1, '\0');
        H5Aget_name(attr.get(), name.size(), name.data());
        name.resize(static_cast<std::size_t>(len));
        const hssize_t n = H5Sget_simple_extent_npoints(space.get());
        std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<hssize_t>(n, 1)) *
                                         H5Tget_size(type.get()));
        if (H5Aread(attr.get(), type.get(), bytes.data()) < 0) return false;
        const kop_handle b(
            H5Acreate2(dst.get(), name.c_str(), type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
        if (!b.ok() || H5Awrite(b.get(), type.get(), bytes.data()) < 0) return false;
    }
    return true;
}

// The model-data file `from` copied member by member into a new file `to`.
// A dataset cut shorter keeps its space in its file (the space of its
// dropped steps is not reused once the file is closed), and the records a
// continued run writes again would take new space after it: the file would
// grow by them at every continuation. A copy holds the kept steps alone.
// It is made as `from` was, and, for compressed datasets, so that it never
// uses again the room an object gives up (ko_create_file). False (and no
// `to`) when the copy cannot be made.
bool compact_copy(const std::string& from, const std::string& to, bool compressed) {
    bool ok = false;
    {
        const kop_quiet_errors quiet;
        const kop_handle src(H5Fopen(from.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
        if (!src.ok()) return false;
        const kop_handle fcpl(H5Fget_create_plist(src.get()), H5Pclose);
        if (!fcpl.ok() ||
            (compressed && H5Pset_file_space_strategy(fcpl.get(), H5F_FSPACE_STRATEGY_NONE, false, 1) < 0))
            return false;
        const kop_handle dst(H5Fcreate(temp_file_path(to).c_str(), H5F_ACC_TRUNC, fcpl.get(), H5P_DEFAULT),
                             H5Fclose);
        if (dst.ok()) {
            const kop_handle root(H5Gopen2(src.get(), "/", H5P_DEFAULT), H5Gclose);
            ok = root.ok() && copy_root_attributes(src.get(), dst.get());
            for (const std::string& name : ok ? member_names(root.get()) : std::vector<std::string>{})
                ok = ok &&
                     H5Ocopy(src.get(), name.c_str(), dst.get(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT) >= 0;
        }
    }
    if (!ok) {
        std::error_code ec;
        fs::remove(to, ec);
    }
    return ok;
}

// ---- text time series ---------------------------------------------------------

std::vector<std::string> read_lines(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
    }
    if (!in.eof()) diag_error("Could not read output file " + file);
    return lines;
}

// The number that starts `text` (after blanks); nothing when there is none.
std::optional<double> leading_number(std::string_view text) {
    const std::string t(text);
    const char* b = t.c_str();
    char* e = nullptr;
    const double v = std::strtod(b, &e);  // leading blanks are skipped
    if (e == b) return std::nullopt;
    return v;
}

std::string first_word(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string w;
    in >> w;
    return w;
}

// Keeps the lines of an existing text file before the line index `cut`
// gives (none to drop: npos), followed by `tail` when something was cut.
using text_cut = std::function<std::size_t(const std::vector<std::string>& lines)>;
void cut_text_file(const std::string& file, const text_cut& cut, const std::string& tail = {}) {
    if (!existing_file(file)) return;
    std::vector<std::string> lines = read_lines(file);
    // A file that does not end with a line end was cut inside a record's
    // write (a kill while the system copied it): that line goes, and the
    // record it began or ended with it.
    bool cut_short = false;
    {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        char last = '\n';
        if (size > 0) {
            in.seekg(size - 1);
            in.get(last);
        }
        cut_short = size > 0 && last != '\n' && !lines.empty();
    }
    if (cut_short) lines.pop_back();
    std::size_t at = cut(lines);
    if (at == std::string::npos && cut_short) at = lines.size();
    if (at == std::string::npos) return;
    std::string text;
    for (std::size_t k = 0; k < at && k < lines.size(); ++k) text += lines[k] + "\n";
    text += tail;
    const std::string tmp = temp_name(file);
    const temp_file_held held(tmp);  // (renamed over the file when complete)
    {
        std::ofstream out(temp_file_path(tmp), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            diag_error("Could not continue output file " + file, "  Could not write " + tmp);
        }
    }
    put_in_place(tmp, file);
}

[[noreturn]] void unreadable_records(const std::string& file, std::size_t line) {
    diag_error("Could not continue output file " + file,
               "  Its records cannot be told apart at line " + std::to_string(line + 1),
               "  Move it away, or start the run in another folder");
}

}  // namespace

std::vector<std::string> model_data_labels(const std::string& file) {
    std::vector<std::string> labels;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return labels;
    const kop_quiet_errors quiet;
    if (H5Fis_hdf5(file.c_str()) <= 0) return labels;
    const kop_handle f(H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!f.ok()) return labels;
    for (const std::string& name : member_names(f.get())) {
        if (!is_group(f.get(), name.c_str())) continue;
        std::vector<std::string> groups;
        dataset_groups(f.get(), "/" + name, groups);
        if (!groups.empty()) labels.push_back(name);
    }
    return labels;
}

void output_file_afresh(const std::string& file, bool compressed) {
    if (!existing_file(file)) return;
    // A file in the way that holds something and is no model-data file is
    // no output of an earlier run: it stays as it is.
    std::error_code ec;
    if (fs::file_size(file, ec) > 0 && !ec) {
        const kop_quiet_errors quiet;
        if (H5Fis_hdf5(file.c_str()) <= 0)
            diag_error("Could not replace output file " + file,
                       "  It is no model-data file of this program, so no output of an earlier run",
                       "  Move it away, or start the run in another folder");
    }
    const std::string tmp = temp_name(file);
    const temp_file_held held(tmp);  // (renamed over the file when complete)
    hid_t id = -1;
    int status = 0;
    ko_create_file(tmp, readwrite, id, status, compressed);
    if (status >= 0) ko_close_file(id, status);
    if (status < 0) {
        fs::remove(tmp, ec);
        diag_error("Could not replace output file " + file, "  Could not create " + tmp);
    }
    put_in_place(tmp, file);
}

void output_file_continue(const std::string& file, float hrs, float tol_hrs, kept_steps keep,
                          bool compressed, double* last_kept) {
    double last = -std::numeric_limits<double>::infinity();
    if (last_kept != nullptr) *last_kept = std::numeric_limits<double>::quiet_NaN();
    if (!existing_file(file)) return;
    const std::string tmp = temp_name(file);
    const temp_file_held held(tmp);  // (renamed over the file when complete)
    std::error_code ec;
    fs::copy_file(file, temp_file_path(tmp), fs::copy_options::overwrite_existing, ec);
    if (ec)
        diag_error("Could not continue output file " + file, "  Could not copy it to " + tmp,
                   "  " + ec.message());
    bool ok = false;
    {
        const kop_quiet_errors quiet;
        const kop_handle f(H5Fopen(temp_file_path(tmp).c_str(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
        if (f.ok()) {
            std::vector<std::string> groups;
            dataset_groups(f.get(), "/", groups);
            ok = true;
            for (const std::string& path : groups)
                ok = ok && cut_group(f.get(), path, hrs, tol_hrs, keep, last);
        }
    }
    if (last_kept != nullptr) *last_kept = last;
    if (!ok) {
        fs::remove(tmp, ec);
        diag_error(
            "Could not continue output file " + file,
            "  Its records from the hot-start time on cannot be dropped: it is no model-data file of this "
            "program",
            "  Move it away, or start the run in another folder");
    }
    // The kept steps in a file of their own size; where no copy can be
    // made, the cut file (of the same records) takes the file's place.
    const std::string compact = temp_file_made(file, "compacting");
    const temp_file_held compact_held(compact);
    if (compact_copy(tmp, compact, compressed)) {
        fs::remove(tmp, ec);
        put_in_place(compact, file);
        return;
    }
    put_in_place(tmp, file);
}

void obs_file_continue(const std::string& file, float hrs, float tol_hrs) {
    const double limit = static_cast<double>(hrs) - static_cast<double>(tol_hrs);
    cut_text_file(file, [&](const std::vector<std::string>& lines) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string w = first_word(lines[k]);
            // header lines start with "%", continuation lines with a value in
            // E format; a record starts with its time in F format
            if (w.empty() || w[0] == '%' || w.find_first_of("Ee") != std::string::npos) continue;
            const std::optional<double> t = leading_number(w);
            if (!t) unreadable_records(file, k);
            if (*t >= limit) return k;
        }
        return std::string::npos;
    });
}

void savept_file_continue(const std::string& file, float hrs, float tol_hrs) {
    const double limit = static_cast<double>(hrs) - static_cast<double>(tol_hrs);
    cut_text_file(file, [&](const std::vector<std::string>& lines) {
        std::size_t k = 0, points = 0;
        bool vector = false, found = false;
        for (; k < lines.size() && !found; ++k) {
            const std::string w = first_word(lines[k]);
            if (w == "NUMBER_POINTS") {
                const std::optional<double> n =
                    leading_number(std::string_view(lines[k]).substr(lines[k].find(w) + w.size()));
                if (!n || *n < 1.0) unreadable_records(file, k);
                points = static_cast<std::size_t>(*n);
            }
            if (w == "SCALAR_TS_BEGIN" || w == "VECTOR_TS_BEGIN") {
                found = true;
                vector = w == "VECTOR_TS_BEGIN";
            }
        }
        if (!found || points == 0) unreadable_records(file, k);
        // the time, then the values, savept_values_per_line to a line
        const std::size_t values = vector ? 2 * points : points;
        const std::size_t per_record = (values + savept_values_per_line - 1) / savept_values_per_line;
        for (std::size_t r = k; r < lines.size(); r += per_record) {
            // (the last record cut short by a kill goes)
            if (r + per_record > lines.size()) return r;
            const std::optional<double> t = leading_number(lines[r]);
            if (!t) unreadable_records(file, r);
            if (*t >= limit) return r;
        }
        return std::string::npos;
    });
}

void series_file_continue(const std::string& file, float hrs, float tol_hrs) {
    const double limit = static_cast<double>(hrs) + static_cast<double>(tol_hrs);
    cut_text_file(file, [&](const std::vector<std::string>& lines) {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::optional<double> t = leading_number(lines[k]);
            if (!t) unreadable_records(file, k);
            if (*t >= limit) return k;
        }
        return std::string::npos;
    });
}

void tecplot_history_continue(const std::string& file, float hrs, float tol_hrs) {
    const double limit = static_cast<double>(hrs) - static_cast<double>(tol_hrs);
    cut_text_file(file, [&](const std::vector<std::string>& lines) {
        std::size_t zone = std::string::npos;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (first_word(lines[k]) == "title=") zone = k;
            const std::size_t p = lines[k].find("zone t=\"");
            if (p == std::string::npos) continue;
            const std::optional<double> t = leading_number(std::string_view(lines[k]).substr(p + 8));
            if (!t || zone == std::string::npos) unreadable_records(file, k);
            if (*t >= limit) return zone;
        }
        return std::string::npos;
    });
}

void dat_file_continue(const std::string& file, float hrs, float tol_hrs) {
    const double limit = static_cast<double>(hrs) - static_cast<double>(tol_hrs);
    // The steps from hrs on go; the file is closed again.
    cut_text_file(
        file,
        [&](const std::vector<std::string>& lines) {
            for (std::size_t k = 0; k < lines.size(); ++k) {
                if (first_word(lines[k]) != "TS") continue;
                std::istringstream in(lines[k]);
                std::string ts;
                int status = 0;
                double t = 0.0;
                if (!(in >> ts >> status >> t)) unreadable_records(file, k);
                if (t >= limit) return k;
            }
            return std::string::npos;
        },
        "ENDDS\n");
}

}  // namespace qel
