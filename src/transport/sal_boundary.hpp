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
#include <string_view>

#include "boundary/bnd_state.hpp"
#include "control/array1.hpp"
#include "io/hotstart_state.hpp"
#include "transport/salinity_cards.hpp"

namespace qel {

// Builds sp.salbnd afresh from the boundary strings: kinds 1 to 10 in order,
// each kind in record order, itime 1. Records made by card-level blocks are
// replaced. Fatal: a string whose group holds no "Sal_Times" (also an ASCII
// boundary-ID file or a mesh node string): "Salinity must be specified at
// <kind> boundary conditions", naming the string, the file and the group
// and how to give the series; a bad series (see sal_bnd_read).
void sal_bnd_init(const bnd_state& bs, sal_params& sp);

// Which boundary string a salinity boundary is made from, for messages: the
// kind's name ("flux", "multi-wse", ...), the string's place among the
// strings of its kind and whether it is a node string.
struct sal_bnd_string {
    std::string_view kind;
    int number = 0;
    bool node_string = false;
};

// Fills record count + 1 of sp.salbnd with the series of the string at
// `path` in `file` and copies of its cells and faces; count + 1. Fatal, naming
// the file, the path and the counts: no "Sal_Times"; a "Salinity" of another
// length; a read that fails; times that do not increase strictly.
void sal_bnd_read(const std::string& file, const std::string& path, int ncells, const vec1<int>& cells,
                  const vec1<int>& faces, int& count, sal_params& sp, const sal_bnd_string& which = {});

// Every salinity series against the run, from start_hrs to end_hrs (the
// run's start as a hot start moved it): one that starts after the start or
// ends before the end is named in a warning, as the boundaries' other
// series are:
//   "Boundary series does not cover the run: <file>, path <path>"
//   "  Salinity of <kind> boundary <n>"
//   "  Series (hrs): <first> to <last>, run (hrs): <start> to <end>"
//   "  Before its first time its first value is held, after its last time its last value"
void sal_bnd_coverage(const bnd_state& bs, const sal_params& sp, float start_hrs, float end_hrs);

// Every boundary with a series takes its value at time t (h), linear between
// entries. Before the first time the first value holds, after the last time
// the last; a single entry is a constant. The index only moves forward.
void sal_bnd_tindex(float t, sal_params& sp);

// sal0 of every boundary cell := sal of that cell.
void sal_bnd_start(const vec1<float>& sal, sal_params& sp);

// The start salinity sal0 of every salinity boundary as arrays of a hot
// start's running state, named "salbnd_<b>_sal0", so that a restarted run
// feeds its boundaries the inflow salinity of the run it continues.
void sal_bnd_restart_arrays(sal_params& sp, state_list& l);

}  // namespace qel
