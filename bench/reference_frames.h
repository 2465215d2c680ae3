// The frames drawScene is measured against. The required-work floor issues the programs'
// own GL calls with their values and does only the work that every frame must do: each
// uniform looked up by name as it is set, the timer read for each term of the light's
// position, the program bound twice, the marker drawn. The cached-location floor issues the
// same draws with every location looked up once, which the programs may not do; the
// instanced frame draws the same cubes in one call.
#pragma once

#include "viewer.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <vector>

class RequiredWorkFrame {
public:
    RequiredWorkFrame(const Viewer& viewer, const SceneValues& scene);
    void draw() const;

private:
    const Viewer& viewer;
    glm::mat4 view, projection;
    glm::vec3 viewerPosition;
    std::vector<glm::mat4> models;
};

class CachedLocationsFrame {
public:
    // Places the light where GLFW's clock puts it now; lightTime keeps that moment.
    CachedLocationsFrame(const Viewer& viewer, const SceneValues& scene);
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

// The cached-location floor's cubes in one draw: the programs' own shaders, read from the
// data files in `dataDir`, with each instance's model matrix taken from a storage buffer.
class InstancedFrame {
public:
    InstancedFrame(const CachedLocationsFrame& floor, const std::filesystem::path& dataDir);
    void draw() const;

private:
    const CachedLocationsFrame& floor;
    unsigned int program = 0;
    unsigned int modelBuffer = 0;
    std::vector<int> locations;
};
