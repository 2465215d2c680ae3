// Damaged, missing or odd data files, each given to the real program in a working directory
// of its own: the program says what its reports promise, keeps presenting frames, stays small
// in memory, and still ends with status 0 on Escape with nothing on standard error.
#include "field_listing.h"
#include "harness.h"
#include "image_files.h"
#include "running_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace harness;
using namespace testSupport;
namespace fs = std::filesystem;

namespace {

// What a run may print, by the first line of each report.
enum class Report { read, vertex, fragment, link, texture };

std::string reportName(Report report)
{
    switch (report) {
    case Report::read: return "read";
    case Report::vertex: return "compile VERTEX";
    case Report::fragment: return "compile FRAGMENT";
    case Report::link: return "link";
    case Report::texture: return "texture";
    }
    return "?";
}

std::string describe(const std::vector<Report>& reports)
{
    std::string text = "[";
    for (const Report report : reports) text += (text.size() > 1 ? ", " : "") + reportName(report);
    return text + "]";
}

// The report headers in the order they appear, and the index of the line after the last one.
std::pair<std::vector<Report>, std::size_t> reportsIn(const std::vector<std::string>& lines)
{
    std::vector<Report> reports;
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::optional<Report> found;
        if (line.rfind("ERROR::SHADER::FILE_NOT_SUCCESSFULLY_READ: ", 0) == 0) found = Report::read;
        else if (line == "ERROR::SHADER_COMPILATION_ERROR of type: VERTEX") found = Report::vertex;
        else if (line == "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT") found = Report::fragment;
        else if (line == "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM") found = Report::link;
        else if (line == "failed to load test.png") found = Report::texture;
        if (found) reports.push_back(*found);
        // A shader report runs up to its rule line; the texture line stands alone.
        if (found || line == " -- --------------------------------------------------- -- ") end = i + 1;
    }
    return {reports, end};
}

const std::string vertexFile = "Shaders/OG_V.glsl";
const std::string fragmentFile = "Shaders/OG_F.glsl";
const std::vector<Report> unreadable = {Report::read, Report::vertex, Report::fragment, Report::link};

// ---- fixtures ----

constexpr int side = 16;

// 16 x 16 pixels in four palette colours, in bands.
std::string palettedPng()
{
    const std::string palette("\xdc\x32\x32" "\x32\xbe\x46" "\x32\x5a\xdc" "\xeb\xc8\x28", 12);
    std::string rows;
    for (int y = 0; y < side; ++y) {
        rows += '\0';
        for (int x = 0; x < side; ++x) rows += static_cast<char>((x / 4 + y / 4) % 4);
    }
    return handMadePng(side, side, 8, 3, pngChunk("PLTE", palette), rows);
}

// 16 x 16 RGBA with 16 bits per sample.
std::string sixteenBitPng()
{
    std::string rows;
    for (int y = 0; y < side; ++y) {
        rows += '\0';
        for (int x = 0; x < side; ++x)
            for (const int sample : {x * 4000, y * 4000, 30000, 65535})
                rows += {static_cast<char>(sample >> 8), static_cast<char>(sample & 0xff)};
    }
    return handMadePng(side, side, 16, 6, "", rows);
}

// Claims 100000 x 100000 RGBA (40 GB decoded) but carries a few bytes of pixel data.
std::string hugeHeaderPng() { return handMadePng(100000, 100000, 8, 6, "", std::string(1000, '\0')); }

// A small picture with the given number of channels, encoded by stb_image_write.
std::string picture(Format format, int channels)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < channels; ++c) pixels.push_back(static_cast<unsigned char>((x * 16 + y * 5 + c * 70) & 0xff));
    return encoded(format, side, side, channels, pixels);
}

std::string garbage(std::size_t size)
{
    std::mt19937 engine(1234);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine() & 0xff);
    return bytes;
}

std::string original(const std::string& relative) { return readFile(sourceDir() / relative); }

// The real source with text put in right after its #version line.
std::string afterVersionLine(const std::string& relative, const std::string& inserted)
{
    std::string text = original(relative);
    const std::size_t lineEnd = text.find('\n');
    return text.insert(lineEnd + 1, inserted);
}

