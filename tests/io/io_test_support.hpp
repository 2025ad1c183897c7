#pragma once
// Helpers shared by the input-reader tests: a temporary folder per test, text
// files written into it, the message a call ended the run with, and the
// lines the diagnostic log gained.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qel::iotest {

// A fresh folder, removed when the object goes.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return dir_; }
    // Writes text to a file of that name in the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const;
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// The message lines a call ended the run with ("ERROR: ..." lines joined by
// newlines), or "no error" when it returned.
std::string fatal_text(const std::function<void()>& f);

// The lines written to the diagnostic log while f ran.
std::vector<std::string> logged_lines(const std::function<void()>& f);

// Splits a text into its lines.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace qel::iotest
