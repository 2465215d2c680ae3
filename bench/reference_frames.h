// The frames drawScene is measured against: a floor that issues the same draws with every
// matrix worked out once and every uniform location cached, and the same cubes in one
// instanced draw.
#pragma once

#include "viewer.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <vector>

class FloorFrame {
public:
    // Places the light where GLFW's clock puts it now; lightTime keeps that moment.
    FloorFrame(const Viewer& viewer, const SceneValues& scene);
    void draw() const;

    // Clear, texture, `program` and the six frame uniforms at the given locations.
    void begin(unsigned int program, const std::vector<int>& locations) const;
    void drawMarker() const;

    const Viewer& viewer;
    double lightTime;
    std::vector<glm::mat4> models;

private:
    std::vector<int> frameLocations;
    int modelLocation;
    glm::mat4 view, projection, marker;
    glm::vec3 light, viewerPosition;
};

// The floor's cubes in one draw: the programs' own shaders, read from the data files in
// `dataDir`, with each instance's model matrix taken from a storage buffer.
class InstancedFrame {
public:
    InstancedFrame(const FloorFrame& floor, const std::filesystem::path& dataDir);
    void draw() const;

private:
    const FloorFrame& floor;
    unsigned int program = 0;
    unsigned int modelBuffer = 0;
    std::vector<int> locations;
};
