#include "wave/kolf_out.hpp"

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <vector>

#include "control/file_room.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/stop_signal.hpp"
#include "control/temp_names.hpp"
#include "kolf/kolf_dataset_read.hpp"
#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_portions.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

float wave_kolf_direction(float dir, float azimuth) {
    float d = std::fmod(dir + azimuth, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;  // a value just below 0 rounded up
    return d;
}

namespace {

// The input-grid counts of a record (the grid's counts are exchanged while
// a record turned by a quarter is processed).
void input_counts(const wave_grid& g, int& NI, int& NJ) {
    const bool odd = g.imod == 1 || g.imod == 3;
    NI = odd ? g.nj : g.ni;
    NJ = odd ? g.ni : g.nj;
}

// (x cos a - y sin a, x sin a + y cos a), a the grid azimuth.
void turn_by_azimuth(const wave_grid& g, float& x, float& y) {
    const float c = g.azimuth_cos, s = g.azimuth_sin;
    const float xt = x * c - y * s;
    y = x * s + y * c;
    x = xt;
}

}  // namespace

std::vector<wave_kolf_dataset> wave_kolf_fields(const wave_model& wm, int run_mode) {
    const wave_grid& g = wm.grid;
    const wave_fields& f = wm.solver.fields;
    const wave_options& o = wm.opts;
    int NI = 0, NJ = 0;
    input_counts(g, NI, NJ);
    const std::size_t n = static_cast<std::size_t>(NI) * static_cast<std::size_t>(NJ);

    std::vector<wave_kolf_dataset> out;
    auto add = [&](const char* name, bool vec, const char* unit) -> std::vector<float>& {
        out.push_back({name, vec, std::vector<float>(vec ? 2 * n : n, 0.0f)});
        out.back().unit = unit;
        return out.back().values;
    };
    // Every input cell (I, J) with its computational cell (i, j), I fastest.
    auto each = [&](auto fn) {
        std::size_t c = 0;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I, ++c) {
                int i = 0, j = 0;
                orient_cell(g.imod, NI, NJ, I, J, i, j);
                fn(c, i, j, I, J);
            }
    };

    // Wave: (H cos D, H sin D)
    auto& wave = add("Wave", true, "m");
    each([&](std::size_t c, int i, int j, int, int) {
        const float D = wave_kolf_direction(f.wave_dir(i, j), g.azimuth) * deg2rad_f;
        const float H = f.wave_height(i, j);
        wave[2 * c] = H * std::cos(D);
        wave[2 * c + 1] = H * std::sin(D);
    });
    if (o.irs >= 1) {
        // the wave forcing: force per unit area over the water density
        auto& rs = add("RadStress", true, "m^2/s^2");
        each([&](std::size_t c, int i, int j, int, int) {
            float x = 0.0f, y = 0.0f;
            input_vector(g.imod, f.rs_grad_x(i, j), f.rs_grad_y(i, j), x, y);
            turn_by_azimuth(g, x, y);
            rs[2 * c] = x;
            rs[2 * c + 1] = y;
        });
    }
    auto& h = add("Height", false, "m");
    each([&](std::size_t c, int i, int j, int, int) { h[c] = f.wave_height(i, j); });
    auto& t = add("Period", false, "s");
    each([&](std::size_t c, int i, int j, int, int) { t[c] = f.wave_period(i, j); });
    auto& d = add("Direction", false, "deg");
    each([&](std::size_t c, int i, int j, int, int) {
        d[c] = wave_kolf_direction(f.wave_dir(i, j), g.azimuth);
    });
    if (o.ibre >= 1) {
        // option 1: the breaking indicator (0 or 1); 2: the dissipation per
        // unit density, negative
        auto& b = add("Breaking_Dissipation", false, o.ibre == 1 ? "none" : "m^3/s^3");
        each([&](std::size_t c, int i, int j, int, int) {
            b[c] = o.ibre == 1 ? static_cast<float>(f.break_flag(i, j)) : f.break_diss(i, j);
        });
    }
    if (run_mode == 3) {
        if (wm.cpl.bed_method >= 1) {
            auto& dep = add("Depth", false, "m");
            each([&](std::size_t c, int, int, int I, int J) { dep[c] = g.depth_still(I, J); });
        }
        auto& wl = add("Water_Level", false, "m");
        each([&](std::size_t c, int, int, int I, int J) { wl[c] = g.eta_grid(I, J); });
        // the current of the steering, on the input axes
        auto& cur = add("Currents", true, "m/s");
        each([&](std::size_t c, int, int, int I, int J) {
            float x = wm.cpl.cpl_u(I, J), y = wm.cpl.cpl_v(I, J);
            if (x < -900.0f) x = 0.0f;
            if (y < -900.0f) y = 0.0f;
            turn_by_azimuth(g, x, y);
            cur[2 * c] = x;
            cur[2 * c + 1] = y;
        });
    }
    return out;
}

