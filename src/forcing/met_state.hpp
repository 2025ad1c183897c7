#pragma once
// Meteorological forcing of the flow: the settings read from the cards, the
// wind and pressure series, the meteorological stations and the fields the
// flow step reads. Every source is off by default: no wind stress, no
// atmospheric-pressure gradient and no precipitation or evaporation. The
// per-cell fields stay empty until their source is switched on. Plain
// record: no out-of-line code.
#include <string>
#include <vector>

#include "control/array1.hpp"
#include "forcing/met_readers.hpp"
#include "grid/proj_record.hpp"
#include "hydro/met_fields.hpp"
#include "numerics/smooth_flowgrid.hpp"

namespace qel {

// One meteorological station (one MET_STATION block).
struct met_station {
    std::string sta_name;  // station name; stem of its yearly text files
    std::string sta_file;  // model-data, TSD or XYS speed file
    std::string sta_path;  // dataset path, XYS direction file or folder of yearly files
    int nrec = 0;          // records of the series
    int sta_idx = 1;       // search hint of the time interpolation
    float sta_windfac = 1.0f;
    float sta_anemht = 10.0f;  // anemometer height (m)
    float sta_x = -999.0f, sta_y = -999.0f;
    float sta_lon = -999.0f, sta_lat = -999.0f;
    vec1<float> sta_t;                 // times (h from the start day)
    vec1<float> sta_wx;                // speed as read; after set-up the x wind at 10 m
    vec1<float> sta_wy;                // direction as read; after set-up the y wind at 10 m
    float sta_u = 0.0f, sta_v = 0.0f;  // wind at the current time, ramped
    float sta_power = 1.0f;            // power of the inverse-distance weights, 1..5
    int sta_smooth_iter = 0;
    int sta_smooth_width = 0;
};

// The meteorological forcing: its cards, series, grids and readers, and,
// through met_fields, what the flow step, boundaries and output read of it.
struct met_state : met_fields {
    // ---- input files ------------------------------------------------------------
    std::string wnd_file, wnd_path;  // wind curve, station name or gridded wind file
    std::string pres_file, pres_path;  // Oceanweather pressure file and its folder
    // The pressure curve and its dataset path: a file of its own, so that a
    // curve of the pressure at the boundary goes beside a pressure field.
    std::string prescrv_file, prescrv_path;
    std::string wgrid_xyfile;
    std::string intpcoef_file;

    // ---- wind settings -------------------------------------------------------------
    float anemht = 10.0f;        // anemometer height of curve and gridded winds (m)
    float windfac = 1.0f;        // wind factor of curve and gridded winds
    float dragfac = 0.4f;        // numerator of the drag law
    float patm_amb = 101325.0f;  // ambient atmospheric pressure (Pa)
    int wind_out_list = 0;       // output-times list of the meteorological output group

    // ---- uniform wind from curves -------------------------------------------------
    int nwndcrv = 0, wndcrv_idx = 1;
    vec1<float> wndcrv_t, wndcrv_x, wndcrv_y;
    int nprescrv = 0, prescrv_idx = 1;
    vec1<float> prescrv_t, prescrv_p;

    // ---- stations ------------------------------------------------------------------------
    int nmetsta = 0;
    std::vector<met_station> metsta;
    mat1<float> metsta_wt;  // (station k, cell i): normalised inverse-distance weight

    // ---- gridded files -------------------------------------------------------------
    int wndtype = 0;  // 0 Oceanweather, 1 Blended Sea Winds, 3 fleet, 6 single, 7 stress single
    bool wgrid_xy_on = false;
    bool wgrid_out = false;
    std::string wgrid_outfile = "wind_grid.xyz";
    int wnd_unit = 445, wgrid_xyunit = 614, pres_unit = 115;
    int wgrid_ni = 0, wgrid_nj = 0;
    float wgrid_y0 = 0.0f, wgrid_x0 = 0.0f, wgrid_dy = 0.0f, wgrid_dx = 0.0f;
    float wnd_dt = 0.0f;  // h
    // times of the bracketing records (h): before the first record of a
    // file, the run's start
    float wnd_t1 = 0.0f, wnd_t2 = 0.0f, pres_t1 = 0.0f, pres_t2 = 0.0f;
    proj_record wnd_proj;
    // A projection block of the met cards gave wnd_proj; without one a wind
    // grid of the cards (fleet, single and stress files) lies in the flow
    // grid's projection.
    bool wnd_proj_given = false;
    float vel_undef = -9999.0f, vel_min = -100.0f, vel_max = 100.0f, vel_default = 0.0f;
    // Valid winds and pressures lie from min to max, both ends included. The
    // pressures (Pa) span every pressure seen at sea level, the lows of the
    // deepest storms (870 hPa) included.
    float pres_undef = -9999.0f, pres_min = 85000.0f, pres_max = 110000.0f, pres_default = -9999.0f;
    bool pres_range_warned = false;  // pressures outside the valid range were named
    bool vel_range_warned = false;   // winds outside the valid range were named
    int wnd_smooth = 0;
    int pres_smooth = 5;
    met_stream wnd_stream, pres_stream;         // the open wind (single, fleet) and pressure files
    std::string bsw_folder, bsw_prefix = "uv";  // daily Blended Sea Winds files: folder + prefix + YYYYMMDD
    mat1<float> wgrid_x, wgrid_y;               // (wgrid_ni, wgrid_nj) wind-grid points, flow projection
    mat1<int> wgrid_cell;                   // (2, ncells_total) row and column of the holding quadrilateral
    mat1<float> wgrid_wt;                   // (4, ncells_total) weights of (r,k), (r+1,k), (r,k+1), (r+1,k+1)
    int wgrid_outside = 0;                  // active cells outside the wind grid
    std::vector<int> wgrid_ghosts_off;      // ghost cells outside the wind grid
    mat1<float> wgrid_u, wgrid_v, wgrid_p;  // the last record read, on the wind grid
    vec1<float> wndx_prev, wndy_prev, wndx_next, wndy_next;  // wind (stress) of the bracketing records
    vec1<float> patm_prev, patm_next;                        // pressure of the bracketing records (Pa)
    // The pressure's departure from the ambient pressure, of the bracketing
    // records and of the time (Pa), from which the gradient is taken (sized
    // where a pressure field is read).
    vec1<float> patm_dep_prev, patm_dep_next, patm_dep;
    smooth_work smooth_scratch;  // scratch of the field smoothing

    // ---- precipitation and evaporation (m/h) -----------------------------------
    std::string rainevap_file, rain_file, evap_file;
    std::string precip_curve_card;  // card of the last curve file named
};

}  // namespace qel
