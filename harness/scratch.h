// The one folder per process that every scratch folder of the harness lives in, and its
// removal however the process ends: normally, failed, interrupted, crashed or killed.
#pragma once

#include <filesystem>

namespace harness {

// Made on first use in $TMPDIR, or in /tmp where TMPDIR is unset or names no folder we can
// make one in (as the compiler falls back); when running as root, also where $TMPDIR is closed
// to other users, since the tests hand folders to user nobody. Mode 711: others may enter a
// folder handed to them but not list ours. Removed at a normal exit; after any other end a
// guardian process removes it, and the next run removes what a run killed along with its
// guardian left. Throws, with one line naming the folders tried and what /tmp needs, if it
// cannot be made.
const std::filesystem::path& scratchRoot();

// Removes a folder and everything in it, giving our own folders back the owner's rights
// first: tests make folders read-only or unreadable.
void removeTree(const std::filesystem::path& folder);

} // namespace harness