const char* wave_kolf_time_units(bool coupled) {
    return coupled ? "Hours" : "Record number";
}

double wave_kolf_time(const wave_model& wm, int run_mode) {
    // a coupled run's fields stand at the steering time they were made for
    if (run_mode == 3) return wm.cpl.steer_time / 3600.0;
    return static_cast<double>(wm.state.wave_index);
}

kolf_record_file::~kolf_record_file() {
    int st = 0;
    if (dset_ >= 0) ko_close_group(dset_, st);
    if (top_ >= 0) ko_close_group(top_, st);
    if (fid_ >= 0) ko_close_file(fid_, st);
    std::error_code ec;
    if (!fresh_.empty()) std::filesystem::remove(fresh_, ec);
}

void kolf_record_file::fail(std::string_view what, std::string_view dataset, int status) {
    diag_error(std::string(what) + std::string(dataset), "  File: " + file_,
               "  Status: " + std::to_string(status));
}

namespace {

// The room on disk a record of `sets` may take in the model-data file: its
// values (one chunk of a dataset holds one step, uncompressed), the growth
// of each dataset's times, ranges and index, and, with `new_file` (a new
// file, or one whose datasets may not all be there yet), the file's and the
// datasets' own records.
std::uintmax_t wave_kolf_room(const std::vector<wave_kolf_dataset>& sets, bool new_file) {
    // A step of a dataset takes its values (one chunk, uncompressed), its
    // time and range, and now and then the nodes of a chunk index that
    // splits (two of about 3 KB): 8 KB allowed. A new dataset's group,
    // attributes, members and their first index nodes take about 12.5 KB
    // with the file's own share: 8 KB more allowed, and 8 KB for the file.
    constexpr std::uintmax_t step_room = 8192, new_dataset = 8192, new_file_room = 8192;
    std::uintmax_t room = new_file ? new_file_room : 0;
    for (const wave_kolf_dataset& ds : sets)
        room += sizeof(float) * ds.values.size() + step_room + (new_file ? new_dataset : 0);
    return room;
}

}  // namespace

void kolf_record_file::open(bool fresh, std::uintmax_t room) {
    int st = 0;
    std::error_code ec;
    if (!fresh && !std::filesystem::exists(file_, ec)) fresh = true;
    if (fresh) {
        fresh_ = temp_file_made(file_, "part");  // (leftovers of every kind go first)
    }
    if (const std::string why = file_room_take(fresh ? fresh_ : file_, room); !why.empty())
        diag_error("Could not write time step of dataset: Dataset", "  File: " + file_,
                   "  No room for the record: " + why,
                   fresh ? std::string("  The file is not written; a file of that name stays as it was")
                         : std::string("  The file keeps the records written before it"));
    if (fresh) {
        fresh_held_.emplace(fresh_);
        ko_create_file(fresh_, readwrite, fid_, st);
        if (st < 0) {
            fid_ = -1;
            fail("ERROR CREATING KOLF FILE ", file_, st);
        }
        wave_print({" ", "BINARY FILE CREATED: " + file_});
    } else {
        own_file_check(file_);  // (own_files.hpp; the driver checks again)
        ko_open_file(file_, readwrite, fid_, st);
        if (st < 0) {
            fid_ = -1;
            own_file_refused_stop(file_);
            fail("Could not open model-data file for dataset: ", "Dataset", st);
        }
    }
    hid_t g = -1;
    ko_open_group(fid_, "Dataset", g, st);
    if (st < 0) {
        ko_create_generic_group(fid_, "Dataset", g, st);
        if (st < 0) fail("COULD NOT CREATE DATASET - ", "Dataset", st);
    }
    top_ = g;
}

