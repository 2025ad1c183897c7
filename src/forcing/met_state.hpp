#pragma once
// Meteorological forcing of the flow: the switches of the wind, pressure and
// precipitation sources and the fields the flow step reads. Every switch is
// off by default: no wind stress, no atmospheric-pressure gradient and no
// precipitation or evaporation. The per-cell fields stay empty until their
// source is switched on. Plain record: no out-of-line code.
#include "control/array1.hpp"

namespace qel {

struct met_state {
    // ---- sources ------------------------------------------------------------
    int wndframe = 0;            // 0 Eulerian, 1 Lagrangian wind reference frame
    bool wnd_curve_on = false;   // uniform wind from curves
    bool pres_curve_on = false;  // atmospheric pressure from a curve
    bool wndfld_on = false;      // gridded wind field
    bool presfld_on = false;     // gridded atmospheric-pressure field
    bool metsta_on = false;      // meteorological stations
    bool precip_on = false;      // precipitation or evaporation given

    // ---- uniform wind ---------------------------------------------------------
    float wndx = 0.0f, wndy = 0.0f;                    // wind (m/s)
    float tauwindx_unif = 0.0f, tauwindy_unif = 0.0f;  // kinematic stress, ramp included (m^2/s^2)

    // ---- precipitation and evaporation (m/h) -----------------------------------
    float rain_rate = 0.0f;
    float evap_rate = 0.0f;

    // ---- per-cell fields (ncells_total), empty while their source is off -------
    vec1<float> wndx_cell, wndy_cell;  // wind at the cells (m/s)
    vec1<float> tauwindx, tauwindy;    // kinematic wind stress (m^2/s^2)
    vec1<float> pressatm;              // atmospheric pressure (Pa)
    vec1<float> dpatmx, dpatmy;        // atmospheric-pressure gradient (Pa/m)
    vec1<float> wndcoef;               // Lagrangian wind-stress coefficient (m^3/s)
};

}  // namespace qel
