#include "sediment/sed_init.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "control/card_readers.hpp"
#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "grid/cell_value_check.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/hydro_settings.hpp"
#include "hydro/wave_forcing.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "sediment/bed_composition.hpp"
#include "sediment/btk_tables.hpp"
#include "sediment/const_waves.hpp"
#include "sediment/hardbottom.hpp"
#include "sediment/sed_card_checks.hpp"
#include "sediment/sed_card_read.hpp"
#include "sediment/sed_formulas.hpp"
#include "sediment/sed_sources.hpp"
#include "structures/struct_transport.hpp"

namespace qel {

namespace {

std::size_t sz(int n) {
    return static_cast<std::size_t>(n);
}

// The least number of bed layers of a graded bed.
constexpr int min_graded_layers = 5;

// Each field is allocated zeroed and left untouched, and its first values
// are written by the loop below over the cells, so that every page is first
// touched by the thread that holds its cells in the cell loops of the run.

// to = from, cell by cell over the columns of (ncells_total, ncol) fields.
void copy_cells(int nt, const std::vector<std::pair<const mat1<float>*, mat1<float>*>>& copies) {
    team_region(team_size(nt, work_kind::light_cells), [&] {
        for (const auto& [from, to] : copies) {
            const int ncol = static_cast<int>(from->size2());
            for (int c = 1; c <= ncol; ++c) {
                const float* f = from->column(c);
                float* t = to->column(c);
                team_for_nowait(0, nt - 1, [&](int i) { t[i] = f[i]; });
            }
        }
    });
}

// Every ghost cell takes the value of the active cell it lies beside.
void fill_ghosts(const grid_geom& g, vec1<float>& f) {
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            if (j > g.ncells) f(j) = f(i);
        }
    }
}

void fill_ghosts(const grid_geom& g, int ncol, mat1<float>& f) {
    for (int i = 1; i <= g.ncells; ++i) {
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            if (j > g.ncells)
                for (int c = 1; c <= ncol; ++c) f(j, c) = f(i, c);
        }
    }
}

bool blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// A diameter dataset (mm) of a bed layer: every active value above 0 and
// no larger than the largest grain a class may have. Cells whose diameter
// lies outside the range of the capacity formula are named as the
// grain-size cards name theirs (a dataset written in metres is one).
vec1<float> read_diameters(const grid_geom& g, const sed_params& sp, const sed_pct_dataset& ds) {
    vec1<float> f(sz(g.ncells_total), 0.0f);
    int status = 0;
    read_kolf_scal(g, ds.file, ds.path, f, status);
    if (status < 0) percentile_ds_error(ds.file, ds.path);
    for (int i = 1; i <= g.ncells; ++i) {
        if (!(f(i) > 0.0f)) {
            diag_error("Grain diameter of 0 or less in a percentile dataset", "  File: " + ds.file,
                       "  Path: " + ds.path, free_line("  Cell: ", i, "  Value: ", f(i)));
        }
    }
    check_cell_values(g, f, ds.file, ds.path, "grain diameter (mm)",
                      card_range{0.0, sedcard::max_diameter_mm, true, false});
    const sedcard::grain_range r = sedcard::capacity_grain_range(sp.sed_formula);
    if (r.hi > 0.0f) {
        int outside = 0;
        float lo = f(1), hi = f(1);
        for (int i = 1; i <= g.ncells; ++i) {
            lo = std::min(lo, f(i));
            hi = std::max(hi, f(i));
            if (f(i) < r.lo || f(i) > r.hi) ++outside;
        }
        if (outside > 0)
            diag_warning("Grain size outside the range of the capacity formula in a percentile dataset",
                         "  File: " + ds.file, "  Path: " + ds.path,
                         "  Cells outside: " + std::to_string(outside) + " of " + std::to_string(g.ncells) +
                             "; the dataset holds " + free_number(lo) + " to " + free_number(hi) + " mm",
                         "  The capacity formula is made for " + std::string(r.what) + " of " +
                             free_number(r.lo) + " to " + free_number(r.hi) + " mm",
                         "  The run uses the sizes as given: check their unit (mm)");
    }
    return f;
}

// The composition input names of the summary, by comp_mode.
const char* comp_name(int mode) {
    static const char* const names[] = {
        "NONE",       "D50_SIGMA", "D16_D50_D84", "D35_D50_D90", "SIZE_CLASS_FRACTIONS", "FRACTIONS_DATASET",
        "PERCENTILES"};
    return mode >= 0 && mode <= 6 ? names[mode] : "NONE";
}

// Ends the run when a bed layer's composition input lacks what it is made
// from, before anything is read for it:
//   "Bed layer <k>: the composition <mode> needs <what>" / "  <how to give it>"
[[noreturn]] void missing_for_layer(int k, int mode, const std::string& what, const std::string& how) {
    diag_error("Bed layer " + std::to_string(k) + ": the composition " + comp_name(mode) + " needs " + what,
               "  " + how);
}

const sed_pct_dataset& pct_entry(const sed_params& sp, const sed_bed_layer& l, int pct) {
    return l.pct_ds[sz(sp.pct_slot[sz(pct)] - 1)];
}
bool has_pct(const sed_params& sp, const sed_bed_layer& l, int pct) {
    return pct_entry(sp, l, pct).given;
}

