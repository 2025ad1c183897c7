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

std::vector<std::string> output_summary_lines(const output_ctl& oc, bool sed_on, bool sal_on,
                                              bool debug_mode) {
    std::vector<std::string> s;
    s.emplace_back();
    s.emplace_back("Global Output");
    if (text_len_trim(oc.output_path) > 0)
        s.push_back(label_line("  Output Path:                 ", oc.output_path));
    s.push_back(label_line("  Simulation Label:            ", oc.sim_label));
    s.push_back(label_line("  Water Level File:            ", file_shown(oc.group(og_wse).file)));
    s.push_back(label_line("  Current Velocity File:       ", file_shown(oc.group(og_vel).file)));
    if (oc.group(og_eddy).active)
        s.push_back(label_line("  Eddy Viscosity File:         ", file_shown(oc.group(og_eddy).file)));
    if (sed_on || sal_on)
        s.push_back(label_line("  Transport File:              ", file_shown(oc.group(og_trans).file)));
    if (sed_on)
        s.push_back(label_line("  Morphology Change File:      ", file_shown(oc.group(og_morph).file)));
    if (oc.group(og_wave).active)
        s.push_back(label_line("  Wave File:                   ", file_shown(oc.group(og_wave).file)));
    if (oc.group(og_met).active)
        s.push_back(label_line("  Meteorological File:         ", file_shown(oc.group(og_met).file)));
    if (oc.group(og_bedcomp).active)
        s.push_back(label_line("  Bed Composition File:        ", file_shown(oc.group(og_bedcomp).file)));
    if (oc.group(og_fric).active)
        s.push_back(label_line("  Bed Friction/Roughness File: ", file_shown(oc.group(og_fric).file)));
    if (oc.tecplot_on) s.push_back(label_line("  Tecplot Snapshot File:       ", oc.tecplot_snap_file));
    if (debug_mode) s.push_back(label_line("  Diagnostic File:             ", oc.diag_kolf_file));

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
                s.push_back("    Cell:                     " + format_i(g.point_cells[i], 7));
                s.push_back("    Coordinates:              " + format_f(g.point_x[i], 12, 3) +
                            format_f(g.point_y[i], 12, 3) + " m");
            }
        }
    }
    return s;
}

void output_summary(const output_ctl& oc, bool sed_on, bool sal_on, bool debug_mode) {
    diag_print_lines(output_summary_lines(oc, sed_on, sal_on, debug_mode));
}

}  // namespace qel
