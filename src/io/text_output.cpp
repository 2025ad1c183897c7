/*
 * Puts text into files either by replacing the whole file or by adding to its end. Replacement
 * goes through a temporary file that is renamed over the target once written. Appending works on a
 * file descriptor, opened for one record or kept open by the appender, and both ways share one
 * loop that writes the text whole.
 */
#include "io/text_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "control/messages.hpp"
#include "control/own_files.hpp"
#include "control/temp_names.hpp"

namespace qel {

void text_file_replace(const std::string& file, std::string_view text) {
    namespace fs = std::filesystem;
    const fs::path target(file);
    const fs::path tmp = temp_file_made(target);
    temp_file_held held(tmp.string());
    {
        std::ofstream out(temp_file_path(tmp.string()), std::ios::binary | std::ios::trunc);
        if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed before the last test, because a full disk may show only when the buffered bytes
        // go out.
        if (out) out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            diag_error("Could not write file: ", file);
        }
    }
    std::error_code ec;
    // Must come before the rename, after which the temporary name no longer exists.
    own_file_becomes(file, tmp.string());
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        diag_error("Could not write file: ", file, "  " + ec.message());
    }
    // Given up only now: until the rename has succeeded the temporary file is still held.
    held.release();
}

namespace {

// Writes all of `text` through `fd`.
bool write_whole(int fd, std::string_view text) {
    // One call may take only part of the text: of 100 bytes it may write 60, and the next pass
    // sends the other 40. An interrupted call is repeated.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

void text_file_append(const std::string& file, std::string_view text) {
    const int fd = own_file_open(file, O_WRONLY | O_APPEND | O_CREAT);
    struct stat st {};
    const off_t size = fd >= 0 && ::fstat(fd, &st) == 0 ? st.st_size : 0;
    if (fd < 0 || !write_whole(fd, text)) {
        // A record cut off (a full disk, the file-size limit) goes: the file
        // ends with the last whole record.
        if (fd >= 0) (void)::ftruncate(fd, size);
        if (fd >= 0) ::close(fd);
        diag_error("Could not write file: ", file, "  The file keeps the records written before");
    }
    // Some systems report a failed write only at the close, so its result counts too.
    if (::close(fd) != 0)
        diag_error("Could not write file: ", file, "  The file keeps the records written before");
}

text_file_appender::text_file_appender(const std::string& file)
    : fd_(own_file_open(file, O_WRONLY | O_APPEND | O_CREAT)) {}

text_file_appender& text_file_appender::operator=(text_file_appender&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed before the other is taken over, or it would leak.
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

bool text_file_appender::write(std::string_view text) {
    return fd_ >= 0 && write_whole(fd_, text);
}

void text_file_appender::close() {
    if (fd_ >= 0) ::close(fd_);
    // Marked closed, so a second call or the destructor does nothing more.
    fd_ = -1;
}

}  // namespace qel