void kolf_record_file::keep_steps_before(hid_t g, const std::string& name, double time) {
    int n = 0;
    if (koGetDatasetNumTimes(g, n) < 0 || n < 1) return;
    std::vector<double> times(static_cast<std::size_t>(n));
    if (koReadDatasetTimes(g, n, times.data()) < 0) fail("Could not read the times of dataset: ", name, -1);
    int keep = 0;
    while (keep < n && times[static_cast<std::size_t>(keep)] < time - 1.0e-6) ++keep;
    // (a dataset keeps at least one step: with none before `time` the new
    // step goes after the stored ones)
    if (keep == n || keep == 0) return;
    if (koSetDatasetNumTimes(g, keep) < 0) fail("Could not drop the later time steps of dataset: ", name, -1);
}

void kolf_record_file::write(const wave_kolf_dataset& ds, double time, bool coupled, double reftime,
                             bool from_time) {
    int st = 0;
    hid_t g = -1;
    ko_open_group(top_, ds.name, g, st);
    if (st >= 0 && from_time) keep_steps_before(g, ds.name, time);
    if (st < 0) {
        const char* time_units = wave_kolf_time_units(coupled);
        if (ds.vector)
            ko_create_vector_dataset(top_, ds.name, ds.unit, time_units, 0, g, st);
        else
            ko_create_scalar_dataset(top_, ds.name, ds.unit, time_units, 0, g, st);
        if (st <= 0) fail("COULD NOT CREATE DATASET - ", ds.name, st);
        dset_ = g;
        wave_print({"CREATED DATASET - " + ds.name});
        if (ds.vector)
            ko_write_dset_loc_ij(dset_, ds.loc_i, ds.loc_j, st);
        else
            ko_write_dset_location(dset_, 0, st);
        if (st < 0) fail("Could not write the location of dataset: ", ds.name, st);
    } else {
        dset_ = g;
    }
    // The reference time once per dataset: the attribute cannot be
    // created a second time.
    double had = 0.0;
    if (coupled) ko_read_reftime(dset_, had, st);
    if (coupled && st < 0) {
        ko_write_reftime(dset_, reftime, st);
        if (st < 0) fail("Could not write the reference time of dataset: ", ds.name, st);
    }
    const int n = static_cast<int>(ds.vector ? ds.values.size() / 2 : ds.values.size());
    st = ds.vector ? koWriteVectorTimestep(dset_, time, n, 2, ds.values.data())
                   : koWriteScalarTimestep(dset_, time, n, ds.values.data());
    if (st < 0) fail("Could not write time step of dataset: ", ds.name, st);
    const hid_t d = dset_;
    dset_ = -1;
    ko_close_group(d, st);
    if (st < 0) fail("Could not close dataset: ", ds.name, st);
}

void kolf_record_file::close() {
    int st = 0;
    const hid_t t = top_, f = fid_;
    top_ = -1;
    fid_ = -1;
    ko_close_group(t, st);
    if (st < 0) {
        ko_close_file(f, st);
        fail("Could not close dataset: ", "Dataset", st);
    }
    ko_close_file(f, st);
    if (st < 0) fail("Could not close model-data file of dataset: ", "Dataset", st);
    if (!fresh_.empty()) {
        std::error_code ec;
        own_file_becomes(file_, fresh_);
        std::filesystem::rename(fresh_, file_, ec);
        if (ec) fail("Could not replace the model-data file with the new one of dataset: ", "Dataset", -1);
        if (fresh_held_) fresh_held_->release();
        fresh_.clear();
    }
}

void wave_kolf_write(const wave_model& wm, int run_mode) {
    const std::vector<wave_kolf_dataset> sets = wave_kolf_fields(wm, run_mode);
    const double time = wave_kolf_time(wm, run_mode);
    int st = 0;
    ko_initialize(st);
    kolf_record_file file(wm.files.kolf_file);
    // A hot-started coupled run goes on in the file of the run it continues:
    // the steps that run wrote before the hot-start time stay, those from it
    // on are written again.
    const bool continued = run_mode == 3 && !wm.cpl.cold_start && wm.state.itms == 1;
    const bool fresh = wm.state.itms == 1 && !continued;
    // (the file a hot-started run goes on in may lack a dataset this run writes)
    std::error_code ec;
    const bool new_sets = fresh || continued || !std::filesystem::exists(wm.files.kolf_file, ec);
    file.open(fresh, wave_kolf_room(sets, new_sets));
    for (const auto& ds : sets) file.write(ds, time, run_mode == 3, wm.cpl.out_reftime, continued);
    file.close();
    stop_note_record(wm.files.kolf_file, time,
                     run_mode == 3 ? record_stamp::hours : record_stamp::record_number);
}

}  // namespace qel
