#pragma once
// The cartographic package (GCTP, Debian's libgctp) for coordinates on the
// NAD27 datum (Clarke 1866 ellipsoid).
//
// A point goes through the package's driver gctp() with the records'
// system, zone and unit codes. Two things are done for the package:
// - a state-plane record is passed as its zone's own projection
//   (transverse Mercator, Lambert conformal conic or Hotine oblique
//   Mercator) with the zone's NAD27 parameters, because the package's
//   state-plane parameter files are not installed;
// - codes that the package numbers differently are translated: the system
//   21 (space oblique Mercator) is the package's 22, and the unit codes
//   5 (US survey feet) and 6 (international feet) are the package's
//   1 and 5.
// The package prints its projection-parameter listing and its own error
// messages on the console.
#include "grid/proj_record.hpp"

namespace qel {

// Converts one point; 0 on success, otherwise the package's error flag, or
// -1 for a system outside 0..21 (LOCAL) or a state-plane zone without NAD27
// parameters (after the console line " IMPROPER STATE ZONE CODE-" and the
// code); the outputs are then not set.
long gctp_convert_point(double x, double y, const proj_record& from, const proj_record& to, double& xout,
                        double& yout);

// Packed degrees-minutes-seconds (DDDMMMSSS.SS) of an angle in degrees,
// the package's form of angular parameters.
double gctp_packed_dms(double degrees);

}  // namespace qel
