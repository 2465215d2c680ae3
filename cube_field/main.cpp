// cube_field: 5000 textured, lit cubes at random positions, printed before the first frame.
#include "field.h"
#include "viewer.h"

#include <chrono>
#include <iostream>
#include <random>

int main()
{
    FieldPositions fieldPositions{};
    const SceneValues scene{fieldPositions.data(), fieldSize, 24.3f, 200.0f,
                            glm::vec3(0.0f, 0.0f, -10.0f)};
    return runViewer(scene, [&fieldPositions] {
        std::mt19937_64 engine(seedFromTime(std::chrono::system_clock::now()));
        generateField(engine, std::cout, fieldPositions);
    });
}
