// What the colour of a window pixel tells the picture tests: the black background, the
// marker's white, a grey, or a clear hue; and how a failure message shows a pixel.
#pragma once

#include "camera.h"
#include "harness.h"

#include <string>

namespace testSupport {

bool isBlack(const harness::Rgb& c);

// The marker shows the light's colour, white. A lit cube never gets there: even the
// texture's brightest colour, lit head-on, keeps one channel well below full.
bool isMarkerWhite(const harness::Rgb& c);

int spread(const harness::Rgb& c); // largest minus smallest channel: 0 for a grey

// The clearly dominant hue: 'r', 'g', 'b', 'y' (red and green well above blue), or '?'.
char hue(const harness::Rgb& c);

// "at (column, row): (r, g, b)", for failure messages.
std::string describe(Pixel pixel, const harness::Rgb& c);

} // namespace testSupport