// The datasets, fractions or files the composition input of layer k is made
// from are there (their contents are checked where they are read).
void require_composition_input(const sed_params& sp, int k) {
    const sed_bed_layer& l = sp.layer(k);
    const int mode = l.comp_mode;
    const auto need = [&](std::initializer_list<int> pcts) {
        for (int p : pcts)
            if (!has_pct(sp, l, p))
                missing_for_layer(
                    k, mode, "a D" + std::to_string(p) + " dataset",
                    "Give it on a D" + std::to_string(p) +
                        "_DATASET card (in the BED_LAYER_BEGIN block of the layer, or for every layer)");
    };
    switch (mode) {
        case 1:
            need({50});
            if (!(l.sigma >= 1.0f))
                missing_for_layer(k, mode, "a geometric standard deviation",
                                  "Give it on a SEDIMENT_STANDARD_DEVIATION card");
            break;
        case 2:
            need({16, 50, 84});
            break;
        case 3:
            need({35, 50, 90});
            break;
        case 4:
            // a lower layer without fractions of its own takes layer 1's
            if (sp.layer(1).fractions.empty() && l.fractions.empty())
                missing_for_layer(k, mode, "the fractions of the size classes",
                                  "Give them on a SEDIMENT_SIZE_CLASS_FRACTIONS card");
            break;
        case 5:
            if (blank(l.frac_file) || blank(l.frac_path))
                missing_for_layer(
                    k, mode, "a fractions dataset",
                    "Give it on a BED_FRACTIONAL_COMPOSITION_DATASET or FRACTIONS_DATASET card");
            break;
        case 6: {
            int count = 0;
            for (const auto& e : l.pct_ds) count += e.given ? 1 : 0;
            if (count < 2)
                missing_for_layer(k, mode, "two percentile datasets or more",
                                  "Give them on Dnn_DATASET cards; found " + std::to_string(count));
            break;
        }
        default:
            break;
    }
}

// D_hi >= D_lo at every active cell of the two datasets.
void check_order(int ncells, const vec1<float>& lo, const vec1<float>& hi, const sed_pct_dataset& dlo,
                 const sed_pct_dataset& dhi) {
    for (int i = 1; i <= ncells; ++i) {
        if (hi(i) < lo(i)) {
            diag_error("Percentile diameters decrease with the percentile", "  File: " + dhi.file,
                       "  Path: " + dhi.path + " below " + dlo.path, free_line("  Cell: ", i));
        }
    }
}

float active_sum(int ncells, const vec1<float>& f) {
    double s = 0.0;
    for (int i = 1; i <= ncells; ++i) s += f(i);
    return static_cast<float>(s);
}

// ---- Single size ----

void single_size_setup(const grid_geom& g, sed_params& sp, sed_state& ss) {
    const int nt = g.ncells_total;
    ss.pbk.assign(1, mat1<float>(sz(nt), 1, 1.0f));
    const bool have_layers = !sp.layers.empty();
    const sed_pct_dataset* d50ds = have_layers ? &pct_entry(sp, sp.layer(1), 50) : nullptr;
    if (sp.nlayers == 1 && d50ds && !blank(d50ds->file)) sp.d50_variable = true;
    if (sp.const_d_given) sp.d50_variable = false;
    if (sp.d50_variable) {
        if (d50ds && !blank(d50ds->file)) {
            ss.d50 = read_diameters(g, sp, *d50ds);
            for (int i = 1; i <= g.ncells; ++i) ss.d50(i) /= 1000.0f;
        } else {
            diag_warning("Missing D50 dataset for variable D50", "  Using transport grain size as D50");
            sp.d50_variable = false;
        }
    }
    if (sp.classes.empty()) {
        if (!sp.d50_variable) {
            diag_error("No grain size given for the sediment",
                       "  Give SEDIMENT_GRAIN_SIZE, a size class or a D50 dataset");
        }
        sp.d50_from_ds = true;
        sp.nsed = 1;
        sp.nlayers = 1;
        sed_class_resize(sp);
        bed_layer_resize(sp);
        // mean D50 of the active cells, in mm
        sp.cls(1).diameter = 1000.0f * active_sum(g.ncells, ss.d50) / static_cast<float>(g.ncells);
        sp.cls(1).diam_mode = 1;
    }
    sp.nsed = std::max(sp.nsed, 1);
    if (!(sp.cls(1).diameter > 0.0f)) {
        if (sp.cls(1).diam_mode == 2 && sp.cls(1).diam_lower > 0.0f)
            sp.cls(1).diameter = std::sqrt(sp.cls(1).diam_lower * sp.cls(1).diam_upper);
        else
            diag_error("Missing grain size for ", free_line("  Size class: ", 1));
    }
    ss.diam.assign(sz(sp.nsed), sp.cls(1).diameter / 1000.0f);
    if (!sp.d50_variable) ss.d50.fill(ss.diam(1));
    fill_ghosts(g, ss.d50);
    // d90 = 2.5 d50
    for (int i = 1; i <= nt; ++i) ss.d90(i) = 2.5f * ss.d50(i);
}

// ---- Graded sediment ----

// comp_mode 0 of a described layer inferred from its percentile datasets.
void infer_comp_mode(sed_params& sp, int k) {
    sed_bed_layer& l = sp.layer(k);
    if (!l.specified || l.comp_mode != 0) return;
    int count = 0;
    for (const auto& e : l.pct_ds) count += e.given ? 1 : 0;
    sp.n_pct_ds = count;
    if (count == 0) {
        if (!l.fractions.empty()) l.comp_mode = 4;
    } else if (count == 1) {
        if (!has_pct(sp, l, 50) || l.sigma < 1.0f)
            diag_error("Could not determine bed layer composition mode for ", free_line("  Bed Layer: ", k));
        l.comp_mode = 1;
    } else if (count == 2) {
        diag_error("Invalid number of input percentile diameter datasets for ",
                   free_line("  Bed Layer: ", k));
    } else if (count == 3) {
        if (has_pct(sp, l, 16) && has_pct(sp, l, 84) && has_pct(sp, l, 50))
            l.comp_mode = 2;
        else if (has_pct(sp, l, 35) && has_pct(sp, l, 90) && has_pct(sp, l, 50))
            l.comp_mode = 3;
        else
            l.comp_mode = 6;
    } else {
        l.comp_mode = 6;
    }
}

