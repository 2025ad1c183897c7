/*
 * Loads boundary time series into arrays indexed from 1, with times in one vector and values in a
 * vector or, for several cells, in a matrix of one row per time and one column per boundary cell.
 * The file's kind picks the route: model-data files are read by group and property, while TSD
 * files are read whole and their times moved to hours from the run start. The single-value readers
 * share read_single and differ just in the property they ask for. Mismatched lengths or curve
 * counts and missing data go to the error routines.
 */
#include "boundary/bnd_series.hpp"

#include <string>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/input_file_kind.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/kolf_handles.hpp"
#include "io/series_files.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// The form of a series file; any other extension ends the run.
file_kind series_kind(std::string_view file, std::initializer_list<file_kind> accepted,
                      std::string_view hint) {
    return input_file_kind_of(file, accepted, "Unsupported boundary time series file type: ", hint);
}

// Hours from the run start of a TSD time t (seconds after the file's
// reference day): t/3600 + 24 (reference - start).
float tsd_hours(float t, double reftime, double start_day) {
    // With t = 7200 and a reference day one day after the start this gives 2 + 24 = 26; a
    // reference before the start shifts times down. The sum is formed in double and narrowed last,
    // because float would lose hours in the difference of two large day numbers.
    return static_cast<float>(static_cast<double>(t) / 3600.0 + (reftime - start_day) * 24.0);
}

// One TSD file in memory: a column of values per curve, a row per time.
struct tsd_series {
    int nval = 0, nrow = 0;
    vec1<float> times;
    mat1<float> values;  // (nrow, nval)
};

tsd_series read_tsd_on_run_axis(std::string_view file, double start_day) {
    tsd_series s;
    std::string name, second;
    double reftime = 0.0;
    read_tsd_file(file, name, second, s.nval, s.nrow, reftime, s.times, s.values);
    // Converts in place, so from here on the times are hours and must not be shifted again.
    for (int i = 1; i <= s.nrow; ++i) s.times(i) = tsd_hours(s.times(i), reftime, start_day);
    return s;
}

// A group of an open model-data file, closed when the reader leaves.
struct kolf_subgroup {
    hid_t id = -1;
    kolf_subgroup(hid_t parent, std::string_view name) {
        int st = 0;
        ko_open_group(parent, name, id, st);
        // A failed open leaves -1, which read_prop turns into false; a missing group therefore
        // shows up at the first property read from it, and the destructor skips it.
        if (st < 0) id = -1;
    }
    ~kolf_subgroup() {
        int st = 0;
        if (id >= 0) ko_close_group(id, st);
    }
    // A copy would close the same group twice.
    kolf_subgroup(const kolf_subgroup&) = delete;
    kolf_subgroup& operator=(const kolf_subgroup&) = delete;
};

// Reads the n values of property `name` of group `grp` into dst; false when
// the property is missing, has another length or cannot be read.
bool read_prop(hid_t grp, const std::string& name, int n, float* dst) {
    if (grp < 0) return false;
    int count = 0, st = 0;
    ko_get_property_number(grp, name, count, st);
    if (st < 0 || count != n) return false;
    // The length has already matched, so an empty property succeeds without a read and dst is not
    // touched.
    if (n == 0) return true;
    ko_read_property_float(grp, name, n, {dst, static_cast<std::size_t>(n)}, st);
    return st >= 0;
}

std::string file_text(std::string_view file) {
    return std::string(text_trimmed(file));
}

// "Times" and one value property of the group at path.
void read_kolf_single(std::string_view file, std::string_view path, std::string_view prop, int& n,
                      vec1<float>& times, vec1<float>& values) {
    int nt = 0;
    read_kolf_prop_array(file, path, "Times", nt, times);
    read_kolf_prop_array(file, path, prop, n, values);
    // Times and values are read separately, each with its own count, so their lengths have to be
    // compared before they can be paired.
    if (nt != n)
        diag_error(
            "Boundary time series with " + std::to_string(nt) + " times and " + std::to_string(n) + " values",
            "  File: " + file_text(file), "  Path: " + std::string(text_trimmed(path)));
}

