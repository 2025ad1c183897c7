#include "io/kolf_dataset_readers.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_dataset_check.hpp"
#include "grid/grid_maps.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "numerics/node_transfer.hpp"

namespace qel {

namespace {

// The file and dataset path of one reader call, and the message lines that
// name them.
struct dataset_ref {
    std::string file;
    std::string path;
    std::string shown;  // the name messages give: the user's file, not a copy
    std::string card;   // the card naming the dataset, or empty

    dataset_ref(std::string_view f, std::string_view p, std::string_view as = {}, std::string_view c = {})
        : file(text_trimmed(f)),
          path(text_trimmed(p)),
          shown(text_trimmed(as.empty() ? f : as)),
          card(text_trimmed(c)) {
        // No file the run writes may be this one.
        input_guard_add(shown, card.empty() ? std::string("dataset file") : "dataset file of " + card);
    }
    std::string file_line() const { return free_line("  File: ", shown); }
    std::string path_line() const { return free_line("  Path: ", path); }
};

std::string step_line(int step) {
    return free_line("  Time step: ", step);
}

// Opens the file and the group; a file that cannot be opened ends the run.
// Returns the status of the group's opening (the file is closed again when
// it fails).
int open_dataset(kolf_handles& h, const dataset_ref& d) {
    if (h.open_file(d.file) < 0) diag_error("Could not open file: ", d.shown, "  " + ko_open_failure(d.file));
    const int status = h.open_group(d.path);
    if (status < 0) h.close();
    return status;
}

void open_dataset_or_fail(kolf_handles& h, const dataset_ref& d) {
    if (open_dataset(h, d) < 0) diag_error("Could not open dataset from", d.file_line(), d.path_line());
}

std::size_t nfull(const grid_geom& g) {
    return static_cast<std::size_t>(g.ncells_full > 0 ? g.ncells_full : 0);
}

// Entry `step` of the dataset's times; false when they cannot be read or
// hold no such entry. The file must be able to hold the times it declares
// (eight bytes each) before they are read.
bool step_time(hid_t group, const dataset_ref& d, int step, float& time) {
    int n = 0, status = 0;
    ko_get_dataset_num_times(group, n, status);
    if (status < 0 || n < 1 || step < 1 || step > n) return false;
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(d.file, ec);
    if (ec || static_cast<std::uintmax_t>(n) * 8u > bytes) return false;
    std::vector<double> t(static_cast<std::size_t>(n));
    ko_read_dataset_times(group, n, t, status);
    if (status < 0) return false;
    time = static_cast<float>(t[static_cast<std::size_t>(step - 1)]);
    return true;
}

void check_map(const grid_geom& g, const dataset_ref& d) {
    if (g.ncells_poly <= 0 && g.full2act.size() < nfull(g)) {
        diag_error("Could not place dataset values on the grid: no map of input cells to active cells",
                   d.file_line(), d.path_line());
    }
}

void fit(const grid_geom& g, vec1<float>& a) {
    if (a.size() < static_cast<std::size_t>(g.ncells)) a.resize(static_cast<std::size_t>(g.ncells), 0.0f);
}

// Values per input cell (or node) onto the active cells.
void place_scal(const grid_geom& g, const vec1<float>& work, vec1<float>& out) {
    fit(g, out);
    if (g.ncells_poly > 0)
        interp_node2cell(g, work, out);
    else
        full2act_scal(g, work, out);
}

void place_vec(const grid_geom& g, const mat1<float>& work, vec1<float>& u, vec1<float>& v) {
    fit(g, u);
    fit(g, v);
    if (g.ncells_poly > 0)
        interp_node2cell_vec(g, work, u, v);
    else
        full2act_vec(g, work, u, v);
}

// Ends the run when the dataset's steps do not hold one value per input
// cell: a file written on another grid. With `longer_only` a dataset of
// fewer values is left to the read that follows (it fails, and the caller
// reports it).
void check_size(hid_t group, const grid_geom& g, const dataset_ref& d, bool longer_only = false) {
    int n = 0, status = 0;
    ko_get_dset_num_values(group, n, status);
    if (status >= 0 && (longer_only ? n > g.ncells_full : n != g.ncells_full))
        diag_error("Dataset does not match the grid", d.file_line(), d.path_line(),
                   "  Values in the dataset: " + std::to_string(n),
                   grid_count_line(g.ncells_full, g.grid_type == 2));
}

// The shared check of a dataset read onto the cells (check_cell_dataset);
// the number of time steps.
int check_fit(const kolf_handles& h, const grid_geom& g, const dataset_ref& d, bool vector,
              dataset_step step) {
    return check_cell_dataset(h.group, {d.shown, d.path, d.card}, g.ncells_full, vector, step,
                              g.grid_type == 2);
}

int read_scal_values(hid_t group, int step, const grid_geom& g, vec1<float>& work) {
    work.assign(nfull(g), 0.0f);
    int status = 0;
    ko_read_scalar_vals_step(group, step, g.ncells_full, {work.data(), work.size()}, status);
    return status;
}

int read_vec_values(hid_t group, int step, const grid_geom& g, mat1<float>& work) {
    work.resize(2, nfull(g), 0.0f);
    int status = 0;
    ko_read_vector_vals_step(group, step, g.ncells_full, 2, {work.data(), work.size()}, status);
    return status;
}

}  // namespace

void read_kolf_prop_array(std::string_view file, std::string_view path, std::string_view prop, int& n,
                          vec1<float>& values, std::string_view shown) {
    const dataset_ref d(file, path, shown);
    const std::string name(text_trimmed(prop));
    kolf_handles h;
    if (h.open_file(d.file) < 0) diag_error("Could not open file: ", d.shown, "  " + ko_open_failure(d.file));
    if (h.open_group(d.path) < 0) {
        h.close();
        diag_error("Could not open dataset from", d.file_line(), d.path_line());
    }
    int count = 0, status = 0;
    ko_get_property_number(h.group, name, count, status);
    if (status < 0 || count < 0) {
        h.close();
        diag_error("Could not find property " + name + " in", d.file_line(), d.path_line());
    }
    vec1<float> work(static_cast<std::size_t>(count), 0.0f);
    if (count > 0) ko_read_property_float(h.group, name, count, {work.data(), work.size()}, status);
    h.close();
    if (status < 0) {
        diag_error("Could not read property " + name + " from", d.file_line(), d.path_line(),
                   free_line("  Model-data library status:", status));
    }
    n = count;
    values = std::move(work);
}

void read_kolf_scal(const grid_geom& g, std::string_view file, std::string_view path, vec1<float>& values,
                    int& status, std::string_view card) {
    const dataset_ref d(file, path, {}, card);
    check_map(g, d);
    kolf_handles h;
    if (open_dataset(h, d) < 0) {
        status = -2;
        return;
    }
    check_fit(h, g, d, false, dataset_step::first);
    vec1<float> work;
    const int st = read_scal_values(h.group, 1, g, work);
    h.close();
    if (st < 0) {
        status = st;
        return;
    }
    place_scal(g, work, values);
    status = 0;
}

void read_kolf_vec(const grid_geom& g, std::string_view file, std::string_view path, vec1<float>& u,
                   vec1<float>& v, int& status) {
    const dataset_ref d(file, path);
    check_map(g, d);
    kolf_handles h;
    open_dataset_or_fail(h, d);
    check_size(h.group, g, d, true);
    mat1<float> work;
    const int st = read_vec_values(h.group, 1, g, work);
    h.close();
    if (st < 0) diag_error("Could not read vector dataset from", d.file_line(), d.path_line());
    place_vec(g, work, u, v);
    status = 0;
}

namespace {

// Record `step` of the dataset d: its values into work by read(group, step,
// g, work), which the function then hands to place(work); its time into
// time, or kolf_no_time and a warning (with the lines `extra`) where the
// record has none. status 0, or -3 with nothing placed where the values
// cannot be read.
template <class Work, class Read, class Place, class... Extra>
void read_step(const grid_geom& g, const dataset_ref& d, int step, float& time, int& status, Read read,
               Place place, const Extra&... extra) {
    check_map(g, d);
    kolf_handles h;
    open_dataset_or_fail(h, d);
    check_size(h.group, g, d, true);
    Work work;
    if (read(h.group, step, g, work) < 0) {
        h.close();
        status = -3;
        return;
    }
    if (!step_time(h.group, d, step, time)) {
        time = kolf_no_time;
        diag_warning("Could not read time stamp from", d.file_line(), d.path_line(), extra...);
    }
    h.close();
    place(work);
    status = 0;
}

}  // namespace

void read_kolf_scal_step(const grid_geom& g, std::string_view file, std::string_view path, int step,
                         float& time, vec1<float>& values, int& status) {
    read_step<vec1<float>>(g, dataset_ref(file, path), step, time, status, read_scal_values,
                           [&](const vec1<float>& w) { place_scal(g, w, values); });
}

void read_kolf_vec_step(const grid_geom& g, std::string_view file, std::string_view path, int step,
                        float& time, vec1<float>& u, vec1<float>& v, int& status) {
    read_step<mat1<float>>(
        g, dataset_ref(file, path), step, time, status, read_vec_values,
        [&](const mat1<float>& w) { place_vec(g, w, u, v); }, step_line(step));
}

namespace {

// What both last-step readers share after the values: the step's time and
// the reference time, each -999 with a warning when it cannot be read.
void last_times(hid_t group, const dataset_ref& d, int n, const char* time_message, float& time,
                double& reftime) {
    if (!step_time(group, d, n, time)) {
        time = kolf_no_time;
        diag_warning(time_message, d.file_line(), d.path_line(), step_line(n));
    }
    int status = 0;
    double rt = 0.0;
    ko_read_reftime(group, rt, status);
    if (status < 0) {
        reftime = kolf_no_time;
        diag_warning("Could not read reference time from", d.file_line(), d.path_line());
    } else {
        reftime = rt;
    }
}

}  // namespace

void read_kolf_scal_last(const grid_geom& g, std::string_view file, std::string_view path, int& ntimes,
                         vec1<float>& values, double& reftime, float& time, int& status,
                         std::string_view shown) {
    const dataset_ref d(file, path, shown);
    check_map(g, d);
    kolf_handles h;
    if (open_dataset(h, d) < 0) {
        status = -2;
        return;
    }
    check_fit(h, g, d, false, dataset_step::last);
    int n = 0, st = 0;
    ko_get_dataset_num_times(h.group, n, st);
    if (st < 0) {
        h.close();
        diag_error("Could not read scalar number of times from", d.file_line(), d.path_line());
    }
    ntimes = n;
    vec1<float> work;
    if (read_scal_values(h.group, n, g, work) < 0) {
        h.close();
        diag_error("Could not read last time step scalar values from", d.file_line(), d.path_line(),
                   step_line(n));
    }
    last_times(h.group, d, n, "Could not read time stamp from", time, reftime);
    h.close();
    place_scal(g, work, values);
    status = 0;
}

void read_kolf_vec_last(const grid_geom& g, std::string_view file, std::string_view path, int& ntimes,
                        vec1<float>& u, vec1<float>& v, double& reftime, float& time, int& status,
                        std::string_view shown) {
    const dataset_ref d(file, path, shown);
    check_map(g, d);
    kolf_handles h;
    if (open_dataset(h, d) < 0) {
        diag_warning("Could not open dataset from", d.file_line(), d.path_line());
        status = -2;
        return;
    }
    check_fit(h, g, d, true, dataset_step::last);
    int n = 0, st = 0;
    ko_get_dataset_num_times(h.group, n, st);
    if (st < 0) {
        h.close();
        diag_warning("Could not read time stamp from ", d.file_line(), d.path_line());
        status = st;
        return;
    }
    ntimes = n;
    mat1<float> work;
    st = read_vec_values(h.group, n, g, work);
    if (st < 0) {
        h.close();
        diag_warning("Could not read last time step vector values from", d.file_line(), d.path_line(),
                     step_line(n));
        status = st;
        return;
    }
    last_times(h.group, d, n, "Could not read time stamp from ", time, reftime);
    h.close();
    place_vec(g, work, u, v);
    status = 0;
}

void check_dataset_size(const grid_geom& g, std::string_view file, std::string_view path) {
    const dataset_ref d(file, path);
    kolf_handles h;
    if (h.open_file(d.file) < 0 || h.open_group(d.path) < 0) return;
    check_size(h.group, g, d);
}

void dataset_not_found(std::string_view file, std::string_view path, std::string_view name) {
    diag_error("Dataset not found: ", std::string(text_trimmed(name)),
               "   File: ", std::string(text_trimmed(file)), " Path: ", std::string(text_trimmed(path)));
}

}  // namespace qel
