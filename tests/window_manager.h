// A real window manager on a test's private display, Debian's openbox with its default
// settings, and the requests a user makes of it.
#pragma once

#include "harness.h"

#include <optional>

namespace testSupport {

// Started on `display` and ready to manage windows when constructed (std::runtime_error if
// it is missing or does not start); killed when this goes away. Its settings and its log
// are kept in a scratch home of its own, away from the user's.
class WindowManager {
public:
    explicit WindowManager(const harness::VirtualDisplay& display);

private:
    harness::TempDir home{"wm-"};
    std::optional<harness::Process> openbox;
};

// Asks the window manager to maximise the window, as its title bar's button does.
void requestMaximize(harness::Display* x, harness::Window window);

} // namespace testSupport