void read_single(std::string_view file, std::string_view path, std::string_view prop, double start_day,
                 int& n, vec1<float>& times, vec1<float>& values) {
    switch (series_kind(file, {file_kind::h5, file_kind::xys, file_kind::tsd},
                        "  File must be *.h5, *.xys, or *.tsd")) {
        case file_kind::h5:
            // The times of this format and of XYS are passed on as the file gives them; start_day
            // affects TSD alone.
            read_kolf_single(file, path, prop, n, times, values);
            return;
        case file_kind::xys:
            read_xys_file(file, n, times, values);
            // A negative count becomes an empty series, so callers can loop to n.
            if (n < 0) n = 0;
            return;
        default: {
            tsd_series s = read_tsd_on_run_axis(file, start_day);
            n = s.nrow;
            times = std::move(s.times);
            // The series is the first curve of the file, copied out of the matrix into a plain
            // vector.
            values.assign(static_cast<std::size_t>(n), 0.0f);
            for (int i = 1; i <= n; ++i) values(i) = s.values(i, 1);
            return;
        }
    }
}

// Builds the cell part of a property name. If cell_id(12) is 340 the key is "340"; without an id
// table the index itself is used, giving "12".
std::string cell_key(const grid_geom& g, int c) {
    const int id = g.cell_id.empty() ? c : g.cell_id(c);
    return std::to_string(id);
}

// "Times" of the group of an open file.
void read_kolf_times(const kolf_handles& h, std::string_view file, std::string_view path, int& n,
                     vec1<float>& times) {
    int st = 0;
    n = 0;
    ko_get_property_number(h.group, "Times", n, st);
    if (st < 0 || n < 0) dataset_not_found(file, path, "Times");
    // Sized from the count just queried, since read_prop writes n floats straight into this
    // storage.
    times.assign(static_cast<std::size_t>(n), 0.0f);
    if (!read_prop(h.group, "Times", n, times.data())) dataset_not_found(file, path, "Times");
}

void open_kolf(kolf_handles& h, std::string_view file, std::string_view path) {
    const std::string f = file_text(file), p(text_trimmed(path));
    if (h.open_file(f) < 0) diag_error("Could not open file: ", f);
    if (h.open_group(p) < 0) {
        // Closes the file that did open before the missing group is reported.
        h.close();
        diag_error("Could not open dataset from", "  File: " + f, "  Path: " + p);
    }
}

}  // namespace

// The path matters for model-data files alone; the other formats ignore it.
void bnd_read_flow_ts(std::string_view file, std::string_view path, double start_day, int& n,
                      vec1<float>& times, vec1<float>& values) {
    read_single(file, path, "Flow", start_day, n, times, values);
}

void bnd_read_wse_ts(std::string_view file, std::string_view path, double start_day, int& n,
                     vec1<float>& times, vec1<float>& values) {
    read_single(file, path, "WaterLevel", start_day, n, times, values);
}

void bnd_read_mwse_ts(const grid_geom& g, std::string_view file, std::string_view path, double start_day,
                      int nbcells, const vec1<int>& bcells, int& n, vec1<float>& times, mat1<float>& values) {
    if (series_kind(file, {file_kind::h5, file_kind::tsd}, "  File must be *.h5 or *.tsd") == file_kind::h5) {
        kolf_handles h;
        open_kolf(h, file, path);
        read_kolf_times(h, file, path, n, times);
        values.resize(static_cast<std::size_t>(n), static_cast<std::size_t>(nbcells), 0.0f);
        // Declared after h, so it is destroyed first and the subgroup closes before its parent's
        // handles go.
        const kolf_subgroup wse(h.group, "WSE");
        for (int k = 1; k <= nbcells; ++k) {
            // Cells are found by name here, so the order inside the file is free; column k still
            // belongs to bcells(k).
            const std::string name = "WaterLevel_" + cell_key(g, bcells(k));
            if (!read_prop(wse.id, name, n, values.column(k))) dataset_not_found(file, path, name);
        }
        return;
    }
    tsd_series s = read_tsd_on_run_axis(file, start_day);
    // TSD curves carry no cell key: curve k is taken for bcells(k), so the file must follow that
    // order. Once the counts agree the matrix already has the wanted shape and is moved as a
    // whole.
    if (s.nval != nbcells)
        diag_error("Problem reading multiple wse data",
                   "  Number of time-series curves must be equal to the number of boundary cells",
                   "  File: " + file_text(file));
    n = s.nrow;
    times = std::move(s.times);
    values = std::move(s.values);
}

