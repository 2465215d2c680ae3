// The viewer in this process: its display and window, set up from a scratch copy of the
// data files, and frames read back from the back buffer.
#include "in_process_viewer.h"

#include "camera.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <vector>

using namespace harness;

namespace testSupport {

InProcessViewer::InProcessViewer()
{
    useDisplayInProcess(display);
    work.copyData();
    // The data files are read during set-up only; afterwards the working directory is the
    // test's own again, where a failing test leaves its pictures.
    const std::filesystem::path previousDir = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    window = openWindow();
    if (window) built.emplace(setupViewer());
    std::filesystem::current_path(previousDir);
    if (!window) throw std::runtime_error("no window with an OpenGL 4.6 core context in this process");
}

InProcessViewer::~InProcessViewer()
{
    built.reset();
    if (window) glfwTerminate();
}

Image InProcessViewer::draw(const SceneValues& scene, double lightTime)
{
    glfwSetTime(lightTime);
    drawScene(*built, scene);
    return readBack();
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
