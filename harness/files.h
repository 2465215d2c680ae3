// Where the sources and the built programs are, and scratch folders for a test's files.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

// Paths fixed at build time.
std::filesystem::path sourceDir();
std::filesystem::path programPath(const std::string& name); // "cube_scene" or "cube_field"

// A fresh private directory under /tmp, removed with everything in it when this goes away.
class TempDir {
public:
    explicit TempDir(const char* prefix = "cubes-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    // Copies Shaders/ and test.png from the source tree.
    void copyData() const;
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;

private:
    std::filesystem::path dir;
};

std::string readFile(const std::filesystem::path& path);

} // namespace harness
