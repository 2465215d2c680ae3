// Where the programs are: the source and build trees, fixed at build time, and installed
// programs, found on PATH.
#pragma once

#include <filesystem>
#include <string>

namespace harness {

std::filesystem::path sourceDir();
std::filesystem::path buildDir(); // the build tree's top, where the programs and their data files are
std::filesystem::path programPath(const std::string& name); // an executable of the build tree

// An installed program, found on PATH as a shell finds it; empty if there is none.
std::filesystem::path installedProgram(const std::string& name);

} // namespace harness
