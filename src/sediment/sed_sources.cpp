#include "sediment/sed_sources.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "boundary/bid_files.hpp"
#include "boundary/bnd_kinds.hpp"
#include "control/fixed_format.hpp"
#include "control/input_guard.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "grid/grid_geom.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

std::size_t sz(int n) {
    return static_cast<std::size_t>(n);
}

// Where a string is read from, and the lines that name it in messages.
struct string_ref {
    std::string file, group;
    bool source = false;  // a point source rather than a boundary-flux string
    std::string file_line() const { return "  File: " + file; }
    std::string group_line() const { return "  Group: " + group; }
};

// The count of a property of the open group; -1 when it is not there.
int prop_count(hid_t grp, const char* name) {
    int n = 0, status = 0;
    ko_get_property_number(grp, name, n, status);
    return status >= 0 ? n : -1;
}

// The n values of a float property; false when they cannot be read.
bool read_floats(hid_t grp, const std::string& name, int n, float* out) {
    int status = 0;
    ko_read_property_float(grp, name, n, {out, sz(n)}, status);
    return status == 0;
}

// The largest rate a series may give (kg/s), beyond any river's load.
constexpr float max_series_rate = 1.0e9f;

// A count of values a property declares, held to what the file can hold
// (four bytes a value) before anything is allocated for it.
void check_series_length(const string_ref& r, const char* prop, int n) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(r.file, ec);
    if (ec || n < 0 || static_cast<std::uintmax_t>(n) * 4u <= bytes) return;
    diag_error("A sediment series is longer than its file", r.file_line(), r.group_line(),
               "  Property " + std::string(prop) + " declares " + std::to_string(n) +
                   " values; the file holds " + std::to_string(bytes) + " bytes");
}

// Times finite; rates finite, within max_series_rate and, on a boundary
// string, not negative (water enters carrying sediment, never less).
void check_series_values(const string_ref& r, int nsed, const sed_cellstring& s) {
    for (int t = 1; t <= s.ntimes; ++t) {
        if (!std::isfinite(s.sed_times(t)))
            diag_error("Invalid time in a sediment series", r.file_line(), r.group_line(),
                       "  Sed_Times " + std::to_string(t) + ": " + free_number(s.sed_times(t)));
        for (int k = 1; k <= nsed; ++k) {
            const float q = s.sed_rates(t, k);
            const bool ok = r.source ? std::fabs(q) <= max_series_rate : q >= 0.0f && q <= max_series_rate;
            if (ok) continue;
            const bool total = s.ratefmt == 1 || s.ratefmt == 3;
            diag_error("Invalid rate in a sediment series", r.file_line(), r.group_line(),
                       "  Time " + std::to_string(t) + " (" + free_number(s.sed_times(t)) + " h), " +
                           (total ? std::string("Sediment") : "Sediment_" + std::to_string(k)) + ": " +
                           free_number(q) + " kg/s",
                       r.source ? "  A source rate must be a number from -1.0E+09 to 1.0E+09 kg/s"
                                : "  An inflow rate must be a number from 0 to 1.0E+09 kg/s");
        }
    }
}

