// The viewer in this process: its window on the given display, set up from a scratch copy
// of the data files, and frames read back from the back buffer.
#include "in_process_viewer.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace harness;

namespace inProcess {

InProcessViewer::InProcessViewer(const VirtualDisplay& display, const std::optional<std::string>& texture)
    : built(setUp(display, texture))
{
}

Viewer InProcessViewer::setUp(const VirtualDisplay& display, const std::optional<std::string>& texture)
{
    useDisplayInProcess(display);
    work.copyData();
    if (texture) work.write(textureFile, *texture);
    window = openWindow();
    if (!window) throw std::runtime_error("no window with an OpenGL 4.6 core context in this process");
    // The data files are read during set-up only; afterwards the working directory is the
    // caller's own again, where a failing test leaves its pictures.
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
    // Worked out before the timer is set, as the programs work them out before their frames.
    const std::vector<glm::mat4> models = modelMatrices(scene);
    glfwSetTime(lightTime);
    drawScene(built, scene, models);
    return readBack();
}

Image readBack()
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(frameWidth) * frameHeight * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frameWidth, frameHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // OpenGL's rows run bottom-up, a window image's top-down.
    Image image;
    image.width = frameWidth;
    image.height = frameHeight;
    image.rgb.resize(rgb.size());
    const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * 3;
    for (int row = 0; row < frameHeight; ++row)
        std::copy_n(&rgb[(frameHeight - 1 - row) * rowBytes], rowBytes, &image.rgb[row * rowBytes]);
    return image;
}

namespace {

// `ask` with a window's context current, made and gone as described in the header.
void askDriver(const VirtualDisplay& display, const std::function<void()>& ask)
{
    useDisplayInProcess(display);
    if (!openWindow()) throw std::runtime_error("no window with an OpenGL 4.6 core context in this process");
    ask();
    glfwTerminate();
}

} // namespace

int largestTextureSide(const VirtualDisplay& display)
{
    int side = 0;
    askDriver(display, [&side] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side); });
    return side;
}

std::string driverDescription(const VirtualDisplay& display)
{
    std::string description;
    askDriver(display, [&description] {
        description = std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) + ", OpenGL " +
                      reinterpret_cast<const char*>(glGetString(GL_VERSION));
    });
    return description;
}

} // namespace inProcess
