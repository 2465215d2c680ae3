// Reading cube_field's listing, each malformed line a failure of the test reading it.
#include "field_listing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>

namespace testSupport {

std::vector<std::string> linesOf(const std::string& text)
{
    // getline gives two lines for "a\nb" and for "a\nb\n" alike, so parseListing has to look for
    // the final line end in the text itself.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<glm::dvec3> parseListing(const std::string& listing)
{
    const std::vector<std::string> lines = linesOf(listing);
    EXPECT_EQ(lines.size(), 5001u) << "lines in the listing";
    EXPECT_TRUE(!listing.empty() && listing.back() == '\n') << "last line unfinished";
    if (lines.empty()) return {};

    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(^-?\d+$)"))) << "probe: " << lines[0];
    if (std::regex_match(lines[0], std::regex(R"(^-?\d{1,4}$)"))) {
        EXPECT_LE(std::abs(std::stoi(lines[0])), 100);
    }

    // At most four digits keeps std::stoi from overflowing, while a value such as 101 still parses
    // and is then judged by range.
    const std::regex position(R"(^(-?\d{1,4}),(-?\d{1,4}),(-?\d{1,4})$)");
    std::vector<glm::dvec3> positions;
    int wrong = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch parts;
        bool ok = std::regex_match(lines[i], parts, position);
        if (ok) {
            const glm::dvec3 p(std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3]));
            ok = std::abs(p.x) <= 100 && std::abs(p.y) <= 100 && std::abs(p.z) <= 100;
            positions.push_back(p);
        }
        // Only the first three bad lines are printed, but all are counted; the total is judged
        // after the loop.
        if (!ok && wrong++ < 3) ADD_FAILURE() << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_EQ(wrong, 0);
    return positions;
}

std::string listingAt(std::int64_t nanoseconds)
{
    // The casts keep the low 32 bits: 4294967301, which is 2^32 + 5, seeds with 5.
    std::mt19937_64 engine(static_cast<std::uint32_t>(static_cast<std::uint64_t>(nanoseconds)));
    // The remainder is 0 to 200, so an output of 201 gives -100 and one of 200 gives 100.
    const auto next = [&engine] { return std::to_string(-100 + static_cast<int>(engine() % 201)); };
    std::string listing = next() + '\n';
    // Each number is drawn in its own statement, because the operands of a single + chain may be
    // evaluated in another order.
    for (int k = 0; k < 5000; ++k) {
        // x, then y, then z
        listing += next();
        listing += ',';
        listing += next();
        listing += ',';
        listing += next();
        listing += '\n';
    }
    return listing;
}

} // namespace testSupport
