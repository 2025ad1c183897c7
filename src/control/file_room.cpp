#include "control/file_room.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qel {

std::string file_room_take(const std::string& file, std::uintmax_t bytes) {
    if (bytes == 0) return {};
    struct stat st {};
    const bool existed = ::stat(file.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) return {};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL), 0644);
    if (fd < 0) return existed || errno == EEXIST ? std::string() : std::strerror(errno);
    const off_t size = existed ? st.st_size : 0;
    const int err = ::posix_fallocate(fd, size, static_cast<off_t>(bytes));
    // Refused: the file keeps its size (a part taken before the refusal is
    // given back).
    if (err != 0 && existed) (void)::ftruncate(fd, size);
    ::close(fd);
    if (!existed) ::unlink(file.c_str());
    // A file system that takes no room ahead (EOPNOTSUPP, EINVAL) leaves the
    // write to report what fails.
    if (err == ENOSPC || err == EFBIG || err == EDQUOT) return std::strerror(err);
    return {};
}

}  // namespace qel
