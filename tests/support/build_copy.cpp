// The copy, made from the build folder's own files rather than the source tree's.
#include "build_copy.h"

#include "data_files.h"

#include <string>

namespace testSupport {

namespace fs = std::filesystem;

BuildCopy::BuildCopy() : dir(fs::canonical(copy.path()))
{
    const fs::path build = harness::buildDir();
    for (const char* program : {"cube_scene", "cube_field", "headless_run", "display_probe"})
        fs::copy_file(build / program, dir / program);
    for (const char* file : dataFiles) {
        fs::create_directories((dir / file).parent_path());
        fs::copy_file(build / file, dir / file);
    }
}

} // namespace testSupport
