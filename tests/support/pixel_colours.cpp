// The colour judgements, each a few channel comparisons.
#include "pixel_colours.h"

#include <algorithm>
#include <cstdlib>

namespace testSupport {

bool isBlack(const harness::Rgb& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

bool isMarkerWhite(const harness::Rgb& c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }

int spread(const harness::Rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }

char hue(const harness::Rgb& c)
{
    constexpr int clear = 15;
    // Yellow first: its red may stand well above its green too.
    const int aboveBlue = std::min(c.r, c.g) - c.b;
    if (aboveBlue >= clear && std::abs(c.r - c.g) < aboveBlue) return 'y';
    if (c.r - std::max(c.g, c.b) >= clear) return 'r';
    if (c.g - std::max(c.r, c.b) >= clear) return 'g';
    if (c.b - std::max(c.r, c.g) >= clear) return 'b';
    return '?';
}

std::string describe(Pixel p, const harness::Rgb& c)
{
    return "at (" + std::to_string(p.column) + ", " + std::to_string(p.row) + "): (" + std::to_string(c.r) + ", " +
           std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

} // namespace testSupport
