// Reading the records of a model-data dataset in the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qel::runtest {

// Every time of a model-data dataset: the times and, per time, the values
// (empty when the dataset is not there).
struct h5_records {
    std::vector<double> t;
    std::vector<std::vector<float>> v;
};
inline h5_records all_records(const std::filesystem::path& file, const std::string& group) {
    h5_records r;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return r;
    hid_t tdset = H5Dopen2(f, (group + "/Times").c_str(), H5P_DEFAULT);
    hid_t vdset = H5Dopen2(f, (group + "/Values").c_str(), H5P_DEFAULT);
    if (tdset >= 0 && vdset >= 0) {
        hid_t ts = H5Dget_space(tdset);
        hsize_t nt = 0;
        H5Sget_simple_extent_dims(ts, &nt, nullptr);
        H5Sclose(ts);
        hid_t vs = H5Dget_space(vdset);
        const int rank = H5Sget_simple_extent_ndims(vs);
        hsize_t dims[3] = {0, 0, 1};
        H5Sget_simple_extent_dims(vs, dims, nullptr);
        H5Sclose(vs);
        const std::size_t n = dims[1] * (rank == 3 ? dims[2] : 1);
        std::vector<float> all(dims[0] * n);
        r.t.resize(nt);
        if (dims[0] == nt &&
            H5Dread(tdset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, r.t.data()) >= 0 &&
            H5Dread(vdset, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, all.data()) >= 0) {
            for (hsize_t k = 0; k < nt; ++k)
                r.v.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(k * n),
                                 all.begin() + static_cast<std::ptrdiff_t>((k + 1) * n));
        } else {
            r.t.clear();
        }
    }
    if (vdset >= 0) H5Dclose(vdset);
    if (tdset >= 0) H5Dclose(tdset);
    H5Fclose(f);
    return r;
}

// The values of one time of a model-data dataset ("Values" of `group`,
// times in "Times"), or empty when that time is not there.
inline std::vector<float> record(const std::filesystem::path& file, const std::string& group, double time) {
    h5_records r = all_records(file, group);
    for (std::size_t k = r.t.size(); k-- > 0;)
        if (std::fabs(r.t[k] - time) < 1.0e-4) return std::move(r.v[k]);
    return {};
}

// An array of the running state in the group "Restart" of a hot-start
// file (every cell, wet or dry), or empty when it is not there.
inline std::vector<float> restart_array(const std::filesystem::path& file, const std::string& name) {
    std::vector<float> out;
    hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0) return out;
    hid_t d = H5Dopen2(f, ("Restart/" + name).c_str(), H5P_DEFAULT);
    if (d >= 0) {
        hid_t s = H5Dget_space(d);
        hsize_t n = 0;
        H5Sget_simple_extent_dims(s, &n, nullptr);
        H5Sclose(s);
        out.resize(n);
        if (H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0) out.clear();
        H5Dclose(d);
    }
    H5Fclose(f);
    return out;
}

// restart_array with at least n values: a shorter or missing array fails
// the test and reads as n zeros, so that the caller's loops stay in range.
inline std::vector<float> restart_array_of(const std::filesystem::path& file, const std::string& name,
                                           std::size_t n) {
    std::vector<float> a = restart_array(file, name);
    EXPECT_GE(a.size(), n) << file << ": Restart/" << name;
    if (a.size() < n) a.assign(n, 0.0f);
    return a;
}

// The water levels and atmospheric pressures of a grid's first column (a
// string along its west side, cells j*nx) at time t, south to north; both
// empty when either record is missing or not of nx * ny values.
inline void west_column_at(const std::filesystem::path& file, double t, int nx, int ny, std::vector<double>& eta,
                           std::vector<double>& p) {
    const std::vector<float> e = record(file, "Simulation/Water_Elevation", t);
    const std::vector<float> a = record(file, "Simulation/Atm_Pressure", t);
    eta.clear();
    p.clear();
    const auto n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    if (e.size() != n || a.size() != n) return;
    for (int j = 0; j < ny; ++j) {
        eta.push_back(e[static_cast<std::size_t>(j * nx)]);
        p.push_back(a[static_cast<std::size_t>(j * nx)]);
    }
}

}  // namespace qel::runtest
