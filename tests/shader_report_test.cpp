// The shader read, compile and link reports exactly as the real programs print them on
// standard output, each case with one data file broken in a working directory of its own;
// the program keeps presenting frames and ends with status 0 on Escape, silent on stderr.
#include "field_listing.h"
#include "harness.h"
#include "running_program.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace harness;
using namespace testSupport;

namespace {

const std::string vertexFile = "Shaders/OG_V.glsl";
const std::string fragmentFile = "Shaders/OG_F.glsl";
const std::string ruleLine = "\n -- --------------------------------------------------- -- \n";

// What this machine's standard library says when an ifstream set to throw cannot open a
// file (libstdc++: "basic_ios::clear: iostream error").
std::string openFailureText()
{
    std::ifstream file;
    file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        file.open("/nonexistent/shader.glsl");
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return "the open did not fail";
}

enum class Report { read, vertex, fragment, link };

std::string header(Report report)
{
    switch (report) {
    case Report::read: return "ERROR::SHADER::FILE_NOT_SUCCESSFULLY_READ: " + openFailureText() + "\n";
    case Report::vertex: return "ERROR::SHADER_COMPILATION_ERROR of type: VERTEX\n";
    case Report::fragment: return "ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT\n";
    case Report::link: return "ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM\n";
    }
    return "?";
}

// Walks `out` through the expected reports in order: each header byte for byte, then for
// compile and link reports the driver's log up to the rule line. Returns the logs, and in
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
        if (report == Report::read) continue;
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

// The real source with pieces of its text replaced; a piece that is not there fails the
// test rather than leave the file unbroken.
std::string edited(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::string text = readFile(sourceDir() / relative);
    for (const auto& [from, to] : changes) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            ADD_FAILURE() << relative << " no longer contains: " << from;
        else
            text.replace(at, from.size(), to);
    }
    return text;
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

using Damage = std::function<void(const TempDir&)>;
using LogCheck = std::function<void(const std::vector<std::string>& logs)>;

Damage removing(const std::string& relative)
{
    return [relative](const TempDir& work) { work.remove(relative); };
}

Damage writing(const std::string& relative, std::function<std::string()> content)
{
    return [relative, content = std::move(content)](const TempDir& work) { work.write(relative, content()); };
}

// The log of report `index` names `word`.
LogCheck naming(std::size_t index, const std::string& word)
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
LogCheck cutToBuffer(const std::string& prefix)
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

struct Case {
    std::string name;
    const char* program;
    Damage damage;
    std::vector<Report> reports;
    LogCheck checkLogs = everyLogSaysSomething;
};

std::vector<Case> cases()
{
    const std::vector<Report> unread = {Report::read, Report::vertex, Report::fragment, Report::link};
    const std::vector<Report> vertexFails = {Report::vertex, Report::link};
    const std::vector<Report> fragmentFails = {Report::fragment, Report::link};
    const auto both = [](const LogCheck& first, const LogCheck& second) {
        return [first, second](const std::vector<std::string>& logs) {
            first(logs);
            second(logs);
        };
    };
    return {
        {"NormalStart", "cube_scene", [](const TempDir&) {}, {}},
        {"VertexFileMissing", "cube_scene", removing(vertexFile), unread},
        // The fragment file opens second, so the vertex source is still unassigned.
        {"FragmentFileMissing", "cube_scene", removing(fragmentFile), unread},
        {"FieldVertexFileMissing", "cube_field", removing(vertexFile), unread},
        {"VertexFileEmpty", "cube_scene", writing(vertexFile, [] { return std::string(); }), vertexFails},
        {"FragmentFileEmpty", "cube_scene", writing(fragmentFile, [] { return std::string(); }), fragmentFails},
        {"VertexUndeclaredName", "cube_scene",
         writing(vertexFile, [] { return edited(vertexFile, {{"projection * view * world", "projection * view * wrongWorld"}}); }),
         vertexFails, both(everyLogSaysSomething, naming(0, "wrongWorld"))},
        {"FragmentUndeclaredName", "cube_scene",
         writing(fragmentFile, [] { return edited(fragmentFile, {{"vec4(lightColor, 1.0)", "vec4(wrongColour, 1.0)"}}); }),
         fragmentFails, both(everyLogSaysSomething, naming(0, "wrongColour"))},
        // Both stages compile; only linking finds them at odds.
        {"FragmentInputNeverWritten", "cube_scene",
         writing(fragmentFile,
                 [] {
                     return edited(fragmentFile, {{"in vec3 worldNormal;\n", "in vec3 worldNormal;\nin vec3 strayInput;\n"},
                                                  {"vec4(lightColor, 1.0)", "vec4(lightColor + strayInput, 1.0)"}});
                 }),
         {Report::link}, naming(0, "strayInput")},
        {"UniformTypesDisagree", "cube_scene",
         writing(vertexFile,
                 [] {
                     return edited(vertexFile, {{"uniform mat4 model;\n", "uniform mat4 model;\nuniform float lightColor;\n"},
                                                {"projection * view * world;", "projection * view * world * lightColor;"}});
                 }),
         {Report::link}, naming(0, "lightColor")},
        {"CompileLogLongerThanBuffer", "cube_scene",
         writing(fragmentFile, [] { return manyErrors("missing", "", manyErrorCount); }), fragmentFails,
         cutToBuffer("missing")},
        {"LinkLogLongerThanBuffer", "cube_scene",
         writing(fragmentFile, [] { return manyErrors("stray", "in float ", manyErrorCount); }), {Report::link},
         cutToBuffer("stray")},
    };
}

struct Outcome {
    std::string outBeforeEscape;
    std::string out;
    std::string err;
};

// Starts the program on its own display in a copy of the data damaged by `damage`, sees it
// present frames, presses Escape and expects status 0; standard error is the caller's to judge.
Outcome runToEscape(const char* program, const Damage& damage, const std::vector<std::string>& extraEnvironment = {})
{
    RunningProgram running;
    damage(running.work);
    const Window window = running.start(program, extraEnvironment);
    Outcome run;
    if (window != noWindow) {
        EXPECT_GT(countFrames(running.display.connection(), window, 1s), 0) << "frames stopped";
        // Everything printed at start-up is flushed by now, while the program still runs.
        run.outBeforeEscape = running.program->out();
        EXPECT_EQ(holdKeyUntilExit(running.display.connection(), window, XK_Escape, *running.program), 0);
    } else {
        EXPECT_EQ(running.program->wait(60s), 0);
    }
    run.out = running.program->out();
    run.err = running.program->err();
    return run;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ShaderReport : public ::testing::TestWithParam<Case> {};

TEST_P(ShaderReport, PrintedExactlyWhileFramesGoOn)
{
    const Case& c = GetParam();
    const Outcome run = runToEscape(c.program, c.damage);
    EXPECT_EQ(run.err, "");

    std::size_t end = 0;
    const std::vector<std::string> logs = splitReports(run.out, c.reports, end);
    if (HasFailure()) return;
    c.checkLogs(logs);
    EXPECT_EQ(run.outBeforeEscape.substr(0, end), run.out.substr(0, end)) << "reports not flushed at once";
    if (std::string(c.program) == "cube_field")
        parseListing(run.out.substr(end));
    else
        EXPECT_EQ(run.out.substr(end), "") << "output after the reports";
}

INSTANTIATE_TEST_SUITE_P(BrokenFiles, ShaderReport, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// With MESA_DEBUG set, Mesa prints every GL error the program raises on standard error.
// A normal start of either program raises none; a program that failed to link does, which
// shows that the variable takes effect here.
TEST(MesaDebug, NormalStartRaisesNoGlError)
{
    for (const char* program : {"cube_scene", "cube_field"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(runToEscape(program, [](const TempDir&) {}, {"MESA_DEBUG=1"}).err, "");
    }

    const std::string err = runToEscape("cube_scene", removing(vertexFile), {"MESA_DEBUG=1"}).err;
    EXPECT_NE(err.find("GL_INVALID_OPERATION"), std::string::npos) << err;
}

} // namespace