// Classes without any diameter: limits spread over layer 1's D50 field by
// its geometric standard deviation, diameters at their geometric means.
void derive_classes(const grid_geom& g, sed_params& sp) {
    sed_bed_layer& l1 = sp.layer(1);
    const int mode = l1.comp_mode;
    if (mode < 1 || mode > 3) diag_error("Cannot determine sediment size class diameters");
    require_composition_input(sp, 1);
    const vec1<float> d50 = read_diameters(g, sp, pct_entry(sp, l1, 50));
    float sigma_g = l1.sigma;
    if (mode == 2) {
        const vec1<float> d16 = read_diameters(g, sp, pct_entry(sp, l1, 16));
        const vec1<float> d84 = read_diameters(g, sp, pct_entry(sp, l1, 84));
        sigma_g = std::sqrt(active_sum(g.ncells, d84) / active_sum(g.ncells, d16));
    } else if (mode == 3) {
        const vec1<float> d35 = read_diameters(g, sp, pct_entry(sp, l1, 35));
        const vec1<float> d90 = read_diameters(g, sp, pct_entry(sp, l1, 90));
        sigma_g = std::pow(active_sum(g.ncells, d90) / active_sum(g.ncells, d35), 0.61f);
    }
    if (!(sigma_g > 1.0f)) sigma_g = 1.0001f;  // a spread of zero still spans the D50 range
    vec1<float> lim;
    class_limits_auto(sp.nsed, d50, g.ncells, sigma_g, lim);
    for (int k = 1; k <= sp.nsed; ++k) {
        sed_size_class& c = sp.cls(k);
        c.diam_mode = 2;
        c.diam_lower = lim(k);
        c.diam_upper = lim(k + 1);
    }
}

void class_diameters(sed_params& sp, sed_state& ss) {
    const int n = sp.nsed;
    ss.diam.assign(sz(n), 0.0f);
    ss.diamlim.assign(sz(n + 1), 0.0f);
    for (int k = 1; k <= n; ++k) {
        const sed_size_class& c = sp.cls(k);
        if (c.diam_mode == 1)
            ss.diam(k) = c.diameter;
        else if (c.diam_mode == 2)
            ss.diam(k) = std::sqrt(c.diam_lower * c.diam_upper);
        else
            diag_error("Missing grain size for ", free_line("  Size class: ", k));
    }
    // Limits: geometric means between neighbours, or as given; the outer
    // limits of a class given by its diameter mirror the inner one.
    for (int k = 2; k <= n; ++k) {
        const sed_size_class& c = sp.cls(k);
        if (c.diam_mode == 1) {
            ss.diamlim(k) = std::sqrt(ss.diam(k) * ss.diam(k - 1));
        } else {
            ss.diamlim(k) = c.diam_lower;
            ss.diamlim(k + 1) = c.diam_upper;
        }
    }
    if (sp.cls(1).diam_mode == 1) {
        ss.diamlim(1) = ss.diam(1) * ss.diam(1) / ss.diamlim(2);
    } else {
        ss.diamlim(1) = sp.cls(1).diam_lower;
        ss.diamlim(2) = sp.cls(1).diam_upper;
    }
    if (sp.cls(n).diam_mode == 1) {
        ss.diamlim(n + 1) = ss.diam(n) * ss.diam(n) / ss.diamlim(n);
    } else {
        ss.diamlim(n) = sp.cls(n).diam_lower;
        ss.diamlim(n + 1) = sp.cls(n).diam_upper;
    }
}

// Log-normal fractions from D50 and a pair of percentiles (D16 and D84, or
// D35 and D90) whose ratio gives the spread.
template <class FracFn>
void lognormal_pair(const grid_geom& g, const sed_params& sp, const sed_state& ss, const sed_bed_layer& l,
                    int lo, int hi, FracFn fn, mat1<float>& frac) {
    const vec1<float> dlo = read_diameters(g, sp, pct_entry(sp, l, lo));
    const vec1<float> d50 = read_diameters(g, sp, pct_entry(sp, l, 50));
    const vec1<float> dhi = read_diameters(g, sp, pct_entry(sp, l, hi));
    check_order(g.ncells, dlo, dhi, pct_entry(sp, l, lo), pct_entry(sp, l, hi));
    fn(sp.nsed, ss.diam, ss.diamlim, g.ncells, dlo, d50, dhi, frac);
}

void layer_composition(const grid_geom& g, sed_params& sp, sed_state& ss, int k) {
    require_composition_input(sp, k);
    sed_bed_layer& l = sp.layer(k);
    mat1<float>& frac = ss.pbk[sz(k - 1)];
    const int n = sp.nsed;
    const auto out = [&sp](std::initializer_list<int> pcts) {
        for (int p : pcts) sp.pct_out[sz(sp.pct_slot[sz(p)])] = true;
    };
    switch (l.comp_mode) {
        case 1: {
            out({35, 50, 90});
            const vec1<float> d50 = read_diameters(g, sp, pct_entry(sp, l, 50));
            frac_lognormal(n, ss.diam, ss.diamlim, g.ncells, d50, l.sigma, frac);
            break;
        }
        case 2:
            out({16, 50, 84});
            lognormal_pair(g, sp, ss, l, 16, 84, frac_d16_d50_d84, frac);
            break;
        case 3:
            out({35, 50, 90});
            lognormal_pair(g, sp, ss, l, 35, 90, frac_d35_d50_d90, frac);
            break;
        case 4: {
            out({35, 50, 90});
            // The fractions card of the whole bed gives layer 1's fractions
            // to every layer; a block's fractions are the layer's own.
            std::vector<float> f = l.fractions.empty() ? sp.layer(1).fractions : l.fractions;
            f.resize(sz(n), 0.0f);
            float s = 0.0f;
            for (float v : f) s += v;
            for (int i = 1; i <= g.ncells; ++i)
                for (int c = 1; c <= n; ++c) frac(i, c) = std::max(f[sz(c - 1)] / s, 1.0e-20f);
            break;
        }
        case 5:
            out({35, 50, 90});
            frac_dataset_read(g, n, k, l.frac_file, l.frac_path, frac);
            break;
        case 6: {
            std::vector<vec1<float>> fields;
            std::vector<int> pcts;
            for (int s = 1; s <= n_pct; ++s) {
                if (!l.pct_ds[sz(s - 1)].given) continue;
                sp.pct_out[sz(s)] = true;
                fields.push_back(read_diameters(g, sp, l.pct_ds[sz(s - 1)]));
                pcts.push_back(pct_table[sz(s - 1)]);
            }
            std::vector<std::pair<int, const vec1<float>*>> pairs;
            for (std::size_t j = 0; j < fields.size(); ++j) pairs.emplace_back(pcts[j], &fields[j]);
            frac_from_percentiles(n, ss.diamlim, g.ncells, pairs, k, frac);
            break;
        }
        default:
            break;
    }
}

