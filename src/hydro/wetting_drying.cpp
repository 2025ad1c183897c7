#include "hydro/wetting_drying.hpp"

#include <algorithm>
#include <cmath>

#include "control/gravity.hpp"
#include "control/team_region.hpp"

namespace qel {

namespace {

// Wet neighbours of cell i, over all its faces (ghost cells included).
inline int wet_neighbours(const grid_geom& g, const vec1<int>& iwet, int i) {
    int n = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > 0) n += iwet(nb);
    }
    return n;
}

// Wet neighbours of cell i across the faces on the given side.
inline int wet_on_side(const grid_geom& g, const vec1<int>& iwet, int i, int side) {
    int n = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > 0 && g.face_dir(k, i) == side) n += iwet(nb);
    }
    return n;
}

// For every neighbour of cell i on the given side, the wet cells across
// that neighbour's own faces on the same side (whether the neighbour itself
// is wet or not). Ghost cells have no side codes and add nothing.
inline int wet_beyond(const grid_geom& g, const vec1<int>& iwet, int i, int side) {
    int n = 0;
    for (int k = 1; k <= g.ncface(i); ++k) {
        const int nb = g.cell2cell(k, i);
        if (nb > 0 && g.face_dir(k, i) == side) n += wet_on_side(g, iwet, nb, side);
    }
    return n;
}

// Dries every wet active cell that has no faces or no wet neighbour, pass
// after pass until a pass dries nothing. Each pass first decides from the
// flags as they stand and then applies, so no thread reads a flag that
// another is writing. A cell dried here has no wet neighbour, so deciding
// first gives the same cells as drying one by one.
void dry_isolated(const grid_geom& g, flow_state& fs, wetdry_work& work, const vec1<int>* held) {
    const int n = g.ncells;
    vec1<int>& iwet = fs.iwet;
    vec1<int>& dry = work.dry;
    for (;;) {
        const int ndried = reduce_cells(
            1, n, work_kind::flow_cells, 0,
            [&](int& nd, int i) {
                dry(i) = 0;
                if (iwet(i) == 1 && (g.ncface(i) == 0 || wet_neighbours(g, iwet, i) == 0) &&
                    !(held && (*held)(i) == 1)) {
                    dry(i) = 1;
                    ++nd;
                }
            },
            add_into);
        if (ndried == 0) break;
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            if (dry(i)) iwet(i) = 0;
        });
    }
}

// Drying rules for one- and two-cell-wide channels on grids whose faces have
// side codes. Serial, in cell order: a cell sees the changes made earlier in
// the same pass.
// True when wet cell i dries by the narrow-channel rules under the flags iwet.
inline bool narrow_dries(const grid_geom& g, const hydro_params& hp, const vec1<int>& iwet,
                         const vec1<float>& h, int i) {
    bool dries = g.ncface(i) == 0 || wet_neighbours(g, iwet, i) < 2;  // R1
    if (!dries && h(i) < hp.hdry1cell) {                              // R2
        const int ns = wet_on_side(g, iwet, i, side_north) + wet_on_side(g, iwet, i, side_south);
        const int ew = wet_on_side(g, iwet, i, side_east) + wet_on_side(g, iwet, i, side_west);
        dries = ns == 0 || ew == 0;
    }
    if (!dries && h(i) < hp.hdry2cell) {
        const int s13 = wet_on_side(g, iwet, i, side_north) + wet_beyond(g, iwet, i, side_south);
        const int s24 = wet_on_side(g, iwet, i, side_east) + wet_beyond(g, iwet, i, side_west);
        const int s42 = wet_on_side(g, iwet, i, side_west) + wet_beyond(g, iwet, i, side_east);
        dries = s13 == 0 || s24 == 0 || s42 == 0;  // R3, R4, R5
    }
    return dries;
}

void dry_narrow_channels(const grid_geom& g, const hydro_params& hp, flow_state& fs, const vec1<int>* held) {
    vec1<int>& iwet = fs.iwet;
    const vec1<float>& h = fs.h;
    const auto free = [held](int i) { return !(held && (*held)(i) == 1); };
    // Until a pass dries its first cell it sees the flags as they stand: when
    // no wet cell dries under them, the passes change nothing, which all
    // threads can find out together.
    const bool any = reduce_cells(
        1, g.ncells, work_kind::flow_cells, false,
        [&](bool& dries, int i) {
            dries = dries || (iwet(i) == 1 && free(i) && narrow_dries(g, hp, iwet, h, i));
        },
        or_into);
    if (!any) return;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 1; i <= g.ncells; ++i) {
            if (iwet(i) != 1 || !free(i)) continue;
            if (narrow_dries(g, hp, iwet, h, i)) {
                iwet(i) = 0;
                changed = true;
            }
        }
    }
}

