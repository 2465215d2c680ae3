// Data files are checked before they are opened: opening is where a FIFO blocks.
#include "data_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <ios>

namespace {

// Whether a regular file that says it is empty is. Files of the proc file system all say
// so, whatever they yield: /proc/self/pagemap yields gigabytes, /proc/kmsg waits for the
// kernel's next message (the open and the read here do not wait).
bool reallyEmpty(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return true; // the open of the stream fails as well
    char byte = 0;
    const bool empty = read(descriptor, &byte, 1) == 0;
    close(descriptor);
    return empty;
}

} // namespace

void openDataFile(std::ifstream& file, const char* path)
{
    struct stat status = {};
    const bool openable =
        stat(path, &status) == 0 &&
        (S_ISDIR(status.st_mode) ||
         (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) <= dataFileSizeLimit &&
          (status.st_size > 0 || reallyEmpty(path))));
    if (openable)
        file.open(path);
    else
        file.setstate(std::ios::failbit); // what a failed open does, down to the exception's text
}

std::string readDataFile(const char* path)
{
    std::ifstream file;
    openDataFile(file, path);
    std::string content;
    std::array<char, 1 << 16> chunk{};
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        content.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (content.size() > dataFileSizeLimit) return {};
    }
    return content;
}