void layer_thickness(const grid_geom& g, sed_params& sp, sed_state& ss) {
    const int nt = g.ncells_total;
    ss.db.resize(sz(nt), sz(sp.nlayers), 0.0f);
    const auto set_col = [&](int k, float v) {
        float* d = ss.db.column(k);
        each_cell(0, nt - 1, work_kind::light_cells, [&](int i) { d[i] = v; });
    };
    for (int k = 1; k <= sp.nlayers; ++k) {
        sed_bed_layer& l = sp.layer(k);
        const bool given = l.thickness > 0.0f;
        if ((l.thick_mode == 1 || l.thick_mode == 2) && given) {
            set_col(k, l.thickness);
        } else if (l.thick_mode == 3) {
            if (blank(l.thick_file) || blank(l.thick_path))
                diag_error(
                    "Bed layer " + std::to_string(k) + ": the thickness input LAYER_DATASET needs a dataset",
                    "  Give it on a BED_LAYER_THICKNESS_DATASET card, or THICKNESS_DATASET in the "
                    "BED_LAYER_BEGIN block of the layer");
            vec1<float> w(sz(nt), 0.0f);
            int status = 0;
            read_kolf_scal(g, l.thick_file, l.thick_path, w, status, "BED_LAYER_THICKNESS_DATASET");
            if (status != 0)
                diag_error("Problem reading bed layer thickness dataset", "  File: " + l.thick_file,
                           "  Path: " + l.thick_path);
            check_cell_values(g, w, l.thick_file, l.thick_path, "bed layer thickness (m)",
                              card_range::between(0.0, sedcard::max_layer_thickness));
            fill_ghosts(g, w);
            for (int i = 1; i <= nt; ++i) ss.db(i, k) = w(i);
        } else if (k == 1) {
            set_col(1, sp.layer_max_thick);
            l.thickness = sp.layer_max_thick;
        } else {
            int above = 0;
            for (int m = k - 1; m >= 1; --m) {
                if (sp.layer(m).thick_mode != 0) {
                    above = m;
                    break;
                }
            }
            if (above > 0) {
                const float* a = ss.db.column(above);
                float* d = ss.db.column(k);
                each_cell(0, nt - 1, work_kind::light_cells, [&](int i) { d[i] = a[i]; });
                l.thick_mode = sp.layer(above).thick_mode;
            } else {
                set_col(k, sp.layer_max_thick);
                l.thickness = sp.layer_max_thick;
                l.thick_mode = 1;
            }
        }
    }
    ss.db1.resize(sz(nt), sz(sp.nlayers), 0.0f);
    copy_cells(nt, {{&ss.db, &ss.db1}});
    ss.db_low.resize(sz(nt), sz(sp.nlayers), 0.0f);
}

// The place of a card the set-up names, when the card file held it.
std::string place_or(const sed_params& sp, const char* key, const std::string& otherwise) {
    const auto it = sp.card_at.find(key);
    return it == sp.card_at.end() ? otherwise : sedcard::place_of(it->second);
}

// The nearest layer above k whose thickness (or composition) a card gives;
// 0 when none does.
int thickness_source(const sed_params& sp, int k) {
    for (int m = k - 1; m >= 1; --m)
        if (sp.layer(m).thick_mode != 0) return m;
    return 0;
}
int composition_source(const sed_params& sp, int k) {
    for (int m = k - 1; m >= 1; --m)
        if (sp.layer(m).comp_mode != 0 || sp.layer(m).specified || !sp.layer(m).fractions.empty()) return m;
    return 1;
}

// Where the layers from `first` on take their thickness and composition:
// "the thickness and composition of layer 2", or the thickness of
// BED_LAYERS_MAX_THICKNESS where no layer above gives one.
std::string added_layers_source(const sed_params& sp, int first) {
    const int t = thickness_source(sp, first);
    const int c = composition_source(sp, first);
    // a constant thickness is named with its value
    const sed_bed_layer* tl = t > 0 ? &sp.layer(t) : nullptr;
    const std::string value = tl && (tl->thick_mode == 1 || tl->thick_mode == 2) && tl->thickness > 0.0f
                                  ? " (" + number_text(tl->thickness) + " m)"
                                  : std::string();
    if (t == c) return "the thickness" + value + " and composition of layer " + std::to_string(c);
    const std::string thick =
        t > 0 ? "the thickness of layer " + std::to_string(t) + value
              : "the thickness of BED_LAYERS_MAX_THICKNESS (" + number_text(sp.layer_max_thick) + " m)";
    return thick + " and the composition of layer " + std::to_string(c);
}

