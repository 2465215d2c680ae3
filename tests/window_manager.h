// A real window manager on a test's private display, Debian's evilwm with its default
// settings, and the requests a user makes of it.
#pragma once

#include "harness.h"

#include <optional>

namespace testSupport {

// Started on `display` and ready to manage windows when constructed (std::runtime_error if
// it is missing or does not start); killed when this goes away. It runs in a scratch home
// of its own, away from the user's settings.
class WindowManager {
public:
    explicit WindowManager(const harness::VirtualDisplay& display);

private:
    harness::TempDir home{"wm-"};
    std::optional<harness::Process> evilwm;
};

enum class Maximize { horizontally, vertically };

// Asks the window manager to maximise the window in one direction, kept with the other's
// maximised state, by the EWMH request that a task bar or the program itself sends.
void requestMaximize(harness::Display* x, harness::Window window, Maximize axis);

} // namespace testSupport