// The real source claiming GLSL 4.70, a version no OpenGL 4.6 driver knows. (Old GLSL 1.10
// is no such case: Mesa still compiles it in a core context.)
std::string futureGlsl(const std::string& relative)
{
    std::string text = original(relative);
    return text.replace(0, text.find('\n'), "#version 470 core");
}

// ---- the table ----

using Damage = std::function<void(const TempDir&)>;

struct Case {
    std::string name;
    const char* program;
    Damage damage;
    std::vector<Report> reports;
    bool unprivileged = false; // file modes must apply, so not as root
};

Damage writing(const std::string& relative, std::function<std::string()> content)
{
    return [relative, content = std::move(content)](const TempDir& work) { work.write(relative, content()); };
}

std::vector<Case> cases()
{
    std::vector<Case> table;
    for (const auto& [stage, file, compileReport] :
         {std::tuple{"Vertex", vertexFile, Report::vertex}, std::tuple{"Fragment", fragmentFile, Report::fragment}}) {
        const std::string f = file;
        const std::vector<Report> compileFails = {compileReport, Report::link};
        const std::string s = stage;
        table.push_back({s + "ShaderMissing", "cube_scene", [f](const TempDir& w) { w.remove(f); }, unreadable});
        // Opens, yields nothing: no read report, and an empty source does not compile.
        table.push_back({s + "ShaderEmpty", "cube_scene", writing(f, [] { return std::string(); }), compileFails});
        table.push_back({s + "ShaderIsDirectory", "cube_scene",
                         [f](const TempDir& w) {
                             w.remove(f);
                             fs::create_directory(w.path() / f);
                         },
                         compileFails});
        table.push_back({s + "ShaderUnreadable", "cube_scene",
                         [f](const TempDir& w) { fs::permissions(w.path() / f, fs::perms::none); }, unreadable, true});
        table.push_back({s + "ShaderBinaryGarbage", "cube_scene", writing(f, [] { return garbage(4096); }), compileFails});
        // 16 MiB of comment between the version line and the code: read whole, it compiles.
        table.push_back({s + "Shader16MiB", "cube_scene", writing(f, [f] {
                             std::string padding;
                             const std::string line = "// padding that a reader cut short would leave main() out\n";
                             while (padding.size() < (16u << 20)) padding += line;
                             return afterVersionLine(f, padding);
                         }),
                         {}});
        table.push_back({s + "ShaderInvalidUtf8", "cube_scene",
                         writing(f, [f] { return afterVersionLine(f, "\xc3\x28\xff\xfe\xed\xa0\x80;\n"); }), compileFails});
        table.push_back({s + "ShaderDanglingSymlink", "cube_scene",
                         [f](const TempDir& w) {
                             w.remove(f);
                             fs::create_symlink("gone.glsl", w.path() / f);
                         },
                         unreadable});
        table.push_back({s + "ShaderWrongGlslVersion", "cube_scene", writing(f, [f] { return futureGlsl(f); }), compileFails});
    }

    const std::vector<Report> fails = {Report::texture};
    const auto texture = [](std::function<std::string()> content) { return writing("test.png", std::move(content)); };
    table.push_back({"TextureMissing", "cube_scene", [](const TempDir& w) { w.remove("test.png"); }, fails});
    table.push_back({"TextureEmpty", "cube_scene", texture([] { return std::string(); }), fails});
    table.push_back({"TextureIsDirectory", "cube_scene",
                     [](const TempDir& w) {
                         w.remove("test.png");
                         fs::create_directory(w.path() / "test.png");
                     },
                     fails});
    // Cut after the signature, after the header, inside the pixel data, and just before IEND.
    const std::vector<std::pair<const char*, std::function<std::size_t(std::size_t)>>> cuts = {
        {"Signature", [](std::size_t) { return std::size_t{8}; }},
        {"Header", [](std::size_t) { return std::size_t{33}; }},
        {"Half", [](std::size_t whole) { return whole / 2; }},
        {"AllButEnd", [](std::size_t whole) { return whole - 12; }}};
    for (const auto& [label, length] : cuts)
        table.push_back({std::string("TextureTruncated") + label, "cube_scene",
                         texture([length = length] {
                             const std::string whole = original("test.png");
                             return whole.substr(0, length(whole.size()));
                         }),
                         fails});
    table.push_back({"TextureNotAnImage", "cube_scene", texture([] { return std::string("a text file, not a picture\n"); }), fails});
    // stb_image goes by content, not by name: these decode.
    table.push_back({"TextureIsJpeg", "cube_scene", texture([] { return picture(Format::jpeg, 3); }), {}});
    table.push_back({"TextureIsBmp", "cube_scene", texture([] { return picture(Format::bmp, 3); }), {}});
    table.push_back({"TextureHugeHeader", "cube_scene", texture(hugeHeaderPng), fails});
    table.push_back({"TextureGrey", "cube_scene", texture([] { return picture(Format::png, 1); }), {}});
    table.push_back({"TextureGreyAlpha", "cube_scene", texture([] { return picture(Format::png, 2); }), {}});
    table.push_back({"TextureRgb", "cube_scene", texture([] { return picture(Format::png, 3); }), {}});
    table.push_back({"TexturePaletted", "cube_scene", texture(palettedPng), {}});
    table.push_back({"Texture16Bit", "cube_scene", texture(sixteenBitPng), {}});

    table.push_back({"ShadersDirectoryMissing", "cube_scene", [](const TempDir& w) { w.remove("Shaders"); }, unreadable});
    const Damage readOnly = [](const TempDir& w) {
        fs::permissions(w.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    table.push_back({"WorkingDirectoryNotWritable", "cube_scene", readOnly, {}, true});

    // cube_field: its reports come before its listing.
    table.push_back({"FieldWithNoDataAtAll", "cube_field",
                     [](const TempDir& w) {
                         w.remove("Shaders");
                         w.remove("test.png");
                     },
                     {Report::read, Report::vertex, Report::fragment, Report::link, Report::texture}});
    table.push_back({"FieldFragmentShaderGarbage", "cube_field", writing(fragmentFile, [] { return garbage(4096); }),
                     {Report::fragment, Report::link}});
    table.push_back({"FieldWorkingDirectoryNotWritable", "cube_field", readOnly, {}, true});
    return table;
}

void PrintTo(const Case& bad, std::ostream* out) { *out << bad.name; }

class BadInput : public ::testing::TestWithParam<Case>, public RunningProgram {};

TEST_P(BadInput, ReportsKeepsRenderingAndExitsCleanly)
{
    const Case& bad = GetParam();
    SpawnOptions options;
    if (bad.unprivileged) {
        options.user = unprivilegedUser();
        if (options.user) {
            handOver(work.path(), *options.user);
            handOver(display.runtimeDir(), *options.user);
        }
    }
    bad.damage(work);

    const Window window = start(bad.program, {}, options);
    ASSERT_NE(window, noWindow);
    const int frames = countFrames(display.connection(), window, 1s);
    EXPECT_GT(frames, 0) << "frames stopped";
    // A decoded 40 GB image, or a shader file held many times over, would show here.
    const std::optional<long> peakKiB = peakResidentKiB(program->pid());
    ASSERT_TRUE(peakKiB);
    EXPECT_LT(*peakKiB, 1024L * 1024) << "peak resident memory in KiB";

    const std::optional<int> status = expectCleanEscape(window);

    const std::string out = program->out();
    const std::vector<std::string> lines = linesOf(out);
    const auto [reports, reportsEnd] = reportsIn(lines);
    EXPECT_EQ(describe(reports), describe(bad.reports)) << out.substr(0, 4000);
    if (std::string(bad.program) == "cube_field") {
        std::size_t listingStart = 0; // the listing follows the reports' lines
        for (std::size_t i = 0; i < reportsEnd; ++i) listingStart += lines[i].size() + 1;
        parseListing(out.substr(listingStart));
    } else {
        EXPECT_EQ(reportsEnd, lines.size()) << "lines after the last report";
    }

    std::cout << "[observed] " << bad.name << ": reports " << describe(reports) << ", " << frames
              << " frames in 1 s, peak " << *peakKiB / 1024 << " MiB, status " << (status ? *status : -1) << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
