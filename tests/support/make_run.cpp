// make run from the source tree, with the user's environment.
#include "make_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace testSupport {

using namespace harness;
namespace fs = std::filesystem;

std::vector<std::string> usersShellEnvironment()
{
    // If the tests themselves run under make, an inherited MAKELEVEL would make the inner make
    // sign its messages "make[1]:" instead of the "make:" that runRecipeFailed expects.
    return without(programEnvironment(nullptr, Driver::noDisplay),
                   {"MAKEFLAGS=", "MFLAGS=", "MAKELEVEL=", "MAKEFILES=", "GNUMAKEFLAGS=", "BUILD=", "PROGRAM=",
                    "SOFTWARE=", "VK_LOADER_DEBUG=", "HEADLESS_RUN_"});
}

Process makeRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    SpawnOptions options;
    // With -s make does not echo the recipe's commands, so they do not mix with the output under
    // test.
    options.arguments = {"-s", "run"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    const fs::path make = installedProgram("make");
    EXPECT_FALSE(make.empty()) << "no make on PATH";
    return Process(make, sourceDir(), environment, options);
}

std::string runRecipeFailed(const std::string& command, int status)
{
    std::istringstream makefile(readFile(sourceDir() / "Makefile"));
    int number = 1;
    for (std::string line; std::getline(makefile, line) && line.find(command) == std::string::npos;) ++number;
    return "make: *** [Makefile:" + std::to_string(number) + ": run] Error " + std::to_string(status) + "\n";
}

std::string filledIn(std::string text, const std::string& key, const std::string& value)
{
    // The search resumes after the inserted value, so a value that contains the key is not
    // replaced again. The key must not be empty, as an empty one matches at every position and the
    // loop would not end.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

void putFirstOnPath(std::vector<std::string>& environment, const TempDir& commands, const std::string& name,
                    const std::string& script)
{
    commands.write(name, script);
    fs::permissions(commands.path() / name, openForAll);
    // Matching at position 0 only passes over entries such as LD_LIBRARY_PATH=. The old folders
    // stay behind the new one: "PATH=/usr/bin" becomes "PATH=<commands>:/usr/bin".
    const auto path = std::find_if(environment.begin(), environment.end(),
                                   [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
    ASSERT_NE(path, environment.end()) << "no PATH in the environment";
    *path = "PATH=" + commands.path().string() + ":" + path->substr(5);
}

} // namespace testSupport
