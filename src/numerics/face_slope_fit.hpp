#pragma once
// The slope of a cell-centred field from differences across a cell's
// faces, exact for a linear field:
//   grad phi = M^-1 sum_k dphi_k ds_k,  M = sum_k ds_k r_k^T,
// where dphi_k is the difference of the field between the face's point and
// the cell centre, r_k the vector between them and ds_k the face's area
// vector. Callers choose the face points (a neighbour's centre, or the
// share of the way to it at which the face lies).

#include <cmath>

namespace qel {

struct face_slope_fit {
    float sx = 0.0f, sy = 0.0f;
    float mxx = 0.0f, mxy = 0.0f, myx = 0.0f, myy = 0.0f;

    // One face: its area vector (dsx, dsy), the field's difference dphi and
    // the vector (rx, ry) over which it is taken.
    void add(float dsx, float dsy, float dphi, float rx, float ry) {
        sx += dphi * dsx;
        sy += dphi * dsy;
        mxx += dsx * rx;
        mxy += dsx * ry;
        myx += dsy * rx;
        myy += dsy * ry;
    }

    // The slope, where the faces span the plane: |det M| above min_det.
    bool solve(float min_det, float& gx, float& gy) const {
        const float det = mxx * myy - mxy * myx;
        if (!(std::fabs(det) > min_det)) return false;
        gx = (myy * sx - mxy * sy) / det;
        gy = (mxx * sy - myx * sx) / det;
        return true;
    }
};

}  // namespace qel
