#pragma once
// Sediment at the open boundaries: the inflow values of the ghost cells
// behind open and flux-string faces, and the ghost cells' bed following the
// interior. Only boundary cells are touched; both routines are serial.
#include <string>

#include "sediment/sed_step.hpp"

namespace qel {

// Capacities of the ghost cells behind the inflow faces (water entering,
// flux < 0), read by the class solves as p1(i) CtstarP(ghost):
//  - every open boundary by the "SEDIMENT_INFLOW_BC" rule: CAPACITY (and
//    CLEAR_WATER, a loading factor of 0) gives the ghost the potential
//    capacity of its interior cell times the loading factor; INFLOW_RATE
//    spreads the given rate (kg/s, all classes together) over the string's
//    inflow faces that carry water in (wet interior cell, depth and speed
//    above 0) per unit face length, carried by the interior cell's depth and
//    speed; any other inflow face gets none;
//  - then every sediment flux string: its rates at the current time (the
//    series held at its end values outside its times, with one warning per
//    string) spread the same way over its carrying faces; its outflow faces
//    copy the interior capacities. Two lines per string report the
//    specified and the calculated total rate. A string without cells or
//    times is skipped.
void sed_inflow_dist(sed_step_env& e, const sed_params& sp, sed_state& ss);

// Bed change and bed elevation of the ghost cells from their interior cells.
void sed_bnd_bedchange(sed_step_env& e, const sed_params& sp, sed_state& ss);

// Where a time t (h) lies in a sediment series: the rates are
// (1 - w) rates(j) + w rates(j2). Before the first time and after the last
// the end values are held (w = 0, j = j2) and `outside` is set.
struct sed_series_point {
    int j = 1, j2 = 1;
    float w = 0.0f;
    bool outside = false;
};

// Places t in the series of s from its stored interval on (a time equal to
// a series time counts as passed) and stores the interval back in itime.
sed_series_point sed_series_place(sed_cellstring& s, float t);

// The report lines of a string: "Specified Total Inflow Sediment Transport
// Rate: " or "Calculated Total Inflow Sediment Transport Rate: ", the rate
// in free form and " kg/sec".
std::string sed_inflow_line(bool specified, float rate);

}  // namespace qel
