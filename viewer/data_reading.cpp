// Data files are checked before they are opened (opening is where a FIFO blocks), and read no
// further than the size limit, whatever the check found.
#include "data_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <ios>
#include <streambuf>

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

// Read through the stream's buffer, which leaves the stream's state alone: reaching the end
// fails a stream's own read, and the shader's streams throw on failbit.
std::string readDataFile(std::ifstream& file, std::uintmax_t limit)
{
    std::string content;
    if (!file.is_open()) return content;
    std::streambuf& buffer = *file.rdbuf();
    // Room for what the file holds by now, if that is within the limit, so that a large file
    // is not copied as it comes in. (A directory's end is no size: on ext4 it is the largest
    // offset there is.)
    const std::streamoff start = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (start >= 0) {
        const std::streamoff end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
        buffer.pubseekpos(start, std::ios::in);
        if (end > start && static_cast<std::uintmax_t>(end - start) <= limit)
            content.reserve(static_cast<std::size_t>(end - start));
    }
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        std::streamsize got = 0;
        try {
            got = buffer.sgetn(chunk.data(), chunk.size());
        } catch (const std::ios_base::failure&) {
            got = 0; // the buffer's report of a failed read: the content ends here
        }
        if (got <= 0) return content;
        if (static_cast<std::uintmax_t>(got) > limit - content.size()) {
            file.setstate(std::ios::failbit);
            return {};
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

std::string readDataFile(const char* path)
{
    std::ifstream file;
    openDataFile(file, path);
    return readDataFile(file);
}
