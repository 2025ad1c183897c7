#pragma once
// A scratch folder for a benchmark's run: made empty under the system's
// temporary folder (named after the benchmark and the process), the working
// folder while the object lives, and removed with everything in it after.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class scratch_folder {
public:
    explicit scratch_folder(const std::string& stem) {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / (stem + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_, saved_;
};
