// The run-up level of a record and the setup file "setup.wav".
#include "wave/setup_outputs.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/team_region.hpp"
#include "wave/cycle_counters.hpp"
#include "wave/wave_model.hpp"
#include "wave/wave_orient.hpp"

namespace qel {

std::string wave_setup_header(int wave_date, int wave_index, int isteer, int iidate) {
    if (wave_index >= 10000) return format_i(wave_date, 8) + format_i(wave_index, 10);
    if (isteer == 1) return free_line(iidate);
    return format_i(wave_date / 10, 7) + format_i((wave_date % 10) * 100000 + wave_index, 6);
}

void wave_open_setup_output(wave_model& wm, const std::string& grid_header) {
    const wave_options& o = wm.opts;
    if (o.ikolf != 0 || o.kout < 0 || o.irs < 2) return;
    wave_text_file& f = wm.outs.setup;
    const std::string& name = wm.files.setup_file;
    auto replace = [&] {
        f.create(name);
        f.line(grid_header);
        f.commit();
    };
    if (o.iwet != -2) {
        replace();
        return;
    }
    // Beside the total field of an earlier run the setup file goes on.
    if (wm.state.isteer == 0) {
        f.append(name);
        f.line(grid_header);
        f.flush();  // the header is a record of its own
    } else if (sim_first_cycle(wm.sim_name)) {
        replace();
    } else {
        f.append(name);
    }
}

namespace {

// The depths of the depth file with the structure cells written in: a
// feature cell its feature depth, a run-up cell its run-up height and a
// mound cell its crest elevation, both as negative depths.
void build_runup_depths(wave_model& wm) {
    const wave_grid& g = wm.grid;
    wave_array<float>& d = wm.runup.depth_runup;
    d = g.depth_file.empty() ? g.depth_still : g.depth_file;
    for (const auto& s : wm.structs.features) d(s.i, s.j) = s.depth;
    for (const auto& s : wm.structs.runup) d(s.i, s.j) = -s.value;
    for (const auto& s : wm.structs.mounds) d(s.i, s.j) = -s.crest;
}

// Run-up onto dry cells and structures (irs >= 2), cell by cell.
void runup_onto_land(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_fields& f = wm.solver.fields;
    wave_runup_work& w = wm.runup;
    const int ni = g.ni, nj = g.nj, imod = g.imod;
    const bool odd = imod == 1 || imod == 3;
    const int NI = odd ? nj : ni, NJ = odd ? ni : nj;
    const float W = wm.spc.water_level, Hs = wm.spc.hs0;
    const bool level_only = wm.opts.irunup == 2;
    if (w.depth_runup.empty()) build_runup_depths(wm);

    // The neighbours' setup is read as the wave step left it, so that every
    // cell's step writes that cell only.
    const loop_work cells{static_cast<long>(ni) * nj, work_kind::wave_bulk_values};
    w.eta_start.fit(ni, nj);
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) w.eta_start(i, j) = f.march_setup(i, j);
    });
    const wave_array<float>& e0 = w.eta_start;

    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            int I = 0, J = 0;
            input_cell(imod, NI, NJ, i, j, I, J);
            const float d = std::max(w.depth_runup(I, J), -20.0f);
            const float H = f.wave_height(i, j);
            float eta = f.march_setup(i, j);
            // waves higher than the water reaching the cell: eta = h = H/2
            if (eta == 0.0f && H > 0.001f && Hs > g.depth_wl(i, j)) eta = g.depth_wl(i, j) = 0.5f * H;
            // run-up L = eta + H/2, none where small waves bring no setup
            float L = eta + 0.5f * H;
            if (eta == 0.0f && H < 0.25f * Hs) L = 0.0f;
            if (e0(i, j) > 0.01f && i != 1 && i != ni) {
                if (j == 1 || j == nj) {
                    const int jn = j == 1 ? j + 1 : j - 1;
                    const bool inside =
                        g.cell_type(i, j) == 2 ||
                        (e0(i + 1, j) >= 0.01f && e0(i - 1, j) >= 0.01f && e0(i, jn) >= 0.01f);
                    if (!inside) L = std::max(L, 2.5f * eta);
                } else if (H <= 0.00001f) {
                    L = 0.0f;
                } else {
                    L = std::max(L, 2.5f * eta);
                }
            }
            // still water below the bed: the level of the working depth
            if (eta + W + d < 0.0f && g.depth_wl(i, j) > 0.0f) eta = g.depth_wl(i, j) - W - d;
            f.march_setup(i, j) = eta;
            if (L < 0.0000001f || level_only) {
                w.runup_level(i, j) = L;
            } else {
                f.march_setup(i, j) = eta + W;
                w.runup_level(i, j) = L + W;
            }
        }
    });
}

