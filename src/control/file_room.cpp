#include "control/file_room.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "control/temp_names.hpp"

namespace qel {

std::string file_room_take(const std::string& file, std::uintmax_t bytes) {
    if (bytes == 0) return {};
    struct stat st {};
    const bool existed = ::stat(file.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) return {};
    const off_t size = existed ? st.st_size : 0;
    // The probe holds the blocks of [size, size + bytes) only: as much disk
    // as the write takes, and as far as the file-size limit counts. It is
    // named after the file the user asked for, also when the write goes
    // into a temporary file of it (the probes a run stopped by kill -9 left
    // go when the run first names one: temp_name_beside).
    const std::string probe = temp_file_made(temp_file_target(file), "room");
    const temp_file_held held(probe);  // (made empty and recorded here)
    const int fd = temp_file_open(probe, O_WRONLY);
    if (fd < 0) return {};
    const int err = ::posix_fallocate(fd, size, static_cast<off_t>(bytes));
    ::close(fd);
    ::unlink(probe.c_str());
    if (err == ENOSPC || err == EFBIG || err == EDQUOT) return std::strerror(err);
    return {};
}

}  // namespace qel