// Newly wet cells (wet now, dry at the end of the previous step) take the
// velocities and eddy viscosity of their neighbours. Five passes carry values
// into clusters of newly wet cells; each pass reads only the values of the
// pass before, so the result does not depend on the thread count.
void start_newly_wet(const grid_geom& g, flow_state& fs, wetdry_work& work) {
    const int n = g.ncells;
    const vec1<int>& iwet = fs.iwet;
    const vec1<int>& iwet1 = fs.iwet1;
    const bool has_vis = fs.vis.size() > 0;
    // Most steps wet no cell: then there is nothing to pass on.
    const bool any = reduce_cells(
        1, n, work_kind::flow_cells, false,
        [&](bool& newly, int i) { newly = newly || (iwet(i) == 1 && iwet1(i) == 0); }, or_into);
    if (!any) return;
    for (int pass = 1; pass <= 5; ++pass) {
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            if (!(iwet(i) == 1 && iwet1(i) == 0)) return;
            float su = 0.0f, sv = 0.0f, svis = 0.0f;
            int nw = 0;
            for (int k = 1; k <= g.ncface(i); ++k) {
                const int nb = g.cell2cell(k, i);
                if (nb < 1) continue;
                su += fs.u(nb);
                sv += fs.v(nb);
                if (has_vis) svis += fs.vis(nb);
                nw += iwet(nb);
            }
            // Without a wet neighbour there is nothing to start from.
            if (nw == 0) {
                work.u(i) = work.v(i) = work.vis(i) = 0.0f;
                return;
            }
            const float div = static_cast<float>(nw) + 1.0e-15f;
            work.u(i) = su / div / 1.25f;
            work.v(i) = sv / div / 1.25f;
            work.vis(i) = svis / div;
        });
        each_cell(1, n, work_kind::flow_cells, [&](int i) {
            if (!(iwet(i) == 1 && iwet1(i) == 0)) return;
            fs.u(i) = work.u(i);
            fs.v(i) = work.v(i);
            if (has_vis) fs.vis(i) = work.vis(i);
        });
    }
}

// Clears the flux and face viscosity on both sides of every face that
// touches a dry cell. Each cell clears its own faces (a gather), so no two
// threads write the same entry; ghost cells clear the face that points back
// to their active cell.
void clear_dry_faces(const grid_geom& g, flow_state& fs) {
    const vec1<int>& iwet = fs.iwet;
    const bool has_visk = fs.visk.size() > 0;
    const int nt = g.ncells_total;
    const int nf = g.nmaxfaces;
    each_cell(1, nt, work_kind::flow_cells, [&](int i) {
        const int kmax = i <= g.ncells ? g.ncface(i) : nf;
        for (int k = 1; k <= kmax; ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb < 1 || nb > nt) continue;
            if (iwet(i) * iwet(nb) == 0) {
                fs.flux(k, i) = 0.0f;
                if (has_visk) fs.visk(k, i) = 0.0f;
            }
        }
    });
}

void size_work(const grid_geom& g, wetdry_work& work) {
    const std::size_t nt = static_cast<std::size_t>(g.ncells_total);
    if (work.mark.size() != nt) {
        work.mark.assign(nt, 0);
        work.stack.assign(nt, 0);
        work.dry.assign(nt, 0);
        work.held.assign(nt, 0);
        work.u.assign(nt, 0.0f);
        work.v.assign(nt, 0.0f);
        work.vis.assign(nt, 0.0f);
        work.pond_links = nullptr;
    }
}

}  // namespace

