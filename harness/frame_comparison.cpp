// The per-pixel comparison with its neighbourhood allowance, and the difference image.
#include "frame_comparison.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace harness {

namespace {

// The largest channel difference counts, not the sum: (10, 20, 30) against (12, 20, 25) gives 5.
int channelDifference(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Whether `colour` is within the threshold of a pixel of `picture` within the radius of
// (column, row).
bool matchesNear(const Rgb& colour, const Image& picture, int column, int row, const FrameTolerance& tolerance)
{
    // The square is clipped at the picture's borders: with radius 1, column 0 is compared with
    // columns 0 and 1 only.
    for (int y = std::max(row - tolerance.radius, 0); y <= std::min(row + tolerance.radius, picture.height - 1); ++y)
        for (int x = std::max(column - tolerance.radius, 0);
             x <= std::min(column + tolerance.radius, picture.width - 1); ++x)
            if (channelDifference(colour, picture.at(x, y)) <= tolerance.level) return true;
    return false;
}

void paint(Image& image, int column, int row, const Rgb& colour)
{
    std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(row) * image.width + column) * 3];
    p[0] = static_cast<std::uint8_t>(colour.r);
    p[1] = static_cast<std::uint8_t>(colour.g);
    p[2] = static_cast<std::uint8_t>(colour.b);
}

} // namespace

FrameDifference compareFrames(const Image& frame, const Image& reference, const FrameTolerance& tolerance,
                              Image* marked)
{
    FrameDifference difference{0, 0, 0};
    // The copy gives the marked picture its size; the loop then paints over each pixel.
    if (marked) *marked = reference;
    for (int row = 0; row < reference.height; ++row)
        for (int column = 0; column < reference.width; ++column) {
            const Rgb seen = frame.at(column, row);
            const Rgb wanted = reference.at(column, row);
            const int here = channelDifference(seen, wanted);
            difference.largest = std::max(difference.largest, here);
            difference.changed += here > 0;
            // The neighbourhood is searched only when the pixel fails in place. One failed search
            // is enough: where a thin line is gone, the background seen is found nearby in the
            // reference, but the line's colour is found nowhere near in the frame.
            const bool differs = here > tolerance.level && (!matchesNear(seen, reference, column, row, tolerance) ||
                                                            !matchesNear(wanted, frame, column, row, tolerance));
            difference.differing += differs;
            if (!marked) continue;
            // The sum over 12 is a quarter of the mean brightness: white becomes 765 / 12 = 63,
            // dark enough for the marks to stand out.
            const int grey = (wanted.r + wanted.g + wanted.b) / 12;
            paint(*marked, column, row, differs ? Rgb{255, 0, 0} : here > 0 ? Rgb{200, 200, 0} : Rgb{grey, grey, grey});
        }
    return difference;
}

} // namespace harness
