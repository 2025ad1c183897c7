#pragma once
// Tables of the suspended-load correction factor: the depth-integrated
// suspended flux divided by the depth-mean current times the depth-integrated
// concentration, for a logarithmic current profile. The factor depends on
// the relative roughness x = z0/h and on the shape of the concentration
// profile: y = h ws/eps for the exponential profile, the Rouse number
// R = ws/(kappa u*) for the Rouse profile. One table over (x, y) is built,
// for the profile that btk_method selects (1 exponential, 2 Rouse).
//
// Axes: x = i 1e-4, i = 1..120; exponential y = 0.01 + (j-1) 1.01 and Rouse
// R = 0.001 + (j-1) 0.05, j = 1..100. Entries lie in [0.492, 1] for the
// exponential set and in [0.414, 1] for the Rouse set.
//
// Look-ups interpolate bilinearly inside the table; outside an axis they hold
// the end entry, so that any x and y, NaN included, give a factor within the
// table's range.
#include "control/array1.hpp"

namespace qel {

struct btk_tables {
    int btk_nx = 0;       // nodes on the relative-roughness axis
    float btk_x0 = 0.0f;  // x of node 1
    float btk_dx = 0.0f;  // node spacing
    int btk_ny_exp = 0;   // nodes of the exponential-profile axis (0: not built)
    float btk_y0_exp = 0.0f;
    float btk_dy_exp = 0.0f;
    int btk_ny_rouse = 0;  // nodes of the Rouse-number axis (0: not built)
    float btk_y0_rouse = 0.0f;
    float btk_dy_rouse = 0.0f;
    mat1<float> beta_tab;  // (x node, y node), x fastest
};

// Builds the table of the profile btk_method selects: 1 exponential,
// otherwise Rouse. Called once, when btk_method is 1 or 2.
void btk_tables_init(int btk_method, btk_tables& t);

// The factor at relative roughness x and exponential-profile parameter y
// (tables built with btk_method 1).
float btk_table_exp(const btk_tables& t, float x, float y);

// The factor at relative roughness x and Rouse number r (tables built with
// btk_method 2).
float btk_table_rouse(const btk_tables& t, float x, float r);

// The same with the position of x found once for the look-ups of a cell.
struct btk_xpos {
    int i = 1;        // the node below x
    float fp = 0.0f;  // the fraction of the way to the next node
};
btk_xpos btk_table_x(const btk_tables& t, float x);
float btk_table_exp(const btk_tables& t, const btk_xpos& xp, float y);
float btk_table_rouse(const btk_tables& t, const btk_xpos& xp, float r);

}  // namespace qel
