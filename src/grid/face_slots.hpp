#pragma once
// Face arrays and their slots. Every face array has the shape
// (nmaxfaces, ncells_total): it is allocated so (face_array_alloc), and a
// kernel handed one of another shape stops with an error naming it
// (require_face_shape), before its parallel region opens. Face k of cell c
// is then element (c - 1) nmaxfaces + k - 1 of every face array: a face
// loop finds that slot once per side (face_slots) and reads every face
// array at it.
#include <cstddef>

#include "control/array1.hpp"
#include "grid/grid_geom.hpp"

namespace qel {

// The shape of the grid's face arrays, from nmaxfaces and ncells_total
// (0 when negative).
inline std::size_t face_rows(const grid_geom& g) {
    return static_cast<std::size_t>(g.nmaxfaces > 0 ? g.nmaxfaces : 0);
}
inline std::size_t face_columns(const grid_geom& g) {
    return static_cast<std::size_t>(g.ncells_total > 0 ? g.ncells_total : 0);
}

// Sizes a to the grid's face shape with every element v.
template <class T>
void face_array_alloc(const grid_geom& g, mat1<T>& a, const T& v = T{}) {
    a.resize(face_rows(g), face_columns(g), v);
}

// True when a has the grid's face shape.
template <class T>
bool face_shaped(const grid_geom& g, const mat1<T>& a) {
    return a.size1() == face_rows(g) && a.size2() == face_columns(g);
}

// Stops the run (diag_error) naming the face array `name` of `where`,
// its shape and the grid's.
[[noreturn]] void face_shape_fault(const char* where, const char* name, std::size_t rows, std::size_t columns,
                                   const grid_geom& g);

// Checks that each face array has the grid's face shape; called with
// pairs of a name and an array.
inline void require_face_shape(const grid_geom&, const char*) {}
template <class T, class... More>
void require_face_shape(const grid_geom& g, const char* where, const char* name, const mat1<T>& a,
                        const More&... more) {
    if (!face_shaped(g, a)) face_shape_fault(where, name, a.size1(), a.size2(), g);
    require_face_shape(g, where, more...);
}

// Slots of the face arrays: s(k, c) is the position of face k of cell c in
// every face array (0-based), so that a(k, c) == a.data()[s(k, c)].
class face_slots {
public:
    explicit face_slots(const grid_geom& g) : nf_(static_cast<std::ptrdiff_t>(face_rows(g))) {}
    std::ptrdiff_t operator()(int k, int c) const {
        return (static_cast<std::ptrdiff_t>(c) - 1) * nf_ + (k - 1);
    }

private:
    std::ptrdiff_t nf_;
};

}  // namespace qel