// The layers the cards give: graded sediment takes at least five, and a
// layer between given layers that no card gives takes the one above.
void settle_layers(sed_params& sp) {
    bed_layer_resize(sp);
    const int given = sp.nlayers;
    sp.nlayers_cards = given;
    int above = sed_layer_given(sp.layer(1)) ? 1 : 0;
    for (int k = 2; k < given; ++k) {
        if (sed_layer_given(sp.layer(k))) {
            above = k;
            continue;
        }
        int below = 0;
        for (int m = k + 1; m <= given && below == 0; ++m)
            if (sed_layer_given(sp.layer(m))) below = m;
        if (below == 0 || above == 0) continue;
        const sed_bed_layer& b = sp.layer(below);
        diag_warning("Bed layer " + std::to_string(k) + " is given by no card, between the given layers " +
                         std::to_string(above) + " and " + std::to_string(below),
                     "  It takes " + added_layers_source(sp, k),
                     "  Layer " + std::to_string(below) + ": " +
                         (b.given_by.empty() ? std::string("given by a card for every layer") : b.given_by),
                     "  Give it a BED_LAYER_BEGIN block with LAYER " + std::to_string(k));
    }
    if (given >= min_graded_layers) return;
    const auto mx = sp.card_at.find("BED_LAYERS_MAX_NUMBER");
    std::string from;
    if (mx != sp.card_at.end()) {
        from = "  " + mx->second.line + " (line " + std::to_string(mx->second.line_number) + ") gives " +
               std::to_string(given);
    } else {
        std::vector<std::string> blocks;
        for (int k = 1; k <= given; ++k)
            if (!sp.layer(k).given_by.empty()) blocks.push_back(sp.layer(k).given_by);
        from = blocks.empty()
                   ? "  The cards give " + std::to_string(given) + " (no BED_LAYERS_MAX_NUMBER card)"
                   : "  The cards give " + std::to_string(given) + ": ";
        for (std::size_t b = 0; b < blocks.size(); ++b) from += (b ? "; " : "") + blocks[b];
    }
    diag_warning("Graded sediment takes at least " + std::to_string(min_graded_layers) +
                     " bed layers: the run uses " + std::to_string(min_graded_layers) + ", not the " +
                     std::to_string(given) + " of the cards",
                 from,
                 "  Layers " + std::to_string(given + 1) + " to " + std::to_string(min_graded_layers) +
                     " take " + added_layers_source(sp, given + 1),
                 "  Give BED_LAYERS_MAX_NUMBER " + std::to_string(min_graded_layers) +
                     " or more, and their blocks, to give every layer yourself");
    sp.layers_added = "Layers " + std::to_string(given + 1) + " - " + std::to_string(min_graded_layers) +
                      " added (graded sediment takes at least " + std::to_string(min_graded_layers) +
                      "): " + added_layers_source(sp, given + 1);
    sp.nlayers = min_graded_layers;
    bed_layer_resize(sp);
}

// A layer thickness limit the set-up raises, named with its card.
void raised(const sed_params& sp, const char* card, float given, float used, const std::string& why) {
    diag_warning(std::string(card) + " " + number_text(given) + " is below its limit of " + number_text(used),
                 "  Using " + number_text(used) + ": " + why, "  " + place_or(sp, card, "(the default)"));
}

void graded_setup(const grid_geom& g, sed_params& sp, sed_state& ss) {
    const int nt = g.ncells_total;
    if (sp.nsed < 2) {
        diag_warning(
            std::string("Graded sediment with ") + (sp.nsed == 1 ? "one size class" : "no size class") +
                ": the run uses 5 classes",
            "  The cards describe a graded bed (bed layers or their composition) and give no more than "
            "one size class",
            "  The 5 classes are spread over the D50 dataset of bed layer 1",
            "  Give the classes (SEDIMENT_SIZE_CLASS_DIAMETERS or their blocks) to choose them");
        sp.nsed = 5;
    }
    sed_class_resize(sp);
    settle_layers(sp);
    // Layer thickness limits
    if (sp.layer_max_thick < 2.0f * sp.layer_min_thick)
        raised(sp, "BED_LAYERS_MAX_THICKNESS", sp.layer_max_thick, 2.0f * sp.layer_min_thick,
               "twice BED_LAYERS_MIN_THICKNESS, so that a layer split in two is no thinner than the least");
    sp.layer_max_thick = std::max(sp.layer_max_thick, 2.0f * sp.layer_min_thick);
    sp.layer_ref_thick =
        std::max(std::min(sp.layer_ref_thick, sp.layer_max_thick), 2.5f * sp.layer_min_thick);
    if (sp.mixlay_const && sp.mixlay_thick < sp.layer_min_thick)
        raised(sp, "MIXING_LAYER_CONSTANT_THICKNESS", sp.mixlay_thick, sp.layer_min_thick,
               "the least thickness of a layer, BED_LAYERS_MIN_THICKNESS");
    if (sp.mixlay_const) sp.mixlay_thick = std::max(sp.mixlay_thick, sp.layer_min_thick);

    for (int k = 1; k <= sp.nlayers; ++k) infer_comp_mode(sp, k);
    const bool any_diam = std::any_of(sp.classes.begin(), sp.classes.end(),
                                      [](const sed_size_class& c) { return c.diam_mode != 0; });
    if (!any_diam) derive_classes(g, sp);
    class_diameters(sp, ss);

    const int n = sp.nsed;
    ss.dzbk.resize(sz(nt), sz(n), 0.0f);
    ss.pbk.clear();
    ss.pbk.reserve(sz(sp.nlayers));
    for (int k = 1; k <= sp.nlayers; ++k) ss.pbk.emplace_back(sz(nt), sz(n), 0.0f);
    ss.pbk_work.resize(sz(nt), sz(n), 0.0f);
    ss.pbkx.resize(sz(nt), sz(n), 0.0f);
    for (int k = 1; k <= sp.nlayers; ++k)
        if (sp.layer(k).specified) layer_composition(g, sp, ss, k);
    if (sp.layer(1).comp_mode == 0) diag_error("Bed composition for first layer must be specified");
    for (int k = 1; k <= sp.nlayers; ++k)
        if (sp.layer(k).comp_mode != 0) fill_ghosts(g, n, ss.pbk[sz(k - 1)]);
    // Layers without composition copy the nearest layer above that has one:
    // its fractions and dataset names. The layer keeps composition mode 0,
    // so that the summary reports it within the group of that layer. The
    // previous step's top layer starts as the top layer.
    ss.pbk1.resize(sz(nt), sz(n), 0.0f);
    std::vector<std::pair<const mat1<float>*, mat1<float>*>> copies{{&ss.pbk.front(), &ss.pbk1}};
    for (int k = 2; k <= sp.nlayers; ++k) {
        sed_bed_layer& l = sp.layer(k);
        if (l.comp_mode != 0) continue;
        int m = k - 1;
        while (sp.layer(m).comp_mode == 0) --m;  // layer 1 has one
        const sed_bed_layer& a = sp.layer(m);
        copies.emplace_back(&ss.pbk[sz(m - 1)], &ss.pbk[sz(k - 1)]);
        l.frac_file = a.frac_file;
        l.frac_path = a.frac_path;
        l.pct_ds = a.pct_ds;
        l.thick_file = a.thick_file;
        l.thick_path = a.thick_path;
    }
    copy_cells(nt, copies);

    // mm to m
    for (int k = 1; k <= n; ++k) ss.diam(k) /= 1000.0f;
    ss.lndiamlim.assign(sz(n + 1), 0.0f);
    for (int k = 1; k <= n + 1; ++k) {
        ss.diamlim(k) /= 1000.0f;
        ss.lndiamlim(k) = std::log(ss.diamlim(k));
    }
    sedpercentile(50, n, ss.diamlim, ss.lndiamlim, g.ncells, ss.pbk.front(), ss.d50);
    sedpercentile(90, n, ss.diamlim, ss.lndiamlim, g.ncells, ss.pbk.front(), ss.d90);
    fill_ghosts(g, ss.d50);
    fill_ghosts(g, ss.d90);
    layer_thickness(g, sp, ss);
}

