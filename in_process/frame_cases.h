// The whole frames that are judged against committed reference pictures: each program's
// scene with the light at chosen points of its turn (cube_field's the field of the chosen
// clock), and cube_scene's with other pictures as test.png; and where each reference lives
// in the source tree.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace inProcess {

struct FrameCase {
    const char* name;    // also the reference's file name, less ".png"
    const char* program; // "cube_scene" or "cube_field"
    double lightTime;
    std::string (*texture)() = nullptr; // the content of test.png; nullptr: the shipped one
};

void PrintTo(const FrameCase& frame, std::ostream* out);

const std::vector<FrameCase>& frameCases();

// The frame a program draws with its clocks stopped and the shipped test.png: the light at
// time 0, and for cube_field the field of chosenClock.
FrameCase stoppedClockFrame(const std::string& program);

// The case of that name; throws std::invalid_argument if there is none.
FrameCase namedFrame(const std::string& name);

std::filesystem::path referencePath(const FrameCase& frame);

// The content of test.png for the frame, if not the shipped one.
std::optional<std::string> textureOf(const FrameCase& frame);

} // namespace inProcess
