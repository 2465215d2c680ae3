// The programs' viewer set up in this process, on a private display, exactly as a program
// sets it up (openWindow, setupViewer, the data files read from the working directory), so
// that frames drawn through its own drawScene can be read back from the back buffer: any
// scene, or the judged frames (cube_field's field made by its own seeding and listing). The
// working directory holds the shipped data files, or another test.png.
#pragma once

#include "frame_cases.h"
#include "harness.h"
#include "viewer.h"

#include <optional>
#include <string>

namespace testSupport {

class InProcessViewer {
public:
    // `texture`: the content of test.png, if not the shipped one. Throws std::runtime_error
    // when no window or context can be made.
    explicit InProcessViewer(const std::optional<std::string>& texture = std::nullopt);
    ~InProcessViewer();
    InProcessViewer(const InProcessViewer&) = delete;
    InProcessViewer& operator=(const InProcessViewer&) = delete;

    const Viewer& viewer() const { return built; }
    // drawScene with the light at `lightTime`, read back.
    harness::Image draw(const SceneValues& scene, double lightTime);
    // One of the judged frames.
    harness::Image draw(const FrameCase& frame);

private:
    // Opens `window` and builds the viewer from the data files in `work`, with `texture`
    // as test.png if given.
    Viewer setUp(const std::optional<std::string>& texture);

    harness::VirtualDisplay display;
    harness::TempDir work;
    GLFWwindow* window = nullptr;
    Viewer built; // made after the members above, which setUp uses
};

// The 1280 x 720 back buffer as a window image (rows top-down).
harness::Image readBack();

} // namespace testSupport