void flow_pond(const grid_geom& g, const wetdry_links& links, flow_state& fs, wetdry_work& work) {
    size_work(g, work);
    const int nt = g.ncells_total;
    vec1<int>& m = work.mark;
    vec1<int>& iwet = fs.iwet;

    // Without structures the marks of a search are the flags it leaves (a
    // cell is marked only when wet), and a search dries nothing in the flags
    // it left: every cell it kept wet is linked to a seed by a chain of cells
    // it kept wet. So when the flags are those of the last search on the
    // same grid from the same seeds, as on most steps, the search is left
    // out.
    const bool same_seeds = !links.struct_wetdry && work.pond_grid == &g && work.pond_links == &links &&
                            work.pond_seeds == links.obcells.data() &&
                            work.pond_nseeds == links.obcells.size();
    if (same_seeds) {
        const bool moved = reduce_cells(
            1, nt, work_kind::flow_cells, false, [&](bool& d, int i) { d = d || iwet(i) != m(i); }, or_into);
        if (!moved) return;
    }
    work.pond_links = nullptr;

    each_cell(1, nt, work_kind::flow_cells, [&](int i) { m(i) = 0; });

    // Seeds: the open boundary cells and their ghost cells, then the structures.
    for (std::size_t j = 1; j <= links.obcells.size(); ++j) {
        const int c = links.obcells(j);
        const int gh = g.cell2cell(links.obfaces(j), c);
        m(c) = iwet(c);
        if (gh > 0) m(gh) = iwet(gh);
    }
    if (links.struct_wetdry) links.struct_wetdry(iwet, m);

    // Spreading through wet cells from every marked active cell. Each cell is
    // pushed once, when its mark is first set, so the stack never overflows.
    int top = 0;
    for (int i = 1; i <= g.ncells; ++i)
        if (m(i) == 1) work.stack(++top) = i;
    while (top > 0) {
        const int i = work.stack(top--);
        for (int k = 1; k <= g.ncface(i); ++k) {
            const int nb = g.cell2cell(k, i);
            if (nb < 1 || m(nb) == 1 || iwet(nb) != 1) continue;
            m(nb) = 1;
            if (nb <= g.ncells) work.stack(++top) = nb;
        }
    }

    each_cell(1, nt, work_kind::flow_cells, [&](int i) {
        if (m(i) == 0 && iwet(i) == 1) iwet(i) = 0;
    });
    if (!links.struct_wetdry) {
        work.pond_grid = &g;
        work.pond_links = &links;
        work.pond_seeds = links.obcells.data();
        work.pond_nseeds = links.obcells.size();
    }
}

