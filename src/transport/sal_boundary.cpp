/*
 * Turns the open boundary strings into salinity records and gives each record its series value
 * through the run. sal_bnd_init walks the strings kind by kind and hands them to sal_bnd_read,
 * which checks a series fully before it fills the next record of sp.salbnd. sal_bnd_coverage walks
 * the strings in that same order again, since it matches a record to its string by running number
 * alone. sal_bnd_start needs the finished start field, while sal_bnd_tindex works on the series
 * only and leaves the current value in salval.
 */
#include "transport/sal_boundary.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "boundary/bnd_kinds.hpp"
#include "control/fixed_format.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

[[noreturn]] void bad_series(const std::string& why, const std::string& file, const std::string& path,
                             int ntimes, int nvals) {
    // A negative count means the number of salinities could not be had: sal_bnd_read passes -1
    // then, and the message says "none".
    const std::string vals = nvals < 0 ? std::string("none") : std::to_string(nvals) + " values";
    diag_error("Salinity boundary series " + why, "  File: " + file, "  Path: " + path,
               "  Sal_Times: " + std::to_string(ntimes) + " values, Salinity: " + vals);
}

// The kind of a boundary string as the message of a missing series names it.
std::string_view kind_words(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> words[] = {
        {"flux", "flux"},
        {"tide", "tidal"},
        {"wse", "single-wse"},
        {"mwse", "multi-wse"},
        {"mwsevel", "multi-wse-velocity"},
        {"xshore", "cross-shore"},
        {"nestwse", "nested-wse"},
        {"nestwsevel", "nested-wse-velocity"},
        {"tdbwse", "tidal-database-wse"},
        {"tdbwsevel", "tidal-database-wse-velocity"},
    };
    for (const auto& [c, w] : words)
        if (c == code) return w;
    // A code without an entry is named by itself, so the message still tells the kind. The view
    // then points into the argument's text, which has to outlive it.
    return code;
}

}  // namespace

// The array is sized from bnd_nstrings but filled through bnd_each_kind, and `count` runs on
// across the kinds to tie the two together. A string too many is refused by sal_bnd_read before it
// writes; a string too few is caught by the check after the walk.
void sal_bnd_init(const bnd_state& bs, sal_params& sp) {
    sp.nsalbnd = bnd_nstrings(bs);
    sp.salbnd = vec1<sal_bnd>(static_cast<std::size_t>(sp.nsalbnd > 0 ? sp.nsalbnd : 0));
    for (sal_bnd& b : sp.salbnd) b.itime = 1;
    int count = 0;
    bnd_each_kind(bs, [&](auto row, const auto& strings) {
        for (int s = 1; s <= bnd_count(strings); ++s) {
            const auto& r = strings(s);
            const sal_bnd_string which{kind_words(decltype(row)::name), s, r.strtype == bnd_nodestring};
            sal_bnd_read(r.bidfile, r.bidpath, r.nbcells, r.bcells, r.bfaces, count, sp, which);
        }
    });
    if (count != sp.nsalbnd) diag_error("Problem determining the salinity boundary conditions");
}

void sal_bnd_coverage(const bnd_state& bs, const sal_params& sp, float start_hrs, float end_hrs) {
    // Running number of the string over the kinds, the same count by which sal_bnd_init numbered
    // the records.
    int b = 0;
    bnd_each_kind(bs, [&](auto row, const auto& strings) {
        for (int s = 1; s <= bnd_count(strings); ++s) {
            // The return leaves the current kind only. As b stays beyond the records, the kinds
            // that follow return at their first string too.
            if (++b > sp.nsalbnd || static_cast<std::size_t>(b) > sp.salbnd.size()) return;
            const sal_bnd& r = sp.salbnd(b);
            const int n = r.ntimes;
            // A single entry is a constant, whatever its time.
            if (n <= 1 || r.saltimes.size() < static_cast<std::size_t>(n)) continue;
            const float first = r.saltimes(1), last = r.saltimes(n);
            // The tolerance grows with the run's end time: for a run to 240 h it is 0.024 h, so a
            // series that ends at 239.98 h still counts as covering the run. The floor of 1 keeps
            // it at 1e-4 h or more.
            const float tol = 1.0e-4f * std::max(1.0f, std::fabs(end_hrs));
            if (first <= start_hrs + tol && last >= end_hrs - tol) continue;
            const auto& str = strings(s);
            diag_warning(
                "Boundary series does not cover the run: " + std::string(text_trimmed(str.bidfile)) +
                    ", path " + std::string(text_trimmed(str.bidpath)),
                "  Salinity of " + std::string(kind_words(decltype(row)::name)) + " boundary " +
                    std::to_string(s),
                "  Series (hrs): " + number_text(first) + " to " + number_text(last) +
                    ", run (hrs): " + number_text(start_hrs) + " to " + number_text(end_hrs),
                "  Before its first time its first value is held, after its last time its last value");
        }
    });
}

