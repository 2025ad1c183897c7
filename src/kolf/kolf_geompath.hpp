#pragma once
// Geometric paths: the tracks of a set of moving points. A "GEOMETRIC
// PATHS" group holds "Guid", the compression and null value, the saved
// "Times" and "Locations" (T x P x d, the null value where a path has no
// position), and the running minimum and maximum of each coordinate.
// Time and path numbers are 1-based.
#include <hdf5.h>

#include "kolf/kolf_types.hpp"

namespace qel {

// Creates the group (group := it, left open) with "Guid",
// "GeompathCompression" and "GeompathNullvalue"; the status of the last write.
[[nodiscard]] int koCreateGeomPathGroup(hid_t loc, const char* path, const char* guid, int compression,
                                        hid_t& group, double nullValue);
// Saves one time: numPaths x dimension positions, path by path. Paths may
// be added from one time to the next, never removed, and the dimension
// stays that of the first save. A save that is refused changes nothing.
[[nodiscard]] int koWriteParticleTimestep(hid_t group, int dimension, double time, int numPaths,
                                          const double* locations);
[[nodiscard]] int koGetGeomPathNullValue(hid_t group, double& value);
[[nodiscard]] int koGetNumParticles(hid_t group, int& numPaths);
[[nodiscard]] int koGetNumGeomPathTimes(hid_t group, int& numTimes);
[[nodiscard]] int koGetParticleDimension(hid_t group, int& dimension);
[[nodiscard]] int koReadGeomPathTimes(hid_t group, int numTimes, double* times);
// count consecutive paths from firstPath at one time: count x d values.
[[nodiscard]] int koReadParticleLocsAtTime(hid_t group, int timeIndex, int firstPath, int count,
                                           double* buffer);
// One path at count consecutive times from firstTime: count x d values.
[[nodiscard]] int koReadPartLocsAtIndex(hid_t group, int pathIndex, int firstTime, int count, double* buffer);
// The n listed paths at count times from firstTime, in the file's order
// (time by time, paths by increasing number, each path once); the buffer
// holds n x count x d values.
[[nodiscard]] int koReadParticleLocsAtIdx(hid_t group, int n, const int* pathIndices, int firstTime,
                                          int count, double* buffer);

}  // namespace qel