void flow_wetdry(const grid_geom& g, const hydro_params& hp, const wetdry_links& links, flow_state& fs,
                 wetdry_work& work, int mode, const vec1<float>* water) {
    size_work(g, work);
    const int nt = g.ncells_total;
    vec1<int>& iwet = fs.iwet;

    // 1. Depth and flag from the water level and the bed.
    if (mode == 0 || mode == 1) {
        each_cell(1, nt, work_kind::flow_cells, [&](int i) {
            const float level = fs.p(i) * flow_grav_inv;
            float hi = level - g.zb(i);
            // A wet cell whose water at the step's start is below the
            // drying depth, or at it (a cell the last step left at its
            // floor, where the drying depth is the floor), dries: held wet,
            // it kept a level of bed + hmin beside lower water around it
            // and drove a current into that water with none of its own to
            // give. With two time levels its water is its depth h1; with
            // three a wet cell's storage term carries on the fall of its
            // older levels, and the water it holds, (1 + b1) h1 - b1 h2,
            // may lie below its depth, its term asking for water that
            // neither it nor its neighbours held.
            // A cell at its floor that a wet neighbour above it feeds (water
            // passing through it, as from a pond draining over a flat)
            // stays wet. In a step computed again at a shorter length
            // (three levels) such a cell that holds less than the drying
            // depth dries: wet, its storage term carried on the fall of its
            // older levels below its floor, a volume that no step is short
            // enough to bring through its faces, and the step failed at
            // every length. Dry, it keeps its water (dry_cells_keep_depth)
            // beside a neighbour that stays wet: wet in the last step, at
            // least the drying depth deep and holding water above its floor.
            const auto rounding = [&](int c) {
                const float lc = fs.p(c) * flow_grav_inv;
                return 1.0e-6f * std::max({1.0f, std::fabs(lc), std::fabs(g.zb(c))});
            };
            const auto at_floor = [&](int c) { return (*water)(c) < hp.hdry + rounding(c); };
            const auto below_floor = [&](int c) {
                return work.repeated_step && water == &fs.held_start && (*water)(c) < hp.hdry - rounding(c);
            };
            const auto fed = [&] {
                if (fs.iwet1.size() < water->size()) return false;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nb >= 1 && nb <= g.ncells && fs.iwet1(nb) == 1 && fs.p(nb) > fs.p(i) && !at_floor(nb))
                        return true;
                }
                return false;
            };
            const auto donor_stays = [&] {
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nb >= 1 && nb <= g.ncells && fs.iwet1(nb) == 1 &&
                        fs.p(nb) * flow_grav_inv - g.zb(nb) >= hp.hdry && !at_floor(nb))
                        return true;
                }
                return false;
            };
            const bool holds_none = water != nullptr && i <= g.ncells &&
                                    static_cast<std::size_t>(i) <= water->size() && iwet(i) == 1 &&
                                    at_floor(i) && (!fed() || (below_floor(i) && donor_stays()));
            // A three-level dry cell may hold less than the drying depth (it
            // keeps the water of its storage term): wet, its continuity
            // starts from that water, and what it lacks of its floor it
            // draws from wet neighbours that hold water above theirs
            // (drain_to_floor). A dry cell whose level the water beside it
            // lifts wets only beside such a neighbour, wet in the last
            // step: a flat that wet all at once had cells among cells as
            // dry as they, whose lack no neighbour could give, and the step
            // failed at every length (the lack is a volume, not a rate).
            // The front crosses such a flat one ring of cells per step.
            const auto donor_beside = [&] {
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nb >= 1 && nb <= g.ncells && fs.iwet1(nb) == 1 &&
                        fs.p(nb) * flow_grav_inv - g.zb(nb) > hp.hmin)
                        return true;
                }
                return false;
            };
            const bool lacks_donor = water == &fs.held_start && i <= g.ncells &&
                                     static_cast<std::size_t>(i) <= water->size() &&
                                     fs.iwet1.size() >= water->size() && fs.iwet1(i) == 0 &&
                                     (*water)(i) < hp.hdry && !donor_beside();
            if (hi < hp.hdry || holds_none || lacks_donor) {
                iwet(i) = 0;
                if (hi < hp.hmin) hi = hp.hmin;
            } else if (mode == 0) {
                iwet(i) = 1;
            }
            fs.h(i) = hi;
        });
    }

    // 2. Closed boundaries act as dry neighbours.
    for (std::size_t j = 1; j <= links.wallcells.size(); ++j) {
        const int gh = g.cell2cell(links.wallfaces(j), links.wallcells(j));
        if (gh > 0) iwet(gh) = 0;
    }

    // 3. Tide gates and weirs; dry cells that structures pass water into.
    if (links.tidegate_status) links.tidegate_status(fs);
    const vec1<int>* held = nullptr;
    if (links.struct_feed) {
        links.struct_feed(fs, work.held);
        held = &work.held;
    }

    // 4. Isolated cells and narrow channels; a cell that a structure joins
    //    to wet water is neither.
    if (hp.narrowchannels || g.ncells_poly > 0 || g.face_dir.empty())
        dry_isolated(g, fs, work, held);
    else
        dry_narrow_channels(g, hp, fs, held);

    // 5. Ponds not linked to an open boundary or a structure.
    if (!hp.waterponding) flow_pond(g, links, fs, work);

    // 6. Wet cells with two or more dry neighbours.
    if (g.ncells_poly == 0) {
        each_cell(1, g.ncells, work_kind::flow_cells, [&](int i) {
            int narrow = 0;
            if (iwet(i) == 1 && g.ncface(i) > 0) {
                int ndry = 0;
                for (int k = 1; k <= g.ncface(i); ++k) {
                    const int nb = g.cell2cell(k, i);
                    if (nb > 0 && iwet(nb) == 0) ++ndry;
                }
                narrow = ndry >= 2 ? 1 : 0;
            }
            fs.iwet_narrow(i) = narrow;
        });
    }

    // 7. Starting values of newly wet cells.
    start_newly_wet(g, fs, work);

    // 8. Wall distance of the mixing-length model.
    if (hp.turb_model == 4 && links.distance2wall) links.distance2wall(fs);

    // 9. No flux and no viscosity across faces next to dry cells.
    clear_dry_faces(g, fs);
}

}  // namespace qel
