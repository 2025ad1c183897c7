/*
 * Turns the sediment settings and the state set up from them into the text block of the settings
 * summary. sed_summary_lines walks the settings in a fixed order and appends finished lines to one
 * vector, handing the longer blocks to helpers that append to the same vector; sed_summary passes
 * the result on for printing. Option numbers become words through name tables, some counted from 0
 * and some from 1. Grain sizes and bed composition are read from the state as it stands at the
 * call, so both must be filled beforehand, and statistics of the initial composition need a call
 * before the first step changes it.
 */
#include "sediment/sed_summary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/hydro_settings.hpp"
#include "numerics/der_settings.hpp"
#include "numerics/solver.hpp"

namespace qel {

namespace {

using lines = std::vector<std::string>;

// Counted from 1, so sed_formula 1 is the first entry. The order of each table is tied to the
// option numbers: inserting or moving an entry renames every option after it.
constexpr std::array<std::string_view, 5> formula_names = {"LUND-VARL", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"};
constexpr std::array<std::string_view, 6> adapt_tot_names = {
    "CONSTANT_LENGTH",           "CONSTANT_TIME",       "SPATIAL_LENGTH",
    "CONSTANT_EROS_DEPO_LENGTH", "MAX_BED_SUSP_LENGTH", "WGHT_AVG_BED_SUSP_LENGTH"};
// Counted from 1. Entry 5, the depth-dependent method, exists for the bed load but not for the
// total load, so the two tables cannot be shared.
constexpr std::array<std::string_view, 5> adapt_bed_names = {"CONSTANT_LENGTH", "CONSTANT_TIME", "SPATIAL_LENGTH",
                                                             "CONSTANT_EROS_DEPO_LENGTH", "DEPTH_DEPENDANT"};
constexpr std::array<std::string_view, 8> adapt_susp_names = {
    "CONSTANT_LENGTH",   "CONSTANT_TIME", "CONSTANT_ALPHA", "CONSTANT_EROS_DEPO_LENGTH",
    "ARMANINI_DISILVIO", "LIN",           "GALLAPPATTI",    "XBEACH"};
// This table and those below it are counted from 0, with option 0 as the first entry; the ones
// above are counted from 1. The base passed to name_of has to match.
constexpr std::array<std::string_view, 4> slope_names = {"NONE", "DEY", "BAILARD", "WU"};
constexpr std::array<std::string_view, 6> hidexp_names = {"NONE", "EGIAZAROFF", "PARKER", "WU", "ASHIDA_MICHIUE",
                                                          "HAYASHI"};
constexpr std::array<std::string_view, 4> thick_names = {"NONE", "CONSTANT", "LAYER_THICKNESS", "LAYER_DATASET"};
constexpr std::array<std::string_view, 7> comp_names = {"NONE",        "D50_SIGMA",           "D16_D50_D84",
                                                        "D35_D50_D90", "SIZE_CLASS_FRACTIONS", "FRACTIONS_DATASET",
                                                        "PERCENTILES"};
constexpr std::array<std::string_view, 9> der_names = {"HYBRID", "CBGG",    "CBGGCR",  "CBGGFR", "CBGGLR",
                                                       "NBGG",   "CBWLSFS", "CBWLSNS", "CBFD"};

// The entry of a name table at a position counted from `base`; empty
// outside the table.
template <class Table>
std::string name_of(const Table& t, int index, int base) {
    // With base 1, adapt_tot = 5 gives k = 4, the fifth entry, MAX_BED_SUSP_LENGTH. With base 0,
    // slope_form = 2 gives k = 2, BAILARD. An option number without a name leaves the label with
    // nothing after it instead of reading past the table.
    const int k = index - base;
    if (k < 0 || k >= static_cast<int>(t.size())) return {};
    return std::string(std::string_view(t[static_cast<std::size_t>(k)]));
}

// Works on its own copy, so the stored setting keeps its padding. Only trailing blanks go; a
// string of blanks becomes empty, which the hard-bottom path test relies on.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string F(double v, int w, int d) { return format_f(v, w, d); }
std::string I(long long v, int w) { return format_i(v, w); }

// pct_slot is indexed by the percentile itself and holds a slot counted from 1, hence the - 1 to
// reach pct_ds. The percentile must have a slot: a 0 there would wrap to a huge index after the
// cast.
const sed_pct_dataset& entry(const sed_params& sp, const sed_bed_layer& l, int pct) {
    return l.pct_ds[static_cast<std::size_t>(sp.pct_slot[static_cast<std::size_t>(pct)] - 1)];
}

// Reads class 1 of the state arrays, so the caller calls it only when diam is filled. Diameters
// are held in metres and printed in millimetres: 0.0002 m appears as 0.200.
void single_size_lines(const sed_params& sp, const sed_state& ss, lines& out) {
    out.push_back("    Charactestic Diameter:    " + F(ss.diam(1) * 1000.0, 8, 3) + "   mm");
    out.push_back("    Fall Velocity:          " + F(ss.wsfall(1), 10, 4) + " m/s");
    // The shape factor enters only the fall velocity of Wu's formula.
    const int mode = sp.classes.empty() ? 0 : sp.classes.front().fall_mode;
    // A nonzero fall_mode of the first class takes precedence over the general fall_formula; 0, or
    // an empty class list, defers to it. With fall_mode 1 and fall_formula 3 the factor is
    // therefore marked as not used, with fall_mode 0 it is not.
    const bool wu = mode == 3 || (mode == 0 && sp.fall_formula == 3);
    out.push_back("    Corey Shape Factor:     " + F(ss.sfk(1), 10, 4) + (wu ? "" : " (not used)"));
    // The critical values are listed only for the two formulas tested here; class_table makes the
    // same choice through its flag.
    if (sp.sed_formula == sedform_lundvarl || sp.sed_formula == sedform_watanabe) {
        out.push_back("    Shields Parameter:      " + F(ss.thetacr(1), 10, 4));
        out.push_back("    Critical Shear Stress:  " + F(ss.taucr(1), 10, 4) + " Pa");
    }
    // The order sets which source is named when several are given: the dataset first, then the
    // transport grain size, then the constant one. The warning can therefore appear only when
    // neither of the first two applies.
    if (sp.d50_from_ds) {
        out.push_back("    Grain Size Determined from D50 Dataset");
    } else if (sp.transport_d_given) {
        out.push_back("    Transport Grain Size Specified");
    } else if (sp.const_d_given) {
        out.push_back("    Constant Grain Size Specified");
        if (sp.d50_variable) out.push_back("    WARNING: D50 Dataset will be Ignored");
    }
}

void class_table(const sed_params& sp, const sed_state& ss, lines& out) {
    // One flag picks both the header and the row layout, so the columns stay under their titles. A
    // column added to one has to be added to the other.
    const bool shields = sp.sed_formula == sedform_lundvarl || sp.sed_formula == sedform_watanabe;
    if (shields) {
        out.push_back("    Size   Characteristic    Fall        Shields    Critical   Corey Shape");
        out.push_back("    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor");
    } else {
        out.push_back("    Size   Characteristic    Fall      Corey Shape");
        out.push_back("    Class   Diameter,mm   Velocity,m/s   Factor");
    }
    for (int k = 1; k <= sp.nsed; ++k) {
        std::string r = "   " + I(k, 3) + " ";
        r += "   " + F(ss.diam(k) * 1000.0, 10, 4) + "   " + F(ss.wsfall(k), 10, 4);
        if (shields)
            r += "   " + F(ss.thetacr(k), 10, 4) + "   " + F(ss.taucr(k), 10, 4) + "  " + F(ss.sfk(k), 10, 3);
        else
            r += "   " + F(ss.sfk(k), 10, 4);
        out.push_back(r);
    }
}

// Prints the total-load method and then only the parameters that method uses, so a value set for
// another method does not appear.
void adaptation_lines(const sed_params& sp, lines& out) {
    out.push_back("  Total-load Adaptation Coefficient");
    out.push_back("    Method:                     " + name_of(adapt_tot_names, sp.adapt_tot, 1));
    switch (sp.adapt_tot) {
        case 1: out.push_back("    Adaptation length:         " + F(sp.adapt_len_tot, 6, 2) + " m"); break;
        case 2: out.push_back("    Adaptation time:           " + F(sp.adapt_time_tot, 6, 2) + " sec"); break;
        case 3:
            out.push_back("    Adaptation length file:     " + rtrim(sp.adapt_len_file));
            out.push_back("    Adaptation length path:     " + rtrim(sp.adapt_len_path));
            break;
        case 4:
            out.push_back("    Erosion length:            " + F(sp.adapt_erolen_tot, 6, 2) + " m");
            out.push_back("    Deposition length:         " + F(sp.adapt_deplen_tot, 6, 2) + " m");
            break;
        // Methods 5 and 6 build the total-load length from a bed-load and a suspended-load length,
        // so each part is listed with its own method and parameter.
        case 5:
        case 6:
            out.push_back("  Bed-load Adaptation Coefficient");
            out.push_back("    Method:                     " + name_of(adapt_bed_names, sp.adapt_bed, 1));
            if (sp.adapt_bed == 1) out.push_back("    Adaptation length:         " + F(sp.adapt_len_bed, 6, 2) + " m");
            if (sp.adapt_bed == 2)
                out.push_back("    Adaptation time:           " + F(sp.adapt_time_bed, 6, 2) + " sec");
            if (sp.adapt_bed == 5) out.push_back("    Depth dependant factor:    " + F(sp.adapt_dfac_bed, 6, 2));
            out.push_back("  Suspended-load Adaptation Coefficient ");
            out.push_back("    Method:                     " + name_of(adapt_susp_names, sp.adapt_susp, 1));
            if (sp.adapt_susp == 1)
                out.push_back("    Adaptation length:         " + F(sp.adapt_len_susp, 6, 2) + " m");
            if (sp.adapt_susp == 2)
                out.push_back("    Adaptation time:           " + F(sp.adapt_time_susp, 6, 2) + " sec");
            if (sp.adapt_susp == 3)
                out.push_back("    Adaptation coefficient:    " + F(sp.adapt_coef_susp, 6, 2));
            break;
        default: break;
    }
}

// Minimum, maximum and mean percentage of each class in each layer over
// the active cells: stats[l][k] = {min, max, mean}.
using layer_stats = std::vector<std::vector<std::array<float, 3>>>;

// The result is indexed by layer and class counted from 0, while pbk's cells and classes count
// from 1. Every active cell has the same weight in the mean, whatever its area.
layer_stats composition_stats(const grid_geom& g, const sed_params& sp, const sed_state& ss) {
    layer_stats st(static_cast<std::size_t>(sp.nlayers));
    for (int l = 1; l <= sp.nlayers && l <= static_cast<int>(ss.pbk.size()); ++l) {
        auto& row = st[static_cast<std::size_t>(l - 1)];
        // The starting minimum and maximum lie far outside the range of a fraction, so the first
        // cell replaces both.
        row.assign(static_cast<std::size_t>(sp.nsed), {1.0e6f, -1.0e6f, 0.0f});
        const mat1<float>& p = ss.pbk[static_cast<std::size_t>(l - 1)];
        for (int k = 1; k <= sp.nsed; ++k) {
            auto& s = row[static_cast<std::size_t>(k - 1)];
            // Summed in double, since adding many small floats to a growing float total would lose
            // digits on a large grid.
            double sum = 0.0;
            for (int i = 1; i <= g.ncells; ++i) {
                s[0] = std::min(s[0], p(i, k));
                s[1] = std::max(s[1], p(i, k));
                sum += p(i, k);
            }
            // Fractions become percentages only after the loop over the cells. Two cells with 0.2
            // and 0.4 give a minimum of 20, a maximum of 40 and a mean of 0.6 * 100 / 2 = 30.
            s[0] *= 100.0f;
            s[1] *= 100.0f;
            // The divisor is at least 1, so a grid without active cells gives a mean of 0 and no
            // division by zero.
            s[2] = static_cast<float>(sum * 100.0 / std::max(g.ncells, 1));
        }
    }
    return st;
}

// Class k lies between limits k and k + 1, so diamlim needs one entry more than there are classes.
// The text forms the left part of a row both in stats_table and in the table of given fractions,
// which keeps their columns alike.
std::string class_bounds(const sed_state& ss, int k) {
    return "   " + I(k, 5) + "  " + F(ss.diamlim(k) * 1000.0, 8, 3) + "  " + F(ss.diamlim(k + 1) * 1000.0, 8, 3) +
           "  " + F(ss.diam(k) * 1000.0, 8, 3) + "    ";
}

// l is the layer number counted from 1, as is k for the class; both are shifted to reach the
// statistics, while class_bounds takes k unshifted.
void stats_table(const sed_params& sp, const sed_state& ss, const layer_stats& st, int l, lines& out) {
    out.push_back("    Layer grain size distribution summary (all cells)");
    out.push_back("            Lower     Upper  Characteristic   Minimum    Maximum     Mean");
    out.push_back("    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%");
    for (int k = 1; k <= sp.nsed; ++k) {
        const auto& s = st[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(k - 1)];
        out.push_back(class_bounds(ss, k) + "   " + F(s[0], 8, 2) + "   " + F(s[1], 8, 2) + "   " + F(s[2], 8, 2));
    }
}

// Each percentile asked for must have a slot in pct_slot, because entry does not check it. The
// caller passes the ones that the composition method is named after.
void dataset_lines(const sed_params& sp, const sed_bed_layer& l, std::initializer_list<int> pcts, lines& out) {
    for (int p : pcts) {
        const sed_pct_dataset& e = entry(sp, l, p);
        out.push_back("    D" + std::to_string(p) + " Dataset File:           " + rtrim(e.file));
        out.push_back("    D" + std::to_string(p) + " Dataset Path:           " + rtrim(e.path));
    }
}

void bed_layer_lines(const grid_geom& g, const sed_params& sp, const sed_state& ss, lines& out) {
    // Computed once for all layers, because each pass runs over every cell for every class; the
    // tables below only pick their layer's row.
    const layer_stats st = composition_stats(g, sp, ss);
    out.push_back("  Mixing Layer");
    if (sp.mixlay_const) {
        out.push_back("    Formulation:                CONSTANT");
        out.push_back("    Thickness:                 " + F(sp.mixlay_thick, 6, 2));
    } else {
        out.push_back("    Formulation:                AUTOMATIC");
    }
    out.push_back("  Minimum Layer Thickness:    " + F(sp.layer_min_thick, 6, 2));
    out.push_back("  Maximum Layer Thickness:    " + F(sp.layer_max_thick, 6, 2));
    out.push_back("  Number of Bed Layers:         " + I(sp.nlayers, 2));
    if (!sp.layers_added.empty()) out.push_back("    " + sp.layers_added);
    for (int k = 1; k <= sp.nlayers && k <= static_cast<int>(sp.layers.size()); ++k) {
        const sed_bed_layer& l = sp.layer(k);
        // A layer with composition method 0 has no block of its own: it is counted in the range of
        // the nearest described layer above it.
        if (l.comp_mode == 0) continue;
        // j runs on over the following layers that have no method of their own. Methods 1, 0, 0, 4
        // give \"Bed Layers: 1 - 3\" and then \"Bed Layer: 4\". The settings and statistics
        // printed for a range are those of its first layer, k.
        int j = k;
        while (j + 1 <= sp.nlayers && sp.layer(j + 1).comp_mode == 0) ++j;
        out.push_back(j == k ? "   Bed Layer: " + I(k, 2) : "   Bed Layers: " + I(k, 2) + " - " + I(j, 2));
        out.push_back("    Layer Thickness Method:     " + name_of(thick_names, l.thick_mode, 0));
        // Methods 0 to 2 print the thickness value, while method 3 names the dataset that supplies
        // it.
        if (l.thick_mode >= 0 && l.thick_mode <= 2) {
            out.push_back("    Layer Thickness:          " + F(l.thickness, 6, 2) + " m");
        } else if (l.thick_mode == 3) {
            out.push_back("    Layer Thickness Dataset File:   " + rtrim(l.thick_file));
            out.push_back("    Layer Thickness Dataset Path:   " + rtrim(l.thick_path));
        }
        out.push_back("    Composition Method:         " + name_of(comp_names, l.comp_mode, 0));
        switch (l.comp_mode) {
            case 1:
                dataset_lines(sp, l, {50}, out);
                out.push_back("    Geometric standard deviation:" + F(l.sigma, 6, 3) + "   ");
                stats_table(sp, ss, st, k, out);
                break;
            case 2:
                dataset_lines(sp, l, {16, 50, 84}, out);
                stats_table(sp, ss, st, k, out);
                break;
            case 3:
                dataset_lines(sp, l, {35, 50, 90}, out);
                stats_table(sp, ss, st, k, out);
                break;
            // The fractions are given directly here, so the table shows the settings themselves
            // and not the minimum, maximum and mean over the cells.
            case 4:
                out.push_back("            Lower     Upper  Characteristic  Size Class");
                out.push_back("    Class  bound,mm  bound,mm  diameter,mm   Fraction,% ");
                for (int c = 1; c <= sp.nsed; ++c) {
                    // A fraction list shorter than the number of classes is read as 0 for the
                    // rest, so the table still has a row for each class.
                    const float f =
                        c <= static_cast<int>(l.fractions.size()) ? l.fractions[static_cast<std::size_t>(c - 1)] : 0.0f;
                    out.push_back(class_bounds(ss, c) + "   " + F(f * 100.0, 8, 2));
                }
                break;
            case 6:
                for (int s = 1; s <= n_pct; ++s) {
                    const sed_pct_dataset& e = l.pct_ds[static_cast<std::size_t>(s - 1)];
                    // Any subset of the percentiles may be supplied; slots that were not given are
                    // passed over. pct_table turns the slot into the percentile shown in the
                    // label.
                    if (!e.given) continue;
                    const std::string d = "    D" + I(pct_table[static_cast<std::size_t>(s - 1)], 2) + " Dataset";
                    out.push_back(d + " File:            " + rtrim(e.file));
                    out.push_back(d + " Path:            " + rtrim(e.path));
                }
                stats_table(sp, ss, st, k, out);
                break;
            default: break;
        }
    }
}

}  // namespace

// Only builds the lines and changes neither settings nor state. The first line is empty, to set
// the block apart from what was printed before it.
std::vector<std::string> sed_summary_lines(const sed_summary_env& env, const sed_params& sp, const sed_state& ss) {
    lines out;
    out.emplace_back("");
    // With the sediment step off the other settings have no effect, so the block ends here, and
    // the state arrays are not touched.
    if (!sp.sed_on) {
        out.emplace_back("Sediment Transport:             OFF");
        return out;
    }
    const flow_ctrl& fc = env.fc;
    out.emplace_back("Sediment Transport:             ON");
    // EXNER (also given as WATANABE or LUND_VARL) runs the NET transport,
    // its capacity, mixing and total-load correction included; it only
    // writes no capacity.
    out.emplace_back("  Transport Model:              NET");
    out.push_back("  Max Total-load Conc. Capacity: " + F(sp.cap_max, 8, 2) + " kg/m^3");
    out.push_back("  Transport Capacity Formula:   " + name_of(formula_names, sp.sed_formula, 1));
    out.emplace_back("  Timing");
    // Transport and bed change advance together over one flow step, so both lines show the same
    // dtime.
    out.push_back("    Transport Time Step:       " + F(fc.dtime, 8, 2) + " sec");
    out.push_back("    Morphologic Time Step:     " + F(fc.dtime, 8, 2) + " sec");
    out.push_back("    Morphology Starting Time:  " + F(sp.morph_start, 8, 2) + " hrs");
    if (sp.nsed > 1) out.push_back("    Composition Starting Time: " + F(sp.bed_comp_start, 8, 2) + " hrs");
    out.emplace_back("  Sediment Properties");
    out.push_back("    Density:                   " + F(sp.rhosed, 8, 2) + " kg/m^3");
    out.push_back("    Porosity:                 " + F(sp.porosity, 6, 2) + " ");
    // Without size classes in the state there is nothing to list, and the helpers would read a
    // class that does not exist.
    if (!ss.diam.empty()) {
        if (sp.single_size)
            single_size_lines(sp, ss, out);
        else
            class_table(sp, ss, out);
    }
    adaptation_lines(sp, out);
    if (sp.hardbottom_on) {
        out.emplace_back("  Hardbottom:                   ON");
        out.push_back("    Hardbottom file:           " + rtrim(sp.hardbottom_file));
        // Trimmed before the test, so a path made only of blanks counts as not given.
        if (!rtrim(sp.hardbottom_path).empty())
            out.push_back("    Hardbottom path:           " + rtrim(sp.hardbottom_path));
    } else {
        out.emplace_back("  Hardbottom:                   OFF");
    }
    if (sp.aval_on) {
        out.emplace_back("  Avalanching:                  ON");
        // repose_angle holds the tangent of the angle, not the angle: 0.5774 goes through atan to
        // 0.5236 rad and is printed as 30.00 deg. The factor is 180 / pi.
        out.push_back("    Repose angle:               " + F(std::atan(sp.repose_angle) * 57.29578, 6, 2) + " deg");
        out.push_back("    Relaxation coefficient:     " + F(sp.aval_relax, 6, 2));
        out.push_back("    Maximum iterations:         " + format_i_grow(sp.aval_maxiter, 3));
    } else {
        out.emplace_back("  Avalanching:                  OFF");
    }
    out.emplace_back("  Scaling factors ");
    out.push_back("    Suspended Load:           " + F(sp.suspload_scale, 6, 2));
    out.push_back("    Bed Load:                 " + F(sp.bedload_scale, 6, 2));
    out.push_back("    Morphologic:              " + F(sp.morfac, 6, 2));
    out.emplace_back("  Bed slope effects");
    out.push_back("    Diffusion coefficient:    " + F(sp.slope_diff_coef, 6, 2));
    out.push_back("    Transport Correction:       " + name_of(slope_names, sp.slope_form, 0));
    // The two coefficients belong to form 2, BAILARD in the table, and are left out for the
    // others.
    if (sp.slope_form == 2) {
        out.push_back("    Bed-load coefficient:     " + F(sp.slope_bl_coef, 6, 2));
        out.push_back("    Susp-load coefficient:    " + F(sp.slope_susp_coef, 6, 2));
    }
    // Hiding and exposure matter only where grains of different size are involved, through several
    // classes or a D50 that varies over the grid.
    if (sp.d50_variable || !sp.single_size) {
        out.emplace_back("  Hiding and Exposure");
        out.push_back("    Formulation                 " + name_of(hidexp_names, sp.hidexp_form, 0));
        if (sp.hidexp_form == 2 || sp.hidexp_form == 3)
            out.push_back("    Coefficient:              " + F(sp.hidexp_coef, 6, 2));
    }
    // A constant mixing coefficient takes the place of the Schmidt number, so only the one in use
    // is listed.
    if (sp.constmix_on)
        out.push_back("  Constant Mixing Coefficient:" + F(sp.constmix, 6, 2));
    else
        out.push_back("  Schmidt Number:             " + F(sp.schmidt, 8, 2));
    out.push_back("  Inflow Loading Factor:      " + F(sp.inflow_load, 6, 2));
    // Method 0 uses a fixed factor. Otherwise the factor comes from a concentration profile: 1 is
    // exponential, and any other value is reported as Rouse.
    if (sp.btk_method == 0) {
        out.push_back("  Constant Total Load Correction Factor: " + F(sp.btk_const, 6, 2));
    } else {
        out.emplace_back(sp.btk_method == 1 ? "  Concentration profile:        EXPONENTIAL"
                                            : "  Concentration profile:        ROUSE");
        out.emplace_back("   Note: Used for Total Load Correction Factor");
    }
    if (sp.single_size) {
        // The layer list is tested first because the dataset names are taken from layer 1.
        if (sp.d50_variable && !sp.layers.empty()) {
            out.emplace_back("  Variable D50:                 ON");
            const sed_pct_dataset& e = entry(sp, sp.layer(1), 50);
            out.push_back("    D50 Dataset File:           " + rtrim(e.file));
            out.push_back("    D50 Dataset Path:           " + rtrim(e.path));
        } else {
            out.emplace_back("  Variable D50:                 OFF");
        }
    } else {
        // Composition by class has a meaning only with several sizes; this call also runs over all
        // cells for the statistics, which a single-size run is spared.
        bed_layer_lines(env.g, sp, ss, out);
    }
    out.emplace_back(sp.balance_on ? "  Global Sediment Balance Log:  ON" : "  Global Sediment Balance Log:  OFF");
    out.emplace_back("  Numerical Methods");
    out.push_back("    Matrix Solver:              " + rtrim(name_of(solver_name_table, fc.isolver, 0)));
    // The weighting factor is shown only with the three-level scheme. Any time_levels other than 1
    // is reported as three-level.
    if (fc.time_levels == 1) {
        out.emplace_back("    Temporal Scheme:            TWO-LEVEL");
    } else {
        out.emplace_back("    Temporal Scheme:            THREE-LEVEL");
        out.push_back("    Implicit Weighting Factor:  " + F(fc.weighting, 6, 2));
    }
    out.push_back("    Advection Scheme:           " + rtrim(name_of(advection_scheme_names, fc.advection_scheme, 0)));
    out.push_back("    Spatial Derivative Scheme:  " + name_of(der_names, env.der.der_scheme, 0));
    out.push_back("    Maximum transport iterations:" + format_i_grow(sp.sed_maxiter, 3));
    // With a single size there is no composition to iterate on, so the limit for the bed
    // iterations is left out.
    if (!sp.single_size) out.push_back("    Maximum bed iterations:    " + format_i_grow(sp.bed_maxiter, 3));
    return out;
}

// The one place here that produces output; a caller that needs only the text can use
// sed_summary_lines.
void sed_summary(const sed_summary_env& env, const sed_params& sp, const sed_state& ss) {
    diag_print_lines(sed_summary_lines(env, sp, ss));
}

}  // namespace qel
