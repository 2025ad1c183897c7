/*
 * Keeps a moving window of a parent run's snapshots around the model time, for water level and for
 * velocity, and can report the time span such a solution covers. The two read functions wrap the
 * parent record's fields in a temporary window whose references point back into that record, so
 * the counters, end flag, arrays and open text reader outlive the call. From there advance fills
 * the window on first use, then pulls one snapshot at a time through read_next into scratch arrays
 * and stores it with put. Model-data files are reopened at a step number, while ADCIRC text files
 * are read on from where the reader stands, so successive calls must not go back in time.
 */
#include "boundary/parent_snapshots.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/free_reader.hpp"
#include "control/input_guard.hpp"
#include "control/line_reader.hpp"
#include "control/messages.hpp"
#include "control/text_utils.hpp"
#include "io/adcirc_solution.hpp"
#include "io/kolf_dataset_readers.hpp"
#include "io/kolf_handles.hpp"
#include "kolf/kolf_model.hpp"

namespace qel {

namespace {

// Opens the dataset group and finds time step `step`: its time, or status
// -999 when the dataset is shorter; negative library status on failure.
int open_step(kolf_handles& h, const std::string& file, const std::string& path, int step, float& time) {
    // The file and group stay open in h after a zero return, because the caller reads the values
    // of the same step through h.group.
    int st = h.open_file(file);
    if (st < 0) return st;
    st = h.open_group(path);
    if (st < 0) return st;
    int n = 0;
    ko_get_dataset_num_times(h.group, n, st);
    if (st < 0) return st;
    // Steps count from 1 while the vector counts from 0, so step 3 takes times[2]; this test keeps
    // that index inside the n times read below.
    if (n < step || step < 1) return -999;
    std::vector<double> times(static_cast<std::size_t>(n));
    ko_read_dataset_times(h.group, n, times, st);
    if (st < 0) return st;
    time = static_cast<float>(times[static_cast<std::size_t>(step - 1)]);
    return 0;
}

enum class sol_format { kolf, adcirc };

// One window of a parent (water level or velocities).
struct window {
    // Picks the velocity variant: the file extension expected, the reader called, and whether sb
    // and b are used. b is null when this is false and must not be touched then.
    bool vel = false;
    std::string file, path;
    int npts = 0;
    float tscale = 1.0f;
    double toffset = 0.0;
    // Interpolation order; the window holds order + 1 snapshots in columns 1 to order + 1, oldest
    // first.
    int order = 1;
    // Snapshots taken from the file so far, kept in the parent record. Zero marks a window that
    // was never filled, and count + 1 is the step asked of a model-data file.
    int& count;
    // Set once the file has run out, so that later calls do not try to read past its end again.
    bool& end;
    vec1<float>& times;
    mat1<float>& a;  // level, or u
    mat1<float>* b;  // v
    // Reader of an ADCIRC file, null until the first read. It belongs to the parent record because
    // its position is the only memory of which record comes next.
    std::shared_ptr<line_reader>& in;
    // scratch of one snapshot
    vec1<float> sa, sb;

    const char* dataset_name() const { return vel ? "Current Velocity" : "Water Elevation"; }

    // The accepted text extension depends on the quantity: a file ending in .63 passes for water
    // level but is refused for velocity, which wants .64.
    sol_format format() const {
        const std::string ext = path_extension(file).substr(0, 2);
        if (ext == "h5") return sol_format::kolf;
        if (ext == (vel ? "64" : "63")) return sol_format::adcirc;
        diag_error("Format not understood for file: ", file);
    }

    // Scales first, then shifts, in double before narrowing: a stored 10 with tscale 0.5 and
    // toffset 3 becomes 8 model hours.
    float model_time(float t) const { return static_cast<float>(static_cast<double>(t) * tscale + toffset); }

