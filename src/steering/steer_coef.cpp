/*
 * Supplies the two interpolation tables that link the flow cells and the wave grid, and the
 * transfers of scalar and vector fields that use them. Each table's init routine settles the
 * extrapolation distance, tries a cache file, and computes and saves the table when the cache is
 * refused. A cache is accepted after its header, its entries and a closing geometry fingerprint
 * have all passed. The tables are kept in wg.coef_flwav and wf.coef_wavfl, so the init routines
 * have to run before the transfers. Trouble with a cache file costs a computation or a warning,
 * not the run.
 */
#include "steering/steer_coef.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/binary_records.hpp"
#include "control/fixed_format.hpp"
#include "control/io_error.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "grid/cell_checksum.hpp"
#include "numerics/interp_coef_flwav.hpp"
#include "numerics/interp_coef_wavfl.hpp"
#include "numerics/interp_grid_eval.hpp"
#include "steering/wave_edges.hpp"

namespace qel {

namespace {

namespace fs = std::filesystem;

// 8: a wave cell outside the flow grid is extrapolated (code 0) whatever
// the edge, one inside an edge cell takes that cell (code 1)
constexpr std::int32_t flwav_format = 8;
// The format number is the first record tested, so raising it makes every older cache be refused
// and computed anew. It has to change whenever the record layout or the meaning of an entry
// changes.
constexpr std::int32_t wavfl_format = 6;
constexpr float no_data = -999.0f;

// The error_code overload keeps a failed file query from throwing; an empty name, a folder or a
// failed query all count as no cache.
bool cache_exists(const std::string& f) {
    std::error_code ec;
    return !f.empty() && fs::is_regular_file(f, ec);
}

// The geometry both tables depend on beyond the header's counts.
record_out fingerprint(const steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg) {
    // The byte order is fixed because is_fingerprint compares raw bytes. Adding, dropping or
    // reordering an item here makes existing caches of both tables mismatch.
    record_out r(byte_order::little);
    r.put(sc.wave_x0).put(sc.wave_y0).put(sc.wave_azimuth).put(wg.dx_wg).put(wg.dy_wg);
    r.put(g.grid_origin[0]).put(g.grid_origin[1]).put(g.grid_angle);
    r.put(static_cast<std::int64_t>(cell_centre_checksum(g)));
    return r;
}

bool is_fingerprint(record_in& rec, const record_out& expect) {
    // The size is tested first, so the words below take up the record exactly. The match is
    // bitwise, without tolerance: a wave_x0 that differs in its last bit, or -0 in place of 0,
    // refuses the cache.
    if (rec.size_bytes() != expect.bytes().size() || rec.size_bytes() % 4 != 0) return false;
    // compared word by word in the file's byte order
    std::vector<std::uint32_t> words(rec.size_bytes() / 4);
    rec.get(std::span<std::uint32_t>(words));
    record_out again(byte_order::little);
    for (std::uint32_t w : words) again.put(w);
    return again.bytes() == expect.bytes();
}

// The header records shared by both caches: format, modification number,
// sizes, distance within tol.
bool header_matches(binary_record_reader& in, record_in& rec, std::int32_t format, const grid_geom& g,
                    const steer_ctrl& sc, float dist, float tol) {
    // Records are taken in the order write_header puts them, and each size is tested before its
    // values are read, so a foreign file is refused rather than misread.
    if (!in.next(rec) || rec.size_bytes() != 4 || rec.get<std::int32_t>() != format) return false;
    if (!in.next(rec) || rec.size_bytes() != 4 || rec.get<std::int32_t>() != g.grid_modnum) return false;
    if (!in.next(rec) || rec.size_bytes() != 16) return false;
    const std::int32_t want[4] = {g.ncells, g.ncells_total, sc.wave_ni, sc.wave_nj};
    for (std::int32_t w : want)
        if (rec.get<std::int32_t>() != w) return false;
    if (!in.next(rec) || rec.size_bytes() != 4) return false;
    const float d = rec.get<float>();
    // With tol 0.001 and a distance of 50, a stored 50.0005 passes and 50.002 does not. A NaN on
    // either side fails the comparison and so refuses the cache.
    return std::fabs(d - dist) < tol;
}

// Puts out the four records that header_matches reads back; the two must be changed together.
void write_header(binary_record_writer& out, std::int32_t format, const grid_geom& g, const steer_ctrl& sc,
                  float dist) {
    out.write_items(format);
    out.write_items(static_cast<std::int32_t>(g.grid_modnum));
    out.write_items(static_cast<std::int32_t>(g.ncells), static_cast<std::int32_t>(g.ncells_total),
                    static_cast<std::int32_t>(sc.wave_ni), static_cast<std::int32_t>(sc.wave_nj));
    out.write_items(dist);
}

std::string distance_line(float d) {
    return "   Extrapolation distance: " + format_f(d, 9, 3) + " m";
}

// The flow-to-wave table from its cache; false when the cache cannot serve.
bool read_flwav(const steer_ctrl& sc, const grid_geom& g, wave_wgrid& wg) {
    if (!cache_exists(sc.coef_file_flwav)) return false;
    // Entries go straight into the live table, so a false return can leave it partly overwritten;
    // intpcoef_flwav_init clears it before computing.
    intp_coef& set = wg.coef_flwav;
    try {
        binary_record_reader in(sc.coef_file_flwav, byte_order::little);
        record_in rec;
        if (!header_matches(in, rec, flwav_format, g, sc, sc.extrap_flwav, 0.001f)) return false;
        // This record follows the shared header in the flow-to-wave cache alone and ties the table
        // to the grid's nmaxcells_node.
        if (!in.next(rec) || rec.size_bytes() != 4 || rec.get<std::int32_t>() != g.nmaxcells_node)
            return false;
        diag_message(" ", "Reading flow-to-wave interpolation coefficients", " ");
        // Each entry is written whole (its unused sources and weights 0), so
        // the set is not cleared first.
        const int ni = sc.wave_ni;
        const int width = set.width;
        for (int i = 1; i <= ni; ++i)
            for (int j = 1; j <= sc.wave_nj; ++j) {
                // Entries are numbered with i fastest, but the file runs through j within each i,
                // as write_flwav does. With ni = 10, the cell i = 3, j = 2 is entry 13, yet it is
                // the 2nd stored for i = 3.
                const int t = i + ni * (j - 1);
                if (!in.next(rec) || rec.size_bytes() != 4) return false;
                const std::int32_t n = rec.get<std::int32_t>();
                // a count beyond the table, or below the "left alone" code
                if (n > width || n < -1 || width < 1) return false;
                // Codes 0 and -1 still carry one source and one weight, so m is at least 1: n = 3
                // gives three of each, n = 0 or -1 gives one. The range test above keeps m within
                // the width, which the spans rely on.
                const auto m = static_cast<std::size_t>(std::max<int>(n, 1));
                const std::span<std::int32_t> src(&set.intp_idx(1, t), static_cast<std::size_t>(width));
                const std::span<float> wts(&set.intp_wt(1, t), static_cast<std::size_t>(width));
                set.intp_idx(0, t) = n;
                if (!in.next(rec) || rec.size_bytes() != 4u * m) return false;
                rec.get(src.first(m));
                if (!in.next(rec) || rec.size_bytes() != 4u * m) return false;
                rec.get(wts.first(m));
                // A NaN or infinite weight would spread into every field interpolated with it, so
                // one such weight refuses the whole cache.
                for (float w : wts.first(m))
                    if (!std::isfinite(w)) return false;
                // Clears what an earlier table may have left behind the m values just read: with a
                // width of 6 and m = 2, places 3 to 6 become 0.
                if (m < src.size()) {
                    std::fill(src.begin() + static_cast<std::ptrdiff_t>(m), src.end(), 0);
                    std::fill(wts.begin() + static_cast<std::ptrdiff_t>(m), wts.end(), 0.0f);
                }
            }
        if (!in.next(rec) || !is_fingerprint(rec, fingerprint(sc, g, wg))) return false;
        // A record left over after the fingerprint means the file does not have this layout.
        if (in.next(rec)) return false;
    } catch (const io_error&) {
        // A read error is treated like a missing cache: the caller computes the table and the run
        // goes on.
        return false;
    }
    // Records of the right size can still hold unusable source numbers, so the finished table is
    // checked against the total cell count before it is accepted.
    return intp_coef_first_bad(set, g.ncells_total) == 0;
}

// A run of another card file in the folder writes the cache now: this run
// keeps its coefficients in memory.
bool cache_free(const std::string& file, const char* what) {
    // The claim has to come before a writer opens the file; otherwise two runs sharing a folder
    // could write the same cache at once.
    if (input_guard_claim_shared(file, std::string(what) + " interpolation cache")) {
        diag_message(" ", std::string("Saving ") + what + " interpolation coefficients", " ");
        return true;
    }
    diag_message(" ", std::string("Not saving ") + what + " interpolation coefficients: " + file +
                          " is in use by another run",
                 " ");
    return false;
}

void write_flwav(const steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg) {
    const intp_coef& set = wg.coef_flwav;
    if (!cache_free(sc.coef_file_flwav, "flow-to-wave")) return;
    try {
        binary_record_writer out(sc.coef_file_flwav, byte_order::little);
        write_header(out, flwav_format, g, sc, sc.extrap_flwav);
        out.write_items(static_cast<std::int32_t>(g.nmaxcells_node));
        const int ni = sc.wave_ni;
        for (int i = 1; i <= ni; ++i)
            for (int j = 1; j <= sc.wave_nj; ++j) {
                const int t = i + ni * (j - 1);
                const int n = set.intp_idx(0, t);
                // The same rule as in read_flwav: a cell with code 0 or -1 still writes one source
                // and one weight.
                const auto m = static_cast<std::size_t>(std::max(n, 1));
                out.write_items(static_cast<std::int32_t>(n));
                // The index array holds width + 1 numbers per cell, the count first, and the
                // weight array holds width. For width 4 and t = 3, base is 2, the sources start at
                // 2 * 5 + 1 = 11 and the weights at 2 * 4 = 8.
                const std::size_t base = static_cast<std::size_t>(t - 1);
                out.write_items(std::span<const int>(set.idx.data() + base * (set.width + 1) + 1, m));
                out.write_items(std::span<const float>(set.wt.data() + base * set.width, m));
            }
        // Written last, so that a file cut short during writing lacks it and is refused at the
        // next read.
        out.write(fingerprint(sc, g, wg));
        out.close();
    } catch (const io_error& e) {
        // The table in memory is already complete, so a failed save costs no more than a new
        // computation in a later run.
        diag_warning("Could not save flow-to-wave interpolation coefficients: " + sc.coef_file_flwav,
                     "  " + e.detail(), "  The run goes on with the coefficients in memory");
    }
}

bool read_wavfl(const steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg, intp_coef_ij& set) {
    if (!cache_exists(sc.coef_file_wavfl)) return false;
    try {
        binary_record_reader in(sc.coef_file_wavfl, byte_order::little);
        record_in rec;
        // The distance tolerance is ten times tighter here than for the flow-to-wave cache.
        if (!header_matches(in, rec, wavfl_format, g, sc, sc.extrap_wavfl, 1.0e-4f)) return false;
        diag_message(" ", "Reading wave-to-flow interpolation coefficients", " ");
        for (int k = 1; k <= g.ncells_total; ++k) {
            // Every flow cell, ghosts included, has two records of fixed size: 8 bytes for its
            // pair of wave grid indices and 16 bytes for its four weights. No count is stored,
            // unlike in the flow-to-wave cache.
            if (!in.next(rec) || rec.size_bytes() != 8) return false;
            set.intp_ij(1, k) = rec.get<std::int32_t>();
            set.intp_ij(2, k) = rec.get<std::int32_t>();
            if (!in.next(rec) || rec.size_bytes() != 16) return false;
            for (int a = 1; a <= 4; ++a) {
                const float w = rec.get<float>();
                if (!std::isfinite(w)) return false;
                set.intp_wt(a, k) = w;
            }
        }
        if (!in.next(rec) || !is_fingerprint(rec, fingerprint(sc, g, wg))) return false;
        if (in.next(rec)) return false;
    } catch (const io_error&) {
        return false;
    }
    // The index pairs are checked against the wave grid's size, since the records themselves put
    // no bound on them.
    return intp_coef_ij_first_bad(set, sc.wave_ni, sc.wave_nj) == 0;
}

void write_wavfl(const steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg, const intp_coef_ij& set) {
    if (!cache_free(sc.coef_file_wavfl, "wave-to-flow")) return;
    try {
        binary_record_writer out(sc.coef_file_wavfl, byte_order::little);
        write_header(out, wavfl_format, g, sc, sc.extrap_wavfl);
        for (int k = 1; k <= g.ncells_total; ++k) {
            out.write_items(static_cast<std::int32_t>(set.intp_ij(1, k)),
                            static_cast<std::int32_t>(set.intp_ij(2, k)));
            out.write_items(set.intp_wt(1, k), set.intp_wt(2, k), set.intp_wt(3, k), set.intp_wt(4, k));
        }
        // Closes the cache with the geometry fingerprint that read_wavfl expects right after the
        // last cell.
        out.write(fingerprint(sc, g, wg));
        out.close();
    } catch (const io_error& e) {
        diag_warning("Could not save wave-to-flow interpolation coefficients: " + sc.coef_file_wavfl,
                     "  " + e.detail(), "  The run goes on with the coefficients in memory");
    }
}

}  // namespace

// Readies wg.coef_flwav from the cache or by computation, then works out flow_covers and
// edge_beyond in both cases, because the cache stores neither. The default distance for a mean
// cell area of 400 is 2 * 20 = 40 m.
void intpcoef_flwav_init(steer_ctrl& sc, const grid_geom& g, wave_wgrid& wg, std::ostream& out) {
    // default distance: twice the side of the mean flow cell
    if (sc.extrap_flwav_set == 2) sc.extrap_flwav = 2.0f * std::sqrt(g.area_mean());
    const wave_grid_frame w = steer_wave_frame(sc, wg);
    // The distance must be settled before this call: the header test compares it, and the
    // computation and the saved header use it.
    if (!read_flwav(sc, g, wg)) {
        diag_message(" ", "Calculating flow-to-wave interpolation coefficients",
                     distance_line(sc.extrap_flwav));
        intp_coef& set = wg.coef_flwav;
        // A refused cache may have left entries behind, and those must not mix with the computed
        // ones.
        set.clear_all();
        if (g.ncells_regular > 0)
            interp_coef_tel2cart(g, w, sc.extrap_flwav, set, out);
        else if (g.ncells_poly > 0)
            interp_coef_poly2cart(g, w, sc.extrap_flwav, set, out);
        write_flwav(sc, g, wg);
    }
    // the wave cells outside every flow cell keep the wave grid's own bed
    // (every grid kind)
    flow_cover_flwav(g, w, wg.coef_flwav, wg.flow_covers);
    // the flow beyond the side edges, where the wave forcing stops
    wave_edge_cells(g, w, wg.edge_beyond);
}

// Readies wf.coef_wavfl for all flow cells, ghosts included. Nothing else is derived from the
// table here, so a usable cache ends the routine early.
void intpcoef_wavfl_init(steer_ctrl& sc, const grid_geom& g, const wave_wgrid& wg, wave_forcing& wf,
                         std::ostream& out) {
    // default distance: twice the largest wave cell
    if (sc.extrap_wavfl_set == 2) {
        // The largest value over both directions counts: widths up to 25 in x and 40 in y give a
        // distance of 80 m.
        float big = 0.0f;
        for (const vec1<float>* d : {&wg.dx_wg, &wg.dy_wg})
            for (float v : *d) big = std::max(big, v);
        sc.extrap_wavfl = 2.0f * big;
    }
    intp_coef_ij& set = wf.coef_wavfl;
    // read_wavfl fills entries 1 to ncells_total without sizing the table, so the size has to be
    // right beforehand.
    if (set.ntarget != g.ncells_total) set.allocate(g.ncells_total);
    if (read_wavfl(sc, g, wg, set)) return;
    diag_message("Calculating wave-to-flow interpolation coefficients", distance_line(sc.extrap_wavfl));
    // A refused cache may have overwritten some entries, so the table is allocated anew before it
    // is computed.
    set.allocate(g.ncells_total);
    const wave_grid_frame w = steer_wave_frame(sc, wg);
    const int nt = g.ncells_total;
    // Regular cells are handed over with the grid's origin and angle, polygon cells by their x and
    // y alone. A grid that has regular cells takes the first branch whatever its polygon count.
    if (g.ncells_regular > 0)
        interp_coef_cart2tel(w, nt, nt, g.grid_origin, g.grid_angle, g.x, g.y, sc.extrap_wavfl, set, out);
    else if (g.ncells_poly > 0)
        interp_coef_cart2poly(w, nt, nt, g.x, g.y, sc.extrap_wavfl, set, out);
    write_wavfl(sc, g, wg, set);
}

// The extents come from the wave array itself, so it must already have the shape the table was
// built for. The wet flags go along as the source mask, and mode is passed on unchanged.
void flow2wave_scal(const wave_wgrid& wg, const vec1<int>& iwet, const vec1<float>& flow, mat1<float>& wave,
                    int mode) {
    interp_scal_tel2cart(static_cast<int>(flow.size()), flow, iwet, static_cast<int>(wave.size1()),
                         static_cast<int>(wave.size2()), wg.coef_flwav, wave, no_data, mode);
}

// Both components go through one call with the same table and wet flags; wy is taken to have the
// shape of wx.
void flow2wave_vec(const wave_wgrid& wg, const vec1<int>& iwet, const vec1<float>& fx, const vec1<float>& fy,
                   mat1<float>& wx, mat1<float>& wy, int mode) {
    interp_vec_tel2cart(static_cast<int>(fx.size()), fx, fy, iwet, static_cast<int>(wx.size1()),
                        static_cast<int>(wx.size2()), wg.coef_flwav, wx, wy, no_data, mode);
}

void wave2flow_scal(const wave_forcing& wf, const wave_wgrid& wg, const mat1<float>& wave,
                    vec1<float>& flow) {
    // The number of flow cells comes from the table, not from the size of the flow array, so that
    // array must have room for ntarget values.
    const int nt = wf.coef_wavfl.ntarget;
    interp_scal_cart2tel(static_cast<int>(wave.size1()), static_cast<int>(wave.size2()), wave, wg.wave_mask,
                         wf.coef_wavfl, nt, nt, flow, no_data, 1);
}

void wave2flow_vec(const wave_forcing& wf, const wave_wgrid& wg, const mat1<float>& wx, const mat1<float>& wy,
                   vec1<float>& fx, vec1<float>& fy) {
    // As for a scalar, with wave_mask as the source mask and the mode fixed at 1; fx and fy both
    // need room for ntarget values.
    const int nt = wf.coef_wavfl.ntarget;
    interp_vec_cart2tel(static_cast<int>(wx.size1()), static_cast<int>(wx.size2()), wx, wy, wg.wave_mask,
                        wf.coef_wavfl, nt, nt, fx, fy, no_data, 1);
}

}  // namespace qel
