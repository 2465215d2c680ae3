// One frame: the placement list's cubes, each turned by its index, and the light marker.
#include "viewer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The uniforms' names as the std::string the setters take, made once rather than at every
// set: there each cost some 50 instructions, and sat on the stack, whose place (and with it
// what comparing the name costs) moves with the size of the program's environment. Each name
// is still looked up at every set.
const std::string viewName = "view";
const std::string projectionName = "projection";
const std::string lightPosName = "lightPos";
const std::string lightColorName = "lightColor";
const std::string objectColorName = "objectColor";
const std::string viewPosName = "viewPos";
const std::string modelName = "model";

} // namespace

// Draws one frame from the scene's values and the viewer's GL objects. drawScene sends the
// uniforms that all cubes share once, then changes only the model matrix for each placement, and
// draws the light marker last with the same program. The light's place comes from GLFW's clock, so
// a frame depends on when it is drawn.
glm::mat4 viewMatrix() { return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f)); }

glm::mat4 projectionMatrix(float farPlane) { return glm::perspective(glm::radians(45.0f), 1.7777778f, 0.1f, farPlane); }

std::vector<glm::mat4> modelMatrices(const SceneValues& scene)
{
    std::vector<glm::mat4> models;
    models.reserve(scene.count);
    for (std::uint16_t i = 0; i < scene.count; ++i) {
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), scene.positions[i]);
        models.push_back(glm::rotate(model, glm::radians(scene.rotationStep * static_cast<float>(i)),
                                     glm::vec3(1.0f, 0.3f, 0.5f)));
    }
    return models;
}

glm::vec3 lightPosition()
{
    // At time 0 the light is at (1, 0, 0), a quarter turn later at (0, 0, 1).
    const double s = std::sin(glfwGetTime());
    const double c = std::cos(glfwGetTime());
    return glm::vec3(static_cast<float>(c), 0.0f, static_cast<float>(s));
}

void drawScene(const Viewer& viewer, const SceneValues& scene, const std::vector<glm::mat4>& models)
{
    const Shader& shader = viewer.shader;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
    shader.use();

    shader.setMat4(viewName, viewMatrix());
    shader.setMat4(projectionName, projectionMatrix(scene.farPlane));
    shader.setVec3(lightPosName, lightPosition());
    shader.setVec3(lightColorName, lightColor);
    shader.setVec3(objectColorName, objectColor);
    shader.setVec3(viewPosName, scene.viewerPosition);

    glBindVertexArray(viewer.mesh.cubeVao);
    for (const glm::mat4& model : models) {
        shader.setMat4(modelName, model);
        glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
    }

    shader.use();
    glBindVertexArray(viewer.mesh.lightVao);
    shader.setMat4(modelName, glm::translate(glm::mat4(1.0f), lightPosition()));
    glDrawArrays(GL_TRIANGLES, 0, cubeVertexCount);
}
