// Opening and reading the data files. What is not a plain file (a FIFO, which would block the
// open until a writer comes, a device such as /dev/zero, which never ends, a file of /proc
// that says it is empty and is not) and a file larger than any shader or texture could be
// are turned away as if they could not be opened.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// No real shader or texture comes near it: a shader of 64 MiB is already far-fetched.
inline constexpr std::uintmax_t dataFileSizeLimit = std::uintmax_t{256} << 20;

// Opens `file` on `path` if it names (through any symlinks) a regular file of at most
// dataFileSizeLimit bytes that holds what its size says, or a directory, which opens and
// yields nothing, as it always has.
// Anything else fails the stream just as an open that finds no file does, throwing if the
// stream is set to throw on failbit.
void openDataFile(std::ifstream& file, const char* path);

// The file's whole content, read through openDataFile; empty if it cannot be read or is
// larger than the limit after all (a file that grows while it is read).
std::string readDataFile(const char* path);
