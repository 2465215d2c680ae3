// Scratch folders for a run's files and their modes, and whole-file reads.
#include "temp_dir.h"

#include "file_modes.h"
#include "scratch.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {

namespace fs = std::filesystem;

namespace {

// Makes the folders of `relative` under `top` that are missing, open for all.
void makeFolders(const fs::path& top, const fs::path& relative)
{
    fs::path folder = top;
    for (const fs::path& part : relative) {
        folder /= part;
        // create_directory is true only for a folder it has just made, so one that exists keeps
        // the mode a test gave it. The mode is set afterwards because the umask cuts the one mkdir
        // uses.
        if (fs::create_directory(folder)) fs::permissions(folder, openForAll);
    }
}

} // namespace

TempDir::TempDir(const char* prefix)
{
    // mkdtemp makes it mode 700.
    std::string pattern = (scratchRoot() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder in " + scratchRoot().string() + ": " + std::strerror(errno));
    dir = pattern;
}

TempDir::~TempDir() { removeTree(dir); }

void TempDir::write(const std::string& relative, const std::string& content) const
{
    const fs::path target = dir / relative;
    makeFolders(dir, fs::path(relative).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the content is written
    // out before the mode changes.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << content;
    fs::permissions(target, readableByAll);
}

void TempDir::remove(const std::string& relative) const { fs::remove_all(dir / relative); }

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Reads to the end instead of asking for the size, which /proc files give as 0. A file that
    // cannot be opened gives an empty string, which processStat relies on for a process that has
    // gone.
    text << in.rdbuf();
    return text.str();
}

} // namespace harness
