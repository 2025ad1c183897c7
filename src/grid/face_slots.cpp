/*
 * Ends the run with a message that sets a face array's actual shape beside the one the grid calls
 * for, worked out with the same face_rows and face_columns as the shape test.
 */
#include "grid/face_slots.hpp"

#include <string>

#include "control/messages.hpp"

namespace qel {

namespace {

std::string shape_text(std::size_t rows, std::size_t columns) {
    return "(" + std::to_string(rows) + ", " + std::to_string(columns) + ")";
}

}  // namespace

void face_shape_fault(const char* where, const char* name, std::size_t rows, std::size_t columns,
                      const grid_geom& g) {
    diag_error(
        std::string("Face array ") + name + " of " + where + " has the shape " + shape_text(rows, columns),
        "  Face arrays have the shape (nmaxfaces, ncells_total) = " +
            shape_text(face_rows(g), face_columns(g)));
}

}  // namespace qel
