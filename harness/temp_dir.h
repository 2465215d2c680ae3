// A fresh private folder for a run's files, in this process's scratch folder (scratch.h),
// and whole-file reads of what a run left.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

// Removed with everything in it when this goes away, whatever modes a test left in it.
class TempDir {
public:
    explicit TempDir(const char* prefix = "work-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    // Copies the programs' data files from the source tree (with its place, program_paths.cpp).
    void copyData() const;
    // Writes a file, making the folders it needs; what is made is open for all to read.
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;

private:
    std::filesystem::path dir;
};

std::string readFile(const std::filesystem::path& path);

} // namespace harness
