// Damaged, missing or odd data files, each given to the real program in a working directory
// of its own: the program prints exactly the reports the damage calls for, byte for byte
// and flushed at once, keeps presenting frames, stays small in memory, and still ends with
// status 0 on Escape with nothing on standard error.
#include "damaged_files.h"
#include "data_files.h"
#include "data_reading.h"
#include "field_listing.h"
#include "harness.h"
#include "picture_files.h"
#include "running_program.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace harness;
using namespace pictureFiles;
using namespace testSupport;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// ---- the reports ----

const std::string ruleLine = "\n -- --------------------------------------------------- -- \n";

enum class Report { read, vertex, fragment, link, texture };

// The first line of each report, with its line end.
std::string header(Report report)
{
    switch (report) {
    case Report::read: return "ERROR::SHADER::FILE_NOT_SUCCESSFULLY_READ: " + openFailureText() + "\n";
    case Report::vertex: return "ERROR::SHADER_COMPILATION_ERROR of type: VERTEX\n";
    case Report::fragment: return "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT\n";
    case Report::link: return "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM\n";
    case Report::texture: return "failed to load test.png\n";
    }
    return "?";
}

const std::vector<Report> unreadable = {Report::read, Report::vertex, Report::fragment, Report::link};

// Walks `out` through the expected reports in order: each first line byte for byte, then
// for compile and link reports the driver's log up to the rule line. Returns the logs, and in
// `end` where the reports stop.
std::vector<std::string> splitReports(const std::string& out, const std::vector<Report>& expected, std::size_t& end)
{
    std::vector<std::string> logs;
    end = 0;
    for (const Report report : expected) {
        const std::string head = header(report);
        if (out.compare(end, head.size(), head) != 0) {
            ADD_FAILURE() << "expected at byte " << end << ":\n" << head << "found:\n" << out.substr(end, 300);
            return logs;
        }
        end += head.size();
        if (report == Report::read || report == Report::texture) continue;
        const std::size_t rule = out.find(ruleLine, end);
        if (rule == std::string::npos) {
            ADD_FAILURE() << "no rule line after:\n" << head << out.substr(end, 300);
            return logs;
        }
        logs.push_back(out.substr(end, rule - end));
        end = rule + ruleLine.size();
    }
    return logs;
}

// ---- damaged files ----

constexpr int side = 16;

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
            for (int c = 0; c < channels; ++c)
                pixels.push_back(static_cast<unsigned char>((x * 16 + y * 5 + c * 70) & 0xff));
    return encoded(format, side, side, channels, pixels);
}

std::string original(const std::string& relative) { return readFile(sourceDir() / relative); }

// Where the real source's #version directive ends: GLSL lets only comments and white space
// come before it, and it must stay first, so damage goes right after it.
std::size_t afterVersionDirective(const std::string& text)
{
    std::smatch directive;
    if (!std::regex_search(text, directive, std::regex(R"((^|\n)[ \t]*#[ \t]*version[^\n]*\n)"))) {
        ADD_FAILURE() << "no #version directive";
        return 0;
    }
    return static_cast<std::size_t>(directive.position(0) + directive.length(0));
}

// The real source with text put in right after its #version line.
std::string afterVersionLine(const std::string& relative, const std::string& inserted)
{
    std::string text = original(relative);
    return text.insert(afterVersionDirective(text), inserted);
}

// The real source claiming GLSL 4.70, a version no OpenGL 4.6 driver knows. (Old GLSL 1.10
// is no such case: Mesa still compiles it in a core context.)
std::string futureGlsl(const std::string& relative)
{
    std::string text = original(relative);
    const std::size_t end = afterVersionDirective(text);
    const std::size_t start = text.rfind('#', end);
    return text.replace(start, end - start, "#version 470 core\n");
}