    // Reads the next snapshot (step count + 1) into the scratch arrays and
    // its model time into t; false when the file holds no further snapshot.
    bool read_next(sol_format f, float& t) {
        // The model-data readers write npts values through a bare pointer, so the scratch arrays
        // must have their full size before the call.
        sa.assign(static_cast<std::size_t>(npts), 0.0f);
        if (vel) sb.assign(static_cast<std::size_t>(npts), 0.0f);
        float ft = 0.0f;
        if (f == sol_format::kolf) {
            int st = 0;
            if (vel)
                parent_vel_times(file, path, count + 1, npts, ft, sa.data(), sb.data(), st);
            else
                parent_wse_times(file, path, npts, count + 1, ft, sa.data(), st);
            // Only -999 means a regular end of the dataset; other negative statuses are real
            // failures and end in the not-found message.
            if (st == -999) return false;
            if (st < 0) dataset_not_found(file, path, dataset_name());
        } else {
            if (!in) {
                if (!std::filesystem::exists(file)) diag_error("Could not find parent solution file: ", file);
                refuse_not_regular(file, "parent solution file");
                in = std::make_shared<line_reader>(std::filesystem::path(file));
                // Passes over the first header line, whose text is not examined.
                in->next();
                // The second header line: records and nodes of the file.
                int nrec = 0, nodes = 0;
                if (!in->next() || free_reader(in->line()).read(nrec, nodes) != read_status::ok)
                    diag_error("Could not read the header of parent solution file: ", file);
                // Columns are copied with npts values and matched to mesh cells by position, so a
                // file with another node count cannot be used. The record count nrec does not
                // limit reading; the end is found by looking for a further line.
                if (nodes != npts)
                    diag_error("Parent solution file does not match the parent mesh: ", file,
                               "  Nodes in the file: " + std::to_string(nodes) +
                                   ", in the mesh: " + std::to_string(npts));
            }
            // End of the records: no further time line.
            if (!in->next()) return false;
            // The line just fetched was only a probe for the end of the file. It is the record's
            // time line, so it goes back for the step reader to start on.
            in->backspace();
            int st = 0;
            if (vel)
                read_fort64_step(*in, npts, ft, sa, sb, st);
            else
                read_fort63_step(*in, npts, ft, sa, st);
        }
        // Raised only after a successful read, so reaching the end leaves the number of the last
        // good snapshot in place.
        ++count;
        t = model_time(ft);
        return true;
    }

    void put(int j, float t) {
        times(j) = t;
        std::copy(sa.begin(), sa.end(), a.column(j));
        if (vel) std::copy(sb.begin(), sb.end(), b->column(j));
    }

    [[noreturn]] void ran_out(sol_format f, float timehrs) const {
        if (f == sol_format::kolf) dataset_not_found(file, path, dataset_name());
        diag_error("The parent solution ends before the run: ", file,
                   free_line("  Last parent time (h):", times(order + 1), " Model time (h):", timehrs));
    }

