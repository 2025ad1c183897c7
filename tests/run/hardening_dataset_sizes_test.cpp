// Model-data datasets that declare more values than any grid holds, and a
// rubble-mound mask whose values are not numbers. A size of 2^32 + 24 values
// read as an int would wrap to 24: a salinity start field of 0 ppt, Manning's
// n, layer thicknesses and mounds taken from values the file never held.
// Each dataset is compared as stored and refused naming the file and its
// size; a mask of NaN or infinity names the cell and the value. Each row runs
// qel on the 4 x 3 grid (12 cells) and ends with status 1 within seconds; no
// file the run reads changes.
#include <hdf5.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hardening_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace qel::runtest::hardening {

namespace {

using sedtest::write_model_data;

// 2^32 + 24: one beyond the range of an int, 24 after the wrap.
constexpr std::uint64_t beyond_int = (std::uint64_t{1} << 32) + 24;

// big.h5 with the scalar dataset Datasets/Big whose Values are declared of
// (1, 2^32 + 24): chunked and never written, so the file stays small.
void dataset_beyond_int(const fs::path& d) {
    const std::string file = (d / "big.h5").string();
    write_model_data(file, {{"Datasets/Big", std::vector<float>(12, 1.0f)}});
    const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    const hid_t g = H5Gopen2(f, "Datasets/Big", H5P_DEFAULT);
    ASSERT_GE(g, 0);
    ASSERT_GE(H5Ldelete(g, "Values", H5P_DEFAULT), 0);
    const hsize_t dims[2] = {1, beyond_int}, chunk[2] = {1, 4096};
    const hid_t space = H5Screate_simple(2, dims, nullptr);
    const hid_t plist = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(plist, 2, chunk);
    const hid_t ds = H5Dcreate2(g, "Values", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, plist, H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    H5Dclose(ds);
    H5Pclose(plist);
    H5Sclose(space);
    H5Gclose(g);
    H5Fclose(f);
}

// The lines naming the dataset of big.h5 and its size; `card` when the
// reader names the card.
std::vector<std::string> beyond_int_lines(const std::string& card) {
    std::vector<std::string> l{"ERROR: Dataset does not match the grid"};
    if (!card.empty()) l.push_back("  Card: " + card);
    for (const std::string& s :
         {std::string("   File: big.h5"), std::string("   Path: Datasets/Big"),
          "  Values in the dataset: " + std::to_string(beyond_int), std::string("  Cells in the grid: 12")})
        l.push_back(s);
    return l;
}

// A rubble-mound block whose mask is `mask` of `file`, every other property
// a constant.
std::string mound_block(const std::string& file, const std::string& mask) {
    return "RUBBLE_MOUND_BEGIN\nRUBBLE_MOUND_DATASET " + file + " " + mask +
           "\nROCK_DIAMETER_CONSTANT 0.5\nSTRUCTURE_POROSITY_CONSTANT 0.4\nSTRUCTURE_BASE_DEPTH_CONSTANT 2\n"
           "FORCHHEIMER_COEFF_METHOD 1\nRUBBLE_MOUND_END\n";
}

// mound.h5 with the mask Datasets/Mask: mounds at cells 2, 6 and 10, cell
// `c` holding `v`.
std::function<void(const fs::path&)> mound_mask(int c, float v) {
    return [c, v](const fs::path& d) {
        std::vector<float> m(12, 0.0f);
        m[1] = m[5] = m[9] = 1.0f;
        m[static_cast<std::size_t>(c - 1)] = v;
        write_model_data((d / "mound.h5").string(), {{"Datasets/Mask", m}});
    };
}

std::vector<std::string> mound_value_lines(int c, const std::string& v) {
    return {"ERROR: Rubble-mound mask value is not a finite number", "  File: mound.h5",
            "  Path: Datasets/Mask", "  Cell: " + std::to_string(c) + ", value " + v,
            "  A mound cell has a value above 0, any other cell 0"};
}

// Three size classes in equal parts over five bed layers.
const std::string graded_bed =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "SEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 1\nBED_LAYERS_MAX_NUMBER 5\n";

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    DatasetSizes, Hardening,
    ::testing::Values(
        // ---- a declared size beyond an int is the size of no grid ----
        bad_input{"SalinityStartBeyondAnInt", "",
                  "CALC_SALINITY ON\nSALINITY_IC_DATASET big.h5 Datasets/Big\n", 1,
                  beyond_int_lines("SALINITY_IC_DATASET"), dataset_beyond_int},
        bad_input{"ManningsNBeyondAnInt", "", "MANNINGS_N_DATASET big.h5 Datasets/Big\n", 1,
                  beyond_int_lines("MANNINGS_N_DATASET"), dataset_beyond_int},
        bad_input{
            "LayerThicknessBeyondAnInt", "",
            graded_bed +
                "BED_LAYER_THICKNESS_INPUT LAYER_DATASET\nBED_LAYER_THICKNESS_DATASET big.h5 Datasets/Big\n",
            1, beyond_int_lines("BED_LAYER_THICKNESS_DATASET"), dataset_beyond_int},
        bad_input{"RubbleMoundMaskBeyondAnInt", "", mound_block("big.h5", "Datasets/Big"), 1,
                  beyond_int_lines(""), dataset_beyond_int},

        // ---- a mask value that is not a number marks no cell ----
        bad_input{"RubbleMoundMaskNotANumber", "", mound_block("mound.h5", "Datasets/Mask"), 1,
                  mound_value_lines(7, "NaN"), mound_mask(7, std::numeric_limits<float>::quiet_NaN())},
        bad_input{"RubbleMoundMaskInfinite", "", mound_block("mound.h5", "Datasets/Mask"), 1,
                  mound_value_lines(11, "Infinity"), mound_mask(11, std::numeric_limits<float>::infinity())},
        bad_input{"RubbleMoundMaskMinusInfinity", "", mound_block("mound.h5", "Datasets/Mask"), 1,
                  mound_value_lines(2, "-Infinity"), mound_mask(2, -std::numeric_limits<float>::infinity())}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