// The real source with `declarations` after its #version line and a main of its own that
// runs the real one, renamed, and then `statement`. Only the stage's built-in outputs and the
// program's uniform names are assumed, never how the real source is worded.
std::string runningAfterMain(const std::string& relative, const std::string& declarations, const std::string& statement)
{
    return afterVersionLine(relative, declarations + "#define main shippedMain\n") +
           "\n#undef main\nvoid main()\n{\n    shippedMain();\n    " + statement + "\n}\n";
}

// A fragment stage that adds up `count` values named prefix0 ... prefix<count-1>, declared
// with `declaration` (nothing, or "in float "): each name makes one error of its own, a
// compile error when undeclared, a link error when no vertex output feeds it. Either way
// far more log than 1023 characters.
std::string manyErrors(const std::string& prefix, const std::string& declaration, int count)
{
    std::string declarations;
    std::string sum;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (!declaration.empty()) declarations += declaration + name + ";\n";
        sum += "    sum += " + name + ";\n";
    }
    return "#version 460 core\n" + declarations + "out vec4 fragColor;\nvoid main()\n{\n    float sum = 0.0;\n" + sum +
           "    fragColor = vec4(sum);\n}\n";
}
constexpr int manyErrorCount = 30;

// ---- what the compile and link logs must say ----

using LogCheck = std::function<void(const std::vector<std::string>& logs)>;

// Log `index` names `word`.
LogCheck logNames(std::size_t index, const std::string& word)
{
    return [index, word](const std::vector<std::string>& logs) {
        ASSERT_LT(index, logs.size());
        EXPECT_NE(logs[index].find(word), std::string::npos) << "log lacks \"" << word << "\":\n" << logs[index];
    };
}

// Every compile and link failure leaves a log saying what went wrong.
void everyLogSaysSomething(const std::vector<std::string>& logs)
{
    for (std::size_t i = 0; i < logs.size(); ++i) EXPECT_NE(logs[i], "") << "log " << i << " is empty";
}

// The first log was cut to the buffer: it names prefix0 first and stops well before the
// last of the names.
LogCheck firstLogCutToBuffer(const std::string& prefix)
{
    return [prefix](const std::vector<std::string>& logs) {
        ASSERT_FALSE(logs.empty());
        const std::string& log = logs[0];
        EXPECT_EQ(log.size(), 1023u) << "a 1024-byte buffer holds 1023 characters and the terminator";
        EXPECT_EQ(log.find('\0'), std::string::npos);
        std::vector<int> named;
        const std::regex name(prefix + "([0-9]+)");
        for (std::sregex_iterator it(log.begin(), log.end(), name), last; it != last; ++it)
            named.push_back(std::stoi((*it)[1]));
        ASSERT_FALSE(named.empty()) << log;
        EXPECT_EQ(named.front(), 0) << log;
        EXPECT_LT(*std::max_element(named.begin(), named.end()), manyErrorCount - 1) << "the log was not cut";
    };
}

// ---- the tables ----

// How the program is started once the damage is done, and its window once the first frame
// shows: at once, unless the damage goes on while it starts.
using Starter = std::function<Window(RunningProgram& run, const char* program, const SpawnOptions& options)>;

Window startAtOnce(RunningProgram& run, const char* program, const SpawnOptions& options)
{
    return run.start(program, {}, options);
}

