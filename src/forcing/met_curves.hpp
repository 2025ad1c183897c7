#pragma once
// Uniform wind and atmospheric pressure from time curves.
//
// The wind curve (speed and direction, the direction the wind comes from,
// clockwise from north) is read once and turned into components in the
// grid's axes at 10 m; every step interpolates them in time and, in the
// Eulerian frame, forms the uniform kinematic stress. The pressure curve
// acts through the inverse barometer only: the rise of the sea that the
// pressure deficit causes is added to the water-level boundaries.
#include <span>
#include <string>

#include "forcing/met_state.hpp"

namespace qel {

// The speed and direction of a pair of wind files are one series: each
// point takes its speed and direction at the same time. Times closer than
// 1e-4 h (the rounding of times written with a few decimals) are the same;
// others end the run naming both files and the point.
void same_wind_times(const std::string& speed_file, const vec1<float>& speed_t, const std::string& dir_file,
                     const vec1<float>& dir_t, int n);

// Run time frame the curves are read and evaluated in.
struct met_clock {
    double start_day = 0.0;     // days since 1899-12-30 of the run start
    float run_duration = 0.0f;  // h
    float timehrs = 0.0f;       // current time (h)
    float ramp = 1.0f;          // ramp factor 0..1
};

// Reads the wind curve named by wnd_file (and wnd_path) by its extension:
// "h5" model-data arrays, "txt" yearly station files, "tsd", "xys" (speed
// and direction files); then turns it into components in grid axes.
void wind_curve_init(const met_clock& clk, float grid_angle, met_state& ms);
// Reads the pressure curve ("tsd" or "xys"), completing a bare name with
// the card file's folder.
void pres_curve_init(const met_clock& clk, const std::string& flow_path, met_state& ms);

// wndx, wndy at the current time and, in the Eulerian frame, tauwx, tauwy.
void wind_curve_eval(const met_clock& clk, met_state& ms);
// The inverse-barometer rise (m) at the current time, kept in ib_offset:
//   d_eta = (patm_amb - p) ramp / (g rhow)
float pres_curve_eval(const met_clock& clk, float rhow, met_state& ms);

// Adds the inverse-barometer rise to the water levels of the nbcells cells
// of one tidal or single water-level boundary, refreshed this step.
void ib_offset_add(std::span<float> wsebnd, float d_eta);

}  // namespace qel
