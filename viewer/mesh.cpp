// The unit cube that every lit cube and the light marker are drawn from.
#include "mesh.h"

#include <cstdint>

// clang-format off
const float vertices[cubeVertexCount * 8] = {
    // position           texture     normal
    -0.5f, -0.5f, -0.5f,  0.0f, 0.0f,  0.0f,  0.0f, -1.0f,
     0.5f, -0.5f, -0.5f,  1.0f, 0.0f,  0.0f,  0.0f, -1.0f,
     0.5f,  0.5f, -0.5f,  1.0f, 1.0f,  0.0f,  0.0f, -1.0f,
     0.5f,  0.5f, -0.5f,  1.0f, 1.0f,  0.0f,  0.0f, -1.0f,
    -0.5f,  0.5f, -0.5f,  0.0f, 1.0f,  0.0f,  0.0f, -1.0f,
    -0.5f, -0.5f, -0.5f,  0.0f, 0.0f,  0.0f,  0.0f, -1.0f,

    -0.5f, -0.5f,  0.5f,  0.0f, 0.0f,  0.0f,  0.0f,  1.0f,
     0.5f, -0.5f,  0.5f,  1.0f, 0.0f,  0.0f,  0.0f,  1.0f,
     0.5f,  0.5f,  0.5f,  1.0f, 1.0f,  0.0f,  0.0f,  1.0f,
     0.5f,  0.5f,  0.5f,  1.0f, 1.0f,  0.0f,  0.0f,  1.0f,
    -0.5f,  0.5f,  0.5f,  0.0f, 1.0f,  0.0f,  0.0f,  1.0f,
    -0.5f, -0.5f,  0.5f,  0.0f, 0.0f,  0.0f,  0.0f,  1.0f,

    -0.5f,  0.5f,  0.5f,  1.0f, 0.0f, -1.0f,  0.0f,  0.0f,
    -0.5f,  0.5f, -0.5f,  1.0f, 1.0f, -1.0f,  0.0f,  0.0f,
    -0.5f, -0.5f, -0.5f,  0.0f, 1.0f, -1.0f,  0.0f,  0.0f,
    -0.5f, -0.5f, -0.5f,  0.0f, 1.0f, -1.0f,  0.0f,  0.0f,
    -0.5f, -0.5f,  0.5f,  0.0f, 0.0f, -1.0f,  0.0f,  0.0f,
    -0.5f,  0.5f,  0.5f,  1.0f, 0.0f, -1.0f,  0.0f,  0.0f,

     0.5f,  0.5f,  0.5f,  1.0f, 0.0f,  1.0f,  0.0f,  0.0f,
     0.5f,  0.5f, -0.5f,  1.0f, 1.0f,  1.0f,  0.0f,  0.0f,
     0.5f, -0.5f, -0.5f,  0.0f, 1.0f,  1.0f,  0.0f,  0.0f,
     0.5f, -0.5f, -0.5f,  0.0f, 1.0f,  1.0f,  0.0f,  0.0f,
     0.5f, -0.5f,  0.5f,  0.0f, 0.0f,  1.0f,  0.0f,  0.0f,
     0.5f,  0.5f,  0.5f,  1.0f, 0.0f,  1.0f,  0.0f,  0.0f,

    -0.5f, -0.5f, -0.5f,  0.0f, 1.0f,  0.0f, -1.0f,  0.0f,
     0.5f, -0.5f, -0.5f,  1.0f, 1.0f,  0.0f, -1.0f,  0.0f,
     0.5f, -0.5f,  0.5f,  1.0f, 0.0f,  0.0f, -1.0f,  0.0f,
     0.5f, -0.5f,  0.5f,  1.0f, 0.0f,  0.0f, -1.0f,  0.0f,
    -0.5f, -0.5f,  0.5f,  0.0f, 0.0f,  0.0f, -1.0f,  0.0f,
    -0.5f, -0.5f, -0.5f,  0.0f, 1.0f,  0.0f, -1.0f,  0.0f,

    -0.5f,  0.5f, -0.5f,  0.0f, 1.0f,  0.0f,  1.0f,  0.0f,
     0.5f,  0.5f, -0.5f,  1.0f, 1.0f,  0.0f,  1.0f,  0.0f,
     0.5f,  0.5f,  0.5f,  1.0f, 0.0f,  0.0f,  1.0f,  0.0f,
     0.5f,  0.5f,  0.5f,  1.0f, 0.0f,  0.0f,  1.0f,  0.0f,
    -0.5f,  0.5f,  0.5f,  0.0f, 0.0f,  0.0f,  1.0f,  0.0f,
    -0.5f,  0.5f, -0.5f,  0.0f, 1.0f,  0.0f,  1.0f,  0.0f,
};
// clang-format on

namespace {

// Bytes from one vertex to the next: 3 + 2 + 3 floats of 4 bytes make 32.
constexpr int stride = 8 * sizeof(float);

// Writes into whichever vertex array is bound and takes its data from whichever buffer is bound to
// GL_ARRAY_BUFFER, so both must be bound before the call. `components` counts floats, while
// `offset` is in bytes.
void describeAttribute(unsigned int location, int components, int offset)
{
    glVertexAttribPointer(
        location, components, GL_FLOAT, GL_FALSE, stride,
        // NOLINTNEXTLINE(performance-no-int-to-ptr): GL takes the byte offset into the buffer as a pointer
        reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)));
    glEnableVertexAttribArray(location);
}

} // namespace

// Uploads the vertices once and lays two vertex arrays over that one buffer, so the cubes and the
// marker differ only in which attributes they read. It needs a current context with its entry
// points loaded. The caller gets the three GL names, and the marker's vertex array is still bound
// on return.
CubeMesh createCubeMesh()
{
    CubeMesh mesh{};
    glGenVertexArrays(1, &mesh.cubeVao);
    glGenBuffers(1, &mesh.cubeVbo);
    glBindVertexArray(mesh.cubeVao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.cubeVbo);
    // sizeof gives the whole 1152 bytes (288 floats) because `vertices` is an array here, not a
    // pointer.
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    describeAttribute(0, 3, 0);
    // The position's 3 floats come first, so the texture coordinate starts at byte 12 and the
    // normal, 2 floats later, at byte 20.
    describeAttribute(1, 2, 3 * sizeof(float));
    describeAttribute(2, 3, 5 * sizeof(float));

    // The marker has only positions: its texture coordinate and normal read the default
    // attribute values, and the zero normal tells the fragment stage to draw it unlit.
    glGenVertexArrays(1, &mesh.lightVao);
    // From here on the attribute calls go to the marker's vertex array and leave the cube's as it
    // is.
    glBindVertexArray(mesh.lightVao);
    // The GL_ARRAY_BUFFER binding is not part of a vertex array; the attribute call below is what
    // records this buffer in the one bound.
    glBindBuffer(GL_ARRAY_BUFFER, mesh.cubeVbo);
    // The stride is still the full 32 bytes, which steps over the texture coordinate and normal
    // that the shared buffer holds between positions.
    describeAttribute(0, 3, 0);
    return mesh;
}
