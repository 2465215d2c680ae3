// randint, the clock seed and the field listing of cube_field, and its scene values.
#include "field.h"

#include <climits>

// cppcheck-suppress constParameterReference ; cppcheck 2.17 takes the engine's call for a const one
int randint(std::mt19937_64& engine, int low, int high)
{
    const std::uint64_t value = engine();
    // The width is a 32-bit int widened with its sign; unsigned arithmetic gives the
    // same bits without signed overflow.
    const auto width =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u);
    // The whole int range is 2^32 wide, 0 in 32 bits: there every value is its own remainder,
    // as far as the low 32 bits that are added go.
    const bool wholeRange = low == INT_MIN && high == INT_MAX;
    const std::uint64_t remainder =
        wholeRange ? value : value % static_cast<std::uint64_t>(static_cast<std::int64_t>(width));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + static_cast<std::uint32_t>(remainder));
}

std::uint64_t seedFromTime(std::chrono::system_clock::time_point now)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    return static_cast<std::uint32_t>(nanoseconds);
}

void generateField(std::mt19937_64& engine, std::ostream& out, FieldPositions& positions)
{
    // The probe only advances the engine: the field starts from its second output.
    out << randint(engine, -100, 100) << std::endl;
    for (glm::vec3& position : positions) {
        const int x = randint(engine, -100, 100);
        const int y = randint(engine, -100, 100);
        const int z = randint(engine, -100, 100);
        out << x << ',' << y << ',' << z << std::endl;
        position = glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
}

SceneValues fieldScene(const FieldPositions& positions)
{
    return {positions.data(), fieldSize, 24.3f, 200.0f, glm::vec3(0.0f, 0.0f, -10.0f)};
}
