#include "io/statistics_flow.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <vector>

#include "control/fixed_format.hpp"
#include "control/gravity.hpp"
#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/team_region.hpp"
#include "grid/grid_geom.hpp"
#include "hydro/flow_state.hpp"
#include "hydro/water_properties.hpp"
#include "numerics/der_cell.hpp"
#include "numerics/node_transfer.hpp"

namespace qel {

namespace {

// The sample of one cell into every accumulator that does not depend on the
// cell sizes. Every maximum starts from the window's first sample; the
// water level's from the cell's first wet sample.
void sample_cell(stat_ctl& sc, const flow_stat_inputs& in, int i, bool first) {
    const flow_state& fs = in.flow;
    const float u = fs.u(i), v = fs.v(i);
    auto& a = sc;
    const auto take_max = [first](float& acc, float x) { acc = first ? x : stat_max(acc, x); };
    // the current of the largest speed sampled, and that speed
    if (first || fs.uv(i) > a.fa(fa_cur_max_mag)(i)) {
        a.fa(fa_cur_max_x)(i) = u;
        a.fa(fa_cur_max_y)(i) = v;
        a.fa(fa_cur_max_mag)(i) = fs.uv(i);
    }
    // wet as every output counts it: a cell that dried during the step (its
    // level -999, its wet flag kept to the next step) is dry
    const bool wet = stat_cell_wet(fs.iwet, fs.eta, i);
    if (wet) {
        float& wl = a.fa(fa_wl_max)(i);
        wl = a.fa(fa_hydroperiod)(i) == 0.0f ? fs.eta(i) : stat_max(wl, fs.eta(i));
    }
    a.fa(fa_hydroperiod)(i) += wet ? 1.0f : 0.0f;
    a.fa(fa_cur_res_x)(i) += u;
    a.fa(fa_cur_res_y)(i) += v;
    a.fa(fa_flow_curv)(i) += streamline_curv(u, v, fs.uv(i), fs.dux(i), fs.duy(i), fs.dvx(i), fs.dvy(i));
    // |grad eta| = |grad p| / g
    take_max(a.fa(fa_wl_grad_max)(i),
             std::sqrt(fs.dpx(i) * fs.dpx(i) + fs.dpy(i) * fs.dpy(i)) * flow_grav_inv);
    const float gu = std::sqrt(fs.dux(i) * fs.dux(i) + fs.duy(i) * fs.duy(i));
    const float gv = std::sqrt(fs.dvx(i) * fs.dvx(i) + fs.dvy(i) * fs.dvy(i));
    take_max(a.fa(fa_cur_grad_max)(i), stat_max(gu, gv));
    a.fa(fa_vx_res_avg)(i) += fs.rsu(i);
    a.fa(fa_vy_res_avg)(i) += fs.rsv(i);
    a.fa(fa_p_res_avg)(i) += fs.rsp(i);
    take_max(a.fa(fa_vx_res_max)(i), fs.rsu(i));
    take_max(a.fa(fa_vy_res_max)(i), fs.rsv(i));
    take_max(a.fa(fa_p_res_max)(i), fs.rsp(i));
    // Fr = u / c, c = sqrt(g h), signed
    const float c = std::sqrt(flow_grav * fs.h(i));
    take_max(a.fa(fa_froude_x)(i), u / c);
    take_max(a.fa(fa_froude_y)(i), v / c);
    if (in.grad_op_wet != nullptr) {
        float da = 0.0f, db = 0.0f;
        grad_mag_stats(*in.grad_op_wet, i, fs.dux, fs.duy, da, db);
        take_max(a.fa(fa_dudx)(i), da);
        take_max(a.fa(fa_dudy)(i), db);
        grad_mag_stats(*in.grad_op_wet, i, fs.dvx, fs.dvy, da, db);
        take_max(a.fa(fa_dvdx)(i), da);
        take_max(a.fa(fa_dvdy)(i), db);
    }
}

// Courant numbers and grid quality of one cell (grids without polygonal
// cells). The Courant numbers start from the window's first sample; the
// grid-quality fields from their values at the start of the run.
void sample_cell_sizes(stat_ctl& a, const flow_stat_inputs& in, int i, bool first) {
    const flow_state& fs = in.flow;
    const grid_geom& g = in.grid;
    const float c = std::sqrt(flow_grav * fs.h(i));
    const float au = std::fabs(fs.u(i)), av = std::fabs(fs.v(i));
    const float dt = in.dtime;
    const auto take_max = [first](float& acc, float x) { acc = first ? x : stat_max(acc, x); };
    // Cr = (|u| + c) dt / dx
    take_max(a.fa(fa_courant_x)(i), (au + c) * dt / g.cell_dx(i));
    take_max(a.fa(fa_courant_y)(i), (av + c) * dt / g.cell_dy(i));
    a.fa(fa_gq_courant_x)(i) = stat_max(a.fa(fa_gq_courant_x)(i), (g.cell_dx(i) / dt) / (au + c));
    a.fa(fa_gq_courant_y)(i) = stat_max(a.fa(fa_gq_courant_y)(i), (g.cell_dy(i) / dt) / (av + c));
    a.fa(fa_gq_froude_x)(i) = stat_max(a.fa(fa_gq_froude_x)(i), au * (g.cell_dx(i) / dt) / c);
    a.fa(fa_gq_froude_y)(i) = stat_max(a.fa(fa_gq_froude_y)(i), av * (g.cell_dy(i) / dt) / c);
}

float distance(const grid_geom& g, int a, int b) {
    const float dx = g.x(a) - g.x(b), dy = g.y(a) - g.y(b);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

bool stat_cell_sizes(const grid_geom& g) {
    const auto n = static_cast<std::size_t>(std::max(g.ncells, 0));
    return g.ncells_poly == 0 && g.cell_dx.size() >= n && g.cell_dy.size() >= n;
}

std::string stat_writing_line(const char* what, float timehrs) {
    return std::string("Writing ") + what +
           " Statistics at: " + format_f(static_cast<double>(timehrs), 7, 2) + " hrs";
}

namespace {

bool stat_sample_set(const stat_group& g) {
    return g.t_last_sample > -1.0e29f;
}

}  // namespace

double stat_sample_index(const stat_group& g, double t, double reach) {
    // the largest k with k * interval < t + reach
    const double r = std::max(reach, static_cast<double>(stat_sample_tol));
    return std::ceil((t + r) / static_cast<double>(g.t_interval)) - 1.0;
}

bool stat_end_on_interval(const stat_group& g) {
    return g.t_interval > 0.0f && std::fmod(g.t_end, g.t_interval) <= stat_sample_tol;
}

int stat_window_samples(const stat_group& g) {
    if (!(g.t_interval > 0.0f) || g.t_end < g.t_start) return 0;
    const double iv = static_cast<double>(g.t_interval);
    const double first = std::ceil((static_cast<double>(g.t_start) - stat_sample_tol) / iv);
    const double last = std::floor((static_cast<double>(g.t_end) + stat_sample_tol) / iv);
    return last >= first ? static_cast<int>(last - first) + 1 : 0;
}

bool stat_sample_due(stat_group& g, float t, double reach) {
    if (g.t_interval > 0.0f) {
        // the sampling time this step reaches: a whole multiple of the
        // interval inside the window, not sampled yet
        const double k = stat_sample_index(g, t, reach);
        const double at = k * static_cast<double>(g.t_interval);
        if (at < static_cast<double>(g.t_start) - stat_sample_tol) return false;
        if (at > static_cast<double>(g.t_end) + stat_sample_tol) return false;
        if (stat_sample_set(g) && k <= stat_sample_index(g, g.t_last_sample, reach)) return false;
    } else if (g.t_start > t + stat_sample_tol || t == g.t_last_sample) {
        return false;
    }
    g.t_last_sample = t;
    return true;
}

bool stat_sampled_at(const stat_group& g, float t) {
    return t == g.t_last_sample;
}

bool stat_window_ends(stat_group& g, float t, double reach, const char* what, float timehrs) {
    if (g.t_interval > 0.0f) {
        const double end = std::floor((static_cast<double>(g.t_end) + stat_sample_tol) / g.t_interval);
        if (!stat_end_on_interval(g) || stat_sample_index(g, t, reach) != end) return false;
    } else if (std::fabs(t - g.t_end) > stat_sample_tol) {
        return false;
    }
    g.on = false;
    std::cout << '\n' << stat_writing_line(what, timehrs) << "\n\n" << std::flush;
    return true;
}

void stat_to_hours(stat_group& g) {
    g.t_start /= 3600.0f;
    g.t_end /= 3600.0f;
    g.t_interval /= 3600.0f;
}

namespace {

// The batch the statistics of this step go into (one run, one statistics
// file); null between steps.
stat_file_batch* open_batch = nullptr;

}  // namespace

stat_file_batch::stat_file_batch(stat_ctl& sc) : sc_(sc) {
    open_batch = this;
}

stat_file_batch::~stat_file_batch() {
    if (open_batch == this) open_batch = nullptr;
    if (held_) {
        std::error_code ec;
        std::filesystem::remove(copy_, ec);
    }
}

const std::string& stat_file_batch::file() {
    if (held_) return copy_;
    copy_ = temp_file_made(sc_.stat_file, "part");
    held_ = std::make_unique<temp_file_held>(copy_);
    std::error_code ec;
    if (std::filesystem::exists(sc_.stat_file, ec)) {
        // read from the file the run wrote before under the name, or took
        // up (own_files.hpp): never one put in its place since
        const int from = own_file_open(sc_.stat_file, O_RDONLY);
        const int to = from < 0 ? -1 : temp_file_open(copy_, O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool copied = to >= 0;
        char buf[65536];
        while (copied) {
            const ssize_t n = ::read(from, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                copied = n == 0;
                break;
            }
            for (ssize_t done = 0; copied && done < n;) {
                const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0)
                    copied = false;
                else
                    done += w;
            }
        }
        const int e = errno;
        if (to >= 0 && ::close(to) != 0) copied = false;
        if (from >= 0) ::close(from);
        if (!copied)
            diag_error("Could not write the statistics file: " + sc_.stat_file,
                       "  Its copy " + copy_ + " cannot be made: " + std::strerror(e));
    }
    return copy_;
}

void stat_file_batch::commit() {
    if (!held_) return;
    std::error_code ec;
    own_file_becomes(sc_.stat_file, copy_);
    std::filesystem::rename(copy_, sc_.stat_file, ec);
    if (ec)
        diag_error("Could not write the statistics file: " + sc_.stat_file,
                   "  It cannot be replaced with its new copy " + copy_ + ": " + ec.message());
    held_->release();
    held_.reset();
}

const std::string& stat_pair_writer::file() const {
    return open_batch != nullptr && &open_batch->target() == &sc ? open_batch->file() : sc.stat_file;
}

void stat_pair_writer::scalar(const char* name, const vec1<float>& first, const vec1<float>& last,
                              const char* units) const {
    write_kolf_scalar(env, file(), sc.stat_path, name, first, units, grp.t_start, 1);
    write_kolf_scalar(env, file(), sc.stat_path, name, last, units, grp.t_end, 1);
}

void stat_pair_writer::scalar_of(const char* name, const vec1<float>& last, const vec1<int>& holds,
                                 const char* units) const {
    write_kolf_scalar(env, file(), sc.stat_path, name, zero, units, grp.t_start, 1);
    const kolf_write_env held{env.grid, holds, env.nodewt, env.compression, env.reftime};
    write_kolf_scalar(held, file(), sc.stat_path, name, last, units, grp.t_end, 0);
}

void stat_pair_writer::vector(const char* name, const vec1<float>& x, const vec1<float>& y,
                              const char* units) const {
    write_kolf_vector(env, file(), sc.stat_path, name, zero, zero, units, grp.t_start, 1);
    write_kolf_vector(env, file(), sc.stat_path, name, x, y, units, grp.t_end, 1);
}

namespace {

bool on_nodes(const kolf_write_env& env) {
    return env.grid.ncells_poly > 0 && env.nodewt != nullptr;
}

}  // namespace

void stat_pair_writer::over_wet(const char* name, const vec1<float>& last, const vec1<int>& ever_wet,
                                const char* units, float dry) const {
    if (!on_nodes(env)) {
        scalar(name, zero, last, units);
        return;
    }
    write_kolf_scalar(env, file(), sc.stat_path, name, zero, units, grp.t_start, 1);
    // phi_n = sum over the cells c of n that held water of w_cn phi_c / sum of their w_cn
    const grid_geom& g = env.grid;
    vec1<float> node(static_cast<std::size_t>(std::max(g.nnodes, 0)), kolf_null_value);
    interp_cell2node(g, *env.nodewt, ever_wet, last, node, 0);
    if (dry != kolf_null_value)
        for (std::size_t k = 1; k <= node.size(); ++k)
            if (is_node_no_data(node(k))) node(k) = dry;
    write_kolf_node_scalar(env, file(), sc.stat_path, name, node, units, grp.t_end);
}

void stat_pair_writer::vector_over_wet(const char* name, const vec1<float>& x, const vec1<float>& y,
                                       const vec1<int>& ever_wet, const char* units) const {
    if (!on_nodes(env)) {
        vector(name, x, y, units);
        return;
    }
    write_kolf_vector(env, file(), sc.stat_path, name, zero, zero, units, grp.t_start, 1);
    const kolf_write_env held{env.grid, ever_wet, env.nodewt, env.compression, env.reftime};
    write_kolf_vector(held, file(), sc.stat_path, name, x, y, units, grp.t_end, 0);
}

namespace {

// A tree of boxes over the active cell centres, each node holding the box
// and the smallest and largest cell area below it, for the search of the
// largest area jump of a cell.
struct area_tree {
    struct node {
        float x0, x1, y0, y1;  // box of the centres
        float amin, amax;      // areas
        int lo, hi;            // cells perm[lo..hi)
        int left = -1, right = -1;
    };
    std::vector<node> nodes;
    std::vector<int> perm;
    static constexpr int leaf_size = 16;

    area_tree(const grid_geom& g, int n) : perm(static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i + 1;
        nodes.reserve(static_cast<std::size_t>(2 * (n / leaf_size + 1) + 1));
        build(g, 0, n);
    }

    int build(const grid_geom& g, int lo, int hi) {
        node nd{g.x(perm[static_cast<std::size_t>(lo)]),
                g.x(perm[static_cast<std::size_t>(lo)]),
                g.y(perm[static_cast<std::size_t>(lo)]),
                g.y(perm[static_cast<std::size_t>(lo)]),
                g.areap(perm[static_cast<std::size_t>(lo)]),
                g.areap(perm[static_cast<std::size_t>(lo)]),
                lo,
                hi};
        for (int q = lo; q < hi; ++q) {
            const int c = perm[static_cast<std::size_t>(q)];
            nd.x0 = std::min(nd.x0, g.x(c));
            nd.x1 = std::max(nd.x1, g.x(c));
            nd.y0 = std::min(nd.y0, g.y(c));
            nd.y1 = std::max(nd.y1, g.y(c));
            nd.amin = std::min(nd.amin, g.areap(c));
            nd.amax = std::max(nd.amax, g.areap(c));
        }
        const int id = static_cast<int>(nodes.size());
        nodes.push_back(nd);
        if (hi - lo > leaf_size) {
            const int mid = lo + (hi - lo) / 2;
            const bool by_x = nd.x1 - nd.x0 >= nd.y1 - nd.y0;
            std::nth_element(perm.begin() + lo, perm.begin() + mid, perm.begin() + hi,
                             [&](int p, int q) { return by_x ? g.x(p) < g.x(q) : g.y(p) < g.y(q); });
            const int l = build(g, lo, mid);
            const int r = build(g, mid, hi);
            nodes[static_cast<std::size_t>(id)].left = l;
            nodes[static_cast<std::size_t>(id)].right = r;
        }
        return id;
    }

    // Upper bound of |A_i - A_j| / sqrt(min(A_i, A_j)) / d(i, j) over the
    // cells of a node, with a small margin for rounding.
    static double bound(const node& nd, float xi, float yi, float ai) {
        const double jump = std::max(static_cast<double>(nd.amax) - ai, static_cast<double>(ai) - nd.amin);
        if (!(jump > 0.0)) return 0.0;
        const double dx = std::max({0.0, static_cast<double>(nd.x0) - xi, static_cast<double>(xi) - nd.x1});
        const double dy = std::max({0.0, static_cast<double>(nd.y0) - yi, static_cast<double>(yi) - nd.y1});
        const double d = std::sqrt(dx * dx + dy * dy) * 0.999;
        const double amin = std::min(static_cast<double>(ai), static_cast<double>(nd.amin));
        if (!(d > 0.0) || !(amin > 0.0)) return std::numeric_limits<double>::infinity();
        return jump / std::sqrt(amin) / d;
    }
};

}  // namespace

void grid_smoothness(const grid_geom& g, vec1<float>& s) {
    const int n = g.ncells, nt = g.ncells_total;
    s.assign(static_cast<std::size_t>(std::max(nt, 0)), 0.0f);
    if (n < 1) return;
    const vec1<float>& a = g.areap;
    const area_tree tree(g, n);

    each_cell(1, n, loop_work{4L * n, work_kind::light_cells}, [&](int i) {
        // the largest and smallest face neighbour
        int imax = i, imin = i;
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int j = g.cell2cell(k, i);
            if (j < 1 || j > nt) continue;
            if (a(j) > a(imax))
                imax = j;
            else if (a(imin) > a(j))
                imin = j;
        }
        float si = 0.0f;
        if (imax != imin) si = (a(imax) - a(imin)) / std::sqrt(a(imin)) / distance(g, imax, imin);

        // every other active cell: |A_i - A_j| / sqrt(min(A_i, A_j)) / d(i, j);
        // boxes that cannot raise the value are passed over
        const float xi = g.x(i), yi = g.y(i), ai = a(i);
        int stack[128];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const area_tree::node& nd = tree.nodes[static_cast<std::size_t>(stack[--top])];
            if (!(area_tree::bound(nd, xi, yi, ai) > static_cast<double>(si))) continue;
            if (nd.left < 0) {
                for (int q = nd.lo; q < nd.hi; ++q) {
                    const int j = tree.perm[static_cast<std::size_t>(q)];
                    if (j == i) continue;
                    si = stat_max(si,
                                  std::fabs(ai - a(j)) / std::sqrt(std::min(ai, a(j))) / distance(g, i, j));
                }
                continue;
            }
            // the more promising child is searched first
            const double bl = area_tree::bound(tree.nodes[static_cast<std::size_t>(nd.left)], xi, yi, ai);
            const double br = area_tree::bound(tree.nodes[static_cast<std::size_t>(nd.right)], xi, yi, ai);
            if (bl > br) {
                stack[top++] = nd.right;
                stack[top++] = nd.left;
            } else {
                stack[top++] = nd.left;
                stack[top++] = nd.right;
            }
        }
        s(i) = si;
    });
}

bool flow_stat_sample(stat_ctl& sc, const flow_stat_inputs& in) {
    stat_group& grp = sc.flow;
    if (!stat_sample_due(grp, in.timesecs, in.reach)) return false;
    ++grp.nsamples;
    const grid_geom& g = in.grid;
    const int n = g.ncells;
    // each cell touches only its own accumulators
    const bool sized = stat_cell_sizes(g);
    const bool first = grp.nsamples == 1;
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        sample_cell(sc, in, i, first);
        if (sized) sample_cell_sizes(sc, in, i, first);
    });
    return true;
}

