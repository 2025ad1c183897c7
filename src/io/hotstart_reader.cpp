#include "io/hotstart_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/temp_names.hpp"
#include "control/text_utils.hpp"
#include "control/unit_conversion.hpp"
#include "grid/cell_value_check.hpp"
#include "grid/grid_maps.hpp"
#include "io/dataset_files.hpp"
#include "io/hotstart_grid.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "kolf/kolf_model.hpp"
#include "numerics/node_transfer.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

// No water level of a coastal model lies this far from the datum (m).
constexpr float max_ic_level = 1.0e4f;

// Copies `from` to `to`, a temporary file of this run (made empty and
// recorded as it was taken: temp_file_held); empty when the copy is whole,
// else why not, as the system says it (a full disk: "No space left on
// device"; the file-size limit: "File too large"). A copy cut short is removed.
std::string copy_whole(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return std::strerror(errno);
    const int out = temp_file_open(to, O_WRONLY | O_TRUNC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return std::strerror(err);
    }
    std::vector<char> buf(1 << 20);
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) err = errno;
            break;
        }
        // (a write cut short is tried again for the rest, which then says
        // why it cannot go on)
        for (ssize_t done = 0; done < n && err == 0;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR) err = errno;
            if (w > 0) done += w;
        }
        if (err != 0) break;
    }
    ::close(in);
    if (::close(out) != 0 && err == 0) err = errno;
    if (err == 0) return {};
    ::unlink(to.c_str());
    return std::strerror(err);
}

// The copy an initial-condition file is read from; removed when the reader
// leaves, by return or by a fatal error.
class temp_copy {
public:
    // (removed as the object goes, also when a stop signal ends the run
    // while the file is read)
    explicit temp_copy(const std::string& source)
        : name_((forget_leftovers(source), hotstart_temp_name(path_folder(source)))), held_(name_) {
        if (const std::string why = copy_whole(source, name_); !why.empty())
            diag_error("Could not copy Initial Condition File: " + source, "  to: " + name_, "  " + why);
    }
    temp_copy(const temp_copy&) = delete;
    temp_copy& operator=(const temp_copy&) = delete;
    const std::string& name() const { return name_; }

private:
    // The temporary files of the initial-condition file that a run stopped
    // while writing it left (a hot start cut short) go as it is read: a
    // continued run writes no hot start of that name, and would leave them.
    static void forget_leftovers(const std::string& source) { remove_stale_temps(source); }

    std::string name_;
    temp_file_held held_;
};

struct kolf_source {
    const grid_geom& g;
    std::string file;
    std::string dir;
    double& reftime;
    std::string shown;  // the user's file, which messages name instead of its copy

    std::string path(std::string_view name) const { return dir + std::string(name); }
    // Last step of a scalar dataset; false when it does not exist.
    bool scal(std::string_view name, vec1<float>& values, float& time, int* ntimes = nullptr) const {
        int n = 0, status = 0;
        read_kolf_scal_last(g, file, path(name), n, values, reftime, time, status, shown);
        if (ntimes != nullptr) *ntimes = status >= 0 ? n : 0;
        return status >= 0;
    }
    bool vec(std::string_view name, vec1<float>& u, vec1<float>& v, float& time) const {
        int n = 0, status = 0;
        read_kolf_vec_last(g, file, path(name), n, u, v, reftime, time, status, shown);
        return status >= 0;
    }
};

void copy_column(const vec1<float>& work, mat1<float>& a, int k) {
    const std::size_t n = std::min(work.size(), a.size1());
    for (std::size_t i = 1; i <= n; ++i) a(i, k) = work(i);
}

void column_of(const mat1<float>& a, int k, vec1<float>& work) {
    work.resize(a.size1());
    for (std::size_t i = 1; i <= a.size1(); ++i) work(i) = a(i, k);
}

std::string two_digits(int nn) {
    std::string s = std::to_string(nn);
    return s.size() < 2 ? "0" + s : s;
}