// The working directory's file `relative` grown to `size` bytes (zeros, which take no room
// on the disk) while the program opens it: a write lease on the file holds the program's
// open until the test gives the lease up, which it does once the file has grown. So the
// program finds the file small when it looks at its size, and reads it grown. The kernel
// tells the lease's holder of the open with SIGIO, which would end the test: a handler takes
// it in (where ignoring it would pass on to the programs started later).
Starter grownWhileOpened(const std::string& relative, std::uintmax_t size)
{
    return [relative, size](RunningProgram& run, const char* program, const SpawnOptions& options) {
        struct sigaction takenIn = {};
        takenIn.sa_handler = [](int) {};
        sigaction(SIGIO, &takenIn, nullptr);
        const fs::path path = run.work.path() / relative;
        const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0 || fcntl(file, F_SETLEASE, F_WRLCK) != 0) {
            ADD_FAILURE() << "no lease on " << path << ": " << std::strerror(errno);
            if (file >= 0) close(file);
            return noWindow;
        }
        run.spawn(program, {}, options);
        // While an open waits, the lease reads as what it is to become.
        waitUntil(60s, 1ms, [&] { return fcntl(file, F_GETLEASE) != F_WRLCK || !run.process().running(); });
        EXPECT_NE(fcntl(file, F_GETLEASE), F_WRLCK) << "the program did not open " << relative;
        EXPECT_EQ(ftruncate(file, static_cast<off_t>(size)), 0) << std::strerror(errno);
        fcntl(file, F_SETLEASE, F_UNLCK);
        close(file);
        return run.awaitWindow();
    };
}

struct Case {
    std::string name;
    const char* program;
    Damage damage;
    std::vector<Report> reports;
    LogCheck checkLogs = everyLogSaysSomething;
    bool unprivileged = false; // file modes must apply, so not as root
    Starter starter = startAtOnce;
};

void PrintTo(const Case& bad, std::ostream* out) { *out << bad.name; }