// Pass 1 holds its blocks; pass 2 keeps the larger setup and run-up of the
// two passes and the breaking of either, cell (i, j) of pass 2 meeting
// cell (ni + 1 - i, nj + 1 - j) of pass 1.
void exchange_passes(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_fields& f = wm.solver.fields;
    wave_runup_work& w = wm.runup;
    wave_setup_blocks& k = w.kept;
    const int ni = g.ni, nj = g.nj;
    const loop_work cells{static_cast<long>(ni) * nj, work_kind::wave_bulk_values};
    if (wm.state.npass == 1) {
        k.held = true;
        k.itms = wm.state.itms;
        k.ni = ni;
        k.nj = nj;
        k.wave_index = wm.state.wave_index;
        k.wave_date = wm.state.wave_date;
        k.eta.fit(ni, nj);
        k.runup.fit(ni, nj);
        if (k.brk.size() < static_cast<std::size_t>(ni) * static_cast<std::size_t>(nj))
            k.brk.allocate(ni, nj, 0);
        else
            k.brk.reshape(ni, nj);
        each_cell(1, nj, cells, [&](int j) {
            for (int i = 1; i <= ni; ++i) {
                k.eta(i, j) = f.march_setup(i, j);
                k.runup(i, j) = w.runup_level(i, j);
                k.brk(i, j) = f.break_flag(i, j);
            }
        });
        return;
    }
    if (!k.held || k.itms != wm.state.itms || k.ni != ni || k.nj != nj)
        diag_error("Internal error: the second pass of wave record " + std::to_string(wm.state.itms) +
                       " finds no setup and run-up of its first pass",
                   "  (held: " + std::string(k.held ? "record " + std::to_string(k.itms) : "none") + ")");
    k.held = false;
    each_cell(1, nj, cells, [&](int j) {
        for (int i = 1; i <= ni; ++i) {
            const int io = ni + 1 - i, jo = nj + 1 - j;
            f.march_setup(i, j) = std::max(f.march_setup(i, j), k.eta(io, jo));
            w.runup_level(i, j) = std::max(w.runup_level(i, j), k.runup(io, jo));
            if (k.brk(io, jo) > f.break_flag(i, j)) f.break_flag(i, j) = 1;
        }
    });
}

}  // namespace

void wave_runup_step(wave_model& wm) {
    wave_grid& g = wm.grid;
    wave_fields& f = wm.solver.fields;
    wave_runup_work& w = wm.runup;
    const int ni = g.ni, nj = g.nj;
    // Every cell is written below.
    w.runup_level.fit(ni, nj);
    if (wm.opts.irs <= 1) {
        // R = eta + W + H/2 (eta + H/2 with irunup 2)
        const float W = wm.opts.irunup == 2 ? 0.0f : wm.spc.water_level;
        each_cell(1, nj, loop_work{static_cast<long>(ni) * nj, work_kind::wave_bulk_values}, [&](int j) {
            for (int i = 1; i <= ni; ++i)
                w.runup_level(i, j) = f.march_setup(i, j) + W + 0.5f * f.wave_height(i, j);
        });
        return;
    }
    runup_onto_land(wm);
    if (wm.state.npass >= 1) exchange_passes(wm);
}

void wave_write_setup_blocks(wave_model& wm) {
    const wave_options& o = wm.opts;
    wave_text_file& out = wm.outs.setup;
    if (!out.is_open() || o.irs < 2 || o.kout < 0 || o.ikolf != 0 || wm.state.npass == 1) return;
    const wave_grid& g = wm.grid;
    const wave_fields& f = wm.solver.fields;
    const wave_array<float>& R = wm.runup.runup_level;
    const bool odd = g.imod == 1 || g.imod == 3;
    const int NI = odd ? g.nj : g.ni, NJ = odd ? g.ni : g.nj;
    out.line(wave_setup_header(wm.state.wave_date, wm.state.wave_index, wm.state.isteer, wm.state.iidate));
    std::vector<float> row(static_cast<std::size_t>(NI));
    auto block = [&](auto value, auto field) {
        for (int J = NJ; J >= 1; --J) {
            for (int I = 1; I <= NI; ++I) {
                int i = 0, j = 0;
                orient_cell(g.imod, NI, NJ, I, J, i, j);
                row[static_cast<std::size_t>(I - 1)] = value(i, j);
            }
            for (const auto& l : values_per_line(std::span<const float>(row), 16, field)) out.line(l);
        }
    };
    block([&](int i, int j) { return f.march_setup(i, j); }, [](float v) { return format_f(v, 7, 3); });
    block([&](int i, int j) { return R(i, j); }, [](float v) { return format_f(v, 9, 4); });
    // the direction of travel, turned round where the water falls
    block([&](int i,
              int j) { return f.march_setup(i, j) < 0.0f ? f.wave_dir(i, j) - 180.0f : f.wave_dir(i, j); },
          [](float v) { return format_f(v, 6, 0); });
    out.flush();
}

}  // namespace qel
