#pragma once
// The meteorological forcing as the flow step, the open boundaries and the
// output read it: the switches, the uniform curve values and the per-cell
// fields (active cells, then ghost cells). Plain record kept with the flow
// records; the forcing module fills it (met_state derives from it) and holds
// everything else: cards, series, wind grids, stations and readers.
#include "control/array1.hpp"

namespace qel {

struct met_fields {
    // ---- settings and sources ------------------------------------------------------
    int wndframe = 0;            // 0 Eulerian, 1 Lagrangian wind reference frame
    float rhoa_rhow = 0.0012f;   // air over water density
    bool wnd_curve_on = false;   // uniform wind from curves
    bool pres_curve_on = false;  // atmospheric pressure from a curve
    bool wndfld_on = false;      // gridded wind field
    bool presfld_on = false;     // gridded atmospheric-pressure field
    bool metsta_on = false;      // meteorological stations
    bool precip_on = false;      // precipitation or evaporation given

    // ---- uniform values of the current step ---------------------------------------
    float wndx = 0.0f, wndy = 0.0f;    // wind (m/s, grid axes)
    float tauwx = 0.0f, tauwy = 0.0f;  // kinematic stress, ramp included (m^2/s^2)
    float ib_offset = 0.0f;  // inverse-barometer rise of the current step (m)
    float rain_rate = 0.0f;  // precipitation (m/h)
    float evap_rate = 0.0f;  // evaporation (m/h)

    // ---- per-cell fields (ncells_total), empty while their source is off -------
    vec1<float> wndvelx, wndvely;    // wind at the cells (m/s)
    vec1<float> tauwindx, tauwindy;  // kinematic wind stress (m^2/s^2)
    vec1<float> pressatm;            // atmospheric pressure (Pa)
    vec1<float> dpatmx, dpatmy;      // atmospheric-pressure gradient (Pa/m)
    vec1<float> wndcoef;             // Lagrangian wind-stress coefficient (m^3/s)
};

}  // namespace qel
