#pragma once
// Helpers of the boundary tests: a temporary folder per test with text files
// written into it, and the message a call ended the run with.
#include <filesystem>
#include <functional>
#include <string>

namespace qel::bndtest {

// A fresh folder, removed when the object goes.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    // Writes text to a file of that name in the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const;
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// The message lines a call ended the run with ("ERROR: ..." lines joined by
// newlines), or "no error" when it returned.
std::string fatal_text(const std::function<void()>& f);

}  // namespace qel::bndtest
