// One frame: the placement list's cubes, each turned by its index, and the light marker.
#include "viewer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

glm::vec3 lightPosition()
{
    const double s = std::sin(glfwGetTime());
    const double c = std::cos(glfwGetTime());
    return glm::vec3(static_cast<float>(c), 0.0f, static_cast<float>(s));
}

void drawScene(const Viewer& viewer, const SceneValues& scene)
{
    const Shader& shader = viewer.shader;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, viewer.surfaceTexture);
    shader.use();

    // The eye sits at (0, 0, 3) looking down -z; the aspect stays 16:9 whatever the window.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -3.0f));
    const glm::mat4 projection =
        glm::perspective(glm::radians(45.0f), 1.7777778f, 0.1f, scene.farPlane);
    shader.setMat4("view", view);
    shader.setMat4("projection", projection);
    shader.setVec3("lightPos", lightPosition());
    shader.setVec3("lightColor", glm::vec3(1.0f, 1.0f, 1.0f));
    shader.setVec3("objectColor", glm::vec3(0.2f, 0.2f, 0.2f));
    shader.setVec3("viewPos", scene.viewerPosition);

    glBindVertexArray(viewer.mesh.cubeVao);
    const glm::vec3 axis(1.0f, 0.3f, 0.5f);
    for (std::uint16_t i = 0; i < scene.count; ++i) {
        glm::mat4 model = glm::translate(glm::mat4(1.0f), scene.positions[i]);
        model = glm::rotate(model, glm::radians(scene.rotationStep * static_cast<float>(i)), axis);
        shader.setMat4("model", model);
        glDrawArrays(GL_TRIANGLES, 0, 36);
    }

    shader.use();
    glBindVertexArray(viewer.mesh.lightVao);
    shader.setMat4("model", glm::translate(glm::mat4(1.0f), lightPosition()));
    glDrawArrays(GL_TRIANGLES, 0, 36);
}

void renderFrame(GLFWwindow* window, const Viewer& viewer, const SceneValues& scene)
{
    drawScene(viewer, scene);
    glfwSwapBuffers(window);
}
