#include "hydro/implicit/iteration_repeat.hpp"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "boundary/bnd_kinds.hpp"
#include "control/array_copy.hpp"
#include "control/team_region.hpp"
#include "control/team_size.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

// One field as a run of floats.
struct field_run {
    const float* p;
    std::size_t n;
};

constexpr int n_cell_fields = iter_start_cell_fields;
constexpr int n_face_fields = iter_start_face_fields;

// The cell fields an outer iteration reads before it writes them. The
// gradients are among them: a reconstructing gradient scheme starts from
// the values its output arrays hold (those of uhat, vhat and dcoef are in
// flux_work). The gradients of dcoef are read by the step only on the faces
// of joint cells: on a grid without joint cells they feed nothing but their
// own next evaluation, and are left out.
std::array<field_run, n_cell_fields> cell_fields(const grid_geom& g, const flow_state& fs,
                                                 const fric_state& fr) {
    const auto run = [](const vec1<float>& a) { return field_run{a.data(), a.size()}; };
    const std::array<vec1<float>, 9>& w = fs.flux_work;
    const bool joint = usable_joint_cells(g) > 0;
    const field_run none{nullptr, 0};
    return {run(fs.u),
            run(fs.v),
            run(fs.p),
            run(fs.pp),
            run(fs.h),
            run(fs.dpx),
            run(fs.dpy),
            run(fs.dux),
            run(fs.duy),
            run(fs.dvx),
            run(fs.dvy),
            run(fs.dppx),
            run(fs.dppy),
            run(fs.uv),
            run(fr.cfrict),
            run(fr.rough_len),
            run(fr.manning_n),
            run(fr.uelwc),
            run(fr.taub),
            run(fr.ustar),
            run(fs.pvfc_work),
            run(w[0]),
            run(w[1]),
            run(w[2]),
            run(w[3]),
            run(w[4]),
            run(w[5]),
            run(w[6]),
            joint ? run(w[7]) : none,
            joint ? run(w[8]) : none};
}

// The face fields: fluxes, face pressures and depths, face eddy viscosity.
// Of the fluxes only those seen from the active cells: in a closed basin
// the step reads no flux from the side of a ghost cell (it writes -F there,
// a -0 where the wetting and drying left a 0).
std::array<field_run, n_face_fields> face_fields(const grid_geom& g, const flow_state& fs) {
    const auto run = [](const mat1<float>& a) { return field_run{a.data(), a.size()}; };
    const std::size_t active = fs.flux.size1() * static_cast<std::size_t>(g.ncells > 0 ? g.ncells : 0);
    return {field_run{fs.flux.data(), active < fs.flux.size() ? active : fs.flux.size()}, run(fs.pk),
            run(fs.hk), run(fs.visk)};
}

// The solver's own state: the bookkeeping of the kept factor sets (a set
// is factored afresh only when it changes) and the inner iteration counts,
// which the HYBRID solver resets.
std::array<int, 11> solver_marks(const flow_ctrl& fc, const solver_mod& sm) {
    std::array<int, 11> m{};
    for (std::size_t s = 0; s < 2; ++s) {
        m[3 * s] = sm.ilu_keep[s].valid ? 1 : 0;
        m[3 * s + 1] = sm.ilu_keep[s].rebuild ? 1 : 0;
        m[3 * s + 2] = sm.ilu_keep[s].fresh_iters;
    }
    for (int k = 1; k <= 5; ++k) m[5 + static_cast<std::size_t>(k)] = fc.nsweep(k);
    return m;
}

template <std::size_t N>
std::size_t total_of(const std::array<field_run, N>& fields) {
    std::size_t t = 0;
    for (const field_run& f : fields) t += f.n;
    return t;
}

// Threads of the copy and the comparison of total values: one below the
// size at which a copy between time levels takes a team.
int store_team(std::size_t total) {
    return team_size(static_cast<long>(total), work_kind::copy_values);
}

// The part [lo, hi) of the fields laid end to end, handed to op(field
// offset in the store, field pointer, count) one run at a time.
template <std::size_t N, class Op>
void for_range(const std::array<field_run, N>& fields, std::size_t lo, std::size_t hi, const Op& op) {
    std::size_t base = 0;
    for (const field_run& f : fields) {
        const std::size_t a = std::max(lo, base), b = std::min(hi, base + f.n);
        if (a < b) op(a, f.p + (a - base), b - a);
        base += f.n;
        if (base >= hi) break;
    }
}

// This thread's static share of [0, total).
void share_of(std::size_t total, std::size_t& lo, std::size_t& hi) {
    const std::size_t nth = static_cast<std::size_t>(omp_get_num_threads());
    const std::size_t t = static_cast<std::size_t>(omp_get_thread_num());
    const std::size_t chunk = (total + nth - 1) / nth;
    lo = std::min(total, t * chunk);
    hi = std::min(total, lo + chunk);
}

template <std::size_t N>
void copy_into(const std::array<field_run, N>& fields, std::vector<float>& store) {
    const std::size_t total = total_of(fields);
    if (store.size() < total) store.assign(total, 0.0f);
    float* out = store.data();
    team_region(store_team(total), [&] {
        std::size_t lo, hi;
        share_of(total, lo, hi);
        for_range(fields, lo, hi, [out](std::size_t at, const float* p, std::size_t n) {
            std::memcpy(out + at, p, n * sizeof(float));
        });
    });
}

// Bit-for-bit comparison (a NaN equals the same NaN, 0 and -0 differ).
template <std::size_t N>
bool same_as(const std::array<field_run, N>& fields, const std::vector<float>& store) {
    const std::size_t total = total_of(fields);
    if (store.size() < total) return false;
    const float* in = store.data();
    int differ = 0;
    team_region(store_team(total), [&] {
        bool mine = false;
        std::size_t lo, hi;
        share_of(total, lo, hi);
        for_range(fields, lo, hi, [in, &mine](std::size_t at, const float* p, std::size_t n) {
            if (!mine && std::memcmp(in + at, p, n * sizeof(float)) != 0) mine = true;
        });
        if (mine) {
#pragma omp atomic write
            differ = 1;
        }
    });
    return differ == 0;
}

}  // namespace

bool iter_repeat_allowed(const bnd_state& bs, const struct_state& ss, const met_state& met, bool debug) {
    const bool open = bs.nbndstr > 0 || bnd_nstrings(bs) > 0 || bs.nparsim > 0;
    const bool structures = ss.tg.ntidegate > 0 || ss.wr.nweir > 0 || ss.cv.nculvert > 0 || ss.rm.nrubble > 0;
    return !open && !structures && met.wndframe != 1 && !debug;
}

void iter_start_take(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const fric_state& fr,
                     const solver_mod& sm, iter_start& st) {
    copy_into(cell_fields(g, fs, fr), st.cells);
    copy_into(face_fields(g, fs), st.faces);
    st.solver = solver_marks(fc, sm);
}

bool iter_start_same(const grid_geom& g, const flow_ctrl& fc, const flow_state& fs, const fric_state& fr,
                     const solver_mod& sm, const iter_start& st) {
    return solver_marks(fc, sm) == st.solver && same_as(cell_fields(g, fs, fr), st.cells) &&
           same_as(face_fields(g, fs), st.faces);
}

}  // namespace qel
