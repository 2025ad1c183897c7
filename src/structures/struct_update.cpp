#include <array>
#include <cstdio>
#include <string>

#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "io/text_output.hpp"
#include "structures/struct_sides.hpp"
#include "structures/structure_hooks.hpp"

namespace qel {

namespace {

constexpr const char* out_suffix[4] = {"_gate_meth1.txt", "_gate_meth2.txt", "_weir_meth1.txt",
                                       "_weir_meth2.txt"};

// Appends (t, q) to output i (0..3), opening it at its first record: a cold
// start replaces an old file, a hot start goes on after its records. Each
// record is flushed, so a run that is killed keeps every complete record.
void put_record(struct_outputs& out, int i, double t, float q) {
    std::shared_ptr<text_file_appender>& f = out.file[static_cast<std::size_t>(i)];
    const std::string name = out.prefix + out_suffix[i];
    if (!f) {
        input_guard_check_output(name, "structure output file");
        // a cold start replaces an earlier file by an empty one (renamed over it)
        if (out.cold_start) text_file_replace(name, "");
        f = std::make_shared<text_file_appender>(name);
        if (!f->is_open()) diag_error("Could not open the structure output " + name);
    }
    if (!f->write(format_es(t, 16, 7) + ' ' + format_es(q, 16, 7) + '\n'))
        diag_error("Could not write to the structure output " + name);
}

// Total of one gate or weir: sum over its (open) cells of the discharge
// through the side-B faces, by the discharge formula (METH 1) or from the
// face fluxes into the cell (METH 2).
template <class Open>
float structure_total(const grid_geom& g, const flow_state& fs, const std::vector<int>& ncell,
                      const vec1<int>& cell, const vec1<float>& q, int s, int meth, int face_b, Open&& open) {
    float total = 0.0f;
    for (int j = first_cell(ncell, s); j <= last_cell(ncell, s); ++j) {
        if (!open(j)) continue;
        const int c = cell(j);
        for (int k = 1; k <= g.ncface(c); ++k) {
            if (g.face_side(k, c) != face_b) continue;
            total += meth == 1 ? q(j) * g.ds(k, c) : -fs.flux(k, c);
        }
    }
    return total;
}

}  // namespace

void struct_report_to(const std::string& prefix, bool cold_start, struct_state& ss) {
    ss.out.prefix = prefix;
    ss.out.cold_start = cold_start;
    for (auto& f : ss.out.file) f.reset();
    // The files the gates and weirs will write are checked against the
    // inputs now, before any output of the run is written.
    std::array<bool, 4> written{};
    for (int s = 1; s <= ss.tg.ntidegate; ++s)
        if (const int meth = ss.tg.tg_meth(s); meth == 1 || meth == 2)
            written[static_cast<std::size_t>(meth - 1)] = true;
    for (int s = 1; s <= ss.wr.nweir; ++s)
        if (const int meth = ss.wr.wr_meth(s); meth == 1 || meth == 2)
            written[static_cast<std::size_t>(meth + 1)] = true;
    for (std::size_t i = 0; i < written.size(); ++i)
        if (written[i]) input_guard_check_output(prefix + out_suffix[i], "structure output file");
}

std::vector<std::string> struct_output_files(const struct_state& ss) {
    std::vector<std::string> files;
    if (ss.out.prefix.empty()) return files;
    for (const char* s : out_suffix) files.push_back(ss.out.prefix + s);
    return files;
}

std::span<const float> struct_storage_share(const grid_geom& g, struct_state& ss, const flow_state& fs) {
    const tidegate& tg = ss.tg;
    const weir& wr = ss.wr;
    const rubblemound& rm = ss.rm;
    if (tg.ntidegate + wr.nweir + rm.nrubble == 0) return {};
    std::vector<float>& share = ss.storage_share;
    share.assign(static_cast<std::size_t>(g.ncells), 1.0f);
    const auto set = [&](int c, float a) {
        if (c >= 1 && c <= g.ncells) share[static_cast<std::size_t>(c) - 1] = a;
    };
    for (int j = 1; tg.ntidegate > 0 && j <= tg.tg_ncell[static_cast<std::size_t>(tg.ntidegate)]; ++j)
        if (fs.iwet(tg.tg_cell(j)) == 0) set(tg.tg_cell(j), 0.0f);
    for (int j = 1; wr.nweir > 0 && j <= wr.wr_ncell[static_cast<std::size_t>(wr.nweir)]; ++j)
        if (fs.iwet(wr.wr_cell(j)) == 0) set(wr.wr_cell(j), 0.0f);
    // A mound cell holds its water in the pores, wet or dry: a dry cell's
    // water (the rain it takes, what its depth keeps) fills them as a wet
    // cell's does, and the salinity counts it so.
    for (int s = 1; s <= rm.nrubble; ++s)
        for (int j = first_cell(rm.rm_ncell, s); j <= last_cell(rm.rm_ncell, s); ++j)
            set(rm.rm_cell(j), rm.rm_poros(s));
    return share;
}

std::string culvert_line(int i, float q) {
    return "   Culvert " + format_i(i, 4) + " Flow" + format_f(q, 12, 5) + " m^3/s";
}

void struct_update(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, struct_state& ss) {
    const double t = fc.timesecs_dbl / 3600.0;
    tidegate& tg = ss.tg;
    for (int s = 1; s <= tg.ntidegate; ++s) {
        const int meth = tg.tg_meth(s);
        if (meth != 1 && meth != 2) continue;
        tg.tg_qtotal(s) = structure_total(g, fs, tg.tg_ncell, tg.tg_cell, tg.tg_q, s, meth, tg.tg_face_opp(s),
                                          [&](int j) { return tg.tg_open(j) == 1; });
        put_record(ss.out, meth - 1, t, tg.tg_qtotal(s));
    }
    weir& wr = ss.wr;
    for (int s = 1; s <= wr.nweir; ++s) {
        const int meth = wr.wr_meth(s);
        if (meth != 1 && meth != 2) continue;
        wr.wr_qtotal(s) = structure_total(g, fs, wr.wr_ncell, wr.wr_cell, wr.wr_q, s, meth, wr.wr_face_opp(s),
                                          [](int) { return true; });
        put_record(ss.out, meth + 1, t, wr.wr_qtotal(s));
    }
    for (int i = 1; i <= ss.cv.nculvert; ++i) diag_message(culvert_line(i, ss.cv.cv_q(i)));
}

}  // namespace qel
