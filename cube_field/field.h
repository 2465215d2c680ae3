// The random field of cube_field: a clock-seeded 64-bit Mersenne Twister picks 5000 integer
// positions in -100 ... 100, and each is printed as it is chosen.
#pragma once

#include "scene_values.h"

#include <glm/glm.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>

constexpr std::uint16_t fieldSize = 5000;
using FieldPositions = std::array<glm::vec3, fieldSize>;

// low + (one engine output mod the width), without rejection, so slightly biased.
// Callers pass low <= high with a width that fits in an int.
int randint(std::mt19937_64& engine, int low, int high);

// The low 32 bits of the nanosecond count, widened with zeros.
std::uint64_t seedFromTime(std::chrono::system_clock::time_point now);

// Prints the probe value, then one "x,y,z" line per position, each line flushed.
void generateField(std::mt19937_64& engine, std::ostream& out, FieldPositions& positions);

// cube_field's scene values for its positions: each cube turned 24.3 degrees more than the
// one before, seen as far as 200.
SceneValues fieldScene(const FieldPositions& positions);
