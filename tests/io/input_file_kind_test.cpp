/*
 * Checks how an input file is sorted by its extension alone, first as a plain lookup that gives
 * file_kind::other for what it does not know, then as a check against a list of accepted kinds
 * that ends the run for the rest.
 */
#include "io/input_file_kind.hpp"

#include <gtest/gtest.h>

#include "io_test_support.hpp"

namespace qel {
namespace {

TEST(InputFileKind, ExtensionInAnyLetterCase) {
    const struct {
        const char* file;
        file_kind kind;
    } cases[] = {
        {"flow.h5", file_kind::h5},
        {"runs/set.2/Flow.H5  ", file_kind::h5},
        {"tide.xys", file_kind::xys},
        {"TIDE.XYS", file_kind::xys},
        {"wse.Tsd", file_kind::tsd},
        {"bnd\\strings.BID", file_kind::bid},
        {"mesh.2DM", file_kind::mesh_2dm},
        {"flow.h5x", file_kind::other},
        {"noext", file_kind::other},
        {"runs.v2/noext", file_kind::other},
        {"", file_kind::other},
        {"file.", file_kind::other},
    };
    // Trailing blanks are ignored, and a dot in a directory name is no extension: runs.v2/noext is
    // other. So are h5x, which only begins like h5, and a name ending in a dot.
    for (const auto& c : cases) EXPECT_EQ(input_file_kind(c.file), c.kind) << c.file;
}

TEST(InputFileKind, KindNotAcceptedEndsTheRunNamingTheFile) {
    const auto kinds = {file_kind::h5, file_kind::bid, file_kind::mesh_2dm};
    EXPECT_EQ(input_file_kind_of("a.BID", kinds, "Unsupported: ", "  hint"), file_kind::bid);
    // curve.xys has a known kind but not one on the list, and is refused just like an unknown
    // extension.
    for (const char* f : {"strings.txt", "strings", "curve.xys"}) {
        EXPECT_EQ(iotest::fatal_text([&] {
                      input_file_kind_of(f, kinds, "Unsupported Boundary ID File type: ",
                                         "  File must be *.h5, *.2dm, or *.bid");
                  }),
                  std::string("ERROR: Unsupported Boundary ID File type: ") + f +
                      "\n  File must be *.h5, *.2dm, or *.bid");
    }
}

}  // namespace
}  // namespace qel
