// A face array handed to a face kernel in another shape than the grid's
// (nmaxfaces, ncells_total) ends the run with an error naming the array,
// before any face is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flow/conv_functions.hpp"
#include "flow/deferred_correction.hpp"
#include "flow/momentum_assembly.hpp"
#include "flow/offset_correction.hpp"
#include "flow/pressure_correction.hpp"
#include "flow/pv_correction.hpp"
#include "grid/face_slots.hpp"
#include "imp_fixture.hpp"
#include "numerics/interp_face.hpp"

namespace qel {
namespace {

using test::imp_case;
using test::setup_case;

// Each kernel runs twice on the same case: first with its arrays in the full shape, where it has
// to finish, then with one array cut short. The passing first run shows that the error of the
// second comes from the shape alone.
TEST(FaceShape, KernelsRefuseAFaceArrayWithoutTheGhostColumns) {
    struct kernel_case {
        const char* kernel;  // as the message names it
        const char* array;
        // The array comes back by reference because the later resize has to act on the one that
        // run hands to the kernel. The lambdas spell out the return type, as a deduced one would
        // give a copy.
        std::function<mat1<float>&(imp_case&)> spoilt;
        std::function<void(imp_case&)> run;
    };
    // These two belong to no imp_case, so the lambdas that use them capture by reference.
    mat1<float> phik;
    deferred_state dst;
    const kernel_case cases[] = {
        {"the momentum coefficients", "visk", [](imp_case& c) -> mat1<float>& { return c.fs.visk; },
         [](imp_case& c) { coeffsourcesink_uv(c.g, c.hp, c.rc, c.met, c.fr, c.fs, conv_exponential); }},
        {"the pressure correction", "pp_temp", [](imp_case& c) -> mat1<float>& { return c.st.pp_temp; },
         [](imp_case& c) { coefsourcesink_pp(c.g, c.fc, c.is, c.ds, c.dset, c.bs, c.ss, c.st, c.fs); }},
        {"the pressure-velocity correction", "flux", [](imp_case& c) -> mat1<float>& { return c.fs.flux; },
         [](imp_case& c) { pvfc(c.g, c.hp, c.fc, c.bs, c.ds, c.dset, c.fs); }},
        {"the offset correction", "acoef", [](imp_case& c) -> mat1<float>& { return c.fs.acoef; },
         [&](imp_case& c) { defcorparagrad(c.g, c.fs, dst, c.fs.u, c.fs.v, c.fs.su); }},
        {"the face interpolation", "phik", [&](imp_case&) -> mat1<float>& { return phik; },
         [&](imp_case& c) {
             interp_scal_cell2face(c.g, c.is, c.fs.iwet, true, c.fs.p, face_interp_wetdry, phik);
         }},
    };
    for (const kernel_case& k : cases) {
        SCOPED_TRACE(k.kernel);
        imp_case c;
        setup_case(c, test::mesh_geom(4, 4, 10.0f, -2.0f), 0.3f, 10.0f, true);
        const grid_geom& g = c.g;
        // Without ghosts the shortened array would still have the right shape and nothing could be
        // refused.
        ASSERT_LT(g.ncells, g.ncells_total);
        // The full shape runs.
        face_array_alloc(g, phik, 0.0f);
        EXPECT_EQ(test::fatal_text([&] { k.run(c); }), "no error");
        // Without the ghost columns: refused, naming the array.
        k.spoilt(c).resize(face_rows(g), static_cast<std::size_t>(g.ncells), 0.0f);
        // Only the column count differs between the two shapes in the message: the 4 x 4 mesh
        // splits 16 squares in two, so the refused array has 32 columns, one for each active cell.
        const std::string nf = std::to_string(g.nmaxfaces);
        EXPECT_EQ(test::fatal_text([&] { k.run(c); }),
                  std::string("ERROR: Face array ") + k.array + " of " + k.kernel + " has the shape (" + nf +
                      ", " + std::to_string(g.ncells) +
                      ")\n  Face arrays have the shape (nmaxfaces, ncells_total) = (" + nf + ", " +
                      std::to_string(g.ncells_total) + ")");
    }
}

}  // namespace
}  // namespace qel