// The level of the cells is taken from the pressure; a level dataset that
// says otherwise (edited by hand) is said to be left unused. On a mesh the
// level is written at the nodes and no longer matches a cell's exactly.
void say_level_not_used(const kolf_source& src, const flow_state& fs) {
    if (src.g.ncells_poly > 0) return;
    const int n = std::min({src.g.ncells, static_cast<int>(fs.eta.size()), static_cast<int>(fs.p.size())});
    for (int i = 1; i <= n; ++i) {
        const float level = flow_grav_inv * fs.p(i);
        // (-999: a dry cell, whose level the file does not give)
        if (fs.eta(i) == -999.0f || std::fabs(fs.eta(i) - level) <= 1.0e-4f) continue;
        diag_warning(
            "The water level of hot start file " + src.shown + " is taken from its Water_Pressure",
            "  Its Water_Elevation differs and is not used: cell " +
                std::to_string(cell_id_of_active(src.g, i)) + " " + free_number(fs.eta(i)) +
                " m, the pressure's level " + free_number(level) + " m",
            "  To start from another level, edit Water_Pressure (g times the level, g = 9.81 m/s^2)");
        return;
    }
}

// A dataset's time the run would start from: a number of hours at or after
// the start of the clock. Not a number, an infinity or a time before 0 ends
// the run, naming the file, the dataset and the value (-999, the time of a
// dataset that has none, was already said and leaves the start to the
// other datasets or the solution file).
void check_start_time(const kolf_source& src, std::string_view name, float time) {
    if (time == kolf_no_time) return;
    if (std::isfinite(time) && time >= 0.0f) return;
    diag_error("Invalid time in hot start file: " + src.shown,
               "  Dataset: " + src.path(name) + "/Times, last step: " + free_number(time) + " hrs",
               "  The run would start from it: a hot start time is a number of hours, 0 or more,",
               "  before the end of the run");
}

void read_flow(hotstart_ctl& hs, hotstart_fields& f, const kolf_source& src) {
    flow_state& fs = f.flow;
    const std::size_t n = fs.p.size();
    // Water level: the first of its names found.
    int nsteps = 0;
    for (const char* name : {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "eta", "wse"}) {
        if (!src.scal(name, fs.eta, hs.ic_time, &nsteps)) continue;
        check_start_time(src, name, hs.ic_time);
        // -999, the level written for dry cells, lies inside
        check_cell_values(src.g, fs.eta, src.shown, src.path(name), "water level",
                          card_range::between(-max_ic_level, max_ic_level));
        hs.eta_read = true;
        diag_message("Read water level: " + src.path(name));
        // p = g eta
        for (std::size_t i = 1; i <= n; ++i) fs.p(i) = flow_grav * fs.eta(i);
        break;
    }
    if (nsteps > 1) diag_message("Found multiple time steps in: " + hs.ic_file, "  Using last time step");

    float t_loc = -1.0f;
    if (src.scal("Water_Pressure", fs.p, t_loc)) {
        check_start_time(src, "Water_Pressure", t_loc);
        // p = g eta, so about the same bound as the level
        check_cell_values(src.g, fs.p, src.shown, src.path("Water_Pressure"), "water pressure",
                          card_range::between(-1.0e5, 1.0e5));
        hs.pres_read = true;
        diag_message("Read water pressure: " + src.path("Water_Pressure"),
                     "   Water level calculated from water pressure");
        // eta = p / g
        if (!hs.eta_read)
            for (std::size_t i = 1; i <= n; ++i) fs.eta(i) = flow_grav_inv * fs.p(i);
        else
            say_level_not_used(src, fs);
        hs.ic_time = t_loc;
    }

    std::string vel_path;
    if (src.vec("Current_Velocity", fs.u, fs.v, t_loc)) {
        vel_path = src.path("Current_Velocity");
        check_start_time(src, "Current_Velocity", t_loc);
    } else if (src.scal("u", fs.u, t_loc)) {
        if (src.scal("v", fs.v, t_loc)) {
            vel_path = src.path("v");
            check_start_time(src, "v", t_loc);
        }
    }
    hs.vel_read = !vel_path.empty();
    if (hs.vel_read)
        for (const vec1<float>* a : {&fs.u, &fs.v})
            check_cell_values(src.g, *a, src.shown, vel_path, "current velocity", card_range::any());
    if (hs.vel_read) {
        // -999, the velocity written where no water is: no current
        for (std::size_t i = 1; i <= std::min(fs.u.size(), fs.v.size()); ++i)
            if (fs.u(i) == -999.0f || fs.v(i) == -999.0f) fs.u(i) = fs.v(i) = 0.0f;
        diag_message("Read current velocity: " + vel_path);
        hs.ic_time = t_loc;
    } else {
        diag_warning("Unable to find current velocities ", "    Use one of the following paths and names: ",
                     "      \"Datasets\\Current_Velocity\" ", "      \"Datasets\\u\" ",
                     "      \"Datasets\\v\" ", "   Setting current velocities to zero");
        fs.u.fill(0.0f);
        fs.v.fill(0.0f);
    }

    vec1<float> work(n);
    float t = 0.0f;
    if (src.scal("Wet", work, t)) {
        hs.wet_read = true;
        diag_message("   Read wet/dry states: " + src.path("Wet"));
        for (int i = 1; i <= f.grid.ncells; ++i) fs.iwet(i) = static_cast<int>(work(i));
    }

    hs.flux_read = false;
    const int nfaces = static_cast<int>(fs.flux.size1());
    for (int k = 1; k <= nfaces && k <= 9; ++k) {
        const std::string name = "Flux" + std::to_string(k);
        if (!src.scal(name, work, t)) {
            hs.flux_read = false;
            break;
        }
        hs.flux_read = true;
        diag_message("   Read cell-face fluxes: " + src.path(name));
        for (int i = 1; i <= f.grid.ncells; ++i) fs.flux(k, i) = work(i);
    }
}