// Fall velocity, critical Shields parameter and critical stress per class.
void class_constants(const sed_init_env& env, sed_params& sp, sed_state& ss) {
    const int n = sp.nsed;
    const float rhow = env.hp.rhow;
    const sed_consts c{sp.rel_dens_g, sp.watanabe_a_eff, rhow, env.hp.viscos};
    ss.wsfall.assign(sz(n), 0.0f);
    ss.dstar.assign(sz(n), 0.0f);
    ss.thetacr.assign(sz(n), 0.0f);
    ss.taucr.assign(sz(n), 0.0f);
    ss.sfk.assign(sz(n), sp.corey);
    for (int k = 1; k <= n; ++k) {
        const sed_size_class& cl = sp.cls(k);
        const float d = ss.diam(k);
        // the class's own shape factor, else SEDIMENT_COREY_SHAPE_FACTOR's
        ss.sfk(k) = cl.shape_given ? cl.shape_factor : sp.corey;
        ss.dstar(k) = sp.dstar_fac * d;  // D* = d ((s-1) g / nu^2)^(1/3)
        // the class's own fall velocity, else SEDIMENT_FALL_VELOCITY_FORMULA's
        const int fall_mode = cl.fall_mode != 0 ? cl.fall_mode : sp.fall_formula;
        if (fall_mode == 1)
            ss.wsfall(k) = cl.fall_vel;
        else if (fall_mode == 3)
            ss.wsfall(k) = fallvel_wuwang(c, ss.sfk(k), d, ss.dstar(k));
        else
            ss.wsfall(k) = fallvel_soulsby(env.hp.viscos, d, ss.dstar(k), 0.0f);
        if (!(ss.wsfall(k) > 0.0f)) diag_error("Problem specifying sediment fall velocity");
        // tau_cr = (rhos - rhow) g d theta_cr
        const float rg = (sp.rhosed - rhow) * flow_grav;
        if (cl.crit_mode == 1) {
            ss.thetacr(k) = cl.crit_shields;
            ss.taucr(k) = rg * d * ss.thetacr(k);
        } else if (cl.crit_mode == 2) {
            ss.taucr(k) = cl.crit_stress;
            ss.thetacr(k) = ss.taucr(k) / (flow_grav * d * (sp.rhosed - rhow));
        } else {
            ss.thetacr(k) =
                cl.crit_mode == 4 ? shields_crit_wu(ss.dstar(k)) : shields_crit_soulsby(ss.dstar(k));
            ss.taucr(k) = (sp.rhosed - rhow) * ss.thetacr(k) * flow_grav * d;
        }
        if (ss.thetacr(k) < 0.0f || ss.taucr(k) < 0.0f || std::isnan(ss.thetacr(k)))
            diag_error("Problem specifying incipient motion");
    }
}

// The card lengths, times and coefficients the chosen adaptation methods
// divide by must be above 0. (The negative lengths of
// ADAPTATION_LENGTH_TOTAL that select methods 5 and 6 are codes, not lengths.)
void check_adaptation_cards(const sed_params& sp) {
    std::vector<std::pair<const char*, float>> used;
    switch (sp.adapt_tot) {
        case 1:
            used.emplace_back("ADAPTATION_LENGTH_TOTAL", sp.adapt_len_tot);
            break;
        case 2:
            used.emplace_back("ADAPTATION_TIME_TOTAL", sp.adapt_time_tot);
            break;
        case 4:
            used.emplace_back("ADAPTATION_EROS_LENGTH_TOTAL", sp.adapt_erolen_tot);
            used.emplace_back("ADAPTATION_DEPO_LENGTH_TOTAL", sp.adapt_deplen_tot);
            break;
        case 5:
        case 6:
            if (sp.adapt_bed == 2)
                used.emplace_back("ADAPTATION_TIME_BED", sp.adapt_time_bed);
            else if (sp.adapt_bed != 4 && sp.adapt_bed != 5)
                used.emplace_back("ADAPTATION_LENGTH_BED", sp.adapt_len_bed);
            if (sp.adapt_susp == 2)
                used.emplace_back("ADAPTATION_TIME_SUSPENDED", sp.adapt_time_susp);
            else if (sp.adapt_susp == 3)
                used.emplace_back("ADAPTATION_COEFFICIENT_SUSPENDED", sp.adapt_coef_susp);
            else if (sp.adapt_susp < 2 || sp.adapt_susp > 8)
                used.emplace_back("ADAPTATION_LENGTH_SUSPENDED", sp.adapt_len_susp);
            break;
        default:
            break;
    }
    for (const auto& [card, v] : used)
        if (!(v > 0.0f))
            diag_error("Adaptation value of 0 or less", std::string("  Card: ") + card,
                       free_line("  Value: ", v));
}

