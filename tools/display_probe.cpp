// What make run SOFTWARE=1 (scripts/run-on-display.sh) needs to know of the display before
// it starts the program there: Mesa's software driver shows no frame on a screen of a depth
// other than 24, and fails at the first frame on X screens that Xinerama joins into one.
// Prints "DEPTH SCREENS": the default screen's depth, and the number of X screens joined
// (1 without Xinerama). Exits with status 1, printing nothing on standard output, when the
// display cannot be opened.
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <iostream>

namespace {

// Where Xinerama itself is off, X servers answer its requests from RandR, one head for each of
// RandR's monitors, in their order and in their place, and a desktop of several monitors is one
// X screen, which the driver serves. Xinerama proper joins X screens, one head each, where RandR
// sees the first one's monitors alone, which may be as many as the heads but not where they are.
// Without RandR 1.5 there are no monitors to tell the two apart by: taken as no Xinerama.
int joinedScreens(Display* x)
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XineramaQueryExtension(x, &event, &error) || !XineramaIsActive(x) || !XRRQueryExtension(x, &event, &error) ||
        !XRRQueryVersion(x, &major, &minor) || (major == 1 && minor < 5))
        return 1;
    int heads = 0;
    XineramaScreenInfo* head = XineramaQueryScreens(x, &heads);
    int monitors = 0;
    XRRMonitorInfo* monitor = XRRGetMonitors(x, DefaultRootWindow(x), True, &monitors);
    bool fromRandr = heads == monitors;
    for (int i = 0; fromRandr && i < heads; ++i)
        fromRandr = head[i].x_org == monitor[i].x && head[i].y_org == monitor[i].y &&
                    head[i].width == monitor[i].width && head[i].height == monitor[i].height;
    XFree(head);
    XRRFreeMonitors(monitor);
    return fromRandr ? 1 : heads;
}

} // namespace

int main()
{
    Display* x = XOpenDisplay(nullptr);
    if (!x) return 1;
    std::cout << DefaultDepth(x, DefaultScreen(x)) << ' ' << joinedScreens(x) << std::endl;
    XCloseDisplay(x);
    return 0;
}
