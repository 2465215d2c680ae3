// The random field without a window: randint against known engine outputs, the seed taken
// from the clock, and the printed listing with the positions it stands for.
#include "field.h"
#include "field_listing.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using testSupport::linesOf;
using testSupport::parseListing;

namespace {

// The C++ standard fixes the 10000th output of a default-constructed std::mt19937_64.
constexpr std::uint64_t output10000 = 9981545732273789042u;

std::mt19937_64 engineBefore10000thOutput()
{
    std::mt19937_64 engine;
    engine.discard(9999);
    return engine;
}

struct RandintCase {
    const char* name;
    int low;
    int high;
    int expected;
};

void PrintTo(const RandintCase& c, std::ostream* out) { *out << c.name; }

// Each expected value is the known output pushed through the formula by hand (bc):
// low + (output10000 mod width), width taken as a signed 32-bit int widened with sign.
const RandintCase randintCases[] = {
    // 9981545732273789042 mod 201 = 146; -100 + 146 = 46
    {"FieldRange", -100, 100, 46},
    // width 201 again, now shifted: 100 + 146
    {"PositiveRange", 100, 300, 246},
    // width 1: the remainder is always 0
    {"WidthOneAtZero", 0, 0, 0},
    {"WidthOneAtSeven", 7, 7, 7},
    // 9981545732273789042 mod 10 = 2; -10 + 2
    {"NegativeRange", -10, -1, -8},
    // width 2^31 - 1, the largest positive int: 9981545732273789042 mod 2147483647 = 378142303
    {"LargestPositiveWidth", 0, INT_MAX - 1, 378142303},
    {"LargestPositiveWidthCentred", -(1 << 30), (1 << 30) - 2, -1073741824 + 378142303},
    // width 2^31 + 1 is -2147483647 as an int, 2^64 - 2147483647 widened: larger than the
    // output, so the remainder is the output itself; its low 32 bits are
    // 9981545732273789042 mod 2^32 = 2172573810, and -1073741824 + 2172573810 = 1098831986.
    {"SignedWidthOverflowsToNegative", -(1 << 30), 1 << 30, 1098831986},
    // width 2^31 is INT_MIN: again the whole output remains, and 0 + 2172573810 wraps in
    // 32 bits to 2172573810 - 2^32 = -2122393486.
    {"SignedWidthIntMinSumWraps", 0, INT_MAX, -2122393486},
    // -2147483648 + 2172573810 = 25090162
    {"SignedWidthIntMinFromIntMin", INT_MIN, -1, 25090162},
    // The whole int range, width 2^32, is 0 as an int: the output is its own remainder mod
    // 2^32 as far as its low 32 bits go, and -2147483648 + 2172573810 = 25090162 again.
    {"WholeIntRange", INT_MIN, INT_MAX, 25090162},
};

class RandintOnKnownOutput : public ::testing::TestWithParam<RandintCase> {};

TEST_P(RandintOnKnownOutput, GivesHandComputedValue)
{
    const RandintCase& c = GetParam();
    std::mt19937_64 engine = engineBefore10000thOutput();
    EXPECT_EQ(randint(engine, c.low, c.high), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandintOnKnownOutput, ::testing::ValuesIn(randintCases),
                         [](const ::testing::TestParamInfo<RandintCase>& info) { return info.param.name; });

TEST(Randint, EngineReallyGivesTheKnownOutput)
{
    // Guards the table above: its expectations rest on this output.
    std::mt19937_64 engine = engineBefore10000thOutput();
    EXPECT_EQ(engine(), output10000);
}

TEST(Randint, FieldRangeStaysInsideAndReachesBothEnds)
{
    std::mt19937_64 engine(12345u);
    std::set<int> seen;
    int outside = 0;
    for (int i = 0; i < 100000; ++i) {
        const int value = randint(engine, -100, 100);
        if (value < -100 || value > 100) ++outside;
        seen.insert(value);
    }
    EXPECT_EQ(outside, 0);
    // 100000 draws over 201 values: missing one by chance is out of the question, so a
    // width off by one shows as a missing end.
    EXPECT_EQ(seen.size(), 201u);
    EXPECT_EQ(*seen.begin(), -100);
    EXPECT_EQ(*seen.rbegin(), 100);
}

TEST(Randint, TakesExactlyOneEngineOutputPerCall)
{
    const std::pair<int, int> ranges[] = {{-100, 100}, {0, 0}, {-10, -1}, {0, INT_MAX}, {-(1 << 30), 1 << 30}};
    std::mt19937_64 engine(77u);
    std::mt19937_64 reference(77u);
    for (int round = 0; round < 50; ++round) {
        for (const auto& [low, high] : ranges) {
            randint(engine, low, high);
            reference.discard(1);
            ASSERT_EQ(engine, reference) << "round " << round << ", range " << low << " ... " << high;
        }
    }
}

// The seed is the nanosecond count cut to its low 32 bits and widened with zeros: the
// boundaries of that cut, on either side of the epoch, and a count of our time.
TEST(SeedFromTime, KeepsTheLow32BitsOfTheNanosecondCount)
{
    const struct {
        const char* name;
        std::int64_t nanoseconds;
        std::uint64_t seed;
    } cases[] = {
        {"epoch", 0, 0},
        {"all 32 low bits set", 0xFFFF'FFFF, 0xFFFF'FFFF},
        {"2^32 ns, where the seeds start again", 0x1'0000'0000, 0},
        {"a count of December 2025", 0x1883'6084'483F'CD15, 0x483F'CD15},
        {"1 ns before the epoch", -1, 0xFFFF'FFFF},
    };
    for (const auto& c : cases) {
        const std::chrono::system_clock::time_point when{std::chrono::nanoseconds(c.nanoseconds)};
        EXPECT_EQ(seedFromTime(when), c.seed) << c.name;
    }
}

// The listing and positions of one generation from a given engine.
struct Generated {
    std::string text;
    FieldPositions positions{};
    std::vector<std::string> lines;
};

Generated generate(std::mt19937_64 engine)
{
    Generated g;
    std::ostringstream out;
    generateField(engine, out, g.positions);
    g.text = out.str();
    g.lines = linesOf(g.text);
    return g;
}

TEST(GenerateField, ListingIsProbeThenEveryPositionInRange)
{
    const Generated g = generate(std::mt19937_64(20251222u));
    // The same reading of the listing as the real program's tests: 5001 finished lines, the
    // probe alone on the first, then "x,y,z" lines within -100 ... 100.
    const std::vector<glm::dvec3> printed = parseListing(g.text);
    ASSERT_EQ(printed.size(), std::size_t{fieldSize});
    int wrong = 0;
    for (std::size_t k = 0; k < fieldSize; ++k)
        if (glm::vec3(printed[k]) != g.positions[k] && wrong++ < 3)
            ADD_FAILURE() << "line " << k + 2 << " is " << g.lines[k + 1] << " but position " << k << " is ("
                          << g.positions[k].x << ", " << g.positions[k].y << ", " << g.positions[k].z << ")";
    EXPECT_EQ(wrong, 0);
}

TEST(GenerateField, KnownOutputLandsOnItsCoordinate)
{
    // The probe takes output 1 and position k outputs 3k + 2, 3k + 3, 3k + 4 (x, y, z), so
    // output 10000 of the default engine is z of position 3332: -100 + 146.
    const Generated g = generate(std::mt19937_64());
    EXPECT_EQ(g.positions[3332].z, 46.0f);
    ASSERT_EQ(g.lines.size(), 5001u);
    const std::string& line = g.lines[3333];
    EXPECT_EQ(line.substr(line.rfind(',') + 1), "46") << line;
}

TEST(GenerateField, UsesExactlyOneOutputPerNumber)
{
    std::mt19937_64 engine(99u);
    FieldPositions positions{};
    std::ostringstream out;
    generateField(engine, out, positions);
    std::mt19937_64 reference(99u);
    reference.discard(1 + 3 * fieldSize);
    EXPECT_EQ(engine, reference);
}

TEST(GenerateField, SameSeedSameFieldOtherSeedOtherField)
{
    const Generated first = generate(std::mt19937_64(4242u));
    const Generated again = generate(std::mt19937_64(4242u));
    EXPECT_EQ(first.text, again.text);
    EXPECT_EQ(first.positions, again.positions);

    const Generated other = generate(std::mt19937_64(4243u));
    EXPECT_NE(other.text, first.text);
    EXPECT_NE(other.positions, first.positions);
}

// Records how much had been written each time the stream was flushed.
class FlushRecorder : public std::stringbuf {
public:
    std::vector<std::size_t> flushedAt;

protected:
    int sync() override
    {
        flushedAt.push_back(str().size());
        return std::stringbuf::sync();
    }
};

TEST(GenerateField, FlushesEveryLineAsItIsWritten)
{
    FlushRecorder buffer;
    std::ostream out(&buffer);
    std::mt19937_64 engine(5u);
    FieldPositions positions{};
    generateField(engine, out, positions);

    const std::string text = buffer.str();
    std::vector<std::size_t> lineEnds;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') lineEnds.push_back(i + 1);
    ASSERT_EQ(lineEnds.size(), 5001u);
    EXPECT_EQ(buffer.flushedAt, lineEnds) << "each line flushed once, right after its end of line";
}

} // namespace
