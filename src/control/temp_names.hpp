#pragma once
// The temporary names files are written under before they are renamed over
// their own names. A temporary file lies beside its target (a rename stays
// within one file system) and carries the id of the process that writes it,
// so two runs started in one folder never write into, or rename away, each
// other's temporary file.
#include <filesystem>
#include <string>
#include <string_view>

namespace qel {

// "<file>.<process id>.<kind>".
std::string temp_name_beside(const std::string& file, std::string_view kind = "tmp");
std::filesystem::path temp_name_beside(const std::filesystem::path& file, std::string_view kind = "tmp");

// Removes the temporary files of `file` of that kind left by a run stopped
// while it wrote them ("<file>.<id>.<kind>" whose process is gone), and this
// process's own. The temporary file of a run still going stays.
void remove_stale_temps(const std::string& file, std::string_view kind);

}  // namespace qel
