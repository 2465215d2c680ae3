// The viewer in this process: its display and window, set up from a scratch copy of the
// data files, and frames read back from the back buffer.
#include "in_process_viewer.h"

#include "camera.h"
#include "field.h"
#include "fixed_clock.h"
#include "scene.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;

namespace testSupport {

namespace {

// cube_field's field at the chosen clock, made as the program makes it.
const FieldPositions& chosenField()
{
    static const FieldPositions positions = [] {
        const std::chrono::system_clock::time_point clock(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(chosenClock)));
        std::mt19937_64 engine(seedFromTime(clock));
        std::ostream nowhere(nullptr);
        FieldPositions field{};
        generateField(engine, nowhere, field);
        return field;
    }();
    return positions;
}

} // namespace

InProcessViewer::InProcessViewer(const std::optional<std::string>& texture) : built(setUp(texture)) {}

Viewer InProcessViewer::setUp(const std::optional<std::string>& texture)
{
    useDisplayInProcess(display);
    work.copyData();
    if (texture) work.write(textureFile, *texture);
    window = openWindow();
    if (!window) throw std::runtime_error("no window with an OpenGL 4.6 core context in this process");
    // The data files are read during set-up only; afterwards the working directory is the
    // test's own again, where a failing test leaves its pictures.
    const std::filesystem::path previousDir = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    Viewer ready = setupViewer();
    std::filesystem::current_path(previousDir);
    return ready;
}

InProcessViewer::~InProcessViewer()
{
    if (window) glfwTerminate();
}

Image InProcessViewer::draw(const SceneValues& scene, double lightTime)
{
    glfwSetTime(lightTime);
    drawScene(built, scene);
    return readBack();
}

Image InProcessViewer::draw(const FrameCase& frame)
{
    static const SceneValues field = fieldScene(chosenField());
    return draw(std::string(frame.program) == "cube_scene" ? cubeScene : field, frame.lightTime);
}

Image readBack()
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // OpenGL's rows run bottom-up, a window image's top-down.
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(rgb.size());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row)
        std::copy_n(&rgb[(height - 1 - row) * rowBytes], rowBytes, &image.rgb[row * rowBytes]);
    return image;
}

} // namespace testSupport