// The rate series of the open group: times, then the total or one series
// per class.
void read_series(hid_t grp, const string_ref& r, int nsed, sed_cellstring& s) {
    const int n = prop_count(grp, "Sed_Times");
    check_series_length(r, "Sed_Times", n);
    s.ntimes = n;
    s.sed_times.assign(sz(n), 0.0f);
    s.sed_rates.resize(sz(n), sz(nsed), 0.0f);
    if (n < 1 || !read_floats(grp, "Sed_Times", n, s.sed_times.data()))
        diag_error("Could not read the times of a sediment series", r.file_line(), r.group_line());
    for (int t = 2; t <= n; ++t) {
        if (!(s.sed_times(t) > s.sed_times(t - 1))) {
            diag_error("Times of a sediment series must increase", r.file_line(), r.group_line(),
                       free_line("  Time ", t - 1, ": ", s.sed_times(t - 1), " h, time ", t, ": ",
                                 s.sed_times(t), " h"));
        }
    }
    // The total over all classes when "Sediment" holds one value per time.
    std::vector<float> col(sz(n));
    if (prop_count(grp, "Sediment") == n && read_floats(grp, "Sediment", n, col.data())) {
        s.ratefmt = r.source ? 3 : 1;
        for (int t = 1; t <= n; ++t) s.sed_rates(t, 1) = col[sz(t - 1)];
        check_series_values(r, 1, s);
        return;
    }
    s.ratefmt = r.source ? 4 : 2;
    for (int k = 1; k <= nsed; ++k) {
        const std::string name = "Sediment_" + std::to_string(k);
        if (prop_count(grp, name.c_str()) != n || !read_floats(grp, name, n, col.data())) {
            diag_error(r.source ? "Invalid input format for sediment source"
                                : "Invalid input format for sediment boundary condition",
                       r.file_line(), r.group_line(), "  Property: " + name);
        }
        for (int t = 1; t <= n; ++t) s.sed_rates(t, k) = col[sz(t - 1)];
    }
    check_series_values(r, nsed, s);
}

bool open_face(const grid_geom& g, int k, int c) {
    return g.cell2cell(k, c) > g.ncells;
}

// The "Cells" of a card-named string (input-grid ids) to active cells, each
// with the face through which the sediment enters: the pairs of the
// boundary module's cell strings, so the inflow finds the same faces.
void string_cells(const grid_geom& g, hid_t grp, const string_ref& r, sed_cellstring& s) {
    const int n = prop_count(grp, "Cells");
    if (n < 1) diag_error("No property Cells in the sediment string group", r.file_line(), r.group_line());
    if (n > g.ncells) {
        diag_error("Too many cells in the sediment string group", r.file_line(), r.group_line(),
                   free_line("  Cells:", n, ", active cells of the grid:", g.ncells));
    }
    vec1<int> cells(sz(n), 0);
    int status = 0;
    ko_read_property_int(grp, "Cells", n, {cells.data(), cells.size()}, status);
    if (status != 0)
        diag_error("Could not read property Cells of the sediment string group", r.file_line(),
                   r.group_line());
    if (g.ncells_poly > 0 || g.full2act.size() < sz(g.ncells_full))
        diag_error("Cell strings need a grid of input cells", r.file_line(), r.group_line());
    for (int i = 1; i <= n; ++i) {
        const int id = cells(i);
        const int a = id >= 1 && id <= g.ncells_full ? g.full2act(id) : 0;
        if (a < 1 || a > g.ncells) {
            diag_error("Sediment string cell is not an active cell", r.file_line(), r.group_line(),
                       free_line("  Cell:", id));
        }
        bool any = false;
        for (int k = 1; k <= g.ncface(a) && !any; ++k) any = open_face(g, k, a);
        if (!any) {
            diag_error("Sediment string cell has no face on an open boundary", r.file_line(), r.group_line(),
                       free_line("  Cell:", id));
        }
        cells(i) = a;
    }
    vec1<int> faces;
    int m = n;
    if (n >= 2) {
        bid_cells_faces(g, m, cells, faces, "  Sediment string file: " + r.file + ", group " + r.group);
    } else {  // one cell: each of its open faces
        std::vector<int> c, f;
        for (int k = 1; k <= g.ncface(cells(1)); ++k) {
            if (!open_face(g, k, cells(1))) continue;
            c.push_back(cells(1));
            f.push_back(k);
        }
        m = static_cast<int>(c.size());
        cells.assign(c.size(), 0);
        faces.assign(f.size(), 0);
        for (int j = 1; j <= m; ++j) {
            cells(j) = c[sz(j - 1)];
            faces(j) = f[sz(j - 1)];
        }
    }
    s.nstrcells = m;
    s.strcells = std::move(cells);
    s.strfaces = std::move(faces);
}

