// make run as a user starts it from the source tree: the environment of the user's shell,
// make's own line for a run that failed, the expected lines' blanks filled in, and a stand-in
// for a command put first on PATH.
#pragma once

#include "harness.h"

#include <string>
#include <vector>

namespace testSupport {

// As a user's shell passes it on: no display, nothing of make's own or of the variables
// this make run is given, none of the headless runner's waits shortened.
std::vector<std::string> usersShellEnvironment();

// `make -s run` with these arguments (options and variables) in the source tree.
harness::Process makeRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

// make's line for a run recipe that ended with `status`, which names the Makefile's line of
// the recipe's command, the first that holds `command`.
std::string runRecipeFailed(const std::string& command, int status);

// `text` with each `key` in it replaced by `value`: an expected line with its blanks filled in.
std::string filledIn(std::string text, const std::string& key, const std::string& value);

// `script` as `name` in `commands`, whose folder is then first on the environment's PATH.
void putFirstOnPath(std::vector<std::string>& environment, const harness::TempDir& commands, const std::string& name,
                    const std::string& script);

} // namespace testSupport