// The kinds of damage a data file can come to.
std::vector<Case> damageCases()
{
    std::vector<Case> table;
    for (const auto& [stageName, fileName, compileReport] :
         {std::tuple{"Vertex", vertexShaderFile, Report::vertex},
          std::tuple{"Fragment", fragmentShaderFile, Report::fragment}}) {
        const std::string shader = fileName;
        const std::vector<Report> compileFails = {compileReport, Report::link};
        const std::string stage = stageName;
        // The fragment file opens second; either way neither source is assigned.
        table.push_back({stage + "ShaderMissing", "cube_scene", fileRemoved(shader), unreadable});
        // Opens, yields nothing: no read report, and an empty source does not compile.
        table.push_back({stage + "ShaderEmpty", "cube_scene", fileWritten(shader, [] { return std::string(); }),
                         compileFails});
        table.push_back({stage + "ShaderIsDirectory", "cube_scene",
                         [shader](const TempDir& work) {
                             work.remove(shader);
                             fs::create_directory(work.path() / shader);
                         },
                         compileFails});
        table.push_back({stage + "ShaderUnreadable", "cube_scene",
                         [shader](const TempDir& work) { fs::permissions(work.path() / shader, fs::perms::none); },
                         unreadable, everyLogSaysSomething, true});
        table.push_back({stage + "ShaderBinaryGarbage", "cube_scene", fileWritten(shader, [] { return garbage(4096); }),
                         compileFails});
        // 16 MiB of comment between the version line and the code: read whole, it compiles.
        table.push_back({stage + "Shader16MiB",
                         "cube_scene",
                         fileWritten(shader,
                                     [shader] {
                                         std::string padding;
                                         const std::string line =
                                             "// padding that a reader cut short would leave main() out\n";
                                         while (padding.size() < (16u << 20)) padding += line;
                                         return afterVersionLine(shader, padding);
                                     }),
                         {}});
        table.push_back({stage + "ShaderInvalidUtf8", "cube_scene",
                         fileWritten(shader,
                                     [shader] { return afterVersionLine(shader, "\xc3\x28\xff\xfe\xed\xa0\x80;\n"); }),
                         compileFails});
        table.push_back({stage + "ShaderDanglingSymlink", "cube_scene",
                         [shader](const TempDir& work) {
                             work.remove(shader);
                             fs::create_symlink("gone.glsl", work.path() / shader);
                         },
                         unreadable});
        table.push_back({stage + "ShaderWrongGlslVersion", "cube_scene",
                         fileWritten(shader, [shader] { return futureGlsl(shader); }), compileFails});
    }

    const std::vector<Report> fails = {Report::texture};
    const auto textureWritten = [](std::function<std::string()> content) {
        return fileWritten(textureFile, std::move(content));
    };
    table.push_back({"TextureMissing", "cube_scene", fileRemoved(textureFile), fails});
    table.push_back({"TextureEmpty", "cube_scene", textureWritten([] { return std::string(); }), fails});
    table.push_back({"TextureIsDirectory", "cube_scene",
                     [](const TempDir& work) {
                         work.remove(textureFile);
                         fs::create_directory(work.path() / textureFile);
                     },
                     fails});
    // Cut after the signature, after the header, inside the pixel data, and just before IEND.
    const std::vector<std::pair<const char*, std::function<std::size_t(std::size_t)>>> cuts = {
        {"Signature", [](std::size_t) { return std::size_t{8}; }},
        {"Header", [](std::size_t) { return std::size_t{33}; }},
        {"Half", [](std::size_t whole) { return whole / 2; }},
        {"AllButEnd", [](std::size_t whole) { return whole - 12; }}};
    for (const auto& [label, length] : cuts)
        table.push_back({std::string("TextureTruncated") + label, "cube_scene", textureWritten([length = length] {
                             const std::string whole = original(textureFile);
                             return whole.substr(0, length(whole.size()));
                         }),
                         fails});
    table.push_back({"TextureNotAnImage", "cube_scene",
                     textureWritten([] { return std::string("a text file, not a picture\n"); }), fails});
    // stb_image goes by content, not by name: these decode.
    table.push_back({"TextureIsJpeg", "cube_scene", textureWritten([] { return picture(Format::jpeg, 3); }), {}});
    table.push_back({"TextureIsBmp", "cube_scene", textureWritten([] { return picture(Format::bmp, 3); }), {}});
    table.push_back({"TextureHugeHeader", "cube_scene", textureWritten(hugeHeaderPng), fails});
    table.push_back({"TextureGrey", "cube_scene", textureWritten([] { return picture(Format::png, 1); }), {}});
    table.push_back({"TextureGreyAlpha", "cube_scene", textureWritten([] { return picture(Format::png, 2); }), {}});
    table.push_back({"TextureRgb", "cube_scene", textureWritten([] { return picture(Format::png, 3); }), {}});
    table.push_back({"TexturePaletted", "cube_scene", textureWritten([] { return palettedPng(side, side); }), {}});
    table.push_back({"Texture16Bit", "cube_scene", textureWritten(sixteenBitPng), {}});

    table.push_back({"ShadersDirectoryMissing", "cube_scene", fileRemoved("Shaders"), unreadable});
    const Damage readOnly = [](const TempDir& work) { fs::permissions(work.path(), readOnlyForAll); };
    table.push_back({"WorkingDirectoryNotWritable", "cube_scene", readOnly, {}, everyLogSaysSomething, true});

    // cube_field: its reports come before its listing.
    table.push_back({"FieldWithNoDataAtAll",
                     "cube_field",
                     [](const TempDir& work) {
                         work.remove("Shaders");
                         work.remove(textureFile);
                     },
                     {Report::read, Report::vertex, Report::fragment, Report::link, Report::texture}});
    table.push_back({"FieldFragmentShaderGarbage",
                     "cube_field",
                     fileWritten(fragmentShaderFile, [] { return garbage(4096); }),
                     {Report::fragment, Report::link}});
    table.push_back({"FieldWorkingDirectoryNotWritable", "cube_field", readOnly, {}, everyLogSaysSomething, true});
    return table;
}

// The pattern as a Radiance HDR file of 64 x 64 run-length coded scanlines.
std::string radiancePicture() { return encoded(Format::radiance, 64, 64, 3, patternPixels(64, 64, 3)); }

