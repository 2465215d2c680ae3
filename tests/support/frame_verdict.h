// A test's verdict on a frame against a reference picture (the comparison of
// harness/frame_comparison.h within frameTolerance), the reference pictures read from their
// files, and a real program's window captured once it shows one. A failing comparison leaves
// the frame and a difference image next to the test's output.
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

// The window's content once it shows `expected` within frameTolerance, captured after each
// frame it presents (the first presentations after a resize may still be of the old size);
// the last capture if it does not within 30 s.
harness::Image captureOnceShowing(harness::Display* x, harness::Window window, const harness::Image& expected);

} // namespace testSupport