void read_sediment(hotstart_ctl& hs, hotstart_fields& f, const kolf_source& src) {
    grid_geom& g = f.grid;
    const std::size_t n = g.zb.size();
    float t = 0.0f;
    vec1<float> work(n);
    if (src.scal("Depth", g.zb, t)) {
        // no bed lies 100 km from the datum, as the grid readers hold it
        check_cell_values(g, g.zb, src.shown, src.path("Depth"), "depth (m)",
                          card_range::between(-1.0e5, 1.0e5));
        diag_message("Read initial water depths: " + src.path("Depth"));
        // The file holds depths, positive downwards.
        for (std::size_t i = 1; i <= n; ++i) g.zb(i) = -g.zb(i);
    } else {
        diag_warning("Unable to find depths ", "   Using grid depths as depths");
    }
    if (f.zb1 != nullptr) *f.zb1 = g.zb;
    if (f.Ctk == nullptr) return;

    if (f.nsed == 1) {
        column_of(*f.Ctk, 1, work);
        if (src.scal("Concentration", work, t)) {
            check_cell_values(g, work, src.shown, src.path("Concentration"),
                              "sediment concentration (kg/m^3)", card_range::at_least(0.0));
            copy_column(work, *f.Ctk, 1);
            diag_message("Read sediment concentrations: " + src.path("Concentration"));
        } else {
            diag_warning("Unable to find initial sediment concentrations ",
                         "   Setting initial sediment concentrations to equilibrium concentration");
            hs.conc_missing = true;
        }
    } else {
        const int nlayers = f.pbk != nullptr ? static_cast<int>(f.pbk->size()) : 0;
        // Layer thickness.
        for (int l = 1; l <= nlayers && f.db != nullptr; ++l) {
            bool found = false;
            for (const std::string& name :
                 {"Thickness(" + std::to_string(l) + ")", "Thickness (" + std::to_string(l) + ")",
                  "Thickness_(" + std::to_string(l) + ")"}) {
                if (!src.scal(name, work, t)) continue;
                check_cell_values(g, work, src.shown, src.path(name), "bed layer thickness (m)",
                                  card_range::between(0.0, 1000.0));
                copy_column(work, *f.db, l);
                diag_message("Read bed layer thickness: " + src.path(name));
                found = true;
                break;
            }
            if (!found) {
                // The sediment initialisation's thicknesses stay.
                diag_warning("Unable to find initial bed layer thickness",
                             "  Keeping the bed layer thickness of the sediment set-up");
                break;
            }
        }
        // Bed fractions: all of them, or the set-up's composition stays
        // whole (not some classes of the file beside the set-up's others).
        const std::vector<mat1<float>> setup_pbk = *f.pbk;
        bool comp_ok = true;
        for (int l = 1; l <= nlayers && comp_ok; ++l) {
            std::string first, last;
            for (int k = 1; k <= f.nsed && comp_ok; ++k) {
                const std::string stem = "Fraction_" + two_digits(k);
                const std::string a = stem + "(" + std::to_string(l) + ")",
                                  b = stem + " (" + std::to_string(l) + ")";
                const bool under_a = src.scal(a, work, t);
                if (under_a || src.scal(b, work, t)) {
                    const std::string path = src.path(under_a ? a : b);
                    check_cell_values(g, work, src.shown, path, "bed fraction",
                                      card_range::between(0.0, 1.0));
                    copy_column(work, (*f.pbk)[static_cast<std::size_t>(l - 1)], k);
                    (first.empty() ? first : last) = path;
                } else {
                    // the one missing is named, and what the run uses instead
                    diag_warning("Problem reading bed composition",
                                 "  Not in the file: " + src.path(b) + " (nor " + src.path(a) + ")",
                                 "  Setting the bed composition to the default values");
                    comp_ok = false;
                    *f.pbk = setup_pbk;
                }
            }
            if (comp_ok) diag_message("Read bed fractions: " + first + (last.empty() ? "" : " ... " + last));
        }
        // Concentrations: a total split by the top-layer fractions, else per class.
        if (src.scal("Concentration", work, t)) {
            check_cell_values(g, work, src.shown, src.path("Concentration"),
                              "sediment concentration (kg/m^3)", card_range::at_least(0.0));
            diag_message(" Read sediment concentration: " + src.path("Concentration"));
            for (int k = 1; k <= f.nsed; ++k)
                for (std::size_t i = 1; i <= std::min(n, f.Ctk->size1()); ++i)
                    (*f.Ctk)(i, k) = nlayers > 0 ? (*f.pbk)[0](i, k) * work(i) : work(i);
        } else {
            for (int k = 1; k <= f.nsed; ++k) {
                const std::string name = "Concentration_" + two_digits(k);
                if (!src.scal(name, work, t)) {
                    diag_warning("Unable to find initial sediment concentrations",
                                 "  Not in the file: " + src.path(name),
                                 "   Setting initial sediment concentrations to equilibrium concentration");
                    hs.conc_missing = true;
                    break;
                }
                check_cell_values(g, work, src.shown, src.path(name), "sediment concentration (kg/m^3)",
                                  card_range::at_least(0.0));
                copy_column(work, *f.Ctk, k);
            }
            if (!hs.conc_missing)
                diag_message("Read sediment concentrations: " + src.path("Concentration_01") +
                             (f.nsed > 1 ? " ... " + src.path("Concentration_" + two_digits(f.nsed)) : ""));
        }
        if (f.Ctk1 != nullptr) *f.Ctk1 = *f.Ctk;
        if (f.pbk1 != nullptr && nlayers > 0) *f.pbk1 = (*f.pbk)[0];
        if (f.db1 != nullptr && f.db != nullptr) *f.db1 = *f.db;
    }
}

