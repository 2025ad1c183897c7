#include "io/output_summary.hpp"

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"

namespace qel {

namespace {

// A file shown without its folder: base name, point, extension.
std::string file_shown(const std::string& file) {
    const path_parts p = split_path(file);
    return p.extension.empty() ? p.base : p.base + "." + p.extension;
}

std::string label_line(const char* label, std::string_view value) {
    return std::string(label) + " " + std::string(text_trimmed(value));
}

}  // namespace

std::vector<std::string> output_summary_lines(const output_ctl& oc, bool sed_on, bool sal_on) {
    std::vector<std::string> s;
    s.emplace_back();
    s.emplace_back("Global Output");
    if (text_len_trim(oc.output_path) > 0)
        s.push_back(label_line("  Output Path:                 ", oc.output_path));
    s.push_back(label_line("  Simulation Label:            ", oc.sim_label));
    // Only the files the run writes: a group whose times all lie outside
    // the run writes none.
    auto file_line = [&](const char* label, int g) {
        if (oc.group(g).writes) s.push_back(label_line(label, file_shown(oc.group(g).file)));
    };
    file_line("  Water Level File:            ", og_wse);
    file_line("  Current Velocity File:       ", og_vel);
    file_line("  Eddy Viscosity File:         ", og_eddy);
    // The transport group writes nothing of its own: its times go to the
    // sediment and salinity groups that have none, with its file. The
    // files shown are those the sediment and the salinity are written to.
    std::string sed_file;
    if (sed_on && oc.group(og_sed).writes) {
        sed_file = file_shown(oc.group(og_sed).file);
        s.push_back(label_line("  Transport File:              ", sed_file));
    }
    if (sal_on && oc.group(og_salt).writes && file_shown(oc.group(og_salt).file) != sed_file)
        s.push_back(label_line("  Transport File:              ", file_shown(oc.group(og_salt).file)));
    if (sed_on) file_line("  Morphology Change File:      ", og_morph);
    file_line("  Wave File:                   ", og_wave);
    file_line("  Meteorological File:         ", og_met);
    file_line("  Bed Composition File:        ", og_bedcomp);
    file_line("  Size Fractions File:         ", og_sedfrac);
    file_line("  Bed Friction/Roughness File: ", og_fric);
    // The cell areas go to the "_sol.h5" file of the run, in any version.
    if (oc.cell_area_output && !oc.kolf_files.empty())
        s.push_back(label_line("  Cell Area File:              ", file_shown(oc.kolf_files.front())));
    if (oc.tecplot_on) s.push_back(label_line("  Tecplot Snapshot File:       ", oc.tecplot_snap_file));
    // Written by any run whose steps fail (the fields of each failed step),
    // asked for or not.
    if (!oc.diag_kolf_file.empty())
        s.push_back(label_line("  Diagnostic File:             ", oc.diag_kolf_file) +
                    " (written when a step fails)");

    if (oc.obs_cells_on) {
        s.emplace_back("Observation Cells:              ON");
        static const char* const labels[n_obs_kinds] = {
            "  Time series increment:     ", "  Flow rate increment:       ", "  Transport increment:       ",
            "  Bed increment:             "};
        for (int k = 0; k < n_obs_kinds; ++k) {
            const obs_group& o = oc.obs[static_cast<std::size_t>(k)];
            if (o.on) s.push_back(std::string(labels[k]) + format_f(o.increment, 8, 2) + " sec");
        }
    }
    if (oc.save_points_on) {
        s.emplace_back("Save Points:                    ON");
        for (const savept_group& g : oc.savept) {
            if (!g.on) continue;
            s.push_back("  Group:                        " + std::string(text_trimmed(g.name)));
            s.push_back("  Number of variables:          " + format_i(g.nvars, 2));
            for (std::size_t j = 0; j < g.var_names.size(); ++j) {
                s.push_back("    Variable:                   " + std::string(text_trimmed(g.var_names[j])));
                const std::string file = j < g.var_files.size() ? g.var_files[j] : std::string();
                s.push_back("      File:                     " +
                            (file.empty() ? std::string() : file_shown(file)));
                s.push_back("      Units:                    " + std::string(text_trimmed(g.var_units[j])));
            }
            s.push_back("  Number of Points:            " + format_i(g.npoints, 4));
            for (int p = 0; p < g.npoints; ++p) {
                const auto i = static_cast<std::size_t>(p);
                s.push_back("  Point ID:                    " + std::string(text_trimmed(g.point_names[i])));
                const int cell = i < g.point_cell_ids.size() ? g.point_cell_ids[i] : g.point_cells[i];
                s.push_back("    Cell:                     " + format_i(cell, 7));
                s.push_back("    Coordinates:              " + format_f(g.point_x[i], 12, 3) +
                            format_f(g.point_y[i], 12, 3) + " m");
            }
        }
    }
    return s;
}

void output_summary(const output_ctl& oc, bool sed_on, bool sal_on) {
    diag_print_lines(output_summary_lines(oc, sed_on, sal_on));
}

}  // namespace qel
