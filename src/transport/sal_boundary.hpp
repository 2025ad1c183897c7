#pragma once
// Salinity boundaries: one record for every open boundary string of every
// boundary kind, with the string's cells and outward faces and the salinity
// series "Sal_Times" (hours) and "Salinity" (ppt) of the string's group in
// its model-data boundary-ID file.
//
// The series is a change from the start salinity: the inflow salinity at a
// boundary face is the series value plus the salinity the boundary cell had
// at the start of the run (sal0), which the initialisation records and a
// hot start records again from the restored field.
#include <string>

#include "boundary/bnd_state.hpp"
#include "control/array1.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// Builds sp.salbnd afresh from the boundary strings: kinds 1 to 10 in order,
// each kind in record order, itime 1. Records made by card-level blocks are
// replaced. Fatal: a string whose group holds no "Sal_Times" (also an ASCII
// boundary-ID file or a mesh node string): "Salinity must be specified at
// multi-wse boundary conditions"; a bad series (see sal_bnd_read).
void sal_bnd_init(const bnd_state& bs, sal_params& sp);

// Fills record count + 1 of sp.salbnd with the series of the string at
// `path` in `file` and copies of its cells and faces; count + 1. Fatal, naming
// the file, the path and the counts: no "Sal_Times"; a "Salinity" of another
// length; a read that fails; times that do not increase strictly.
void sal_bnd_read(const std::string& file, const std::string& path, int ncells, const vec1<int>& cells,
                  const vec1<int>& faces, int& count, sal_params& sp);

// Every boundary with a series takes its value at time t (h), linear between
// entries. Before the first time the first value holds, after the last time
// the last; a single entry is a constant. The index only moves forward.
void sal_bnd_tindex(float t, sal_params& sp);

// sal0 of every boundary cell := sal of that cell.
void sal_bnd_start(const vec1<float>& sal, sal_params& sp);

}  // namespace qel