void read_salinity(hotstart_fields& f, const kolf_source& src) {
    float t = 0.0f;
    if (src.scal("Salinity", *f.sal, t)) {
        diag_message(" Read salinity concentrations: " + src.path("Salinity"));
    } else {
        diag_warning("Unable to find initial salinity concentrations",
                     "   Setting salinity concentrations to zero");
        f.sal->fill(0.0f);
    }
}

// Values of the last step of an ASCII dataset onto the active cells.
void ascii_to_cells(const grid_geom& g, const mat1<float>& values, std::size_t first, std::size_t count,
                    int step, vec1<float>& cells) {
    vec1<float> full(count);
    for (std::size_t k = 1; k <= count; ++k) full(k) = values(first + k - 1, step);
    if (g.ncells_poly > 0)
        interp_node2cell(g, full, cells);
    else
        full2act_scal(g, full, cells);
}

void ascii_status_to_wet(const grid_geom& g, const mat1<int>& status, int nd, int step, flow_state& fs) {
    vec1<float> full(static_cast<std::size_t>(nd)), cells(fs.iwet.size());
    for (int k = 1; k <= nd; ++k) full(k) = static_cast<float>(status(k, step));
    if (g.ncells_poly > 0)
        interp_node2cell(g, full, cells);
    else
        full2act_scal(g, full, cells);
    for (int i = 1; i <= g.ncells; ++i) fs.iwet(i) = static_cast<int>(cells(i));
}

}  // namespace

