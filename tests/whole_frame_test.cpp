// Whole frames of both programs' scenes, drawn in this process through the viewer's own
// drawScene at fixed light times, with the shipped test.png or another picture, each judged
// pixel by pixel against its committed reference picture (tests/frames/, made by
// make_reference_frames).
#include "frame_cases.h"
#include "frame_comparison.h"
#include "in_process_viewer.h"

#include <gtest/gtest.h>

#include <string>

using namespace testSupport;

namespace {

class WholeFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WholeFrame, MatchesItsReference)
{
    const FrameCase& frame = GetParam();
    InProcessViewer viewer(textureOf(frame));
    expectMatchesReference(viewer.draw(frame), readPng(referencePath(frame)), referencePath(frame).string());
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeFrame, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
