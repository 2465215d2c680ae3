// cube_field: 5000 textured, lit cubes at random positions, printed before the first frame.
#include "field.h"
#include "viewer.h"

#include <chrono>
#include <iostream>
#include <random>

int main()
{
    FieldPositions fieldPositions{};
    // The scene values, needed now, point at the array that beforeFrames fills at the end of start-up.
    return runViewer(fieldScene(fieldPositions), [&fieldPositions] {
        std::mt19937_64 engine(seedFromTime(std::chrono::system_clock::now()));
        generateField(engine, std::cout, fieldPositions);
    });
}
