#include "hydro/eddy_viscosity.hpp"

#include <algorithm>
#include <cmath>

#include "control/team_region.hpp"
#include "hydro/bed_stress.hpp"
#include "numerics/interp_face.hpp"

namespace qel {

namespace {

constexpr float eddy_kappa = 0.41f;  // von Karman constant of the mixing length
constexpr float vis_dry = 1.0e-6f;   // viscosity of dry cells (subgrid and mixing-length models)
constexpr float no_wall = 1.0e6f;    // wall distance when none is known

inline bool sized(const vec1<float>& a, int n) {
    return static_cast<int>(a.size()) >= n;
}

// Edge value of wet cell i seen across face k (towards a dry or ghost cell):
// c0 plus the mean excess viscosity of the neighbours on the opposite side.
inline float edge_value(const grid_geom& g, const vec1<float>& vis0, float c0, int i, int k) {
    const int s = grid_geom::side_opposite(g.face_side(k, i));
    float t = 0.0f;
    int m = 0;
    for (int j = 1; j <= g.ncface(i); ++j) {
        if (g.face_side(j, i) != s) continue;
        t += vis0(g.cell2cell(j, i)) - c0;
        ++m;
    }
    return c0 + t / (static_cast<float>(m) + 1.0e-15f);
}

inline bool is_edge_neighbour(const grid_geom& g, const vec1<int>& iwet, int n) {
    return n > g.ncells || iwet(n) == 0;
}

// The last face of cell i that leads to cell n (0 when none does).
inline int face_towards(const grid_geom& g, int i, int n) {
    int kk = 0;
    for (int k = 1; k <= g.ncface(i); ++k)
        if (g.cell2cell(k, i) == n) kk = k;
    return kk;
}

// Faces of cell n to look at for wet neighbours: the active cell's own
// faces, and every face slot of a ghost cell (whose faces back to its cell
// may lie beyond its face count).
inline int faces_of(const grid_geom& g, int n) {
    return n > g.ncells ? std::max(g.ncface(n), g.nmaxfaces) : g.ncface(n);
}

}  // namespace

float eddy_cell_value(const hydro_params& hp, int wet, float h, float uv, float ustar, float cd, float shear,
                      float dist, float w) {
    const float c0 = hp.visc_coefs[visc_constant];
    const float cb = hp.visc_coefs[visc_bottom];
    const float ch = hp.visc_coefs[visc_horiz];
    const float vmax = hp.visc_coefs[visc_max];
    switch (hp.turb_model) {
        case 1:  // FALCONER
            return std::min(cb * cd * uv * h + c0 + w, vmax);
        case 2:  // PARABOLIC
            return std::min(cb * ustar * h + c0 + w, vmax);
        case 3: {  // SUBGRID-WU
            if (wet != 1) return vis_dry;
            const float b = cb * ustar * h;
            return std::min(c0 + std::sqrt(b * b + hp.sgs_l4 * shear * shear) + w, vmax);
        }
        case 4: {  // MIXING-LENGTH
            if (wet != 1) return vis_dry;
            const float b = cb * ustar * h;
            const float kl = eddy_kappa * std::min(dist, ch * h);
            const float kl2 = kl * kl;
            return std::min(c0 + std::sqrt(b * b + kl2 * kl2 * shear * shear) + w, vmax);
        }
        case 5:  // SUBGRID
            if (wet != 1) return vis_dry;
            return std::min(c0 + cb * ustar * h + hp.sgs_l2 * shear + w, vmax);
        default:  // CONSTANT: no cap, no wave term
            return c0;
    }
}

namespace {

// Sizes the scratch copy before a team starts: the cell loops only use it.
void eddy_work_size(const grid_geom& g, eddy_work& work) {
    const int nt = g.ncells_total;
    if (static_cast<int>(work.vis0.size()) != nt) work.vis0.assign(static_cast<std::size_t>(nt), 0.0f);
}

// Steps 1 to 4 of flow_eddyvis in a team_region body. The first cell loop
// reads the friction values of its own cell only (as fric_eval_cells left
// them, without a barrier).
void eddy_cells(const grid_geom& g, const hydro_params& hp, const fric_state& fr, const wave_forcing& wf,
                int run_mode, const eddy_links& links, flow_state& fs, eddy_work& work) {
    const int n = g.ncells;
    const int nt = g.ncells_total;
    const float c0 = hp.visc_coefs[visc_constant];
    const float cw = hp.visc_coefs[visc_wave];
    const float cbr = hp.visc_coefs[visc_breaking];
    const float rho = hp.rhow;
    const bool waves = waves_present(run_mode, wf, n);
    const bool grads = sized(fs.dux, n) && sized(fs.duy, n) && sized(fs.dvx, n) && sized(fs.dvy, n);
    const bool have_dist = sized(fs.dist2wall, n);
    const bool have_fric = sized(fr.ustar, n) && sized(fr.cfrict, n);
    const bool narrow = static_cast<int>(fs.iwet_narrow.size()) >= n;
    const bool poly = g.ncells_poly != 0;
    const int nob = static_cast<int>(std::min(links.obcells.size(), links.obfaces.size()));
    vec1<float>& vis = fs.vis;
    const vec1<float>& vis0 = work.vis0;
    const vec1<int>& iwet = fs.iwet;

    // vis0 holds the values of vis as they stand before the repairs of
    // steps 3 (Cartesian grids) and 4, over the cells both arrays hold.
    const long ncopy = static_cast<long>(std::min(vis.size(), vis0.size()));
    float* const v0 = work.vis0.data();
    const float* const v = vis.data();

    // 1. Cell viscosity by model. On Cartesian grids vis0 takes the values
    // after steps 1 and 2 as they are written: here the active cells, in the
    // loop before it the ghost cells, which step 1 leaves alone.
    if (!poly) {
        team_for_nowait(static_cast<long>(n), ncopy - 1, [&](long j) { v0[j] = v[j]; });
    }
    team_for(1, n, [&](int i) {
        float shear = 0.0f;
        if (grads) {
            const float ux = fs.dux(i), uy = fs.duy(i), vx = fs.dvx(i), vy = fs.dvy(i);
            shear = std::sqrt(2.0f * ux * ux + 2.0f * vy * vy + (uy + vx) * (uy + vx));
        }
        const float h = fs.h(i);
        float w = 0.0f;
        if (waves) {
            w = cw * wf.whgt(i) * wf.worb(i) +
                cbr * h * std::pow(std::max(wf.wdiss(i), 1.0e-15f) / rho, 0.33333f);
        }
        const float ustar = have_fric ? fr.ustar(i) : 0.0f;
        const float cd = have_fric ? fr.cfrict(i) : 0.0f;
        vis(i) = eddy_cell_value(hp, iwet(i), h, fs.uv(i), ustar, cd, shear,
                                 have_dist ? fs.dist2wall(i) : no_wall, w);
        if (!poly && i - 1 < ncopy) v0[i - 1] = vis(i);
    });

    // 2. Ghost cells of open boundaries: zero gradient.
    if (nob > 0) {
        team_single([&] {
            for (int m = 1; m <= nob; ++m) {
                const int c = links.obcells(m), k = links.obfaces(m);
                if (c < 1 || c > n || k < 1 || k > g.ncface(c)) continue;
                const int gh = g.cell2cell(k, c);
                if (gh < 1 || gh > nt) continue;
                vis(gh) = vis(c);
                if (!poly && gh - 1 < ncopy) v0[gh - 1] = vis(gh);
            }
        });
    }

    // 3. Edge of the wet area. Every cell writes only itself and reads the
    // values after step 2.
    if (!poly) {
        // Wet cells read the far side's values, dry and ghost cells those of
        // the last wet neighbour in cell and face order, both from vis0.
        team_for_nowait(1, n, [&](int i) {
            if (iwet(i) != 1) return;
            for (int k = 1; k <= g.ncface(i); ++k) {
                if (is_edge_neighbour(g, iwet, g.cell2cell(k, i))) vis(i) = edge_value(g, vis0, c0, i, k);
            }
        });
        team_for(1, nt, [&](int c) {
            if (!is_edge_neighbour(g, iwet, c)) return;
            int best = 0;
            for (int kb = 1; kb <= faces_of(g, c); ++kb) {
                const int i = g.cell2cell(kb, c);
                if (i >= 1 && i <= n && iwet(i) == 1) best = std::max(best, i);
            }
            if (best == 0) return;
            const int k = face_towards(g, best, c);
            if (k > 0) vis(c) = edge_value(g, vis0, c0, best, k);
        });
    } else {
        // Dry and ghost cells take the value of their last wet neighbour,
        // read from vis itself (wet active cells, which the loop never
        // writes); each final value goes to vis0 for step 4.
        team_for(1, nt, [&](int c) {
            if (is_edge_neighbour(g, iwet, c)) {
                int best = 0;
                for (int kb = 1; kb <= faces_of(g, c); ++kb) {
                    const int i = g.cell2cell(kb, c);
                    if (i >= 1 && i <= n && iwet(i) == 1 && face_towards(g, i, c) > 0)
                        best = std::max(best, i);
                }
                if (best > 0) vis(c) = vis(best);
            }
            if (narrow && c - 1 < ncopy) v0[c - 1] = vis(c);
        });
    }

    // 4. Narrow wet cells take the mean of their wet neighbours after step 3
    // (vis0).
    if (narrow) {
        if (!poly) {
            team_for(0L, ncopy - 1, [&](long j) { v0[j] = v[j]; });
        }
        team_for_nowait(1, n, [&](int i) {
            if (fs.iwet_narrow(i) != 1) return;
            float t = 0.0f, ws = 0.0f;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                const float w = static_cast<float>(iwet(nb));
                t += w * (vis0(nb) - c0);
                ws += w;
            }
            vis(i) = c0 + t / (ws + 1.0e-15f);
        });
    }
}

// Steps 5 and 6, after the team: face values, zero unless both cells are
// wet, then the rubble mounds.
void eddy_faces(const grid_geom& g, const interp_state& is, const eddy_links& links, flow_state& fs) {
    interp_scal_cell2face(g, is, fs.iwet, false, fs.vis, face_interp_bothwet, fs.visk);
    if (links.struct_eddyvis) links.struct_eddyvis(fs);
}

}  // namespace

