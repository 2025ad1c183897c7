// Model-data files as other tools write them: texts stored as
// variable-length strings (the default of h5py), values of half precision,
// values compressed with a filter this program does not have, a file without
// its "File Type". What can be read is read; what cannot is refused saying
// why, not as a dataset that is not there. Each row runs qel on the 4 x 3
// grid with a Manning's n dataset of its own file.
#include <hdf5.h>

#include <string>
#include <vector>

#include "hardening_fixture.hpp"
#include "sediment/sed_fixtures.hpp"

namespace qel::runtest::hardening {

namespace {

using sedtest::write_model_data;

const std::string mannings = "MANNINGS_N_DATASET n.h5 Friction/Mannings_n\n";
const std::string values_path = "Friction/Mannings_n/Values";

// n.h5 holding Friction/Mannings_n, 0.03 in each of the 12 cells.
void manning_file(const fs::path& d) {
    write_model_data((d / "n.h5").string(), {{"Friction/Mannings_n", std::vector<float>(12, 0.03f)}});
}

// The attribute `name` of `object` written again as a variable-length string.
void var_string_attribute(hid_t file, const char* object, const char* name) {
    std::string text;
    {
        const hid_t a = H5Aopen_by_name(file, object, name, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(a, 0) << object << " " << name;
        const hid_t t = H5Aget_type(a);
        std::vector<char> buf(H5Tget_size(t) + 1, '\0');
        ASSERT_GE(H5Aread(a, t, buf.data()), 0);
        text = buf.data();
        H5Tclose(t);
        H5Aclose(a);
    }
    ASSERT_GE(H5Adelete_by_name(file, object, name, H5P_DEFAULT), 0);
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, H5T_VARIABLE);
    H5Tset_cset(t, H5T_CSET_UTF8);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate_by_name(file, object, name, t, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(a, 0);
    const char* p = text.c_str();
    EXPECT_GE(H5Awrite(a, t, &p), 0);
    H5Aclose(a);
    H5Sclose(space);
    H5Tclose(t);
}

// The file's texts as h5py writes them: every "Grouptype" of the dataset's
// path and the "File Type" variable-length strings.
void var_strings(const fs::path& d) {
    manning_file(d);
    const hid_t f = H5Fopen((d / "n.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    for (const char* g : {"Friction", "Friction/Mannings_n"})
        if (H5Aexists_by_name(f, g, "Grouptype", H5P_DEFAULT) > 0) var_string_attribute(f, g, "Grouptype");
    ASSERT_GE(H5Ldelete(f, "File Type", H5P_DEFAULT), 0);
    const hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, H5T_VARIABLE);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t ds = H5Dcreate2(f, "File Type", t, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const char* kolf = "Kolf";
    EXPECT_GE(H5Dwrite(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, &kolf), 0);
    H5Dclose(ds);
    H5Sclose(space);
    H5Tclose(t);
    H5Fclose(f);
}

// The dataset's Values (1 x 12) written again of file type `type`, chunked
// with the dataset creation list `dcpl` (or contiguous).
void rewrite_values(const fs::path& d, hid_t type, hid_t dcpl) {
    manning_file(d);
    const hid_t f = H5Fopen((d / "n.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    ASSERT_GE(H5Ldelete(f, values_path.c_str(), H5P_DEFAULT), 0);
    const hsize_t dims[2] = {1, 12};
    const hid_t space = H5Screate_simple(2, dims, nullptr);
    const hid_t ds = H5Dcreate2(f, values_path.c_str(), type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    ASSERT_GE(ds, 0);
    const std::vector<float> v(12, 0.03f);
    EXPECT_GE(H5Dwrite(ds, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0);
    H5Dclose(ds);
    H5Sclose(space);
    H5Fclose(f);
}

// IEEE half precision: sign, 5 exponent bits, 10 mantissa bits.
void half_precision(const fs::path& d) {
    const hid_t t = H5Tcopy(H5T_IEEE_F32LE);
    H5Tset_fields(t, 15, 10, 5, 0, 10);
    H5Tset_size(t, 2);
    H5Tset_ebias(t, 15);
    H5Tset_precision(t, 16);
    rewrite_values(d, t, H5P_DEFAULT);
    H5Tclose(t);
}

// The filter of another tool (number 32000, "lzf"), present in this test's
// process only: a passthrough that stores the values as they are.
std::size_t passthrough(unsigned, std::size_t, const unsigned[], std::size_t nbytes, std::size_t*, void**) {
    return nbytes;
}

void foreign_filter(const fs::path& d) {
    const H5Z_class2_t lzf{H5Z_CLASS_T_VERS, static_cast<H5Z_filter_t>(32000), 1, 1, "lzf", nullptr, nullptr,
                           passthrough};
    ASSERT_GE(H5Zregister(&lzf), 0);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    const hsize_t chunk[2] = {1, 12};
    H5Pset_chunk(dcpl, 2, chunk);
    H5Pset_filter(dcpl, 32000, H5Z_FLAG_MANDATORY, 0, nullptr);
    rewrite_values(d, H5T_IEEE_F32LE, dcpl);
    H5Pclose(dcpl);
    H5Zunregister(32000);
}

void no_file_type(const fs::path& d) {
    manning_file(d);
    const hid_t f = H5Fopen((d / "n.h5").string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    ASSERT_GE(H5Ldelete(f, "File Type", H5P_DEFAULT), 0);
    H5Fclose(f);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Formats, Hardening,
    ::testing::Values(bad_input{"TextsOfVariableLengthAreRead", "", mannings, 0, {}, var_strings},
                      bad_input{"HalfPrecisionValuesAreRead", "", mannings, 0, {}, half_precision},
                      bad_input{
                          "ValuesThroughAFilterThisProgramLacks",
                          "",
                          mannings,
                          1,
                          {"ERROR: Dataset values are stored through a filter this program does not have",
                           "  Card: MANNINGS_N_DATASET", "   File: n.h5", "   Path: Friction/Mannings_n",
                           "  Filter: lzf (filter 32000)",
                           "  Store the values uncompressed or compressed with gzip (deflate)"},
                          foreign_filter},
                      bad_input{"FileWithoutItsFileType",
                                "",
                                mannings,
                                1,
                                {"ERROR: Could not open file:", "n.h5",
                                 "  The file has no \"File Type\" (a model-data file holds \"Kolf\")"},
                                no_file_type}),
    [](const ::testing::TestParamInfo<bad_input>& info) { return info.param.name; });

}  // namespace qel::runtest::hardening
