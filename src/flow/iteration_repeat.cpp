#include "flow/iteration_repeat.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "boundary/bnd_kinds.hpp"
#include "control/team_region.hpp"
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

// The fields laid end to end go through the loops in equal blocks, one for
// each thread of the team the copy takes (each block copied or compared in
// runs as long as the fields allow).
struct store_blocks {
    std::size_t total;
    long count;
    std::size_t size;

    explicit store_blocks(std::size_t n)
        : total(n),
          count(team_size(static_cast<long>(n), work_kind::copy_values)),
          size((n + static_cast<std::size_t>(count) - 1) / static_cast<std::size_t>(count)) {}

    loop_work work() const { return loop_work{static_cast<long>(total), work_kind::copy_values}; }
    std::size_t first(long b) const { return std::min(total, static_cast<std::size_t>(b) * size); }
    std::size_t end(long b) const { return std::min(total, first(b) + size); }
};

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

template <std::size_t N>
void copy_into(const std::array<field_run, N>& fields, std::vector<float>& store) {
    const std::size_t total = total_of(fields);
    if (store.size() < total) store.assign(total, 0.0f);
    float* out = store.data();
    const store_blocks blocks(total);
    each_cell(0L, blocks.count - 1, blocks.work(), [&](long b) {
        for_range(fields, blocks.first(b), blocks.end(b),
                  [out](std::size_t at, const float* p, std::size_t n) {
                      std::memcpy(out + at, p, n * sizeof(float));
                  });
    });
}

// Bit-for-bit comparison (a NaN equals the same NaN, 0 and -0 differ). A
// thread that has found a difference compares no further.
template <std::size_t N>
bool same_as(const std::array<field_run, N>& fields, const std::vector<float>& store) {
    const std::size_t total = total_of(fields);
    if (store.size() < total) return false;
    const float* in = store.data();
    const store_blocks blocks(total);
    const bool differ = reduce_cells(
        0L, blocks.count - 1, blocks.work(), false,
        [&](bool& d, long b) {
            if (d) return;
            for_range(fields, blocks.first(b), blocks.end(b),
                      [in, &d](std::size_t at, const float* p, std::size_t n) {
                          if (!d && std::memcmp(in + at, p, n * sizeof(float)) != 0) d = true;
                      });
        },
        or_into);
    return !differ;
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
