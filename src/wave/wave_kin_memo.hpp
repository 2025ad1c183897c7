#pragma once
// The kinematics of one point (depth, current, frequency) in every active
// direction bin, kept per frequency bin and row of the march for the next
// column: a column's cells and its downstream node line are the next
// column's upwind cells and upstream node line, whose wave numbers the
// Doppler-shifted relation would give again from the same inputs. A slot
// answers only for the very inputs (bit for bit) it was filled from, so what
// it hands back is what the solve gives; a slot is written and read by the
// one thread that solves its frequency bin.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel {

class wave_kin_memo {
public:
    // Room for nf frequency bins, rows 1..nrows and nvals values per
    // direction bin of nbins; every slot emptied.
    void shape(int nf, int nrows, int nbins, int nvals) {
        nf_ = nf;
        nrows_ = nrows;
        width_ = nbins * nvals;
        const std::size_t slots = static_cast<std::size_t>(nf) * static_cast<std::size_t>(nrows);
        if (keys_.size() < slots) keys_.resize(slots);
        if (vals_.size() < slots * static_cast<std::size_t>(width_))
            vals_.resize(slots * static_cast<std::size_t>(width_));
        clear();
    }
    void clear() {
        for (key& k : keys_) k.set = false;
    }

    // The values of slot (f, j) where it was filled from (h, u, v, sigma);
    // null elsewhere, and where the memo has no such slot or is switched off.
    const float* find(int f, int j, float h, float u, float v, float sigma) const {
        if (!has(f, j)) return nullptr;
        const key& k = keys_[slot(f, j)];
        if (!k.set || !(k == key{bits(h), bits(u), bits(v), bits(sigma), true})) return nullptr;
        return &vals_[slot(f, j) * static_cast<std::size_t>(width_)];
    }
    // Slot (f, j) taken for (h, u, v, sigma): its values, to be written
    // before the slot is next read (null where there is no such slot).
    float* fill(int f, int j, float h, float u, float v, float sigma) {
        if (!has(f, j)) return nullptr;
        keys_[slot(f, j)] = key{bits(h), bits(u), bits(v), bits(sigma), true};
        return &vals_[slot(f, j) * static_cast<std::size_t>(width_)];
    }

    // Test hook: off, every point is solved anew (the reference the kept
    // values are checked against).
    static inline bool enabled = true;

private:
    struct key {
        std::uint32_t h = 0, u = 0, v = 0, sigma = 0;
        bool set = false;
        bool operator==(const key&) const = default;
    };
    static std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
    bool has(int f, int j) const { return enabled && f >= 1 && f <= nf_ && j >= 1 && j <= nrows_; }
    std::size_t slot(int f, int j) const {
        return static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(nrows_) +
               static_cast<std::size_t>(j - 1);
    }
    int nf_ = 0, nrows_ = 0, width_ = 0;
    std::vector<key> keys_;
    std::vector<float> vals_;
};

}  // namespace qel
