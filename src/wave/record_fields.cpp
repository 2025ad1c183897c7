// The input fields of a record: the water level and depth (from the flow
// model in a coupled run, from the next block of the water-level file
// otherwise), the frequency list of a wind-sea record, and per pass the
// friction, mud, current and wind fields placed on the computational grid
// of the pass through the index map and the vector table of its
// orientation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/io_error.hpp"
#include "control/math_constants.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "wave/value_block.hpp"
#include "wave/wave_console.hpp"
#include "wave/wave_depth.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_options.hpp"
#include "wave/wave_orient.hpp"
#include "wave/wave_record_phases.hpp"

namespace qel {

namespace {

bool file_exists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// Currents and winds of the wave files, per component.
constexpr value_range wave_current_range{-20.0f, 20.0f, " m/s"};
constexpr value_range wave_wind_range{-100.0f, 100.0f, " m/s"};

std::string fail_text(const free_reader& r) {
    return r.status() == read_status::bad_data ? "found \"" + r.bad_text() + "\"" : "the file ends";
}

// The first number of a text line (its first 150 characters) as a real;
// false when the line holds none.
bool first_number(const std::string& line, float& v) {
    free_reader r(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 150)));
    return r.read(v) == read_status::ok;
}

// NJ rows of a scalar field, top row first, read as the depth file's rows,
// into `field` at the cells of the map of orientation imod.
void read_scalar_field(line_reader& in, const std::string& kind, int NI, int NJ, int imod,
                       wave_array<float>& field, const value_range* range) {
    std::vector<float> row;
    read_grid_rows(
        in, kind, "values", NI, NJ, 1, row,
        [&](int J, const std::vector<float>& r) {
            for (int I = 1; I <= NI; ++I) {
                int i = 0, j = 0;
                orient_cell(imod, NI, NJ, I, J, i, j);
                field(i, j) = r[static_cast<std::size_t>(I - 1)];
            }
        },
        range);
}

// A file of one scalar field: its header "ni nj ..." (checked at set-up),
// its rows, and nothing after them.
void read_field_file(const std::string& file, const std::string& kind, int NI, int NJ, int imod,
                     wave_array<float>& field, const value_range* range = nullptr) {
    try {
        line_reader in(file);
        free_reader h(in);
        int a = 0, b = 0;
        if (h.read(a, b) != read_status::ok)
            diag_error(kind + " " + file + ", line 1: expected ni nj", fail_text(h));
        read_scalar_field(in, kind, NI, NJ, imod, field, range);
        check_grid_file_end(
            in, kind, "ni = " + std::to_string(NI) + ", nj = " + std::to_string(NJ) + " rows of values");
    } catch (const io_error& e) {
        std::string what = kind;
        text_lower(what);
        diag_error("Could not read the " + what + " " + file, std::string(e.detail()));
    }
}

// NJ rows of NI pairs (U, V) on the input axes, top row first, read as the
// depth file's rows, placed by the map and the vector table.
void read_vector_field(line_reader& in, const std::string& kind, int NI, int NJ, int imod,
                       wave_array<float>& u, wave_array<float>& v, const value_range& range) {
    std::vector<float> row;
    read_grid_rows(
        in, kind, "values", NI, NJ, 2, row,
        [&](int J, const std::vector<float>& r) {
            for (int I = 1; I <= NI; ++I) {
                int i = 0, j = 0;
                orient_cell(imod, NI, NJ, I, J, i, j);
                orient_vector(imod, r[static_cast<std::size_t>(2 * I - 2)],
                              r[static_cast<std::size_t>(2 * I - 1)], u(i, j), v(i, j));
            }
        },
        &range);
}

// The first pass's vector field turned for the second pass (half a turn):
// cell (i, j) takes the vector of cell (ni + 1 - i, nj + 1 - j), negated.
void half_turn_vectors(wave_array<float>& u, wave_array<float>& v) {
    const int ni = u.n1(), nj = u.n2();
    const long n = static_cast<long>(ni) * nj;
    for (long c = 0; c < (n + 1) / 2; ++c) {
        const int i = static_cast<int>(c % ni) + 1, j = static_cast<int>(c / ni) + 1;
        const int i2 = ni + 1 - i, j2 = nj + 1 - j;
        const float u1 = u(i, j), v1 = v(i, j);
        const float u2 = u(i2, j2), v2 = v(i2, j2);
        u(i, j) = -u2;
        v(i, j) = -v2;
        u(i2, j2) = -u1;
        v(i2, j2) = -v1;
    }
}

