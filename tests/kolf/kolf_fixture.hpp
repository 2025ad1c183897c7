/*
 * Gives each test an HDF5 file in a folder of its own, plus helpers that write small datasets with
 * predictable values and read their sizes back. Derived fixtures call this SetUp before creating
 * their groups and this TearDown after closing them, because the file handle and the folder go
 * away here. The helpers work on the file itself unless they are given another location.
 */
#pragma once
// A fresh HDF5 file in a fresh temporary folder for each test, with the
// library's error collector installed and emptied.
#include <gtest/gtest.h>
#include <hdf5.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "kolf/kolf_create_params.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel::test {

class kolf_file : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, the counter keeps the
        // tests within one program apart.
        static std::atomic<int> serial{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("qel_kolf_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(dir_);
        kopSetDefaultFileTypes();
        ASSERT_GE(kopInstallErrorHandler(), 0);
        kopClearErrors();
        path_ = (dir_ / "test.h5").string();
        file_ = H5Fcreate(path_.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        ASSERT_GE(file_, 0);
    }
    void TearDown() override {
        // The handle is negative if creating or reopening failed, and may be stale if a test
        // closed the file itself.
        if (file_ >= 0 && H5Iis_valid(file_) > 0) H5Fclose(file_);
        kopClearErrors();
        std::error_code ec;
        // The error code variant does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(dir_, ec);
    }
    // Reopens the file (flushing everything written so far).
    void reopen() {
        ASSERT_GE(H5Fclose(file_), 0);
        file_ = H5Fopen(path_.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(file_, 0);
    }

    // A float dataset of the given shape and maximum, chunked, values 0, 1, 2, ...
    void make_float(const char* name, std::vector<hsize_t> dims, std::vector<hsize_t> max, hid_t loc = -1) {
        KopCreateParams p;
        const int rank = static_cast<int>(dims.size());
        ASSERT_EQ(kopInitCreateParams(p, rank, true, -1), 1);
        std::size_t n = 1;
        for (int k = 0; k < rank; ++k) {
            // The whole extent becomes one chunk. HDF5 refuses chunks of size zero, so an empty
            // dimension gets 1.
            ASSERT_EQ(kopSetCreateDim(p, k, dims[k], max[k], dims[k] > 0 ? dims[k] : 1), 1);
            n *= dims[k];
        }
        std::vector<float> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i);
        ASSERT_GE(kopWriteDsetFloat(loc < 0 ? file_ : loc, name, p, v.data()), 0);
    }
    void make_int(const char* name, std::vector<hsize_t> dims, hid_t loc = -1) {
        KopCreateParams p;
        const int rank = static_cast<int>(dims.size());
        ASSERT_EQ(kopInitCreateParams(p, rank, false, -1), 1);
        std::size_t n = 1;
        for (int k = 0; k < rank; ++k) {
            // Without chunks a dataset cannot grow, so the maximum equals the current size and the
            // chunk size is 0.
            ASSERT_EQ(kopSetCreateDim(p, k, dims[k], dims[k], 0), 1);
            n *= dims[k];
        }
        std::vector<int> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<int>(i);
        ASSERT_GE(kopWriteDsetInt(loc < 0 ? file_ : loc, name, H5T_NATIVE_INT, p, v.data()), 0);
    }
    // Returns the current sizes and drops the maxima, so a growable dataset shows how far it has
    // grown.
    std::vector<hsize_t> dims_of(const char* name, hid_t loc = -1) {
        int rank = 0;
        std::vector<hsize_t> d, m;
        EXPECT_GE(kopGetDatasetDims(loc < 0 ? file_ : loc, name, rank, d, m), 0);
        return d;
    }

    std::filesystem::path dir_;
    std::string path_;
    hid_t file_ = H5I_INVALID_HID;
};

inline constexpr hsize_t unlimited = H5S_UNLIMITED;

}  // namespace qel::test
