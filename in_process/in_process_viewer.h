// The programs' viewer set up in this process, on a private display, exactly as a program
// sets it up (openWindow, setupViewer, the data files read from the working directory), so
// that frames drawn through its own drawScene at a chosen light time can be read back from
// the back buffer: for the tests, the reference-frame tool and the benchmarks. The data
// files are a scratch copy of the shipped ones, or with another test.png.
#pragma once

#include "harness.h"
#include "viewer.h"

#include <filesystem>
#include <optional>
#include <string>

namespace inProcess {

// The size of the window openWindow makes, and so of every frame read back.
constexpr int frameWidth = 1280;
constexpr int frameHeight = 720;

class InProcessViewer {
public:
    // `texture`: the content of test.png, if not the shipped one. Throws std::runtime_error
    // when no window or context can be made.
    explicit InProcessViewer(const harness::VirtualDisplay& display,
                             const std::optional<std::string>& texture = std::nullopt);
    ~InProcessViewer();
    InProcessViewer(const InProcessViewer&) = delete;
    InProcessViewer& operator=(const InProcessViewer&) = delete;

    const Viewer& viewer() const { return built; }
    // Where the data files were read from.
    const std::filesystem::path& dataDir() const { return work.path(); }
    // drawScene with GLFW's timer set to `lightTime`, read back. The library's timer runs on
    // while drawScene draws, and it reads the timer again for the marker; the programs of
    // ours that link stopped_timer.cpp draw exactly at `lightTime`.
    harness::Image draw(const SceneValues& scene, double lightTime);

private:
    // Opens `window` on `display` and builds the viewer from the data files in `work`, with
    // `texture` as test.png if given.
    Viewer setUp(const harness::VirtualDisplay& display, const std::optional<std::string>& texture);

    harness::TempDir work;
    GLFWwindow* window = nullptr;
    Viewer built; // made after the members above, which setUp uses
};

// The back buffer as a window image (rows top-down).
harness::Image readBack();

// Each of these asks the driver of a window's context made in this process on `display` as
// the programs make theirs, and gone again; each throws std::runtime_error when no window or
// context can be made.
// The largest texture side (GL_MAX_TEXTURE_SIZE).
int largestTextureSide(const harness::VirtualDisplay& display);
// The renderer and the version, e.g. "zink (llvmpipe ...), OpenGL 4.6 (Core Profile) Mesa ...".
std::string driverDescription(const harness::VirtualDisplay& display);

} // namespace inProcess