void sal_bnd_read(const std::string& file, const std::string& path, int ncells, const vec1<int>& cells,
                  const vec1<int>& faces, int& count, sal_params& sp, const sal_bnd_string& which) {
    // `count` is the number of records already filled, so the next one must still fit: with
    // nsalbnd = 4, a count of 4 means a fifth string and is refused.
    if (count < 0 || count >= sp.nsalbnd || static_cast<std::size_t>(count) >= sp.salbnd.size())
        diag_error("Problem determining the salinity boundary conditions");
    // status starts at -1, so a file or a group that does not open ends in the same message as a
    // group without "Sal_Times".
    int n = 0, nv = 0, status = -1;
    vec1<float> times, vals;
    {
        kolf_handles h;
        if (h.open_file(file) >= 0 && h.open_group(path) >= 0)
            ko_get_property_number(h.group, "Sal_Times", n, status);
        if (status < 0) {
            h.close();
            // The series is read from the string's group of a model-data
            // boundary-ID file only.
            const std::string kind(which.kind.empty() ? std::string_view("multi-wse") : which.kind);
            const std::string string_kind = which.node_string ? "node string" : "cell string";
            diag_error_lines(
                {"Salinity must be specified at " + kind + " boundary conditions", "  File: " + file,
                 "  Path: " + path,
                 "  Boundary: " + kind + " boundary " + std::to_string(which.number) + ", " + string_kind,
                 "  Give the string as a CELLSTRING of a model-data boundary-ID file (*.h5)",
                 "  whose group holds \"Cells\" (element ids on a mesh) with the series",
                 "  \"Sal_Times\" (hours) and \"Salinity\" (ppt)"});
        }
        int st_n = 0;
        ko_get_property_number(h.group, "Salinity", nv, st_n);
        // No proper count of times equals -1, so a missing "Salinity" fails the comparison that
        // follows.
        if (st_n < 0) nv = -1;
        if (n != nv) {
            h.close();
            bad_series("holds a different number of salinities than times", file, path, n, nv);
        }
        // An empty series skips the reads and gets its own message after this block.
        if (n > 0) {
            times.assign(static_cast<std::size_t>(n), 0.0f);
            vals.assign(static_cast<std::size_t>(n), 0.0f);
            int st_t = 0, st_v = 0;
            ko_read_property_float(h.group, "Sal_Times", n, std::span<float>(times.data(), times.size()),
                                   st_t);
            ko_read_property_float(h.group, "Salinity", n, std::span<float>(vals.data(), vals.size()), st_v);
            if (st_t < 0 || st_v < 0) {
                h.close();
                bad_series("could not be read", file, path, n, nv);
            }
        }
    }
    if (n <= 0) bad_series("is empty: the boundary would have no salinity", file, path, n, nv);
    // Strict increase keeps the divisor t_j+1 - t_j in sal_bnd_tindex above zero. Times 0, 6, 6
    // stop at j = 3; the negated test also refuses a time that is not a number.
    for (int j = 2; j <= n; ++j)
        if (!(times(j) > times(j - 1))) bad_series("times do not increase strictly", file, path, n, nv);
    // A salinity (or the rise over the cells' own a series may give) beyond
    // 1000 ppt, or not a number, is no salinity: it would be carried into
    // every cell the boundary feeds.
    for (int j = 1; j <= n; ++j)
        if (!(std::fabs(times(j)) <= 1.0e7f) || !(std::fabs(vals(j)) <= 1000.0f))
            diag_error("Salinity boundary series holds a value no series can have", "  File: " + file,
                       "  Path: " + path,
                       "  Entry " + std::to_string(j) + ": time " + number_text(times(j)) + " hrs, salinity " +
                           number_text(vals(j)) + " ppt",
                       "  Times must be numbers within 1E+07 hrs, salinities from -1000 to 1000 ppt");

    // Counted only after every check has passed, so `count` is also the number of the record
    // filled here.
    ++count;
    sal_bnd& b = sp.salbnd(count);
    b.ntimes = n;
    b.saltimes = std::move(times);
    b.salvals = std::move(vals);
    b.nbcells = ncells;
    // The record keeps its own copies of the lists, which must hold at least ncells entries; a
    // count of zero or less leaves both empty.
    b.bcells.assign(static_cast<std::size_t>(ncells > 0 ? ncells : 0), 0);
    b.bfaces.assign(static_cast<std::size_t>(ncells > 0 ? ncells : 0), 0);
    for (int j = 1; j <= ncells; ++j) {
        b.bcells(j) = cells(j);
        b.bfaces(j) = faces(j);
    }
    b.bidfile = std::string(text_trimmed(file));
    b.bidpath = std::string(text_trimmed(path));
    b.kind = std::string(which.kind);
    b.number = which.number;
}