void flow_stat(stat_ctl& sc, const flow_stat_inputs& in, const kolf_write_env& env) {
    stat_group& grp = sc.flow;
    if (!grp.on) return;
    flow_stat_sample(sc, in);
    // a window ending at a hot-started run's start time ends on the sample
    // its restored sums hold
    if (!stat_sampled_at(grp, in.timesecs)) return;
    if (!stat_window_ends(grp, in.timesecs, in.reach, "Flow", in.timehrs)) return;

    const grid_geom& g = in.grid;
    const int n = g.ncells;
    const float rn = std::max(static_cast<float>(grp.nsamples), 1.0f);
    const vec1<float> zero(static_cast<std::size_t>(std::max(g.ncells_total, 0)), 0.0f);
    // the cells wet at one sample at least; a cell never wet has no water
    // level and carries the dry marker
    vec1<int> ever_wet(static_cast<std::size_t>(std::max(g.ncells_total, 0)), 0);
    each_cell(1, n, work_kind::light_cells, [&](int i) {
        ever_wet(i) = sc.fa(fa_hydroperiod)(i) > 0.0f ? 1 : 0;
        // means of the sums
        for (int k : {fa_cur_res_x, fa_cur_res_y, fa_flow_curv, fa_hydroperiod, fa_vx_res_avg, fa_vy_res_avg,
                      fa_p_res_avg})
            sc.fa(k)(i) /= rn;
        const float x = sc.fa(fa_cur_res_x)(i), y = sc.fa(fa_cur_res_y)(i);
        sc.fa(fa_cur_res_mag)(i) = std::sqrt(x * x + y * y);
    });
    const bool sized = stat_cell_sizes(g);
    vec1<float> smooth;
    if (sized) grid_smoothness(g, smooth);

    stat_to_hours(grp);
    // On a mesh a node's statistic is the mean over its cells that held
    // water at one sample at least; a cell never wet is left out.
    const stat_pair_writer w{env, sc, grp, zero};
    auto vector = [&](const char* name, int kx, int ky, const char* units) {
        w.vector_over_wet(name, sc.fa(kx), sc.fa(ky), ever_wet, units);
    };
    auto scalar = [&](const char* name, int k, const char* units) {
        w.over_wet(name, sc.fa(k), ever_wet, units);
    };
    vector("Current_Max", fa_cur_max_x, fa_cur_max_y, "m/s");
    scalar("Current_Max_Mag", fa_cur_max_mag, "m/s");
    w.scalar_of("Water_Level_Max", sc.fa(fa_wl_max), ever_wet, "m");
    vector("Current_Residual", fa_cur_res_x, fa_cur_res_y, "m/s");
    scalar("Current_Residual_Mag", fa_cur_res_mag, "m/s");
    scalar("Flow_Curvature", fa_flow_curv, "1/m");
    // a node none of whose cells held water was wet at no sample
    w.over_wet("Hydroperiod", sc.fa(fa_hydroperiod), ever_wet, "none", 0.0f);
    scalar("Water_Level_Grad_Max_Mag", fa_wl_grad_max, "none");
    scalar("Cur_Grad_Max_Mag", fa_cur_grad_max, "1/s");
    if (sized) {
        w.scalar("Grid_Qual_Smoothness", smooth, smooth, "none");
        w.scalar("Grid_Qual_Courant_X", sc.fa(fa_gq_courant_x), sc.fa(fa_gq_courant_x), "none");
        w.scalar("Grid_Qual_Courant_Y", sc.fa(fa_gq_courant_y), sc.fa(fa_gq_courant_y), "none");
        w.scalar("Grid_Qual_Froude_X", sc.fa(fa_gq_froude_x), sc.fa(fa_gq_froude_x), "none");
        w.scalar("Grid_Qual_Froude_Y", sc.fa(fa_gq_froude_y), sc.fa(fa_gq_froude_y), "none");
    }
    scalar("Vx_Norm_Res_Avg", fa_vx_res_avg, "m/s");
    scalar("Vy_Norm_Res_Avg", fa_vy_res_avg, "m/s");
    scalar("Pres_Norm_Res_Avg", fa_p_res_avg, "m^2/s^2");
    scalar("Vx_Norm_Res_Max", fa_vx_res_max, "m/s");
    scalar("Vy_Norm_Res_Max", fa_vy_res_max, "m/s");
    scalar("Pres_Norm_Res_Max", fa_p_res_max, "m^2/s^2");
    if (sized) {
        scalar("Courant_Max_X", fa_courant_x, "none");
        scalar("Courant_Max_Y", fa_courant_y, "none");
        scalar("Froude_Max_X", fa_froude_x, "none");
        scalar("Froude_Max_Y", fa_froude_y, "none");
    }
    scalar("dudx_Max", fa_dudx, "1/s");
    scalar("dudy_Max", fa_dudy, "1/s");
    scalar("dvdx_Max", fa_dvdx, "1/s");
    scalar("dvdy_Max", fa_dvdy, "1/s");
}

}  // namespace qel