// The next block of the water-level file into eta_in, its depths from the
// depth file as read at set-up. The file is opened at the second record and
// its first block (read at set-up) passed over. False at the end of the
// file: the last block stays in force.
bool next_eta_block(wave_model& wm) {
    wave_grid& g = wm.grid;
    const int NI = g.depth_in.n1(), NJ = g.depth_in.n2();
    const std::string& file = wm.files.eta_file;
    const std::string kind = "Water-level file";
    std::vector<float> row;
    try {
        if (!wm.eta_rd) {
            wm.eta_rd.emplace(file);
            // Title line, the first block's line and its rows (read at set-up).
            if (!wm.eta_rd->next() || !wm.eta_rd->next()) return false;
            read_grid_rows(
                *wm.eta_rd, kind, "levels", NI, NJ, 1, row, [](int, const std::vector<float>&) {},
                &wave_level_range);
        }
        line_reader& in = *wm.eta_rd;
        float first = 0.0f;
        if (!wave_eta_block_line(in, NI, NJ, first)) return false;

        // The block into scratch first: a block that ends early changes nothing.
        wave_array<float>& scratch = wm.pass.eta_block;
        if (scratch.size() != static_cast<std::size_t>(NI) * NJ) scratch.allocate(NI, NJ);
        read_grid_rows(
            in, kind, "levels", NI, NJ, 1, row,
            [&](int J, const std::vector<float>& r) {
                for (int I = 1; I <= NI; ++I) scratch(I, J) = r[static_cast<std::size_t>(I - 1)];
            },
            &wave_level_range);
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                g.eta_in(I, J) = scratch(I, J);
                g.depth_in(I, J) = g.depth_still(I, J);
            }
    } catch (const io_error& e) {
        diag_error("Could not read the water-level file " + file, std::string(e.detail()));
    }
    wave_eta_apply(g);
    return true;
}

}  // namespace

void wave_record_levels(wave_model& wm, int run_mode) {
    wave_grid& g = wm.grid;
    const int NI = g.depth_in.n1(), NJ = g.depth_in.n2();
    if (run_mode == 3) {
        // The flow's bed depth (where the steering gave one) and water level.
        const wave_coupling& c = wm.cpl;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                if (c.cpl_depth(I, J) > -900.0f) g.depth_still(I, J) = c.cpl_depth(I, J);
                float e = c.cpl_wl(I, J);
                if (e < -900.0f) e = 0.0f;
                g.eta_in(I, J) = e;
                g.eta_grid(I, J) = e;  // the level the model-data output shows
                g.depth_in(I, J) = g.depth_still(I, J) + e;
            }
        return;
    }
    if (wm.state.itms < 2) return;
    if (!g.eta_on) {
        g.eta_in.fill(0.0f);
        return;
    }
    next_eta_block(wm);
}

void wave_windsea_freqs(wave_model& wm) {
    wave_spectrum_in& s = wm.spc;
    auto& f = s.freqs_rec;
    // the list starts at 0.1 Hz: the bins below go, 0.1 Hz comes first. A
    // list wholly below 0.1 Hz stays as it is: 0.1 Hz put before it would
    // leave the frequencies out of order (negative bin widths).
    int idx = 0;
    for (int k = 1; k <= s.nfc; ++k)
        if (f[static_cast<std::size_t>(k)] >= 0.1f) {
            idx = k;
            break;
        }
    if (idx == 0) return;
    if (idx > 1) {
        for (int k = idx; k <= s.nfc; ++k)
            f[static_cast<std::size_t>(k - idx + 1)] = f[static_cast<std::size_t>(k)];
        s.nfc = s.nfc - idx + 1;
    }
    if (f[1] != 0.1f && s.nfc < spec_nf_room) {
        for (int k = s.nfc; k >= 1; --k) f[static_cast<std::size_t>(k + 1)] = f[static_cast<std::size_t>(k)];
        f[1] = 0.1f;
        ++s.nfc;
    }
    spectrum_bin_widths(s);
}