// Files that no data file should be: a FIFO with no writer, a device, a file over the size
// limit; and pictures that Debian 12's decoder crashed on (a 16-bit PPM) or hung on (a
// Radiance file cut short, here in a scanline's run-length data). Each is reported as a file
// that cannot be read, or shows; several at once, each where the reports show it, on both
// programs. And a shader that passes the limit only once the program has opened it.
std::vector<Case> oddFileCases()
{
    const std::vector<Report> everyReport = {Report::read, Report::vertex, Report::fragment, Report::link,
                                             Report::texture};
    const Damage fifos = together({fifo(vertexShaderFile), fifo(textureFile)});
    const Damage endlessAndOversized =
        together({symlinkTo(fragmentShaderFile, "/dev/zero"), sparseFile(textureFile, dataFileSizeLimit + 1)});
    const Damage oversizedAndCutShort =
        together({sparseFile(vertexShaderFile, dataFileSizeLimit + 1), fileWritten(textureFile, [] {
                      const std::string whole = radiancePicture();
                      return whole.substr(0, whole.size() * 3 / 5);
                  })});
    const Damage sixteenBitPpm =
        fileWritten(textureFile, [] { return sixteenBitNetpbm(1024, 1024, 3, patternPixels(1024, 1024, 3)); });
    std::vector<Case> table;
    for (const auto& [prefix, program] : {std::pair{"", "cube_scene"}, std::pair{"Field", "cube_field"}}) {
        const std::string name = prefix;
        table.push_back({name + "FifosWithNoWriter", program, fifos, everyReport});
        table.push_back({name + "EndlessShaderOversizedTexture", program, endlessAndOversized, everyReport});
        table.push_back({name + "OversizedShaderRadianceCutShort", program, oversizedAndCutShort, everyReport});
        table.push_back({name + "SixteenBitPpm1024", program, sixteenBitPpm, {}});
    }
    // Within the limit when the program looks at its size, past it when the program reads it.
    table.push_back({"VertexShaderGrownPastTheLimitWhileOpened", "cube_scene", [](const TempDir&) {}, unreadable,
                     everyLogSaysSomething, false, grownWhileOpened(vertexShaderFile, dataFileSizeLimit + 1)});
    return table;
}

// What the shader reports hold: the driver's log, cut to the buffer where it is longer.
std::vector<Case> reportCases()
{
    const std::vector<Report> vertexFails = {Report::vertex, Report::link};
    const std::vector<Report> fragmentFails = {Report::fragment, Report::link};
    const auto bothChecks = [](const LogCheck& first, const LogCheck& second) {
        return [first, second](const std::vector<std::string>& logs) {
            first(logs);
            second(logs);
        };
    };
    return {
        {"NormalStart", "cube_scene", [](const TempDir&) {}, {}},
        {"FieldVertexFileMissing", "cube_field", fileRemoved(vertexShaderFile), unreadable},
        {"VertexUndeclaredName", "cube_scene",
         fileWritten(vertexShaderFile,
                     [] { return afterVersionLine(vertexShaderFile, "vec4 damaged() { return wrongWorld; }\n"); }),
         vertexFails, bothChecks(everyLogSaysSomething, logNames(0, "wrongWorld"))},
        {"FragmentUndeclaredName", "cube_scene",
         fileWritten(fragmentShaderFile,
                     [] { return afterVersionLine(fragmentShaderFile, "vec4 damaged() { return wrongColour; }\n"); }),
         fragmentFails, bothChecks(everyLogSaysSomething, logNames(0, "wrongColour"))},
        // Both stages compile; only linking finds them at odds.
        {"FragmentInputNeverWritten",
         "cube_scene",
         fileWritten(fragmentShaderFile,
                     [] {
                         return runningAfterMain(fragmentShaderFile, "in float strayInput;\n",
                                                 "gl_FragDepth = strayInput;");
                     }),
         {Report::link},
         logNames(0, "strayInput")},
        {"UniformTypesDisagree",
         "cube_scene",
         [](const TempDir& work) {
             work.write(vertexShaderFile, runningAfterMain(vertexShaderFile, "uniform float strayUniform;\n",
                                                           "gl_Position.w += strayUniform;"));
             work.write(fragmentShaderFile, runningAfterMain(fragmentShaderFile, "uniform vec3 strayUniform;\n",
                                                             "gl_FragDepth = strayUniform.x;"));
         },
         {Report::link},
         logNames(0, "strayUniform")},
        {"CompileLogLongerThanBuffer", "cube_scene",
         fileWritten(fragmentShaderFile, [] { return manyErrors("missing", "", manyErrorCount); }), fragmentFails,
         firstLogCutToBuffer("missing")},
        {"LinkLogLongerThanBuffer",
         "cube_scene",
         fileWritten(fragmentShaderFile, [] { return manyErrors("stray", "in float ", manyErrorCount); }),
         {Report::link},
         firstLogCutToBuffer("stray")},
    };
}