void adaptation_lengths(const grid_geom& g, const sed_params& sp, sed_state& ss) {
    check_adaptation_cards(sp);
    const std::size_t nt = sz(g.ncells_total);
    if (sp.adapt_tot == 5 || sp.adapt_tot == 6) {
        ss.vLbed.assign(nt, sp.adapt_len_bed);
        ss.vLsus.assign(nt, sp.adapt_len_susp);
        ss.vLtot.assign(nt, sp.adapt_len_tot);
    } else if (sp.adapt_tot == 3) {
        if (blank(sp.adapt_len_file) || blank(sp.adapt_len_path))
            diag_error("The adaptation method SPATIAL_LENGTH needs an adaptation length dataset",
                       "  Give it on an ADAPTATION_LENGTH_DATASET card");
        ss.vLtot.assign(nt, sp.adapt_len_tot);
        int status = 0;
        read_kolf_scal(g, sp.adapt_len_file, sp.adapt_len_path, ss.vLtot, status,
                       "ADAPTATION_LENGTH_DATASET");
        if (status != 0) {
            diag_error("Could not read the adaptation length dataset", "  File: " + sp.adapt_len_file,
                       "  Path: " + sp.adapt_len_path);
        }
        for (int i = 1; i <= g.ncells; ++i) {
            if (!(ss.vLtot(i) > 0.0f)) {
                diag_error("Adaptation length of 0 or less", "  File: " + sp.adapt_len_file,
                           "  Path: " + sp.adapt_len_path, free_line("  Cell: ", i));
            }
        }
        fill_ghosts(g, ss.vLtot);
    } else if (!blank(sp.adapt_len_path)) {
        diag_warning("ADAPTATION_LENGTH_DATASET is read and not used",
                     "  Only the adaptation method SPATIAL_LENGTH (ADAPTATION_METHOD_TOTAL) reads it",
                     "  File: " + sp.adapt_len_file, "  Path: " + sp.adapt_len_path);
    }
}

// The per-cell fields that start at values other than 0, allocated zeroed
// and then written by one parallel loop over the cells: the concentration
// and capacity ratios and the hiding correction at 1 (varsigma exists
// whatever the hiding formula: the capacities divide by it), the correction
// factors at their constant, the adaptation coefficient at 1, no hard
// bottom (-999), and the bed copies: the step's start, the run's start and
// the bed at this initialisation, which a hot start does not replace.
void start_values(const grid_geom& g, const sed_params& sp, bool three_level, sed_state& ss) {
    const int nt = g.ncells_total;
    const int n = sp.nsed;
    const float b = sp.btk_const;
    std::vector<std::pair<mat1<float>*, float>> cls{
        {&ss.rsk, 1.0f}, {&ss.varsigma, 1.0f}, {&ss.btk, b}, {&ss.btk1, b}, {&ss.bsk, b}};
    if (three_level) cls.emplace_back(&ss.btk2, b);
    for (auto& [f, v] : cls) f->resize(sz(nt), sz(n), 0.0f);
    const bool bed = g.zb.size() >= sz(nt);
    for (vec1<float>* f : {&ss.rstot, &ss.alphat, &ss.hb_zb}) f->assign(sz(nt), 0.0f);
    if (bed)
        for (vec1<float>* f : {&ss.zb1, &ss.zb0, &ss.zb_start, &ss.zb_low}) f->assign(sz(nt), 0.0f);
    team_region(team_size(nt, work_kind::light_cells), [&] {
        team_for_nowait(1, nt, [&](int i) {
            ss.rstot(i) = 1.0f;
            ss.alphat(i) = 1.0f;
            ss.hb_zb(i) = -999.0f;
            if (bed) {
                ss.zb1(i) = g.zb(i);
                ss.zb0(i) = g.zb(i);
                ss.zb_start(i) = g.zb(i);
            }
        });
        for (auto& [f, v] : cls) {
            for (int c = 1; c <= n; ++c) {
                float* col = f->column(c);
                const float fv = v;
                team_for_nowait(0, nt - 1, [&](int i) { col[i] = fv; });
            }
        }
    });
}

}  // namespace

int sed_maxiter_default(int given, int ncells, int nsed, float morfac) {
    int it = given;
    if (it < 0) {
        const float v = std::sqrt(static_cast<float>(ncells) / 1000.0f) * 0.15f *
                        std::pow(static_cast<float>(nsed), 0.7f) * std::pow(morfac, 0.8f);
        it = static_cast<int>(v) + 18;
    }
    return std::max(it, 5);
}

