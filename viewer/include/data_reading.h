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

// What is left of a file that openDataFile opened, read up to `limit` bytes: a file that
// grows while it is read, or yields more than its size said, is never taken in whole. Past
// the limit the content is empty and the stream fails, throwing if it is set to throw on
// failbit, just as when the file cannot be opened. A stream that is not open yields nothing;
// an error while reading (as a directory gives) ends what the file yields, and fails nothing.
std::string readDataFile(std::ifstream& file, std::uintmax_t limit = dataFileSizeLimit);

// The file's whole content, opened by openDataFile and read by the function above; empty if
// it cannot be read or holds more than dataFileSizeLimit bytes after all.
std::string readDataFile(const char* path);