// ---- the test ----

class BrokenData : public ::testing::TestWithParam<Case>, public RunningProgram {};

TEST_P(BrokenData, ReportedExactlyWhileFramesGoOnAndEscapeEndsIt)
{
    const Case& bad = GetParam();
    SpawnOptions options;
    if (bad.unprivileged) options.user = handOverToUnprivilegedUser({work.path(), display.runtimeDir()});
    bad.damage(work);

    const Window window = bad.starter(*this, bad.program, options);
    ASSERT_NE(window, noWindow);
    EXPECT_TRUE(framesGoOn(display.connection(), window)) << "frames stopped";
    // A decoded 40 GB image, or a shader file held many times over, would show here.
    const std::optional<long> peakKiB = peakResidentKiB(process().pid());
    if (!peakKiB) FAIL() << "no peak resident memory read";
    EXPECT_LT(*peakKiB, 1024L * 1024) << "peak resident memory in KiB";
    // Everything printed at start-up is flushed by now, while the program still runs.
    const std::string outBeforeEscape = process().out();

    const std::optional<int> status = expectCleanEscape(window);

    const std::string out = process().out();
    std::size_t end = 0;
    const std::vector<std::string> logs = splitReports(out, bad.reports, end);
    if (HasFailure()) return;
    bad.checkLogs(logs);
    EXPECT_EQ(outBeforeEscape.substr(0, end), out.substr(0, end)) << "reports not flushed at once";
    if (std::string(bad.program) == "cube_field")
        parseListing(out.substr(end));
    else
        EXPECT_EQ(out.substr(end), "") << "output after the reports";

    std::cout << "[observed] " << bad.name << ": peak " << *peakKiB / 1024 << " MiB, status " << (status ? *status : -1)
              << std::endl;
}

const auto caseName = [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Damage, BrokenData, ::testing::ValuesIn(damageCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Reports, BrokenData, ::testing::ValuesIn(reportCases()), caseName);
INSTANTIATE_TEST_SUITE_P(OddFiles, BrokenData, ::testing::ValuesIn(oddFileCases()), caseName);

// With MESA_DEBUG set, Mesa prints every GL error the program raises on standard error.
// A normal start of either program raises none; a program that failed to link does, which
// shows that the variable takes effect here.
std::string standardErrorWithMesaDebug(const char* program, const Damage& damage)
{
    RunningProgram running;
    damage(running.work);
    const Window window = running.start(program, {"MESA_DEBUG=1"});
    if (window == noWindow) return running.process().err();
    EXPECT_TRUE(framesGoOn(running.display.connection(), window)) << "frames stopped";
    EXPECT_EQ(holdKeyUntilExit(running.display.connection(), window, XK_Escape, running.process()), 0);
    return running.process().err();
}

TEST(MesaDebug, NormalStartRaisesNoGlError)
{
    for (const char* program : {"cube_scene", "cube_field"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(standardErrorWithMesaDebug(program, [](const TempDir&) {}), "");
    }

    const std::string err = standardErrorWithMesaDebug("cube_scene", fileRemoved(vertexShaderFile));
    EXPECT_NE(err.find("GL_INVALID_OPERATION"), std::string::npos) << err;
}

} // namespace
