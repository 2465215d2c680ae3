// A frame judged whole against a reference picture, pixel by pixel, the way VTK's and ITK's
// image regression tests judge theirs: a pixel passes when its colour is within a threshold
// of the reference's at the same place, or of one within a radius of it (rasterisation may
// put an edge a pixel over); it is checked both ways round, so that a thin line gone is
// caught as well as one added; and a handful of pixels may fail. The tests judge their
// frames by it, and the benchmarks their floors.
#pragma once

#include "window.h"

namespace harness {

struct FrameTolerance {
    int level;  // the largest difference of a channel (0-255) that still counts as the same colour
    int radius; // how far away, in pixels, a matching pixel may be
    int pixels; // how many pixels may match nothing within the radius
};

// Debian 12's and 13's Mesa draw the judged frames alike but for a few pixels by one level.
// In a window enlarged past 1280 x 720 the same picture comes out with some edge pixels of
// the small, far cubes changed (cube_field: 60 at 1920 x 1061, 44 at 1700 x 722). The
// threshold stays well below a change of twenty levels, the count well below a few
// thousand pixels.
constexpr FrameTolerance frameTolerance{8, 1, 300};

struct FrameDifference {
    int differing; // pixels that match nothing within the radius, one way round or the other
    int changed;   // pixels whose colour is not exactly the reference's
    int largest;   // the largest difference of a channel at one place
};

// Both pictures are of one size. `marked`, if given, becomes the difference image: the
// reference dimmed to grey, pixels changed within the tolerance in yellow, differing
// pixels in red.
FrameDifference compareFrames(const Image& frame, const Image& reference, const FrameTolerance& tolerance,
                              Image* marked = nullptr);

} // namespace harness
