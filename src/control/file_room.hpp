#pragma once
// Room on disk made sure of before a write that must not fail half-way: a
// model-data file whose record is cut off by a full disk or the file-size
// limit no longer opens, with every record it held. Before the write, a
// probe beside the file takes the room the write may need, from the file's
// end on (posix_fallocate), and is removed again: a write that would not
// fit is refused while the file is still whole, and the file itself is not
// touched.
//
//   if (const std::string why = file_room_take(file, bytes); !why.empty())
//       diag_error("Could not write ...", "  File: " + file, "  " + why);
#include <cstdint>
#include <string>

namespace qel {

// Whether `bytes` more can be written at the end of `file` (a file not there
// yet counts as empty). Empty when there is room, else why not ("No space
// left on device", "File too large", ...); a file system that cannot take
// room ahead, or a probe that cannot be made, says nothing and leaves the
// write to report what fails.
std::string file_room_take(const std::string& file, std::uintmax_t bytes);

}  // namespace qel
