// Whole frames of both programs' scenes, drawn in this process through the viewer's own
// drawScene at fixed light times, with the shipped test.png or another picture, each judged
// pixel by pixel against its committed reference picture (tests/frames/, made by
// make_reference_frames).
#include "fixed_scenes.h"
#include "frame_cases.h"
#include "frame_verdict.h"
#include "harness.h"
#include "in_process_viewer.h"

#include <gtest/gtest.h>

#include <string>

using namespace inProcess;
using namespace testSupport;

namespace {

class WholeFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WholeFrame, MatchesItsReference)
{
    const FrameCase& frame = GetParam();
    const harness::VirtualDisplay display;
    InProcessViewer viewer(display, textureOf(frame));
    expectMatchesReference(viewer.draw(fixedScene(programNamed(frame.program)), frame.lightTime),
                           readPng(referencePath(frame)), referencePath(frame).string());
}

INSTANTIATE_TEST_SUITE_P(Frames, WholeFrame, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