    // Brings the window up to timehrs and may take several snapshots in one call when the model
    // time has jumped. It never moves backwards: an earlier timehrs leaves the window as it is.
    void advance(float timehrs) {
        const sol_format f = format();
        const int n = order;
        if (count == 0) {
            // All order + 1 columns must be filled before anything can be interpolated; order 2
            // therefore needs at least three snapshots in the file.
            for (int j = 1; j <= n + 1; ++j) {
                float t = 0.0f;
                if (!read_next(f, t)) {
                    if (f == sol_format::kolf) dataset_not_found(file, path, dataset_name());
                    diag_error("The parent solution holds fewer records than the interpolation needs: ", file,
                               free_line("  Records needed:", n + 1, " found:", j - 1));
                }
                put(j, t);
            }
        }
        // Picks the column that has to stay ahead of the model time. Orders 1 and 2 both use
        // column 2, so the time lies between columns 1 and 2; order 3 uses column 3, which leaves
        // one snapshot beyond the interval on either side.
        const int i = std::max(n, 2);
        while (timehrs >= times(i)) {
            float t = 0.0f;
            // The new snapshot goes into scratch before anything is shifted, so a read that finds
            // the end leaves the window whole.
            if (end || !read_next(f, t)) {
                // The last snapshot is held at the parent's end.
                end = true;
                // For orders above 1 the end is met while snapshots still lie ahead: with order 3
                // and times 0, 1, 2, 3 the file runs out at hour 2, yet the window serves until
                // hour 3 plus the tolerance.
                if (timehrs <= times(n + 1) + parent_hold_tolerance) return;
                ran_out(f, timehrs);
            }
            // Shift the window by one and take the new snapshot last.
            for (int j = 1; j <= n; ++j) {
                // Columns must move in rising order, since column j + 1 is copied down before it
                // is itself overwritten in the next turn.
                times(j) = times(j + 1);
                std::copy(a.column(j + 1), a.column(j + 1) + npts, a.column(j));
                if (vel) std::copy(b->column(j + 1), b->column(j + 1) + npts, b->column(j));
            }
            put(n + 1, t);
        }
    }
};

}  // namespace

void parent_wse_times(const std::string& file, const std::string& path, int npts, int step, float& time,
                      float* values, int& status) {
    kolf_handles h;
    status = open_step(h, file, path, step, time);
    if (status < 0) return;
    // The caller's pointer is wrapped as a span of npts values, so the buffer must be at least
    // that long.
    ko_read_scalar_vals_step(h.group, step, npts, {values, static_cast<std::size_t>(npts)}, status);
    h.close();
}

void parent_vel_times(const std::string& file, const std::string& path, int step, int npts, float& time,
                      float* u, float* v, int& status) {
    kolf_handles h;
    status = open_step(h, file, path, step, time);
    if (status < 0) return;
    // The dataset stores x and y interleaved: node k, counted from 0, has its pair at 2k and 2k +
    // 1, so node 3 sits at 6 and 7.
    std::vector<float> pairs(2 * static_cast<std::size_t>(npts));
    ko_read_vector_vals_step(h.group, step, npts, 2, pairs, status);
    h.close();
    if (status < 0) return;
    for (int k = 0; k < npts; ++k) {
        u[k] = pairs[2 * static_cast<std::size_t>(k)];
        v[k] = pairs[2 * static_cast<std::size_t>(k) + 1];
    }
}

// Works with its own file handle or reader and leaves the parent record untouched, so it can run
// without disturbing the position of a window. When it returns false, first and last keep the
// values they came with.
bool parent_solution_span(const parent_sim& p, bool vel, float& first, float& last) {
    const std::string file(text_trimmed(vel ? p.pvelfile : p.pwsefile));
    const std::string path(text_trimmed(vel ? p.pvelpath : p.pwsepath));
    const char* name = vel ? "Current Velocity" : "Water Elevation";
    // The same mapping as the window uses, so the span can be compared directly with model hours.
    const auto model_time = [&](double t) { return static_cast<float>(t * p.ptscale + p.pstarthrs); };
    const std::string ext = path_extension(file).substr(0, 2);
    if (ext == "h5") {
        kolf_handles h;
        int st = h.open_file(file);
        if (st >= 0) st = h.open_group(path);
        int n = 0;
        if (st >= 0) ko_get_dataset_num_times(h.group, n, st);
        if (st < 0) dataset_not_found(file, path, name);
        if (n < 1) return false;
        std::vector<double> times(static_cast<std::size_t>(n));
        ko_read_dataset_times(h.group, n, times, st);
        if (st < 0) dataset_not_found(file, path, name);
        first = model_time(times.front());
        last = model_time(times.back());
        return true;
    }
    if (ext != (vel ? "64" : "63")) diag_error("Format not understood for file: ", file);
    // An ADCIRC file: every record is read once for its time.
    if (!std::filesystem::exists(file)) diag_error("Could not find parent solution file: ", file);
    refuse_not_regular(file, "parent solution file");
    line_reader in{std::filesystem::path(file)};
    if (!in.next() || !in.next()) diag_error("Could not read the header of parent solution file: ", file);
    vec1<float> a(static_cast<std::size_t>(p.npts), 0.0f), b;
    if (vel) b.assign(static_cast<std::size_t>(p.npts), 0.0f);
    int count = 0;
    while (in.next()) {
        in.backspace();
        float t = 0.0f;
        int st = 0;
        if (vel)
            read_fort64_step(in, p.npts, t, a, b, st);
        else
            read_fort63_step(in, p.npts, t, a, st);
        // The first record sets first and each record overwrites last, so a file with a single
        // record gives the same time for both.
        if (++count == 1) first = model_time(t);
        last = model_time(t);
    }
    return count > 0;
}

void parent_wse_read(float timehrs, parent_sim& p) {
    // The initialisers are positional and must follow the member order of window. The null pointer
    // stands for the second component, which water level lacks, and the two empty braces are the
    // scratch arrays.
    window w{false,
             std::string(text_trimmed(p.pwsefile)),
             std::string(text_trimmed(p.pwsepath)),
             p.npts,
             p.ptscale,
             p.pstarthrs,
             p.porder,
             p.pcount_wse,
             p.pend_wse,
             p.ptimes,
             p.pwsesnap,
             nullptr,
             p.pwse_in,
             {},
             {}};
    w.advance(timehrs);
}

void parent_vel_read(float timehrs, parent_sim& p) {
    // Velocity has its own order, counter, end flag, times and reader, so its window moves
    // independently of the water-level one.
    window w{true,
             std::string(text_trimmed(p.pvelfile)),
             std::string(text_trimmed(p.pvelpath)),
             p.npts,
             p.ptscale,
             p.pstarthrs,
             p.pvorder,
             p.pcount_vel,
             p.pend_vel,
             p.pvtimes,
             p.pusnap,
             &p.pvsnap,
             p.pvel_in,
             {},
             {}};
    w.advance(timehrs);
}

}  // namespace qel
