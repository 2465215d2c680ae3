// A test's verdict on a frame against a reference picture (the comparison of
// harness/frame_comparison.h within frameTolerance), and the reference pictures read from
// their files. A failing comparison leaves the frame and a difference image next to the
// test's output.
#pragma once

#include "harness.h"

#include <filesystem>
#include <string>

namespace testSupport {

// A PNG file as an RGB image; an empty one if it cannot be read.
harness::Image readPng(const std::filesystem::path& path);

// A test failure unless `frame` matches `reference` within frameTolerance; `what` names
// the reference in messages. Prints what it measured either way.
void expectMatchesReference(const harness::Image& frame, const harness::Image& reference, const std::string& what);

} // namespace testSupport
