#pragma once
// Water passed between cells other than through their shared faces: the
// discharge of a hydraulic structure, taken out of the cells on one side
// and put into those on the other as a sink and a source of the continuity
// equation. Link l carries q_l >= 0 (m^3/s per unit weight); each of its
// ends e is a cell with a weight w_e: w_e q_l leaves a cell with w_e > 0
// (the link draws from it) and -w_e q_l enters one with w_e < 0 (the link
// feeds it). The weights of a link sum to 0, so that what leaves one side
// enters the other.
//
// Filled by whoever owns the discharges before the end of a step, read and
// cut by the drain to the floor (a link may not draw a cell below it), and
// its kept share given back to the owner's records.
#include <cstddef>
#include <vector>

namespace qel {

struct cell_links {
    std::vector<float> q;     // discharge of each link, >= 0
    std::vector<float> keep;  // share of q the drain to the floor left (1: uncut)
    std::vector<int> first;   // ends of link l: first[l] .. first[l + 1] - 1
    std::vector<int> cell;    // cell of each end
    std::vector<float> w;     // weight of each end: > 0 draws, < 0 feeds

    void clear() {
        q.clear();
        keep.clear();
        first.assign(1, 0);
        cell.clear();
        w.clear();
    }
    std::size_t size() const { return q.size(); }
    // A new link of discharge q; its ends follow with add_end.
    void add_link(float qv) {
        if (first.empty()) first.push_back(0);
        q.push_back(qv);
        keep.push_back(1.0f);
        first.push_back(static_cast<int>(cell.size()));
    }
    // An end of the last link added.
    void add_end(int c, float wv) {
        cell.push_back(c);
        w.push_back(wv);
        first.back() = static_cast<int>(cell.size());
    }
};

}  // namespace qel
