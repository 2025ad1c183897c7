#pragma once
// Sediment state per cell and size class. Plain record: allocated by the
// sediment initialisation when sediment transport is on, empty otherwise.
// Per-class arrays are (ncells_total, nsed), cell index first; the bed
// composition pbk is (ncells_total, nsed, layer) stored as one mat1 per
// layer.
#include <vector>

#include "control/array1.hpp"

namespace qel {

struct sed_state {
    vec1<float> zb1;                  // bed elevation of the previous step (m)
    vec1<float> alphat;               // adaptation coefficient
    vec1<float> dzb;                  // bed change (m)
    vec1<float> wsfall;               // fall velocity of each class (m/s)
    mat1<float> dzbk;                 // bed change per class (m)
    mat1<float> Sb;                   // bed-slope terms
    mat1<float> varsigma;             // hiding and exposure factors
    mat1<float> CtstarP;              // potential transport capacities
    mat1<float> Ctkstar;              // transport capacities
    mat1<float> Ctk, Ctk1, Ctk2;      // concentrations now, previous, second previous
    mat1<float> btk, btk1, btk2;      // total-load correction factors now, previous, second previous
    mat1<float> rsk;                  // suspended fractions
    std::vector<mat1<float>> pbk;     // fractions of each bed layer, pbk[layer - 1](cell, class)
    mat1<float> pbk1;                 // mixing-layer fractions of the previous step
    mat1<float> db, db1;              // bed-layer thickness (cell, layer) now and before (m)
    vec1<float> d50, d90;             // grain sizes per cell (m)
};

}  // namespace qel