namespace {

// Friction coefficient per cell: the field file, or the constant bf; then the
// floor and the Manning-type conversion.
void friction_field(wave_model& wm, int NI, int NJ) {
    wave_options& o = wm.opts;
    wave_grid& g = wm.grid;
    wave_array<float>& fr = wm.solver.fric_field;
    if (o.ibf != 0 && wm.fields.fric_on) {
        // c_f (or Manning's n): 0 to 1
        static constexpr value_range fric_range{0.0f, 1.0f, ""};
        read_field_file(wm.files.fric_file, "Friction field file", NI, NJ, g.imod, fr, &fric_range);
    } else {
        wave_print({wave_line("Use friction coef=", o.bf), " "});
        if (wm.spc.hs0 * o.bf > 0.05f && o.ibf == 1) {
            // A coefficient that large on such waves is read as Manning's n.
            char hs[32];
            std::snprintf(hs, sizeof hs, "%.2f", static_cast<double>(wm.spc.hs0));
            wave_option_reset(o, "ibf",
                              "ibf 1 with bf " + free_number(o.bf) + " and the incident height " + hs +
                                  " m (their product above 0.05): bf is taken as a Manning coefficient n",
                              "ibf 3, the friction coefficient n^2 / max(0.3, depth)^(1/3) of each cell");
            o.ibf = 3;
        }
        fr.fill(o.bf);
        // ibf 0 is no friction field, not no friction: the least
        // coefficient acts in every cell, which the run says once, on the
        // console and in the log, whoever runs the wave model
        if (o.ibf == 0 && !wm.friction_floor_said) {
            diag_message("Bottom friction: ibf 0 gives every cell the least friction coefficient, " +
                         free_number(wave_friction_floor));
            wm.friction_floor_said = true;
        }
    }
    // f = max(f, 0.001); Manning n: f = n^2 / max(0.3, d)^(1/3)
    float fmax = 0.0f;
    for (int j = 1; j <= g.nj; ++j)
        for (int i = 1; i <= g.ni; ++i) {
            float v = std::max(fr(i, j), wave_friction_floor);
            if (o.ibf >= 3) v = v * v / std::pow(std::max(0.3f, g.depth_wl(i, j)), 0.333333f);
            fr(i, j) = v;
            fmax = std::max(fmax, v);
        }
    wm.pass.fric_max = fmax;
}

void mud_field(wave_model& wm, int NI, int NJ) {
    if (!wm.fields.mud_on || wm.opts.imud > 0) return;
    // The mud's kinematic viscosity: below 0 the damping would feed the
    // waves.
    static constexpr value_range mud_range{0.0f, 100.0f, " m2/s"};
    read_field_file(wm.files.mud_file, "Mud field file", NI, NJ, wm.grid.imod, wm.solver.mud_field, &mud_range);
}

// The current of the record from the current file.
void current_from_file(wave_model& wm, int NI, int NJ) {
    wave_options& o = wm.opts;
    wave_grid& g = wm.grid;
    const std::string& file = wm.files.curr_file;
    try {
        if (!wm.cur_in) {
            if (!file_exists(file))
                sim_missing_file(wm.sim_name, wm.files, "CURR", "current file", file,
                                 "The current file " + file + " does not exist");
            wm.cur_in.emplace(file);
            wm.cur_fresh = true;
        }
        line_reader& in = *wm.cur_in;
        // A count line opens the file (its only one with icur 1) and, with
        // icur 2, every block.
        if (wm.cur_fresh || o.icur >= 2) {
            if (!in.next()) diag_error("Current file " + file + " ends where a count line NI NJ is expected");
            free_reader r(
                std::string_view(in.line()).substr(0, std::min<std::size_t>(in.line().size(), 150)));
            int a = 0, b = 0;
            if (r.read(a, b) != read_status::ok)
                diag_error("Current file " + file + ", line " + std::to_string(in.line_number()) +
                               ": expected the counts NI NJ",
                           fail_text(r));
            wm.cur_ni = a;
            wm.cur_nj = b;
            wm.cur_fresh = false;
        }
        if (wm.cur_ni != NI || wm.cur_nj != NJ)
            diag_error(" current field size does not match depth grid size",
                       "Current file " + file + ": " + std::to_string(wm.cur_ni) + " x " +
                           std::to_string(wm.cur_nj) + " cells, the depth grid " + std::to_string(NI) +
                           " x " + std::to_string(NJ));
        // The block's index line.
        float index = 0.0f;
        if (!in.next() || !first_number(in.line(), index))
            diag_error("Current file " + file + ", line " + std::to_string(in.line_number()) +
                       ": expected the index line of a current block");
        wave_print({wave_line("Current Index =", index), " "});
        read_vector_field(in, "Current file", NI, NJ, g.imod, wm.solver.cell_u, wm.solver.cell_v,
                          wave_current_range);
        if (o.igrav >= 1) {
            for (int j = 1; j <= g.nj; ++j)
                for (int i = 1; i <= g.ni; ++i) {
                    wm.solver.cell_u(i, j) *= 1.2f;
                    wm.solver.cell_v(i, j) *= 1.2f;
                }
        }
        // Look ahead: at the end the file is closed and opened again at the
        // next record, keeping its layout.
        if (!in.next()) {
            wm.cur_in.reset();
            return;
        }
        float ahead = 0.0f;
        if (!first_number(in.line(), ahead))
            diag_error("Current Input Index Error", "Current file " + file + ", line " +
                                                        std::to_string(in.line_number()) + ": \"" +
                                                        in.line().substr(0, 80) + "\"");
        in.backspace();
    } catch (const io_error& e) {
        diag_error("Could not read the current file " + file, std::string(e.detail()));
    }
}

void current_field(wave_model& wm, int run_mode, int NI, int NJ) {
    wave_options& o = wm.opts;
    wave_grid& g = wm.grid;
    wave_solver_state& sv = wm.solver;
    if (run_mode == 3) {
        // The flow's current; a component below -900 is no value (0), taken
        // as such before it is turned.
        const wave_coupling& c = wm.cpl;
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                int i = 0, j = 0;
                orient_cell(g.imod, NI, NJ, I, J, i, j);
                const float U = c.cpl_u(I, J) < -900.0f ? 0.0f : c.cpl_u(I, J);
                const float V = c.cpl_v(I, J) < -900.0f ? 0.0f : c.cpl_v(I, J);
                orient_vector(g.imod, U, V, sv.cell_u(i, j), sv.cell_v(i, j));
            }
        return;
    }
    if (o.icur <= 0) return;
    if (wm.state.npass == 2) {
        half_turn_vectors(sv.cell_u, sv.cell_v);
    } else {
        current_from_file(wm, NI, NJ);
    }
    // Lateral rows repeat the along-row current of their neighbour over a flat bed.
    const int ni = g.ni, nj = g.nj;
    for (int i = 1; i <= ni; ++i) {
        if (std::fabs(g.depth_wl(i, 1) - g.depth_wl(i, 2)) < 0.01f &&
            std::fabs(sv.cell_v(i, 1) - sv.cell_v(i, 2)) > 0.01f)
            sv.cell_v(i, 1) = sv.cell_v(i, 2);
        if (std::fabs(g.depth_wl(i, nj) - g.depth_wl(i, nj - 1)) < 0.01f &&
            std::fabs(sv.cell_v(i, nj) - sv.cell_v(i, nj - 1)) > 0.01f)
            sv.cell_v(i, nj) = sv.cell_v(i, nj - 1);
    }
    if (wm.spc.hs0 >= 0.002f && g.imod == 0 && wm.pass.fric_max >= 0.01f) {
        for (int j = 1; j <= nj; ++j)
            for (int i = 1; i <= ni; ++i)
                if (std::fabs(sv.cell_v(i, j)) > std::fabs(sv.cell_u(i, j)))
                    sv.cell_u(i, j) = -std::fabs(sv.cell_v(i, j));
    }
}

