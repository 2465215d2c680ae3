// cube_field's listing as its tests read it: the probe value alone on the first line, then
// one "x,y,z" line per cube, all within -100 ... 100.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace testSupport {

// The lines of a text without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// The positions in drawing order; a test failure for a line count other than 5001, an
// unfinished last line, or any line malformed or out of range.
std::vector<glm::dvec3> parseListing(const std::string& listing);

// The listing of a start whose wall clock read `nanoseconds` since the epoch, worked out
// here: std::mt19937_64 seeded with the count's low 32 bits, each number -100 plus one
// output mod 201.
std::string listingAt(std::int64_t nanoseconds);

} // namespace testSupport
