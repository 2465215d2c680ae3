// libFuzzer target for what the programs make of their data files. Each input becomes a file
// of the kind its first byte picks (most often a regular file holding the rest; or a FIFO
// with no writer, a symlink to /dev/zero, a directory, no file, a file over the size limit,
// a symlink to /proc/self/pagemap, which says it is empty and yields gigabytes),
// which is then read as the shader reads its sources (openDataFile on a stream set to throw,
// then the bounded readDataFile) and as the texture is read (readDataFile) and decoded
// (decodePicture). Each read must end as the kind of file calls for, and the decoding as
// stb_image itself decodes the file; where decodePicture turns the file away before it is
// decoded (refusalBeforeDecoding), stb_image must bear out the reason (refusal_check.h), so
// that a guard that refuses a file the decoder reads soundly fails here. The sanitizers and
// the fuzzer's time and memory limits judge the rest. The seed replay (seed_replay.cpp) calls
// this entry point too, and compares its verdict on each seed's picture with the seed's.
#include "data_reading.h"
#include "picture.h"
#include "refusal_check.h"
#include "verdicts.h"

#include <stb_image.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string verdict;

enum Kind : std::uint8_t { regular, fifo, deviceLink, directory, missing, oversized, procLink, kinds };

// Ends the run, saying what went wrong, unless `condition` holds.
void expect(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "data_files_fuzz: %s\n", what);
    std::abort();
}

void make(Kind kind, const fs::path& path, const std::string& content)
{
    switch (kind) {
    case regular: std::ofstream(path, std::ios::binary) << content; break;
    case fifo: expect(mkfifo(path.c_str(), 0600) == 0, "could not make a FIFO"); break;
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
        std::string source = readDataFile(file);
        file.close();
        return source;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

// Whether stb_image itself decodes the file to a picture of the size of `picture`, or
// finds none, as decodePicture has it: asked for RGBA as decodePicture asks, but for a PGM
// or PPM at the file's own channel count, which Debian 12's decoder converts soundly where
// it converts 16-bit samples to RGBA out of bounds. A picture without pixels is none.
bool decoderAgrees(const std::string& file, const std::optional<Picture>& picture)
{
    const bool netpbm = isNetpbm(file);
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> own(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()), &width,
                              &height, &channels, netpbm ? 0 : 4),
        stbi_image_free);
    if (!own || width <= 0 || height <= 0) return !picture;
    return picture && picture->width == width && picture->height == height;
}

} // namespace

const std::string& lastVerdict() { return verdict; }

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
        expect(source == content, "a regular file read wrong as a shader");
        expect(file == content, "a regular file read wrong as the texture");
        break;
    case directory:
        expect(source == std::string(), "a directory read as a shader with content");
        expect(file.empty(), "a directory read as the texture with content");
        break;
    default:
        expect(!source, "a file that is no regular file opened as a shader");
        expect(file.empty(), "a file that is no regular file read as the texture");
        break;
    }

    // A file turned away before it is decoded is not given to stbi_load here either: one
    // that the decoder would go wrong on, one larger than the limit, and one whose picture's
    // size stbi_info does not find, which is the decoder's own verdict. (Its stbi_load may
    // then set aside and fill the room that the header claims before it finds the file
    // wanting: 1.6 GB for a Softimage PIC of 20000 x 20000 pixels, which stbi_info calls too
    // large.) The decoder is asked about the refusal where that is safe.
    const Refusal refusal = refusalBeforeDecoding(file, fuzzPixelLimit);
    const std::optional<Picture> picture = decodePicture(file, fuzzPixelLimit);
    if (refusal == Refusal::none || refusal == Refusal::noPixels)
        expect(decoderAgrees(file, picture), "decodePicture and stb_image disagree");
    if (refusal != Refusal::none) {
        expect(!picture, "a file turned away before decoding decoded");
        expect(refusalBorneOut(refusal, file, fuzzPixelLimit),
               (refusalVerdict(refusal) + ", which stb_image does not bear out").c_str());
    }
    // The verdict reads every pixel of the picture.
    if (picture) {
        expect(picture->width > 0 && picture->height > 0, "a picture without pixels");
        verdict = pictureVerdict(picture->width, picture->height, picture->rgba.get());
    } else {
        verdict = refusalVerdict(refusal == Refusal::none ? Refusal::noPicture : refusal);
    }
    fs::remove_all(folder);
    return 0;
}