namespace {

void sed_init_all(const sed_init_env& env, sed_params& sp, sed_state& ss) {
    const grid_geom& g = env.g;
    const std::size_t nt = sz(g.ncells_total);
    // Grains lighter than the water never settle: (s - 1) g must be above 0.
    if (!(sp.rhosed > env.hp.rhow))
        diag_error("The sediment density must exceed the water density",
                   "  SEDIMENT_DENSITY: " + free_number(sp.rhosed) + " kg/m^3",
                   "  WATER_DENSITY: " + free_number(env.hp.rhow) + " kg/m^3");

    // Derived constants: (s - 1) g and D*/d = ((s - 1) g)^(1/3) / nu^(2/3)
    sp.solid_frac = 1.0f - sp.porosity;
    sp.rel_dens_g = (sp.rhosed / env.hp.rhow - 1.0f) * flow_grav;
    sp.dstar_fac = std::cbrt(sp.rel_dens_g) / std::pow(env.hp.viscos, 0.6666667f);
    sp.watanabe_a_eff = sp.watanabe_a / env.hp.rhow * flow_grav_inv;
    if (!(sp.repose_angle > 0.0f) || (sp.slope_form == 1 && sp.repose_angle >= 90.0f)) {
        diag_error("Invalid angle of repose", free_line("  Angle: ", sp.repose_angle, " deg"));
    }

    // Classes, bed composition, layer thicknesses, d50 and d90
    ss.d50.assign(nt, 0.0f);
    ss.d90.assign(nt, 0.0f);
    if (sp.nsed >= 2) sp.single_size = false;
    if (sp.single_size)
        single_size_setup(g, sp, ss);
    else
        graded_setup(g, sp, ss);
    const int n = sp.nsed;
    class_constants(env, sp, ss);

    // Transport arrays
    const bool three_level = env.fc.time_levels == 2;
    ss.Ctk.resize(nt, sz(n), 0.0f);
    ss.Ctk1.resize(nt, sz(n), 0.0f);
    ss.dry_load.resize(nt, sz(n), 0.0f);
    ss.ctot.assign(nt, 0.0f);
    if (three_level) ss.Ctk2.resize(nt, sz(n), 0.0f);
    ss.Ctkstar.resize(nt, sz(n), 0.0f);
    ss.CtstarP.resize(nt, sz(n), 0.0f);
    ss.ctotstar.assign(nt, 0.0f);
    ss.lvwork.resize(nt, sz(n), 0.0f);
    ss.epsvk.resize(nt, sz(n), 0.0f);
    ss.dCtkx.resize(nt, sz(n), 0.0f);
    ss.dCtky.resize(nt, sz(n), 0.0f);
    ss.rsctk.assign(nt, 0.0f);
    ss.rsc.assign(nt, 0.0f);
    ss.qtx.assign(nt, 0.0f);
    ss.qty.assign(nt, 0.0f);

    ss.dzb.assign(nt, 0.0f);
    start_values(g, sp, three_level, ss);
    adaptation_lengths(g, sp, ss);

    // Critical bed slope
    sp.repose_angle = std::tan(sp.repose_angle * deg2rad_f);
    ss.Sb.resize(nt, sz(n), 0.0f);
    sp.slope_form = std::max(sp.slope_form, 0);
    ss.qbk.resize(nt, sz(n), 0.0f);

    // Hiding and exposure: PARKER for one class with a D50 field, else WU;
    // varsigma is set to 1 with the start values above.
    if (sp.hidexp_form < 0) sp.hidexp_form = (n == 1 && sp.d50_variable) ? 2 : 3;
    if (sp.hidexp_coef < 0.0f) {
        switch (sp.sed_formula) {
            case sedform_lundvarl:
                sp.hidexp_coef = 1.0f;
                break;
            case sedform_vanrijn:
                sp.hidexp_coef = 0.3f;
                break;
            case sedform_watanabe:
                sp.hidexp_coef = 0.5f;
                break;
            case sedform_soulsby:
                sp.hidexp_coef = 0.3f;
                break;
            case sedform_wu:
                sp.hidexp_coef = 0.6f;
                break;
            default:
                break;
        }
    }

    // Hard bottom, raised to the bottom of every tide gate
    if (sp.hardbottom_on) hardbottom_read(g, sp, ss);
    struct_sed_init(env.st, ss.hb_zb);

    // Constant waves: a run with waves (run mode 5), whatever the run mode
    // was; their fields by linear wave theory at the present depths.
    if (sp.const_wave_on) {
        if (!(sp.const_wave_per > 0.0f))
            diag_error("Invalid constant wave period",
                       free_line("  CONSTANT_WAVE_PERIOD: ", sp.const_wave_per));
        if (!(sp.const_wave_hgt >= 0.0f))
            diag_error("Invalid constant wave height",
                       free_line("  CONSTANT_WAVE_HEIGHT: ", sp.const_wave_hgt));
        env.rc.run_mode = 5;
        const_wave_fields(env.h, g.ncells_total, sp, env.wf);
    }

    sp.sed_maxiter = sed_maxiter_default(sp.sed_maxiter, g.ncells, n, sp.morfac);
    sp.sed_maxiter0 = sp.sed_maxiter;

    if (sp.balance_on) {
        ss.bal_step.assign(sz(n + 1), sed_balance{});
        ss.bal_cum.assign(sz(n + 1), sed_balance{});
        ss.bal_net.assign(sz(n + 1), sed_balance{});
    }

    // Wave-induced transport needs a run with waves.
    if (env.rc.run_mode < 3 && sp.wave_sed_on) {
        const auto m = sp.card_at.find("WAVE_INDUCED_SED_TRANS");
        if (m != sp.card_at.end())
            diag_warning(
                m->second.card + " is read and not used",
                "  The run has no waves (no WAVE_SIM_FILE, wave datasets or CONSTANT_WAVE_ cards): no "
                "wave-induced transport",
                m->second.where);
        sp.wave_sed_on = false;
    }
    if (sp.wave_sed_on) {
        sp.wfac_roller_susp = sp.onshore_scale * sp.suspload_scale * sp.roller_scale;
        sp.wfac_asym_bed = sp.bedload_scale * sp.onshore_scale * sp.asym_scale;
        sp.wfac_under_susp = sp.suspload_scale * sp.offshore_scale * sp.undertow_scale;
        sp.wfac_under_bed = sp.bedload_scale * sp.offshore_scale * sp.undertow_scale;
        ss.Qws.resize(nt, sz(n), 0.0f);
        ss.QwsP.resize(nt, sz(n), 0.0f);
    }

    sed_source_read(g, env.bs, env.rc, sp, ss);

    // Correction factors (btk, btk1, btk2 and bsk set with the start values)
    if (sp.btk_method >= 1) btk_tables_init(sp.btk_method, ss.tables);
    ss.ubk.resize(nt, sz(n), 0.0f);

    if (sp.constmix_on)
        sp.schmidt = 1.0e25f;
    else
        sp.constmix = 0.0f;
    sp.cap_max = std::min(sp.cap_max, (1.0f - sp.porosity) * sp.rhosed);
}

}  // namespace

void sed_init(const sed_init_env& env, sed_params& sp, sed_state& ss) {
    // The arrays grow with the cells, the classes and the layers, whose
    // counts the cards hold to their limits; a machine without the memory
    // for them is told what asked for it.
    try {
        sed_init_all(env, sp, ss);
    } catch (const std::bad_alloc&) {
        ss = sed_state{};
        diag_error(
            "Not enough memory for the sediment arrays",
            "  Cells: " + std::to_string(env.g.ncells_total) + ", size classes: " + std::to_string(sp.nsed) +
                ", bed layers: " + std::to_string(sp.nlayers),
            "  Use fewer size classes (SEDIMENT_SIZE_CLASS_...) or bed layers (BED_LAYERS_MAX_NUMBER)");
    }
}

}  // namespace qel
