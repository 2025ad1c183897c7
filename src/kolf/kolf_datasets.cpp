// Scalar and vector dataset groups: creation, time-step writing, attributes.
#include "kolf/kolf_datasets.hpp"

#include <vector>

#include "kolf/kolf_attributes.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_groups.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_record_driver.hpp"
#include "kolf/kolf_settings.hpp"
#include "kolf/kolf_storage.hpp"
#include "kolf/kolf_timestep.hpp"

namespace qel {

namespace {

// Builds the groups that hold time-dependent scalar or vector data and appends one time step at a
// time. A step passes through three stages: its range is computed or supplied, write_header checks
// the members and lays down all but the values, and a row writer then fills the new row of
// "Values". The 1-based step index produced by the header stage is what ties the last two stages
// together. State lives in the HDF5 group itself, so every append probes the members again. The
// public writers differ mainly in element type and in who supplies the range.
hid_t create_dataset_group(hid_t parent, const char* path, const char* type, const char* units,
                           const char* timeUnits, int compression, hid_t& group) {
    group = H5I_INVALID_HID;
    if (path == nullptr || units == nullptr || timeUnits == nullptr) return ko_failed;
    bool exists = false;
    {
        // A missing group is the normal case for a first creation, so the failed open must not add
        // lines to the error list.
        kop_quiet_errors quiet;
        kop_handle old(H5Gopen2(parent, path, H5P_DEFAULT), H5Gclose);
        exists = old.ok();
    }
    // An existing group is unlinked from its parent; its storage is not reclaimed.
    if (exists) {
        herr_t st = H5Ldelete(parent, path, H5P_DEFAULT);
        if (st < 0) return st;
    }
    kop_handle g(kopCreateGroupPath(parent, path, type), H5Gclose);
    if (!g.ok()) return g.release();
    // The out parameter is set only after all three attributes are written. On an earlier failure
    // g still owns the identifier and group stays H5I_INVALID_HID.
    int st = kopWriteStringAttribute(g.get(), ko_attr_time_units, timeUnits);
    if (st >= 0) st = kopWriteStringAttribute(g.get(), ko_attr_dataset_units, units);
    if (st >= 0) st = kopWriteIntAttribute(g.get(), ko_attr_compression, 1, &compression);
    if (st < 0) return st;
    group = g.release();
    return group;
}

// Describes the caller's buffer, not the type on disk. Every dataType other than 0 is taken as
// double, and the same test against 0 is repeated wherever this code picks a type.
hid_t mem_type(int dataType) {
    return dataType == 0 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
}

// Shape and class of a member dataset that exists.
struct member {
    bool exists = false;
    int rank = 0;
    // Both stay empty for an absent member, so exists and rank have to be tested before either is
    // indexed.
    std::vector<hsize_t> dims, maxDims;
    H5T_class_t cls = H5T_NO_CLASS;
};

// Returns 0 both for an absent member and for one described in full; the caller tells them apart
// by m.exists. Only a member that is present but cannot be read gives a negative status.
int probe_member(hid_t group, const char* name, member& m) {
    {
        kop_quiet_errors quiet;
        kop_handle d(H5Dopen2(group, name, H5P_DEFAULT), H5Dclose);
        m.exists = d.ok();
        if (!m.exists) return 0;
        kop_handle t(H5Dget_type(d.get()), H5Tclose);
        if (!t.ok()) return ko_bad_dataset;
        // Only the class is kept. 32-bit and 64-bit reals are both H5T_FLOAT, so the later checks
        // do not compare precision, and HDF5 converts between the two when writing.
        m.cls = H5Tget_class(t.get());
    }
    int st = kotGetSimpleDataspaceInfoFromName(group, name, true, m.rank, m.dims, m.maxDims);
    return st < 0 ? st : 0;
}

// The members as they are, and whether one more step of n values (nc
// components, 0 for a scalar) fits them. Nothing is written.
struct step_plan {
    member times, values, mins, maxs;
    // Taken from the group attribute during the check and passed on to whichever members have to
    // be created.
    int compression = -1;
};

// An unlimited maximum is H5S_UNLIMITED, the largest hsize_t, so it compares greater than the
// current extent. With dims[0] = 5 and maxDims[0] = 5 the result is false. The member must have at
// least one dimension, which is why callers test the rank first.
bool can_grow(const member& m) {
    return m.dims[0] < m.maxDims[0];
}

// Returns 1 when the step fits and a negative status otherwise. A missing member is acceptable,
// since write_header creates it, but a group whose compression attribute cannot be read is
// refused.
int check_step(hid_t group, int n, int nc, step_plan& p) {
    int st = probe_member(group, ko_member_times, p.times);
    if (st >= 0) st = probe_member(group, ko_member_values, p.values);
    if (st >= 0) st = probe_member(group, ko_member_mins, p.mins);
    if (st >= 0) st = probe_member(group, ko_member_maxs, p.maxs);
    if (st < 0) return st;
    st = kopReadIntAttribute(group, ko_attr_compression, 1, &p.compression);
    if (st < 0) return st;
    // write_header looks at p.mins.exists alone to choose between creating and appending both
    // series, so a group with just one of them has to be stopped here.
    if (p.mins.exists != p.maxs.exists) {
        kopAddError("Error: a dataset group holds only one of Mins and Maxs.");
        return ko_memory;
    }
    if (p.times.exists) {
        if (p.times.rank != 1) return ko_failed;
        if (p.times.cls != H5T_FLOAT || !can_grow(p.times)) return ko_bad_dataset;
    }
    // The order inside the condition matters: can_grow reads dims[0], which the rank test has to
    // establish first.
    for (const member* m : {&p.mins, &p.maxs})
        if (m->exists && (m->rank != 1 || m->cls != H5T_FLOAT || !can_grow(*m))) return ko_bad_dataset;
    if (p.values.exists) {
        const member& v = p.values;
        // The first dimension counts steps. For n = 100, a scalar step needs "Values" of steps x
        // 100, and a vector step with nc = 3 needs steps x 100 x 3.
        const int rank = nc > 0 ? 3 : 2;
        if (v.rank != rank || v.cls != H5T_FLOAT || !can_grow(v)) return ko_bad_dataset;
        // The number of values is fixed by the dataset, not by the step. After
        // koExtendScalarDataset has widened it, the following steps must supply the new width.
        if (v.dims[1] != static_cast<hsize_t>(n)) return ko_bad_dataset;
        if (nc > 0 && v.dims[2] != static_cast<hsize_t>(nc)) return ko_bad_dataset;
    }
    return 1;
}

// Creates "Values" for the first step without writing any numbers into it; the row writers do that
// later by opening it by name.
int create_values(hid_t group, int n, int nc, int dataType, int compression) {
    float fill = 0.0f;
    bool extendible = false;
    if (nc == 0) {
        kop_quiet_errors quiet;
        // The presence of the fill attribute is what marks a scalar group as widenable;
        // koCreateScalarDsetExt writes it. Most of its absence is harmless, so the read is made
        // quietly and a failure just selects the fixed layout.
        extendible = kopReadFloatAttribute(group, ko_attr_extend_fill, 1, &fill) >= 0;
    }
    KopCreateParams params;
    int st = kop_values_params(static_cast<hsize_t>(n), nc, extendible, compression, params);
    // The attribute holds a float. The fill value must be handed over in the type named beside it,
    // so a double dataset needs this widened copy rather than the address of the float.
    const double dfill = fill;
    if (st >= 0 && extendible)
        st = kopSetCreateFillValue(params, dataType == 0 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE,
                                   dataType == 0 ? static_cast<const void*>(&fill) : &dfill);
    hid_t created = H5I_INVALID_HID;
    if (st >= 0) {
        hid_t id = H5I_INVALID_HID;
        created = kopCreateDataset(group, ko_member_values, params,
                                   dataType == 0 ? H5T_NATIVE_FLOAT : kopGetDoubleFileType(), id);
        // (an empty dataset whose creation cannot be completed on disk fails here)
        if (created >= 0 && H5Dclose(id) < 0) created = ko_failed;
    }
    // "Data Type" is written even after a failed creation.
    const int dt = dataType;
    int at = kopWriteIntAttribute(group, ko_attr_data_type, 1, &dt);
    // The earliest failure wins: parameters first, then the creation, and the attribute's own
    // status only when both succeeded.
    if (st < 0) return st;
    if (created < 0) return kop_status(created);
    return at;
}

// Creates a one-dimensional member that already contains its first value, so the first step needs
// no separate append. File and memory types are separate because doubles are stored as
// kopGetDoubleFileType() but supplied as native doubles.
int create_series(hid_t group, const char* name, int compression, hid_t fileType, hid_t memType,
                  const void* value) {
    KopCreateParams params;
    int st = kop_series_params(compression, params);
    if (st < 0) return st;
    return kopCreateDset1DExt(group, name, params, fileType, memType, value);
}

// The header of a scalar (nc = 0) or vector step: checks first, then
// "NumTimes", "Times", "Values" (grown by one row, not written), "Mins", "Maxs".
int write_header(hid_t group, double time, int n, int nc, int dataType, double min, double max,
                 int64_t& stepIndex) {
    // Zero components is legal here and means a scalar step; kopWriteVectorStepHeader rejects it
    // for vectors beforehand.
    if (n <= 0 || nc < 0) return ko_no_values;
    step_plan p;
    int st = check_step(group, n, nc, p);
    if (st < 0) return st;

    // The counter moves only after check_step has accepted the step, so a refused step leaves it
    // unchanged too.
    st = kotIncrementNumTimes(group);
    if (st < 0) return st;
    int numTimes = -1;
    (void)kotGetNumTimes(group, numTimes);
    // The count read after the increment is the 1-based index of this step. If it cannot be read,
    // -1 marks the index as open and the length of "Times" supplies it below.
    stepIndex = numTimes >= 0 ? numTimes : -1;

    if (!p.times.exists) {
        st = create_series(group, ko_member_times, p.compression, kopGetDoubleFileType(), H5T_NATIVE_DOUBLE,
                           &time);
        if (st < 0) return st;
        // "Times" has just been created with one entry, so this is step 1.
        if (stepIndex == -1) stepIndex = 1;
    } else {
        st = kotAppendDset1DDouble(group, ko_member_times, 1, &time);
        if (st < 0) return st;
        int rank = 0;
        std::vector<hsize_t> dims, maxDims;
        st = kotGetSimpleDataspaceInfoFromName(group, ko_member_times, true, rank, dims, maxDims);
        if (st < 0) return st;
        if (rank != 1) return ko_failed;
        // The extent is read after the append and so includes the new time: three earlier times
        // give dims[0] = 4, hence step 4.
        if (stepIndex == -1) stepIndex = static_cast<int64_t>(dims[0]);
    }
    // The extent of the times counts the record in: laid down after the
    // extents of the other datasets.
    {
        H5O_info_t info;
        // H5Iget_file_id hands out a new reference to the file, which has to be closed again; the
        // handle does so on each way out.
        const kop_handle file(H5Iget_file_id(group), H5Fclose);
        if (!file.ok() || H5Oget_info_by_name2(group, ko_member_times, &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0 ||
            kop_record_counting_header(file.get(), info.addr) < 0)
            return ko_failed;
    }

    // The plan still describes the members as they were before this step, so a missing "Values" is
    // created with its first row and an existing one gains a row.
    if (!p.values.exists) {
        st = create_values(group, n, nc, dataType, p.compression);
    } else if (nc == 0) {
        st = kotExtendDset2D(group, ko_member_values, 1, static_cast<hsize_t>(n), mem_type(dataType));
    } else {
        st = kotExtendDset3D(group, ko_member_values, 1, static_cast<hsize_t>(n), static_cast<hsize_t>(nc),
                             mem_type(dataType));
    }
    if (st < 0) return st;

    // The pointer passed on must match mem_type(dataType). For float data the range is narrowed
    // first, because HDF5 would otherwise read the bytes of a double as a float.
    const float fmin = static_cast<float>(min), fmax = static_cast<float>(max);
    const void* pmin = dataType == 0 ? static_cast<const void*>(&fmin) : &min;
    const void* pmax = dataType == 0 ? static_cast<const void*>(&fmax) : &max;
    // One test serves both series, since check_step has refused a group that holds just one of
    // them.
    if (!p.mins.exists) {
        const hid_t ft = dataType == 0 ? H5T_NATIVE_FLOAT : kopGetDoubleFileType();
        st = create_series(group, ko_member_mins, p.compression, ft, mem_type(dataType), pmin);
        if (st >= 0) st = create_series(group, ko_member_maxs, p.compression, ft, mem_type(dataType), pmax);
        return st;
    }
    if (dataType == 0) {
        st = kotAppendDset1DFloat(group, ko_member_mins, 1, &fmin);
        if (st >= 0) st = kotAppendDset1DFloat(group, ko_member_maxs, 1, &fmax);
    } else {
        st = kotAppendDset1DDouble(group, ko_member_mins, 1, &min);
        if (st >= 0) st = kotAppendDset1DDouble(group, ko_member_maxs, 1, &max);
    }
    return st;
}

}  // namespace

hid_t koCreateScalarDataset(hid_t parent, const char* path, const char* units, const char* timeUnits,
                            int compression, hid_t& group) {
    return create_dataset_group(parent, path, ko_type_scalar, units, timeUnits, compression, group);
}

hid_t koCreateVectorDataset(hid_t parent, const char* path, const char* units, const char* timeUnits,
                            int compression, hid_t& group) {
    return create_dataset_group(parent, path, ko_type_vector, units, timeUnits, compression, group);
}

// The fill attribute has to be in place before the first step, because create_values consults it
// when it creates "Values" and does not look again afterwards.
int koCreateScalarDsetExt(hid_t parent, const char* path, const char* units, const char* timeUnits,
                          float fillValue, int compression, hid_t& group) {
    if (koCreateScalarDataset(parent, path, units, timeUnits, compression, group) < 0) return ko_failed;
    if (kopWriteFloatAttribute(group, ko_attr_extend_fill, 1, &fillValue) < 0) {
        kopAddError("Error: couldn't add the fill value to this stupid data set");
        return ko_failed;
    }
    return 1;
}

// Changes the column count and keeps the number of steps. "Values" must exist already, so at least
// one step header has to have been written.
int koExtendScalarDataset(hid_t group, int numValues) {
    kop_handle dset(H5Dopen2(group, ko_member_values, H5P_DEFAULT), H5Dclose);
    if (!dset.ok()) {
        kopAddError("Error: couldn't extend this stupid data set");
        return ko_failed;
    }
    kop_handle space(H5Dget_space(dset.get()), H5Sclose);
    if (!space.ok() || H5Sis_simple(space.get()) <= 0) {
        kopAddError("Error-Dataset Values are not simple");
        return ko_failed;
    }
    int rank = 0;
    std::vector<hsize_t> dims, maxDims;
    // A scalar dataspace also counts as simple, so the rank test is what turns it away. A negative
    // numValues is refused before the cast below would make it a huge unsigned extent.
    if (kopGetDataspaceDims(space.get(), rank, dims, maxDims) < 0 || rank != 2 || numValues < 0) {
        kopAddError("Error-Can't get dataset info or rank is wrong");
        return ko_failed;
    }
    // With 4 steps of 100 values and numValues = 150 the new extent is 4 x 150.
    const hsize_t extent[2] = {dims[0], static_cast<hsize_t>(numValues)};
    herr_t st = H5Dset_extent(dset.get(), extent);
    if (st < 0) kopAddError("Error-Can't extend the space of the Data Set");
    return st;
}

// Converts 1-based positions to the 0-based offsets of HDF5: step 4, start 1 and count 100 address
// row 3, columns 0 to 99. The lower bounds are checked first because the subtraction results are
// cast to an unsigned type.
int kopWriteScalarValuesRow(hid_t group, int64_t stepIndex, int count, int start, int dataType,
                            const void* values) {
    if (stepIndex < 1 || count <= 0 || start < 1) return ko_out_of_range;
    return kopWriteDset2DPortion(group, ko_member_values, mem_type(dataType),
                                 static_cast<hsize_t>(stepIndex - 1), 1, static_cast<hsize_t>(start - 1),
                                 static_cast<hsize_t>(count), values);
}

// The vector counterpart, which can also address part of the components: startValue 11, n 5,
// startComponent 2 and nc 1 select values 10 to 14 and component 1, counted from 0.
int kopWriteVectorValuesRow(hid_t group, int64_t stepIndex, int n, int nc, int startValue, int startComponent,
                            int dataType, const void* values) {
    if (stepIndex < 1 || n <= 0 || nc <= 0 || startValue < 1 || startComponent < 1) return ko_out_of_range;
    return kopWriteDset3DPortion(group, ko_member_values, mem_type(dataType),
                                 static_cast<hsize_t>(stepIndex - 1), 1, static_cast<hsize_t>(startValue - 1),
                                 static_cast<hsize_t>(n), static_cast<hsize_t>(startComponent - 1),
                                 static_cast<hsize_t>(nc), values);
}

int kopWriteTimestepHeader(hid_t group, double time, int n, int dataType, double min, double max,
                           int64_t& stepIndex) {
    return write_header(group, time, n, 0, dataType, min, max, stepIndex);
}

int kopWriteVectorStepHeader(hid_t group, double time, int n, int nc, int dataType, double min, double max,
                             int64_t& stepIndex) {
    // A count of 0 would make write_header treat the step as scalar, so it is refused here.
    if (nc <= 0) return ko_no_values;
    return write_header(group, time, n, nc, dataType, min, max, stepIndex);
}

int kopWriteScalarStepAll(hid_t group, double time, int n, const void* values, int dataType, double min,
                          double max) {
    // Checked before the header, since a null buffer found later would leave a step appended
    // without values.
    if (n <= 0 || values == nullptr) return ko_no_values;
    int64_t step = -1;
    int st = kopWriteTimestepHeader(group, time, n, dataType, min, max, step);
    if (st < 0) return st;
    // The row must come after the header, which enlarges "Values" and supplies the step index;
    // start 1 covers the whole row.
    return kopWriteScalarValuesRow(group, step, n, 1, dataType, values);
}

int kopWriteVectorStepAll(hid_t group, double time, int n, int nc, const void* values, int dataType,
                          double min, double max) {
    if (n <= 0 || nc <= 0 || values == nullptr) return ko_no_values;
    int64_t step = -1;
    int st = kopWriteVectorStepHeader(group, time, n, nc, dataType, min, max, step);
    if (st < 0) return st;
    return kopWriteVectorValuesRow(group, step, n, nc, 1, 1, dataType, values);
}

// The range is computed before anything is written, so a failure there leaves the group as it was.
int kopWriteScalarStepCalc(hid_t group, double time, int n, const void* values, int dataType) {
    double min = 0.0, max = 0.0;
    int st = kopCalcScalarMinMax(group, n, values, dataType, min, max);
    if (st < 0) return st;
    return kopWriteScalarStepAll(group, time, n, values, dataType, min, max);
}

// Goes on to write the whole step once the range is known; the range itself is not returned to the
// caller.
int kopCalcVectorMinMax(hid_t group, double time, int n, int nc, const void* values, int dataType) {
    double min = 0.0, max = 0.0;
    int st = kopCalcVectorMinMaxValues(group, n, nc, values, dataType, min, max);
    if (st < 0) return st;
    return kopWriteVectorStepAll(group, time, n, nc, values, dataType, min, max);
}

// The values travel on as void pointers, so the literal at the end is the sole record of their
// type. In this and the following writers it must be 0 for float and 1 for double.
int koWriteScalarTimestep(hid_t group, double time, int n, const float* values) {
    return kopWriteScalarStepCalc(group, time, n, values, 0);
}
int koWriteScalarStepFloat(hid_t group, double time, int n, const float* values) {
    return kopWriteScalarStepCalc(group, time, n, values, 0);
}
int koWriteScalarStepDouble(hid_t group, double time, int n, const double* values) {
    return kopWriteScalarStepCalc(group, time, n, values, 1);
}
// The float bounds widen to double exactly, and write_header narrows them back to the same values.
int koWriteScalarStepMinMax(hid_t group, double time, int n, const float* values, float min, float max) {
    return kopWriteScalarStepAll(group, time, n, values, 0, min, max);
}
int koWriteScalStepFltMinMax(hid_t group, double time, int n, const float* values, float min, float max) {
    return kopWriteScalarStepAll(group, time, n, values, 0, min, max);
}
int koWriteScalStepDblMinMax(hid_t group, double time, int n, const double* values, double min, double max) {
    return kopWriteScalarStepAll(group, time, n, values, 1, min, max);
}
int koWriteVectorTimestep(hid_t group, double time, int n, int nc, const float* values) {
    return kopCalcVectorMinMax(group, time, n, nc, values, 0);
}
int koWriteVectorStepFloat(hid_t group, double time, int n, int nc, const float* values) {
    return kopCalcVectorMinMax(group, time, n, nc, values, 0);
}
int koWriteVectorStepDouble(hid_t group, double time, int n, int nc, const double* values) {
    return kopCalcVectorMinMax(group, time, n, nc, values, 1);
}
int koWriteVectorStepMinMax(hid_t group, double time, int n, int nc, const float* values, float min,
                            float max) {
    return kopWriteVectorStepAll(group, time, n, nc, values, 0, min, max);
}
// Takes double bounds although the values are floats; write_header rounds them to float before
// storing them.
int koWriteVecStepFltMinMax(hid_t group, double time, int n, int nc, const float* values, double min,
                            double max) {
    return kopWriteVectorStepAll(group, time, n, nc, values, 0, min, max);
}
int koWriteVecStepDblMinMax(hid_t group, double time, int n, int nc, const double* values, double min,
                            double max) {
    return kopWriteVectorStepAll(group, time, n, nc, values, 1, min, max);
}

int koWriteReftime(hid_t group, double reftime) {
    return kopWriteDoubleAttribute(group, ko_attr_reftime, 1, &reftime);
}
int koWriteGroupReftime(hid_t group, double reftime) {
    return koWriteReftime(group, reftime);
}
int koWriteDatasetLocation(hid_t group, int code) {
    return kopWriteIntAttribute(group, ko_attr_location, 1, &code);
}
int koWriteDatasetLocationIJ(hid_t group, int i, int j) {
    int st = kopWriteIntAttribute(group, ko_attr_location_i, 1, &i);
    if (st < 0) return st;
    return kopWriteIntAttribute(group, ko_attr_location_j, 1, &j);
}
int koWriteDsetLocationIJK(hid_t group, int i, int j, int k) {
    int st = koWriteDatasetLocationIJ(group, i, j);
    if (st < 0) return st;
    return kopWriteIntAttribute(group, ko_attr_location_k, 1, &k);
}

}  // namespace qel
