// A scratch copy of what make run uses from the build folder: the programs, the headless
// runner, the display probe and the data files the build put beside them. make run's own
// code run on it leaves its files (the screenshot, its scratch folders) where no other
// test's run meets them.
#pragma once

#include "harness.h"

#include <filesystem>

namespace testSupport {

class BuildCopy {
public:
    BuildCopy();
    // Without symbolic links, as the runner finds its own folder.
    const std::filesystem::path& path() const { return dir; }

private:
    harness::TempDir copy{"build-"};
    std::filesystem::path dir;
};

} // namespace testSupport
