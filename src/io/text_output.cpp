#include "io/text_output.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "control/messages.hpp"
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
        if (out) out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(tmp, ignored);
            diag_error("Could not write file: ", file);
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        diag_error("Could not write file: ", file, "  " + ec.message());
    }
    held.release();
}

void text_file_append(const std::string& file, std::string_view text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::uintmax_t size = fs::exists(file, ec) ? fs::file_size(file, ec) : 0;
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out) out.flush();
    if (!out) {
        // A record cut off (a full disk, the file-size limit) goes: the file
        // ends with the last whole record.
        out.close();
        if (!ec && fs::exists(file, ec)) fs::resize_file(file, size, ec);
        diag_error("Could not write file: ", file, "  The file keeps the records written before");
    }
}

}  // namespace qel