void flow_eddyvis(const grid_geom& g, const hydro_params& hp, const fric_state& fr, const wave_forcing& wf,
                  int run_mode, const interp_state& is, const eddy_links& links, flow_state& fs,
                  eddy_work& work) {
    eddy_work_size(g, work);
    team_region(team_size(g.ncells, work_kind::flow_cells),
                [&] { eddy_cells(g, hp, fr, wf, run_mode, links, fs, work); });
    eddy_faces(g, is, links, fs);
}

void fric_eddyvis(const grid_geom& g, const hydro_params& hp, const fric_params& fp, int run_mode,
                  bool morph_now, const wave_forcing& wf, const interp_state& is, const eddy_links& links,
                  flow_state& fs, fric_state& fr, eddy_work& work) {
    eddy_work_size(g, work);
    // The face values read the viscosity of both cells of a face: they
    // follow the cell loops in the same team after a barrier, face by face
    // (each face once, by its owner). interp_cellwise_ready checks the
    // shapes the passes need before the region.
    const bool faces_in_team = interp_cellwise_ready(g, is, fs.visk);
    team_region(team_size(g.ncells, work_kind::flow_cells), [&] {
        fric_eval_cells(g, hp, fp, run_mode, morph_now, wf, fs, fr);
        eddy_cells(g, hp, fr, wf, run_mode, links, fs, work);
        if (faces_in_team) {
            team_barrier();
            interp_scal_cell2face_team(g, is, fs.iwet, false, fs.vis, face_interp_bothwet, fs.visk);
        }
    });
    if (!faces_in_team) {
        eddy_faces(g, is, links, fs);
    } else if (links.struct_eddyvis) {
        links.struct_eddyvis(fs);
    }
}

}  // namespace qel