std::string hotstart_temp_name(const std::string& folder) {
    // with this process's id: two runs started from one file at once each
    // read their own copy; those left by runs stopped while they read theirs
    // go first, once (a file made under this run's name since is passed over
    // below)
    static std::mutex once_mutex;
    static std::set<std::string> cleaned;
    if (const std::lock_guard lock(once_mutex); cleaned.insert(folder).second)
        remove_stale_temps(folder + "temp", "h5",
                           "the copy of an initial condition file left by a run stopped while reading it");
    // (made new: a file or link put under that name since it was chosen is
    // passed over)
    return temp_file_made(folder + "temp", "h5");
}

float read_last_out_time(const hotstart_solution& sol) {
    std::error_code ec;
    if (sol.file.empty() || !fs::is_regular_file(sol.file, ec)) return -1.0f;
    hid_t file = 0;
    int status = 0;
    ko_open_file(sol.file, readonly, file, status);
    if (status < 0) return -1.0f;
    float last = -1.0f;
    const std::string label(text_trimmed(sol.sim_label));
    for (const char* name : {"/Water_Elevation", "/Current_Velocity"}) {
        hid_t group = 0;
        ko_open_group(file, label + name, group, status);
        if (status < 0) continue;
        int n = 0;
        ko_get_dataset_num_times(group, n, status);
        if (status >= 0 && n > 0) {
            std::vector<double> times(static_cast<std::size_t>(n));
            ko_read_dataset_times(group, n, times, status);
            if (status >= 0) last = static_cast<float>(times.back());
            // the run may start from it, as from a hot start file's own time
            if (status >= 0 && !(std::isfinite(last) && last >= 0.0f)) {
                const float bad = last;
                ko_close_group(group, status);
                ko_close_file(file, status);
                diag_error("Invalid time in solution file: " + sol.file,
                           "  Dataset: " + label + name + "/Times, last step: " + free_number(bad) + " hrs",
                           "  A run continued from its hot start goes on after the last time of its "
                           "solution file:",
                           "  a number of hours, 0 or more");
            }
        }
        ko_close_group(group, status);
        break;
    }
    ko_close_file(file, status);
    return last;
}

void read_hotstart_kolf(hotstart_ctl& hs, hotstart_fields& f, const hotstart_solution& sol) {
    const temp_copy tmp(std::string(text_trimmed(hs.ic_file)));
    diag_message(" ", "*** Reading Hot Start File ***");
    const kolf_source src{f.grid, tmp.name(), std::string(text_trimmed(hs.ic_path)), hs.ic_reftime,
                          std::string(text_trimmed(hs.ic_file))};
    // A time of INITIAL_CONDITION_TIME (or its date card), which the file's
    // own time replaces.
    const float card_time = hs.ic_time;
    read_flow(hs, f, src);
    // A file of another grid is refused (one of another cell count already
    // by the readers of its datasets).
    hs.bed_differs = check_hotstart_grid(src.file, src.shown, f.grid, f.sed_on);
    if (card_time > -1.0e-20f) {
        if (hs.ic_time == kolf_no_time || hs.ic_time == -1.0f)
            hs.ic_time = card_time;  // the file carries no time of its own
        else if (hs.ic_time != card_time)
            diag_warning("INITIAL_CONDITION_TIME is read and not used",
                         "  The hot start file " + src.shown + " carries its own time, " +
                             free_number(hs.ic_time) + " hrs, which the run starts from",
                         "  Time of the card: " + free_number(card_time) + " hrs");
    }
    // Without a water level the run would start from level 0 as if it had
    // read the file.
    if (!hs.eta_read && !hs.pres_read)
        diag_error("No water level in hot start file: " + src.shown,
                   "  Looked for Water_Elevation, Water_Surface_Elevation, Water_Level, eta, wse and "
                   "Water_Pressure in: " +
                       src.dir);
    if (f.sed_on) read_sediment(hs, f, src);
    if (f.sal != nullptr) read_salinity(f, src);

    hs.last_out_time = -1.0f;
    std::error_code ec;
    if (sol.file.empty() || !fs::is_regular_file(sol.file, ec))
        diag_message(" Solution file is missing", "  Will create new solution file");
    else
        hs.last_out_time = read_last_out_time(sol);
}

