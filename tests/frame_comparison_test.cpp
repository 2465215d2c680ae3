// The frame comparison that the whole-frame tests and the benchmarks judge by, on small
// pictures made here, within the tests' frameTolerance: what it lets pass (an edge a pixel
// over, colours a few levels off) and what it catches (an edge further over, colours
// clearly off, a thin line gone or added).
#include "frame_comparison.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

using namespace harness;

namespace {

constexpr int side = 32;

Image black()
{
    Image image;
    image.width = side;
    image.height = side;
    image.rgb.assign(static_cast<std::size_t>(side) * side * 3, 0);
    return image;
}

// Columns [left, right) of rows [top, bottom) in grey of `level`.
Image withGrey(int left, int top, int right, int bottom, int level)
{
    Image image = black();
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            for (int channel = 0; channel < 3; ++channel)
                image.rgb[(static_cast<std::size_t>(row) * side + column) * 3 + channel] =
                    static_cast<std::uint8_t>(level);
    return image;
}

Image square() { return withGrey(8, 8, 24, 24, 200); }
Image squareOver(int columns) { return withGrey(8 + columns, 8, 24 + columns, 24, 200); }
Image line() { return withGrey(16, 0, 17, side, 200); }

struct ComparisonCase {
    const char* name;
    Image (*reference)();
    Image (*frame)();
    int differing;
};

void PrintTo(const ComparisonCase& c, std::ostream* out) { *out << c.name; }

// Moved two columns over, the square leaves two columns on either side that match nothing
// within a pixel, 16 pixels each, less the ends of the two inner ones, which the black rows
// beyond the square still match: 60. Nine levels off, all its 256 pixels differ; the line is
// 32 pixels.
const ComparisonCase cases[] = {
    {"Identical", square, square, 0},
    {"EdgeOnePixelOver", square, [] { return squareOver(1); }, 0},
    {"EdgeTwoPixelsOver", square, [] { return squareOver(2); }, 60},
    {"EightLevelsOff", square, [] { return withGrey(8, 8, 24, 24, 208); }, 0},
    {"NineLevelsOff", square, [] { return withGrey(8, 8, 24, 24, 209); }, 256},
    {"ThinLineGone", line, black, 32},
    {"ThinLineAdded", black, line, 32},
};

class FrameComparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(FrameComparison, CountsThePixelsThatMatchNothingNearby)
{
    const ComparisonCase& c = GetParam();
    const Image reference = c.reference();
    const Image frame = c.frame();
    Image marked;
    const FrameDifference difference = compareFrames(frame, reference, frameTolerance, &marked);
    EXPECT_EQ(difference.differing, c.differing);
    EXPECT_EQ(difference.changed > 0, reference.rgb != frame.rgb);
    // The difference image marks in red exactly the pixels counted.
    int red = 0;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const Rgb colour = marked.at(column, row);
            red += colour.r == 255 && colour.g == 0 && colour.b == 0;
        }
    EXPECT_EQ(red, c.differing);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameComparison, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<ComparisonCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
