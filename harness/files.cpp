// Build-time paths, scratch folders and whole-file reads.
#include "files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace harness {

namespace fs = std::filesystem;

fs::path sourceDir() { return HARNESS_SOURCE_DIR; }
fs::path programPath(const std::string& name) { return fs::path(HARNESS_BINARY_DIR) / name; }

TempDir::TempDir(const char* prefix)
{
    // mkdtemp makes it mode 700.
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern holds the real name once it succeeds.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir()
{
    // Errors are ignored, as a destructor must not throw. The iterator enters a folder only on its
    // next step, after the loop body has opened that folder to its owner.
    std::error_code ignored;
    // Tests may leave unreadable files or directories behind; make them removable.
    for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

void TempDir::copyData() const
{
    // copy_file makes no folders. Files already there are overwritten, so a second call restores
    // changed data.
    fs::create_directories(dir / "Shaders");
    for (const char* file : {"Shaders/OG_V.glsl", "Shaders/OG_F.glsl", "test.png"})
        fs::copy_file(sourceDir() / file, dir / file, fs::copy_options::overwrite_existing);
}

void TempDir::write(const std::string& relative, const std::string& content) const
{
    const fs::path target = dir / relative;
    fs::create_directories(target.parent_path());
    // The temporary stream closes with this statement, so the content is written out before the
    // caller goes on.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
}

void TempDir::remove(const std::string& relative) const { fs::remove_all(dir / relative); }

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace harness
