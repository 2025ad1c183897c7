#pragma once
// Room on disk taken before a write that must not fail half-way: a
// model-data file whose record is cut off by a full disk or the file-size
// limit no longer opens, with every record it held. The room is taken from
// the file system (posix_fallocate) before the write begins, so that a
// write that would not fit is refused while the file is still whole.
//
//   if (const std::string why = file_room_take(file, bytes); !why.empty())
//       diag_error("Could not write ...", "  File: " + file, "  " + why);
#include <cstdint>
#include <string>

namespace qel {

// Takes room for `bytes` more beyond the end of `file`; the file grows by
// them (a model-data file's writer gives back what its record does not use
// when it closes the file). For a file not there yet, whether a new file of
// that size can be written (nothing is left behind). Empty when there is
// room, else why not ("No space left on device", "File too large", ...);
// a file system that cannot take room ahead says nothing.
std::string file_room_take(const std::string& file, std::uintmax_t bytes);

}  // namespace qel