void sal_bnd_tindex(float t, sal_params& sp) {
    for (int ib = 1; ib <= sp.nsalbnd; ++ib) {
        sal_bnd& b = sp.salbnd(ib);
        const int n = b.ntimes;
        if (n <= 0) continue;
        // The search resumes at the entry of the last call, so a call costs only the entries
        // passed since then. The loop may pass several entries at once, which lets a run that
        // starts late in the series find its place.
        int j = b.itime < 1 ? 1 : b.itime;
        while (j < n && t + 1.0e-20f >= b.saltimes(j + 1)) b.itime = ++j;
        if (j >= n) {
            b.salval = b.salvals(n);  // after the last time (or a single entry)
        } else if (t <= b.saltimes(j)) {
            b.salval = b.salvals(j);  // before the first time
        } else {
            // S = (1 - w) S_j + w S_j+1, w = (t - t_j) / (t_j+1 - t_j)
            const float w = (t - b.saltimes(j)) / (b.saltimes(j + 1) - b.saltimes(j));
            // With times 0, 6, 12 h and values 1, 3, 2 ppt, t = 7.5 h gives j = 2, w = 1.5 / 6 =
            // 0.25 and 0.75 * 3 + 0.25 * 2 = 2.75 ppt.
            b.salval = (1.0f - w) * b.salvals(j) + w * b.salvals(j + 1);
        }
    }
}

void sal_bnd_start(const vec1<float>& sal, sal_params& sp) {
    for (int ib = 1; ib <= sp.nsalbnd; ++ib) {
        sal_bnd& b = sp.salbnd(ib);
        // Zeroed first, so that an entry whose cell number lies outside `sal` keeps a start
        // salinity of 0.
        b.sal0.assign(static_cast<std::size_t>(b.nbcells > 0 ? b.nbcells : 0), 0.0f);
        for (int j = 1; j <= b.nbcells; ++j) {
            const int c = b.bcells(j);
            if (c >= 1 && static_cast<std::size_t>(c) <= sal.size()) b.sal0(j) = sal(c);
        }
    }
}

void sal_bnd_restart_arrays(sal_params& sp, state_list& l) {
    // The record number is part of the name, so a restarted run finds the same arrays only if its
    // strings come in the same order.
    for (int b = 1; b <= sp.nsalbnd; ++b) l.add("salbnd_" + std::to_string(b) + "_sal0", sp.salbnd(b).sal0);
}

}  // namespace qel
