// Minimum and maximum of a time step, leaving out NaN and the null value.
#include <cmath>
#include <limits>

#include "kolf/kolf_datasets.hpp"
#include "kolf/kolf_errors.hpp"
#include "kolf/kolf_handle.hpp"
#include "kolf/kolf_layout.hpp"
#include "kolf/kolf_storage.hpp"

namespace qel {

namespace {

// The group's "nullvalue" in the values' precision, read quietly: a group
// without a "PROPERTIES" group or without the property has none.
struct null_value {
    bool present = false;
    double value = 0.0;
    float fvalue = 0.0f;
};

null_value read_null(hid_t group, int dataType) {
    null_value nv;
    kop_quiet_errors quiet;
    kop_handle props(H5Gopen2(group, ko_member_properties, H5P_DEFAULT), H5Gclose);
    if (!props.ok()) return nv;
    if (dataType == 0) {
        float f = 0.0f;
        if (kopReadDset1DFloat(props.get(), ko_property_nullvalue, 1, &f) >= 0) {
            nv.present = true;
            nv.fvalue = f;
            nv.value = f;
        }
    } else {
        double d = 0.0;
        if (kopReadDset1DDouble(props.get(), ko_property_nullvalue, 1, &d) >= 0) {
            nv.present = true;
            nv.value = d;
            nv.fvalue = static_cast<float>(d);
        }
    }
    return nv;
}

// Value k of the step widened to 64 bits; skipped when NaN or null.
bool usable(const void* values, int dataType, std::size_t k, const null_value& nv, double& v) {
    if (dataType == 0) {
        const float f = static_cast<const float*>(values)[k];
        if (std::isnan(f) || (nv.present && f == nv.fvalue)) return false;
        v = f;
    } else {
        const double d = static_cast<const double*>(values)[k];
        if (std::isnan(d) || (nv.present && d == nv.value)) return false;
        v = d;
    }
    return true;
}

}  // namespace

int kopCalcScalarMinMax(hid_t group, int n, const void* values, int dataType, double& min, double& max) {
    if (n <= 0 || values == nullptr) return ko_no_values;
    const null_value nv = read_null(group, dataType);
    bool any = false;
    min = std::numeric_limits<double>::max();
    max = -std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        double v = 0.0;
        if (!usable(values, dataType, k, nv, v)) continue;
        any = true;
        if (v < min) min = v;
        if (v > max) max = v;
    }
    if (!any) {
        // Nothing but null values (or NaN): the step's range is "no data".
        min = max = nv.present ? nv.value : std::numeric_limits<double>::quiet_NaN();
    }
    return 1;
}

int kopCalcVectorMinMaxValues(hid_t group, int n, int nc, const void* values, int dataType, double& min,
                              double& max) {
    if (n <= 0 || nc <= 0 || values == nullptr) return ko_no_values;
    const null_value nv = read_null(group, dataType);
    min = std::numeric_limits<double>::max();
    max = -std::numeric_limits<double>::max();
    const std::size_t ncs = static_cast<std::size_t>(nc);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        // A value whose components are all null (or NaN) counts with length 0.
        double s = 0.0;
        for (std::size_t c = 0; c < ncs; ++c) {
            double v = 0.0;
            if (usable(values, dataType, i * ncs + c, nv, v)) s += v * v;
        }
        if (s < min) min = s;
        if (s > max) max = s;
    }
    // |v| = sqrt(sum_c v_c^2), whatever the number of components.
    min = std::sqrt(min);
    max = std::sqrt(max);
    return 1;
}

}  // namespace qel
