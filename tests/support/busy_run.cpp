// A run of the harness as a test makes one, for the tests of how runs end: under umask 077, a
// virtual display and cube_scene in a read-only working folder of copied data, and a helper
// that is no X client (a `sleep`), so does not end when the display does; both run as user
// nobody when we are root. Prints where its scratch folder and display are, then waits until
// a file named `finish` appears in its own working directory, or for whatever ends it first.
#include "harness.h"

#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

using namespace harness;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// 0 once cube_scene has drawn, ended with Escape, and said nothing; 1 otherwise.
int runUntilFinished(fs::path& workFolder)
{
    VirtualDisplay display;
    TempDir work;
    work.copyData();
    workFolder = work.path();
    SpawnOptions options;
    options.user = handOverToUnprivilegedUser({work.path(), display.runtimeDir()});
    fs::permissions(work.path(), readOnlyForAll);
    Process program(programPath("cube_scene"), work.path(), programEnvironment(&display), options);
    SpawnOptions helperOptions = options;
    helperOptions.arguments = {"600"};
    const Process helper(installedProgram("sleep"), work.path(), programEnvironment(nullptr, Driver::noDisplay),
                         helperOptions);
    const Window window = waitForWindow(display.connection(), program);
    if (window == noWindow || !waitForDrawnFrame(display.connection(), window, program)) {
        std::cout << "cube_scene drew nothing; status " << program.wait(0ms).value_or(-1) << "\n"
                  << program.out() << program.err() << std::endl;
        return 1;
    }
    std::cout << "scratch " << scratchRoot().string() << "\ndisplay " << display.name() << "\nready" << std::endl;

    while (!fs::exists("finish")) std::this_thread::sleep_for(50ms);
    const std::optional<int> status = holdKeyUntilExit(display.connection(), window, XK_Escape, program);
    if (status == 0 && program.out().empty() && program.err().empty()) return 0;
    std::cout << "cube_scene ended with status " << status.value_or(-1) << "\n"
              << program.out() << program.err() << std::endl;
    return 1;
}

} // namespace

int main()
{
    // Files made with no explicit mode are then closed to everyone else, as on a hardened server.
    umask(077);
    // A group of its own, so that the test can send it what Ctrl-C sends a terminal's group.
    setpgid(0, 0);
    fs::path workFolder;
    const int status = runUntilFinished(workFolder);
    // The folders go with the objects that made them, before any guardian could act.
    if (fs::exists(workFolder)) {
        std::cout << "left behind: " << workFolder.string() << std::endl;
        return 1;
    }
    return status;
}
