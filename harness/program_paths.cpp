// The build's own paths, the data files copied from the source tree, and the PATH search.
#include "program_paths.h"

#include "data_files.h"
#include "temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <sstream>

namespace harness {

namespace fs = std::filesystem;

fs::path sourceDir() { return HARNESS_SOURCE_DIR; }
fs::path buildDir() { return HARNESS_BINARY_DIR; }
fs::path programPath(const std::string& name) { return buildDir() / name; }

void TempDir::copyData() const
{
    for (const char* file : dataFiles) write(file, readFile(sourceDir() / file));
}

fs::path installedProgram(const std::string& name)
{
    const char* path = getenv("PATH");
    // An unset PATH is searched as an empty list, so the answer is then the empty path.
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        // The first match in PATH order wins; a file without execute permission is passed over and
        // the search goes on.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace harness
