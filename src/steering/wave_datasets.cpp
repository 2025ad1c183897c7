#include "steering/wave_datasets.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "control/text_utils.hpp"
#include "grid/cell_value_check.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"
#include "kolf/kolf_model_ext.hpp"
#include "steering/wave_levels.hpp"

namespace qel {

double wave_time_factor(std::string_view time_units) {
    std::string u(text_trimmed(time_units));
    for (char& c : u) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (u.starts_with("hour")) return 3600.0;
    if (u.starts_with("min")) return 60.0;
    if (u.starts_with("day")) return 86400.0;
    return 1.0;
}

namespace {

// Seconds per unit of the times of the dataset at path; 1 when the file,
// the dataset or its attribute cannot be read (the reader that follows
// reports a file or dataset it cannot open).
double dataset_time_factor(std::string_view file, std::string_view path) {
    kolf_handles h;
    if (h.open_file(text_trimmed(file)) < 0 || h.open_group(text_trimmed(path)) < 0) return 1.0;
    std::array<char, 64> text{};
    int st = 0;
    ko_get_dset_time_units(h.group, text, st);
    h.close();
    if (st < 0) return 1.0;
    text.back() = '\0';
    return wave_time_factor(text.data());
}

bool blank_text(const std::string& s) {
    return text_trimmed(s).empty();
}

// Before the first record: the datasets lie in the grid's model-data file,
// each holds one value per input cell, and the records of the height
// dataset, which give the times, follow one another in time.
void check_dataset_file(const grid_geom& g, const std::string& file, const steer_ctrl& sc) {
    std::string ext = path_extension(std::string(text_trimmed(file)));
    text_lower(ext);
    if (ext != "h5")
        diag_error("The wave datasets lie in the grid's model-data file, and the grid file is not one: " +
                       std::string(text_trimmed(file)),
                   "  WAVE_HEIGHT_DATASET " + std::string(text_trimmed(sc.dset_height)),
                   "  Wave fields from datasets need a grid given as a model-data file (.h5)");
    for (const std::string* path :
         {&sc.dset_height, &sc.dset_period, &sc.dset_dir, &sc.dset_diss, &sc.dset_rstress})
        if (!blank_text(*path)) check_dataset_size(g, file, *path);
    kolf_handles h;
    if (h.open_file(text_trimmed(file)) < 0 || h.open_group(text_trimmed(sc.dset_height)) < 0) return;
    int n = 0, st = 0;
    ko_get_dataset_num_times(h.group, n, st);
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(std::string(text_trimmed(file)), ec);
    if (st < 0 || n < 2 || ec || static_cast<std::uintmax_t>(n) * 8u > bytes) return;
    std::vector<double> t(static_cast<std::size_t>(n));
    ko_read_dataset_times(h.group, n, t, st);
    if (st < 0) return;
    for (int r = 2; r <= n; ++r) {
        const double a = t[static_cast<std::size_t>(r - 2)], b = t[static_cast<std::size_t>(r - 1)];
        if (!(b > a))
            diag_error("The times of the wave records must increase: " + std::string(text_trimmed(file)),
                       "  Dataset: " + std::string(text_trimmed(sc.dset_height)),
                       "  Record " + std::to_string(r - 1) + ": " + free_number(a) + ", record " +
                           std::to_string(r) + ": " + free_number(b));
    }
}

// The values of one field of a record on the active cells, against what
// the field measures (a value that is not a number is no wave).
void check_record(const grid_geom& g, const vec1<float>& v, std::string_view path, int rec,
                  std::string_view what, const card_range& range) {
    check_cell_values(g, v, g.grid_file, std::string(text_trimmed(path)) + ", record " + std::to_string(rec),
                      what, range);
}

void warn_unread(const std::string& what, std::string_view path, int rec) {
    diag_warning("Could not read the wave " + what + " of record " + std::to_string(rec) + ", dataset " +
                     std::string(text_trimmed(path)),
                 "  The " + what + " of the previous record is kept");
}

}  // namespace

int wave_record_load(const grid_geom& g, const vec1<int>& iwet, const steer_ctrl& sc, int rec, int level,
                     wave_forcing& wf, double& time, smooth_work& work) {
    const std::string& file = g.grid_file;
    if (rec == 1) check_dataset_file(g, file, sc);
    const wave_level lv = wave_level_of(wf, level);
    float t = 0.0f;
    int st = 0;
    read_kolf_scal_step(g, file, sc.dset_height, rec, t, lv[wf_hgt], st);
    if (st < 0) return st;
    check_record(g, lv[wf_hgt], sc.dset_height, rec, "wave height (m)", card_range::between(0.0, 100.0));
    time = t == kolf_no_time ? static_cast<double>(t)
                             : static_cast<double>(t) * dataset_time_factor(file, sc.dset_height);

    // The other fields; one that cannot be read keeps its previous record.
    const int nt = g.ncells_total;
    const auto keep = [&](int k) {
        if (level != 2) return;
        const wave_level old = wave_level_of(wf, 1);
        for (int i = 1; i <= nt; ++i) lv[k](i) = old[k](i);
    };
    float tf = 0.0f;
    read_kolf_scal_step(g, file, sc.dset_period, rec, tf, lv[wf_per], st);
    const bool per_ok = st >= 0;
    if (per_ok)
        check_record(g, lv[wf_per], sc.dset_period, rec, "wave period (s)", card_range::between(0.0, 1000.0));
    if (!per_ok) {
        warn_unread("period", sc.dset_period, rec);
        keep(wf_per);
    }
    read_kolf_scal_step(g, file, sc.dset_dir, rec, tf, wf.wang, st);
    const bool dir_ok = st >= 0;
    if (dir_ok) check_record(g, wf.wang, sc.dset_dir, rec, "wave direction (deg)", card_range::any());
    if (!dir_ok) {
        warn_unread("direction", sc.dset_dir, rec);
        keep(wf_unitx);
        keep(wf_unity);
    }
    read_kolf_scal_step(g, file, sc.dset_diss, rec, tf, lv[wf_diss], st);
    const bool diss_ok = st >= 0;
    // The dissipation as the flow writes it (Wave_Dissipation): W/m^2, 0 or
    // more. A value below 0 is the wave model's own sign (per unit
    // density, negative): taken as it stands it would mark no cell as
    // breaking and mask all the forcing, so it is refused.
    if (diss_ok)
        check_record(g, lv[wf_diss], sc.dset_diss, rec, "wave dissipation (W/m^2)",
                     card_range::at_least(0.0));
    if (!diss_ok) {
        warn_unread("dissipation", sc.dset_diss, rec);
        keep(wf_diss);
        keep(wf_brk);
    }
    read_kolf_vec_step(g, file, sc.dset_rstress, rec, tf, lv[wf_strx], lv[wf_stry], st);
    const bool str_ok = st >= 0;
    if (str_ok) {
        check_record(g, lv[wf_strx], sc.dset_rstress, rec, "wave forcing", card_range::any());
        check_record(g, lv[wf_stry], sc.dset_rstress, rec, "wave forcing", card_range::any());
    }
    if (!str_ok) {
        warn_unread("forcing", sc.dset_rstress, rec);
        keep(wf_strx);
        keep(wf_stry);
    }

    // Conversion: e = (cos a, sin a), a = (dir - grid_angle) pi/180;
    // D = D_dataset (W/m^2); indicator 1 where D > D_min, else 0.
    const float dmin = sc.brk_diss_min;
    const float gangle = g.grid_angle;
    each_cell(1, nt, work_kind::heavy_cells, [&](int i) {
        if (dir_ok) {
            const float a = (wf.wang(i) - gangle) * deg2rad_f;
            lv[wf_unitx](i) = std::cos(a);
            lv[wf_unity](i) = std::sin(a);
        }
        if (diss_ok) lv[wf_brk](i) = lv[wf_diss](i) > dmin ? 1.0f : 0.0f;
    });

    // Smoothing: the indicator with dry cells marked as breaking before
    // every pass, then dissipation, forcing and period.
    if (diss_ok) {
        for (int pass = 1; pass <= sc.nsmooth_break; ++pass) {
            for (int i = 1; i <= nt; ++i)
                if (iwet(i) == 0) lv[wf_brk](i) = 1.0f;
            smooth_flowgrid_scal(g, iwet, lv[wf_brk], 1, work);
        }
        smooth_flowgrid_scal(g, iwet, lv[wf_diss], sc.nsmooth_diss, work);
    }
    if (str_ok) smooth_flowgrid_vec(g, iwet, lv[wf_strx], lv[wf_stry], sc.nsmooth_stress, work);
    if (per_ok) smooth_flowgrid_scal(g, iwet, lv[wf_per], sc.nsmooth_period, work);

    // Finishing: no dissipation below D_min, the forcing masked by the
    // (smoothed) indicator.
    each_cell(1, nt, work_kind::heavy_cells, [&](int i) {
        if (diss_ok && lv[wf_diss](i) < dmin) lv[wf_diss](i) = 0.0f;
        if (str_ok) {
            lv[wf_strx](i) *= lv[wf_brk](i);
            lv[wf_stry](i) *= lv[wf_brk](i);
        }
    });
    return 0;
}

}  // namespace qel
