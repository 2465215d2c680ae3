// Where the sources, the built programs and installed ones are, and scratch folders for a
// run's files.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

// Paths fixed at build time.
std::filesystem::path sourceDir();
std::filesystem::path programPath(const std::string& name); // an executable of the build tree

// An installed program, found on PATH as a shell finds it; empty if there is none.
std::filesystem::path installedProgram(const std::string& name);

// Modes of what the program under test is given, set explicitly: the tests may run it as
// another user, whom a umask such as 077 would otherwise leave them closed to.
constexpr std::filesystem::perms openForAll = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec; // 755: folders and programs
constexpr std::filesystem::perms readableByAll = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read; // 644: data files

// A fresh private directory in this process's scratch folder (scratch.h), removed with
// everything in it when this goes away, whatever modes a test left in it.
class TempDir {
public:
    explicit TempDir(const char* prefix = "work-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    // Copies the programs' data files from the source tree.
    void copyData() const;
    // Writes a file, making the folders it needs; what is made is open for all to read.
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;

private:
    std::filesystem::path dir;
};

std::string readFile(const std::filesystem::path& path);

} // namespace harness