void bnd_read_mwsevel_ts(const grid_geom& g, std::string_view file, std::string_view path, double start_day,
                         int nbcells, const vec1<int>& bcells, int& n, vec1<float>& times, mat1<float>& u,
                         mat1<float>& v) {
    if (series_kind(file, {file_kind::h5, file_kind::tsd}, "  File must be *.h5 or *.tsd") == file_kind::h5) {
        kolf_handles h;
        open_kolf(h, file, path);
        read_kolf_times(h, file, path, n, times);
        const std::size_t nn = static_cast<std::size_t>(n);
        u.resize(nn, static_cast<std::size_t>(nbcells), 0.0f);
        v.resize(nn, static_cast<std::size_t>(nbcells), 0.0f);
        // Scratch for one cell at a time, reused over the loop. Left and Top are read directly
        // into the output columns and averaged there with these opposite sides: 0.4 on the left
        // and 0.6 on the right leave 0.5 in u.
        std::vector<float> right(nn), bottom(nn);
        const kolf_subgroup left_g(h.group, "Left"), right_g(h.group, "Right"), top_g(h.group, "Top"),
            bottom_g(h.group, "Bottom");
        for (int k = 1; k <= nbcells; ++k) {
            const std::string name = "Velocity_" + cell_key(g, bcells(k));
            float* uk = u.column(k);
            float* vk = v.column(k);
            if (!read_prop(left_g.id, name, n, uk)) dataset_not_found(file, path, name);
            if (!read_prop(right_g.id, name, n, right.data()) || !read_prop(top_g.id, name, n, vk) ||
                !read_prop(bottom_g.id, name, n, bottom.data()))
                diag_error("Problem reading Multiple WSE-Vel BC", "  File: " + file_text(file),
                           "  Path: " + std::string(text_trimmed(path)), "  Property: " + name);
            // Components at the cell centre: means of the two sides.
            for (int t = 0; t < n; ++t) {
                uk[t] = (uk[t] + right[static_cast<std::size_t>(t)]) * 0.5f;
                vk[t] = (vk[t] + bottom[static_cast<std::size_t>(t)]) * 0.5f;
            }
        }
        return;
    }
    tsd_series s = read_tsd_on_run_axis(file, start_day);
    if (s.nval / 2 != nbcells)
        diag_error("Problem reading multiple velocity data",
                   "  Number of time-series curves must be equal to the number of boundary cells",
                   "  File: " + file_text(file));
    n = s.nrow;
    times = std::move(s.times);
    const std::size_t nn = static_cast<std::size_t>(n);
    u.resize(nn, static_cast<std::size_t>(nbcells), 0.0f);
    v.resize(nn, static_cast<std::size_t>(nbcells), 0.0f);
    for (int k = 1; k <= nbcells; ++k)
        for (int t = 1; t <= n; ++t) {
            // Each cell has two neighbouring columns, u then v, in the order of bcells: cell 1
            // takes columns 1 and 2, cell 3 takes 5 and 6.
            u(t, k) = s.values(t, 2 * k - 1);
            v(t, k) = s.values(t, 2 * k);
        }
}

}  // namespace qel
