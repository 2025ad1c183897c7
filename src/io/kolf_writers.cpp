#include "io/kolf_writers.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "control/file_room.hpp"
#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/temp_names.hpp"
#include "control/text_utils.hpp"
#include "grid/geometry_unstruct.hpp"
#include "grid/grid_maps.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/node_transfer.hpp"

namespace qel {

namespace {

// The file and group of one write, closed on every way out (also when a
// failure ends the run), so that no handle outlives the call.
class open_dataset {
public:
    open_dataset(std::string file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    open_dataset(const open_dataset&) = delete;
    open_dataset& operator=(const open_dataset&) = delete;
    ~open_dataset() {
        int st = 0;
        if (props_ >= 0) ko_close_group(props_, st);
        if (group_ >= 0) ko_close_group(group_, st);
        if (fid_ >= 0) ko_close_file(fid_, st);
        std::error_code ec;
        if (!fresh_.empty()) std::filesystem::remove(fresh_, ec);
    }

    [[noreturn]] void fail(std::string_view what, int status) {
        diag_error(std::string(what), path_, "  File: " + temp_file_shown(file_),
                   "  Status: " + std::to_string(status));
    }
    void check(int status, std::string_view what) {
        if (status < 0) fail(what, status);
    }

    // Opens the file, or creates it when no file of that name exists. A new
    // file is built under a temporary name beside it and takes its own name
    // only when its first dataset is complete (close), so a run stopped
    // during that first write leaves no half-made file under the name.
    //
    // The room the record of `values` floats may take is taken first: a
    // record that a full disk or the file-size limit would cut off is
    // refused while the file still holds every record before it.
    void open_file(bool vector, std::size_t values, int compression) {
        int st = 0;
        std::error_code ec;
        std::string target = file_;
        // (a temporary file of the run, the hot start's, is written as it is:
        // no temporary name is made on another)
        if (!std::filesystem::exists(file_, ec) && temp_file_target(file_) == file_) {
            fresh_ = temp_file_made(file_, "part");
            fresh_held_.emplace(fresh_);
            target = fresh_;
        } else {
            // the file the run wrote before (own_files.hpp), also for HDF5's
            // look at it before its driver opens it (and checks it again)
            own_file_check(file_);
        }
        // the values (twice: a chunk of the dataset may take more than the
        // record), the time and the dataset's and file's own records
        const std::uintmax_t room = 2 * sizeof(float) * values + 16384;
        if (const std::string why = file_room_take(target, room); !why.empty())
            diag_error("Could not write time step of dataset: " + path_, "  File: " + temp_file_shown(file_),
                       "  No room for the record: " + why, "  The file keeps the records written before it");
        ko_open_or_create_file(target, fid_, st, compression != 0);
        if (st < 0) {
            fid_ = -1;
            // (the name names another file than the run wrote: own_files.hpp)
            own_file_refused_stop(target);
            fail(vector ? "Could not create vector dataset: " : "Could not create scalar dataset: ", st);
        }
    }

    // Opens the dataset group; creates and labels it when it does not exist.
    void open_group(bool vector, std::string_view units, int compression, double reftime) {
        int st = 0;
        hid_t g = -1;
        ko_open_group(fid_, path_, g, st);
        if (st >= 0) {
            group_ = g;
            return;
        }
        if (vector)
            ko_create_vector_dataset(fid_, path_, units, "Hours", compression, g, st);
        else
            ko_create_scalar_dataset(fid_, path_, units, "Hours", compression, g, st);
        if (st <= 0)
            fail(vector ? "Could not create vector dataset: " : "Could not create scalar dataset: ", st);
        group_ = g;

        const char* label = "Could not label dataset: ";
        ko_write_reftime(group_, reftime, st);
        check(st, label);
        hid_t pg = -1;
        ko_create_property_group(group_, pg, st);
        check(st, label);
        props_ = pg;
        const std::array<float, 1> null_value{kolf_null_value};
        ko_write_property_float(props_, "nullvalue", 1, null_value, -1, st);
        check(st, label);
        ko_close_group(props_, st);
        props_ = -1;
        check(st, label);
        if (vector) {
            ko_write_local_coords(group_, st);
            check(st, label);
            ko_write_dset_loc_ij(group_, 0, 0, st);
        } else {
            ko_write_dset_location(group_, 0, st);
        }
        check(st, label);
    }

    hid_t group() const { return group_; }

    // Closes group and file, so that the write is complete on disk.
    void close() {
        int st = 0;
        const hid_t g = group_, f = fid_;
        group_ = -1;
        fid_ = -1;
        ko_close_group(g, st);
        if (st < 0) {
            ko_close_file(f, st);
            fail("Could not close dataset: ", st);
        }
        ko_close_file(f, st);
        if (st < 0) fail("Could not close model-data file of dataset: ", st);
        if (!fresh_.empty()) {
            std::error_code ec;
            own_file_becomes(file_, fresh_);
            std::filesystem::rename(fresh_, file_, ec);
            if (ec) fail("Could not close model-data file of dataset: ", -1);
            fresh_held_->release();
            fresh_.clear();
        }
    }

private:
    std::string file_, path_;
    std::string fresh_;  // temporary name of a file being created
    std::optional<temp_file_held> fresh_held_;
    hid_t fid_ = -1, group_ = -1, props_ = -1;
};

}  // namespace

std::string kolf_dataset_path(std::string_view prefix, std::string_view name) {
    std::string path = std::string(text_trimmed(prefix)) + std::string(text_trimmed(name));
    if (path.size() > kolf_path_length) path.resize(kolf_path_length);
    return path;
}

void mesh_node_bed(const grid_geom& g, const mat1<float>& nodewt, vec1<float>& zbn) {
    if (g.ncells_poly <= 0) return;
    const std::size_t nn = static_cast<std::size_t>(g.nnodes);
    zbn.assign(nn, 0.0f);
    if (g.node_zb.size() < nn) return;
    // the cells' departure from the bed of the mesh, zb - zb_mesh
    vec1<float> moved(static_cast<std::size_t>(g.ncells_total), 0.0f);
    for (int i = 1; i <= g.ncells; ++i) moved(i) = g.zb(i) - mesh_cell_bed(g, i);
    static const vec1<int> no_wet_flags;
    interp_cell2node(g, nodewt, no_wet_flags, moved, zbn, 1);
    for (std::size_t n = 1; n <= nn; ++n) zbn(n) += g.node_zb(n);
}

void mesh_dry_nodes(const grid_geom& g, const mat1<float>& nodewt, const vec1<int>& iwet,
                    const vec1<float>& eta, vec1<int>& dry) {
    if (g.ncells_poly <= 0) return;
    const std::size_t nn = static_cast<std::size_t>(g.nnodes);
    vec1<float> etan(nn, kolf_null_value);
    interp_cell2node(g, nodewt, iwet, eta, etan, 0);
    vec1<float> zbn;
    mesh_node_bed(g, nodewt, zbn);
    dry.assign(nn, 0);
    const bool has_bed = zbn.size() >= nn && g.node_zb.size() >= nn;
    for (std::size_t n = 1; n <= nn; ++n) {
        const bool no_wet_cell = etan(n) <= kolf_null_value + 1.0f;
        dry(n) = no_wet_cell || (has_bed && etan(n) < zbn(n)) ? 1 : 0;
    }
}

namespace {

void write_scalar_values(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                         std::string_view name, const vec1<float>& buf, std::string_view units, float time) {
    open_dataset ds(std::string(text_trimmed(file)), kolf_dataset_path(prefix, name));
    ds.open_file(false, buf.size(), env.compression);
    ds.open_group(false, text_trimmed(units), env.compression, env.reftime);
    // Appended through the library directly, so that a failure is reported
    // here with the dataset and the file named.
    const int n = static_cast<int>(buf.size());
    ds.check(koWriteScalarTimestep(ds.group(), static_cast<double>(time), n, buf.data()),
             "Could not write time step of dataset: ");
    ds.close();
}

}  // namespace

void write_kolf_scalar(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                       std::string_view name, const vec1<float>& values, std::string_view units, float time,
                       int all_cells) {
    const grid_geom& g = env.grid;
    vec1<float> buf;
    if (g.ncells_poly > 0) {
        if (env.nodewt == nullptr) diag_error("Node weights missing for dataset: ", std::string(name));
        buf.assign(static_cast<std::size_t>(g.nnodes), kolf_null_value);
        interp_cell2node(g, *env.nodewt, env.iwet, values, buf, all_cells);
        if (all_cells != 1 && env.node_dry != nullptr && env.node_dry->size() == buf.size())
            for (std::size_t k = 1; k <= buf.size(); ++k)
                if ((*env.node_dry)(k) != 0) buf(k) = kolf_null_value;
    } else if (all_cells == 1) {
        act2full_scal(g, values, buf);
    } else {
        act2full_scal(g, values, buf, all_cells, env.iwet);
    }
    write_scalar_values(env, file, prefix, name, buf, units, time);
}

void write_kolf_node_scalar(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                            std::string_view name, const vec1<float>& node_values, std::string_view units,
                            float time) {
    if (node_values.size() != static_cast<std::size_t>(env.grid.nnodes))
        diag_error("Node values do not match the mesh for dataset: ", std::string(name),
                   "  Values: " + std::to_string(node_values.size()) +
                       ", nodes: " + std::to_string(env.grid.nnodes));
    write_scalar_values(env, file, prefix, name, node_values, units, time);
}

void write_kolf_vector(const kolf_write_env& env, std::string_view file, std::string_view prefix,
                       std::string_view name, const vec1<float>& values_x, const vec1<float>& values_y,
                       std::string_view units, float time, int all_cells) {
    const grid_geom& g = env.grid;
    mat1<float> buf;
    if (g.ncells_poly > 0) {
        if (env.nodewt == nullptr) diag_error("Node weights missing for dataset: ", std::string(name));
        buf.resize(2, static_cast<std::size_t>(g.nnodes), kolf_null_value);
        interp_cell2node_vec(g, *env.nodewt, env.iwet, values_x, values_y, buf, all_cells);
        if (all_cells != 1 && env.node_dry != nullptr && env.node_dry->size() == buf.size2())
            for (std::size_t k = 1; k <= buf.size2(); ++k)
                if ((*env.node_dry)(k) != 0) buf(1, k) = buf(2, k) = kolf_null_value;
    } else if (all_cells == 1) {
        act2full_vec(g, values_x, values_y, buf);
    } else {
        act2full_vec(g, values_x, values_y, buf, all_cells, env.iwet);
    }
    open_dataset ds(std::string(text_trimmed(file)), kolf_dataset_path(prefix, name));
    ds.open_file(true, buf.size(), env.compression);
    ds.open_group(true, text_trimmed(units), env.compression, env.reftime);
    const int n = static_cast<int>(buf.size() / 2);
    ds.check(koWriteVectorTimestep(ds.group(), static_cast<double>(time), n, 2, buf.data()),
             "Could not write time step of dataset: ");
    ds.close();
}

}  // namespace qel