void read_ic_ascii(hotstart_ctl& hs, hotstart_fields& f) {
    const grid_geom& g = f.grid;
    flow_state& fs = f.flow;
    int nscal = 0, nvec = 0;
    vec1<dataset_scal> scal;
    vec1<dataset_vec> vec;
    const std::string file(text_trimmed(hs.ic_file));
    read_dataset_file(file, nscal, scal, nvec, vec);

    bool level = false;
    for (int d = 1; d <= nscal; ++d) {
        const dataset_scal& s = scal(d);
        const std::string_view name = text_trimmed(s.name);
        if (name != "Water_Elevation" && name != "Water_Surface_Elevation" && name != "Water_Level" &&
            name != "wse" && name != "WSE")
            continue;
        if (s.nd != g.ncells_full)
            diag_error("Invalid initial conditions size", "  Size of dataset does not match grid.");
        if (s.ntimes < 1) break;
        ascii_to_cells(g, s.values, 1, static_cast<std::size_t>(s.nd), s.ntimes, fs.eta);
        level = true;
        for (int i = 1; i <= g.ncells; ++i)
            if (!(std::fabs(fs.eta(i)) <= max_ic_level))
                diag_error("Invalid water level in Initial Condition File: " + file,
                           "  Dataset: " + std::string(name) + ", cell " + std::to_string(i) + ": " +
                               free_number(fs.eta(i)));
        if (s.istat == 1) ascii_status_to_wet(g, s.status, s.nd, s.ntimes, fs);
        // p = g eta
        for (std::size_t i = 1; i <= fs.p.size(); ++i) fs.p(i) = flow_grav * fs.eta(i);
        float t = s.times(s.ntimes);
        unitconv_scal(s.timeunits, "hrs", t);
        break;
    }
    // A file the reader took nothing from (another kind of file, line ends or
    // a text encoding it cannot read, an unknown dataset name) is no start.
    if (!level)
        diag_error("No water level in Initial Condition File: " + file,
                   "  Looked for a scalar dataset named Water_Elevation, Water_Surface_Elevation, "
                   "Water_Level, wse or WSE with one step or more");
    for (int d = 1; d <= nvec; ++d) {
        const dataset_vec& s = vec(d);
        const std::string_view name = text_trimmed(s.name);
        if (name != "Current_Velocity" && name != "Water_Velocity" &&
            name != "Depth-Averaged_Current_Velocity" && name != "Depth-Averaged_Velocity")
            continue;
        if (s.nd != g.ncells_full)
            diag_error("Invalid initial conditions size", "  Size of dataset does not match grid");
        if (s.ntimes < 1) break;
        const std::size_t nd = static_cast<std::size_t>(s.nd);
        ascii_to_cells(g, s.values, 1, nd, s.ntimes, fs.u);
        ascii_to_cells(g, s.values, nd + 1, nd, s.ntimes, fs.v);
        if (s.istat == 1) ascii_status_to_wet(g, s.status, s.nd, s.ntimes, fs);
        // Cells dry at this point carry no velocity.
        for (int i = 1; i <= g.ncells; ++i) {
            fs.u(i) *= static_cast<float>(fs.iwet(i));
            fs.v(i) *= static_cast<float>(fs.iwet(i));
        }
        float t = s.times(s.ntimes);
        unitconv_scal(s.timeunits, "hrs", t);
        break;
    }
}

void read_initial_cond(hotstart_ctl& hs, hotstart_fields& f, const hotstart_solution& sol) {
    const std::string file(text_trimmed(hs.ic_file));
    std::error_code ec;
    refuse_not_regular(file, "initial-condition file");
    if (!fs::is_regular_file(file, ec)) diag_error("Unable to find Initial Condition File: " + file);
    if (path_extension(file).starts_with("h5"))
        read_hotstart_kolf(hs, f, sol);
    else
        read_ic_ascii(hs, f);
}

}  // namespace qel
