// libFuzzer target for what the programs make of their data files. Each input becomes a file
// of the kind its first byte picks (most often a regular file holding the rest; or a FIFO
// with no writer, a symlink to /dev/zero, a directory, no file, a file over the size limit,
// a symlink to /proc/self/pagemap, which says it is empty and yields gigabytes),
// which is then read as the shader reads its sources (openDataFile on a stream set to throw,
// its buffer copied whole) and as the texture is read (readDataFile) and decoded
// (decodePicture). Each read must end as the kind of file calls for; the sanitizers and the
// fuzzer's time and memory limits judge the rest.
#include "data_reading.h"
#include "picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A picture of up to 256 Ki pixels decodes in milliseconds here; one of the programs' limit
// of 64 Mi pixels, which a small file can claim, takes seconds under the sanitizers. The
// decoders run the same code at either size.
constexpr std::size_t pixelLimit = std::size_t{1} << 18;

// Where the sum of a picture's bytes goes, so that reading them is not left out.
volatile unsigned pixelSum = 0;

enum Kind : std::uint8_t { regular, fifo, deviceLink, directory, missing, oversized, procLink, kinds };

void expect(bool condition)
{
    if (!condition) std::abort();
}

void make(Kind kind, const fs::path& path, const std::string& content)
{
    switch (kind) {
    case regular: std::ofstream(path, std::ios::binary) << content; break;
    case fifo: expect(mkfifo(path.c_str(), 0600) == 0); break;
    case deviceLink: fs::create_symlink("/dev/zero", path); break;
    case directory: fs::create_directory(path); break;
    case missing: break;
    case oversized:
        std::ofstream(path, std::ios::binary) << content;
        fs::resize_file(path, dataFileSizeLimit + 1);
        break;
    case procLink: fs::create_symlink("/proc/self/pagemap", path); break;
    case kinds: break;
    }
}

// The shader's read: the source, or nothing if the stream threw. (That it throws just as
// for a file that is not there, the suite checks.)
std::optional<std::string> readAsShader(const fs::path& path)
{
    std::ifstream file;
    file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        openDataFile(file, path.c_str());
        std::stringstream source;
        source << file.rdbuf();
        file.close();
        return source.str();
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

} // namespace

// New memory comes filled with 0xff to its end (ASan fills the first 4 KiB with 0xbe), so
// that a decoder reading memory it never set reads the same in every run, and far off:
// Debian 12's JPEG decoder takes such memory for a Huffman table that a scan names but no
// segment defined.
extern "C" const char* __asan_default_options() { return "malloc_fill_byte=255:max_malloc_fill_size=1048576"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto kind = static_cast<Kind>(data[0] % kinds);
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    // In a folder of this process's own in the working directory (the fuzz build's), gone
    // before the next input.
    const fs::path folder = fs::current_path() / ("files-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    const fs::path path = folder / "file";
    make(kind, path, content);

    const std::optional<std::string> source = readAsShader(path);
    const std::string file = readDataFile(path.c_str());
    switch (kind) {
    case regular:
        expect(source == content);
        expect(file == content);
        break;
    case directory:
        expect(source == std::string());
        expect(file.empty());
        break;
    default:
        expect(!source);
        expect(file.empty());
        break;
    }

    // Every pixel of the picture is there to be read.
    const std::optional<Picture> picture = decodePicture(file, pixelLimit);
    if (picture) {
        expect(picture->width > 0 && picture->height > 0);
        const std::size_t bytes = static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4;
        unsigned sum = 0;
        for (std::size_t i = 0; i < bytes; ++i) sum += picture->rgba.get()[i];
        pixelSum = sum;
    }
    fs::remove_all(folder);
    return 0;
}
