// The two floors and the instanced frame.
#include "reference_frames.h"

#include "harness.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

// The order is a contract with CachedLocationsFrame::begin, which takes locations by index: 0 is
// the view matrix, 5 the viewer's position. Reordering or inserting a name here means changing
// begin as well.
const char* const frameUniforms[] = {"view", "projection", "lightPos", "lightColor", "objectColor", "viewPos"};

// Needs a current GL context and a linked program. A name that is not an active uniform still
// fills its slot, with -1, which the glUniform calls silently ignore, so the indices never shift.
std::vector<int> locationsOf(unsigned int program)
{
    std::vector<int> locations;
    for (const char* name : frameUniforms) locations.push_back(glGetUniformLocation(program, name));
    return locations;
}

// The programs' own vertex stage, with the model matrix read per instance from a storage
// buffer instead of the "model" uniform.
std::string instancedVertexSource(const std::filesystem::path& dataDir)
{
    std::string source = harness::readFile(dataDir / vertexShaderFile);
    const std::string uniform = "uniform mat4 model;";
    // The match is exact, so other spacing in the declaration counts as absent and throws at the
    // check below.
    const std::size_t at = source.find(uniform);
    if (at == std::string::npos) throw std::runtime_error("the vertex stage has no \"" + uniform + "\" to replace");
    // Later uses of `model` in the shader expand to this instance's matrix, while `models` is a
    // separate token and stays as it is. The #define runs to the end of its line, so whatever
    // follows the old declaration on that line joins the macro.
    return source.replace(at, uniform.size(),
                          "layout (std430, binding = 0) readonly buffer Models { mat4 models[]; };\n"
                          "#define model models[gl_InstanceID]");
}

} // namespace

// The matrices are computed once here, so the scene's positions must already be filled in. The
// viewer is held by reference and must outlive the frame.
RequiredWorkFrame::RequiredWorkFrame(const Viewer& viewer, const SceneValues& scene)
    : viewer(viewer), view(viewMatrix()), projection(projectionMatrix(scene.farPlane)),
      viewerPosition(scene.viewerPosition), models(modelMatrices(scene))
{
}

void RequiredWorkFrame::draw() const
{
    const unsigned int program = viewer.shader.programId;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform3fv(glGetUniformLocation(program, "lightPos"), 1, glm::value_ptr(lightPosition()));
    glUniform3fv(glGetUniformLocation(program, "lightColor"), 1, glm::value_ptr(lightColor));
    glUniform3fv(glGetUniformLocation(program, "objectColor"), 1, glm::value_ptr(objectColor));
    glUniform3fv(glGetUniformLocation(program, "viewPos"), 1, glm::value_ptr(viewerPosition));
    glBindVertexArray(viewer.mesh.cubeVao);
    for (const glm::mat4& model : models) {
        // Looked up again for each cube: with ten cubes, "model" is looked up eleven times a
        // frame, counting the marker.
        glUniformMatrix4fv(glGetUniformLocation(program, "model"), 1, GL_FALSE, glm::value_ptr(model));
        glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
    }
    glUseProgram(program);
    glBindVertexArray(viewer.mesh.lightVao);
    // Asks for the light's position afresh, so the marker may be a moment ahead of the lightPos
    // sent above.
    const glm::mat4 marker = glm::translate(glm::mat4(1.0f), lightPosition());
    glUniformMatrix4fv(glGetUniformLocation(program, "model"), 1, GL_FALSE, glm::value_ptr(marker));
    glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
}

CachedLocationsFrame::CachedLocationsFrame(const Viewer& viewer, const SceneValues& scene)
    : viewer(viewer), lightTime(glfwGetTime()), models(modelMatrices(scene)),
      frameLocations(locationsOf(viewer.shader.programId)),
      modelLocation(glGetUniformLocation(viewer.shader.programId, "model")), view(viewMatrix()),
      projection(projectionMatrix(scene.farPlane)), light(lightPosition()), viewerPosition(scene.viewerPosition)
{
    // Set in the body because `marker` is declared before `light`: in the initializer list it
    // would be computed from a light not yet set.
    marker = glm::translate(glm::mat4(1.0f), light);
}

// The locations must come from locationsOf for this same program, since they are valid only for
// the program they were queried from.
void CachedLocationsFrame::begin(unsigned int program, const std::vector<int>& locations) const
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
    glUseProgram(program);
    glUniformMatrix4fv(locations[0], 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(locations[1], 1, GL_FALSE, glm::value_ptr(projection));
    glUniform3fv(locations[2], 1, glm::value_ptr(light));
    glUniform3fv(locations[3], 1, glm::value_ptr(lightColor));
    glUniform3fv(locations[4], 1, glm::value_ptr(objectColor));
    glUniform3fv(locations[5], 1, glm::value_ptr(viewerPosition));
}

void CachedLocationsFrame::drawMarker() const
{
    // Needed after an instanced draw, which leaves its own program bound. Only the model matrix is
    // set here; the other uniforms are those this program already holds.
    glUseProgram(viewer.shader.programId);
    glBindVertexArray(viewer.mesh.lightVao);
    glUniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(marker));
    glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
}

void CachedLocationsFrame::draw() const
{
    begin(viewer.shader.programId, frameLocations);
    glBindVertexArray(viewer.mesh.cubeVao);
    for (const glm::mat4& model : models) {
        glUniformMatrix4fv(modelLocation, 1, GL_FALSE, glm::value_ptr(model));
        glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
    }
    drawMarker();
}

// Keeps a reference to the floor and, through it, uses the viewer, so both must outlive this
// object.
InstancedFrame::InstancedFrame(const CachedLocationsFrame& floor, const std::filesystem::path& dataDir) : floor(floor)
{
    const std::string vertexSource = instancedVertexSource(dataDir);
    const std::string fragmentSource = harness::readFile(dataDir / fragmentShaderFile);
    const char* sources[] = {vertexSource.c_str(), fragmentSource.c_str()};
    const unsigned int stages[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        const unsigned int shader = glCreateShader(stages[i]);
        glShaderSource(shader, 1, &sources[i], nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Only marks the shader for deletion: it lives on while attached to the program.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    int linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Compile status is not queried, so a stage that failed to compile also ends up here.
    if (!linked) throw std::runtime_error("the instanced program does not link");
    locations = locationsOf(program);
    // glUniform1i acts on the current program. The sampler reads unit 0, where begin binds the
    // surface texture.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "texture0"), 0);

    glGenBuffers(1, &modelBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, modelBuffer);
    // A std430 array of mat4 has a 64-byte stride, the same as glm::mat4, so the vector uploads
    // unchanged: ten cubes take 640 bytes.
    glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(floor.models.size() * sizeof(glm::mat4)),
                 floor.models.data(), GL_STATIC_DRAW);
}

void InstancedFrame::draw() const
{
    floor.begin(program, locations);
    // Index 0 matches `binding = 0` in the replaced declaration.
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, modelBuffer);
    glBindVertexArray(floor.viewer.mesh.cubeVao);
    // gl_InstanceID runs from 0 to the count less one, so the count must not exceed the matrices
    // uploaded by the constructor.
    glDrawArraysInstanced(GL_TRIANGLES, 0, cubeVertexCount, static_cast<GLsizei>(floor.models.size()));
    floor.drawMarker();
}
