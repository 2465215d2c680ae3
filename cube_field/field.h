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

// low + (one engine output mod the width high - low + 1), without rejection, so slightly
// biased; one output per call. Callers pass low <= high. The width is a 32-bit int widened
// with its sign (the whole int range, 0 in 32 bits, counts as 2^32), and the remainder's low
// 32 bits are added to low in 32-bit arithmetic: a range of fewer than 2^31 values gives a
// value in it, a wider one any int, by the same steps.
int randint(std::mt19937_64& engine, int low, int high);

// The low 32 bits of the nanosecond count, widened with zeros.
std::uint64_t seedFromTime(std::chrono::system_clock::time_point now);

// Prints the probe value, then one "x,y,z" line per position, each line flushed.
void generateField(std::mt19937_64& engine, std::ostream& out, FieldPositions& positions);

// cube_field's scene values for its positions: each cube turned 24.3 degrees more than the
// one before, seen as far as 200.
SceneValues fieldScene(const FieldPositions& positions);
