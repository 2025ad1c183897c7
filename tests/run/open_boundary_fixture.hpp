#pragma once
// Open boundaries of the in-memory flow models: the ghost faces of a grid
// edge as one string, and discharge, water-level and harmonic records on it
// as the boundary initialisation leaves them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "boundary/bnd_state.hpp"
#include "grid/grid_geom.hpp"

namespace qel::runtest {

struct edge_string {
    int n = 0;
    vec1<int> cells, faces;
};

// Every active cell with a face toward a ghost whose outward normal is
// (nx, ny), in order along the edge (by y, then x).
inline edge_string grid_edge(const grid_geom& g, float nx, float ny) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface(i); ++k)
            if (g.cell2cell(k, i) > g.ncells && g.fnx(k, i) * nx + g.fny(k, i) * ny > 0.99f)
                pairs.push_back({i, k});
    std::sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
        const float ya = g.y(a.first), yb = g.y(b.first);
        return ya != yb ? ya < yb : g.x(a.first) < g.x(b.first);
    });
    edge_string e;
    e.n = static_cast<int>(pairs.size());
    e.cells.assign(pairs.size(), 0);
    e.faces.assign(pairs.size(), 0);
    for (int j = 1; j <= e.n; ++j) {
        e.cells(j) = pairs[static_cast<std::size_t>(j - 1)].first;
        e.faces(j) = pairs[static_cast<std::size_t>(j - 1)].second;
    }
    return e;
}

template <class Rec>
void put_cells(Rec& r, const edge_string& e) {
    r.nbcells = e.n;
    r.bcells = e.cells;
    r.bfaces = e.faces;
}

inline void zeros(vec1<float>& a, int n) {
    a.assign(static_cast<std::size_t>(n), 0.0f);
}

// A constant discharge q (m^3/s, into the domain) without a direction.
inline void add_flux(bnd_state& bs, const edge_string& e, float q, int id = 1) {
    bnd_flux r;
    put_cells(r, e);
    r.idcs = id;
    r.qmode = 1;
    r.qconst = q;
    r.convcoef = 0.667f;
    r.qangle = bnd_unset;
    r.qangle_card = bnd_unset;
    bs.qstr.resize(bs.qstr.size() + 1);
    bs.qstr(bnd_count(bs.qstr)) = std::move(r);
}

// A constant water level (m).
inline void add_level(bnd_state& bs, const edge_string& e, float level) {
    bnd_wse r;
    put_cells(r, e);
    r.wseconst = level;
    for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.wsegcell, &r.wsecorbnd}) zeros(*a, e.n);
    bs.hstr.resize(bs.hstr.size() + 1);
    bs.hstr(bnd_count(bs.hstr)) = std::move(r);
}

// A harmonic level offset + amp cos(2 pi t / period - phase), t in hours.
inline void add_harmonic(bnd_state& bs, const edge_string& e, float amp, float period_h, float phase = 0.0f,
                         float offset = 0.0f) {
    bnd_tide r;
    put_cells(r, e);
    r.nodalcor = false;
    r.nconst = 1;
    r.tcamp.assign(1, amp);
    r.tcspeed.assign(1, 6.2831853f / period_h);
    r.tcphase.assign(1, phase);
    r.tcfact.assign(1, 1.0f);
    r.tceqarg.assign(1, 0.0f);
    r.incang = bnd_unset;
    r.tcphlag.resize(static_cast<std::size_t>(e.n), 1, 0.0f);
    r.wseoff = offset;
    for (vec1<float>* a : {&r.wse0, &r.wsebnd, &r.wsegcell, &r.wsecorbnd}) zeros(*a, e.n);
    bs.tidestr.resize(bs.tidestr.size() + 1);
    bs.tidestr(bnd_count(bs.tidestr)) = std::move(r);
}

}  // namespace qel::runtest
