// Data files are checked before they are opened: opening is where a FIFO blocks.
#include "data_reading.h"

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <ios>

void openDataFile(std::ifstream& file, const char* path)
{
    struct stat status {};
    const bool openable = stat(path, &status) == 0 &&
                          (S_ISDIR(status.st_mode) ||
                           (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) <= dataFileSizeLimit));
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