// The card-named strings of one kind, all in one file.
void read_named_strings(const grid_geom& g, const run_control& rc, const std::string& given,
                        const std::vector<std::string>& paths, bool source, int nsed,
                        std::vector<sed_cellstring>& out) {
    const std::string file = sed_string_file(given, rc);
    refuse_not_regular(file, source ? "sediment source file" : "sediment boundary flux file");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        diag_error(source ? " Could not find sediment source file: " + file
                          : " Could not find sediment boundary flux file: " + file);
    }
    if (kolf_handles probe; probe.open_file(file) < 0) {
        diag_error(source ? "Sediment source file is not a model-data file"
                          : "Sediment boundary flux file is not a model-data file",
                   "  File: " + file);
    }
    out.assign(paths.size(), sed_cellstring{});
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const string_ref r{file, std::string(text_trimmed(paths[i])), source};
        kolf_handles h;
        if (h.open_file(file) < 0 || h.open_group(r.group) < 0)
            diag_error("Could not open sediment string group", r.file_line(), r.group_line());
        if (prop_count(h.group, "Sed_Times") < 0)
            diag_error("No property Sed_Times in the sediment string group", r.file_line(), r.group_line());
        read_series(h.group, r, nsed, out[i]);
        string_cells(g, h.group, r, out[i]);
    }
}

// A boundary whose boundary-ID group in a model-data file holds a series.
template <class Rec>
void boundary_string(const Rec& rec, int nsed, std::vector<sed_cellstring>& out) {
    const std::string file(text_trimmed(rec.bidfile));
    std::string ext = path_extension(file);
    text_lower(ext);
    if (ext != "h5") return;  // an ASCII cell-string file or a mesh carries none
    kolf_handles h;
    if (h.open_file(file) < 0 || h.open_group(text_trimmed(rec.bidpath)) < 0) return;
    if (prop_count(h.group, "Sed_Times") < 0) return;
    const string_ref r{file, std::string(text_trimmed(rec.bidpath)), false};
    sed_cellstring s;
    read_series(h.group, r, nsed, s);
    s.nstrcells = rec.nbcells;
    s.strcells = rec.bcells;
    s.strfaces = rec.bfaces;
    out.push_back(std::move(s));
}

}  // namespace

std::string sed_string_file(const std::string& given, const run_control& rc) {
    return sed_string_file(given, rc.mp_file, rc.flow_path);
}

std::string sed_string_file(const std::string& given, const std::string& mp_file,
                            const std::string& flow_path) {
    std::string file(text_trimmed(given));
    if (file.empty()) file = std::string(text_trimmed(mp_file));
    if (path_folder(file).empty()) file = std::string(text_trimmed(flow_path)) + file;
    return file;
}

void sed_source_read(const grid_geom& g, const bnd_state& bs, const run_control& rc, sed_params& sp,
                     sed_state& ss) {
    const int nsed = sp.nsed;
    ss.sedflux_str.clear();
    ss.sedsrc_str.clear();
    if (!sp.sedflux_path.empty())
        read_named_strings(g, rc, sp.sedflux_file, sp.sedflux_path, false, nsed, ss.sedflux_str);
    // Sediment series ride on the strings of discharge, tidal, single and
    // per-cell water-level boundaries.
    bnd_each_string(bs, [&](const auto& r) {
        if constexpr (bnd_kind_of<decltype(r)> <= bnd_kind::mwse) boundary_string(r, nsed, ss.sedflux_str);
    });
    if (!sp.sedsrc_path.empty())
        read_named_strings(g, rc, sp.sedsrc_file, sp.sedsrc_path, true, nsed, ss.sedsrc_str);
    sp.nsedflux = static_cast<int>(ss.sedflux_str.size());
    sp.nsedsrc = static_cast<int>(ss.sedsrc_str.size());
    sp.nsedstr = sp.nsedsrc + sp.nsedflux;
    ss.sedstr_rate.resize(sz(sp.nsedstr), sz(nsed), 0.0f);
}

}  // namespace qel