// The index line of the next wind record; the file is used cyclically.
float wind_index_line(line_reader& in) {
    float index = 0.0f;
    if (in.next() && first_number(in.line(), index)) return index;
    in.rewind();
    if (!in.next() || !in.next() || !first_number(in.line(), index))
        diag_error("Wind file " + in.name() + ": no wind record after its first line");
    return index;
}

// Reads this record's block of the wind file (the blocks of earlier
// steering cycles passed over) into u, v, placed on the grid by `imod`.
// Each "Wind Index =" line goes to the console, or, with `lines`, is kept
// there to be printed later.
void read_wind_record(wave_model& wm, int NI, int NJ, int imod, wave_array<float>& u, wave_array<float>& v,
                      std::vector<std::string>* lines) {
    const auto say = [&](std::vector<std::string> l) {
        if (lines == nullptr)
            wave_print(l);
        else
            lines->insert(lines->end(), l.begin(), l.end());
    };
    line_reader& in = *wm.wind_in;
    try {
        for (int c = 1; c <= wm.cycles.wind_cycle; ++c) {
            say({wave_line("Wind Index =", wind_index_line(in))});
            read_vector_field(in, "Wind file", NI, NJ, imod, u, v, wave_wind_range);
        }
        say({wave_line("Wind Index =", wind_index_line(in)), " "});
        read_vector_field(in, "Wind file", NI, NJ, imod, u, v, wave_wind_range);
    } catch (const io_error& e) {
        diag_error("Could not read the wind file " + in.name(), std::string(e.detail()));
    }
}

