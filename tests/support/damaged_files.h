// Data files damaged in a test's working directory, for the runs of the real program on
// them and the tests of their reading: each kind of damage, random bytes to fill a file
// with, and what this machine's standard library says when a file cannot be opened.
#pragma once

#include "harness.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testSupport {

// What this machine's standard library says when an ifstream set to throw cannot open a
// file (libstdc++: "basic_ios::clear: iostream error").
std::string openFailureText();

using Damage = std::function<void(const harness::TempDir&)>;

// The working directory's file or folder `relative` taken away.
Damage fileRemoved(const std::string& relative);

// The working directory's file `relative` written with `content`, made when the case runs.
Damage fileWritten(const std::string& relative, std::function<std::string()> content);

// The working directory's file `relative` replaced by a FIFO that nobody writes to: opening
// it to read waits for a writer.
Damage fifo(const std::string& relative);

// The working directory's file `relative` replaced by a symlink to `target`.
Damage symlinkTo(const std::string& relative, const std::filesystem::path& target);

// The working directory's file `relative` replaced by `size` zero bytes, which take no room
// on the disk.
Damage sparseFile(const std::string& relative, std::uintmax_t size);

Damage together(const std::vector<Damage>& damages);

// `size` random bytes, the same in every run.
std::string garbage(std::size_t size);

} // namespace testSupport