// The direction (degrees from the first axis) of the fastest cell of the
// wind u, v over ni x nj cells, its speed `wmax` and the sum of the cells'
// speeds; the direction is 0 when no cell has wind.
float fastest_wind(const wave_array<float>& u, const wave_array<float>& v, int ni, int nj, float& wmax,
                   double& sum) {
    float dir = 0.0f;
    wmax = 0.0f;
    sum = 0.0;
    for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
            const float uu = u(i, j), vv = v(i, j);
            const float w = std::sqrt(uu * uu + vv * vv);
            sum += w;
            if (w > wmax) {
                wmax = w;
                dir = std::atan2(vv, uu + 0.0001f) / deg2rad_f;
            }
        }
    return dir;
}

void wind_field(wave_model& wm, int NI, int NJ) {
    if (!wm.cycles.wind_on || !wm.wind_in) return;
    wave_grid& g = wm.grid;
    wave_solver_state& sv = wm.solver;
    wave_spectrum_in& s = wm.spc;
    if (wm.state.npass == 2) {
        half_turn_vectors(sv.wind_u, sv.wind_v);
    } else if (wm.pass.wind_staged) {
        // read ahead of the orientation: placed by the map and the component table
        wave_pass_data& p = wm.pass;
        p.wind_staged = false;
        wave_print(p.wind_lines);
        for (int J = 1; J <= NJ; ++J)
            for (int I = 1; I <= NI; ++I) {
                int i = 0, j = 0;
                orient_cell(g.imod, NI, NJ, I, J, i, j);
                orient_vector(g.imod, p.wind_in_u(I, J), p.wind_in_v(I, J), sv.wind_u(i, j), sv.wind_v(i, j));
            }
    } else {
        read_wind_record(wm, NI, NJ, g.imod, sv.wind_u, sv.wind_v, nullptr);
    }
    // The record's wind: the mean of the cells' speeds,
    //   U = (1 / (ni nj)) sum_ij sqrt(u_ij^2 + v_ij^2),
    // and the direction of the fastest cell.
    float wmax = 0.0f;
    double sum = 0.0;
    if (const float dir = fastest_wind(sv.wind_u, sv.wind_v, g.ni, g.nj, wmax, sum); wmax > 0.0f) s.wind_dir = dir;
    wm.pass.wind_max = wmax;
    s.wind_speed = static_cast<float>(sum / (static_cast<double>(g.ni) * g.nj));
    // A wind-only record: the seaward column is land.
    if (s.hs0 < 0.005f && s.wind_speed >= 0.1f) {
        for (int j = 1; j <= g.nj; ++j) g.depth_wl(1, j) = -100.0f;
        s.main_dir_rad = s.wind_dir * deg2rad_f;
    }
    wave_print({wave_line("Max internal-grid wind (m/sec, deg)=", wmax, s.wind_dir), " "});
}

}  // namespace

float wave_stage_wind_record(wave_model& wm) {
    wave_pass_data& p = wm.pass;
    const int NI = wm.grid.depth_in.n1(), NJ = wm.grid.depth_in.n2();
    if (p.wind_in_u.n1() != NI || p.wind_in_u.n2() != NJ) {
        p.wind_in_u.allocate(NI, NJ);
        p.wind_in_v.allocate(NI, NJ);
    }
    p.wind_lines.clear();
    read_wind_record(wm, NI, NJ, 0, p.wind_in_u, p.wind_in_v, &p.wind_lines);
    p.wind_staged = true;
    // the direction of its fastest cell on the input axes, degrees
    float wmax = 0.0f;
    double sum = 0.0;
    return fastest_wind(p.wind_in_u, p.wind_in_v, NI, NJ, wmax, sum);
}

void wave_skip_wind_record(wave_model& wm) {
    const wave_options& o = wm.opts;
    if (!wm.cycles.wind_on || !wm.wind_in || o.iprp == 1 || o.iwnd == 1) return;
    const int NI = wm.grid.depth_in.n1(), NJ = wm.grid.depth_in.n2();
    line_reader& in = *wm.wind_in;
    try {
        wind_index_line(in);
        std::vector<float> row;
        read_grid_rows(
            in, "Wind file", "values", NI, NJ, 2, row, [](int, const std::vector<float>&) {},
            &wave_wind_range);
    } catch (const io_error& e) {
        diag_error("Could not read the wind file " + in.name(), std::string(e.detail()));
    }
}

void wave_record_fields(wave_model& wm, int run_mode) {
    const int NI = wm.grid.depth_in.n1(), NJ = wm.grid.depth_in.n2();
    friction_field(wm, NI, NJ);
    mud_field(wm, NI, NJ);
    current_field(wm, run_mode, NI, NJ);
    wind_field(wm, NI, NJ);
}

}  // namespace qel
