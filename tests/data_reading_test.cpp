// openDataFile and readDataFile on each kind of file a data file can turn out to be, and on
// files that grow between the open and the read.
#include "damaged_files.h"
#include "data_reading.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <optional>
#include <string>

using namespace harness;
using namespace testSupport;
namespace fs = std::filesystem;

namespace {

// What each kind of file comes to through openDataFile and readDataFile, on a stream set to
// throw, as the shader reads, and from the path, as the texture is read: opened and read
// whole, or failed just as a file that is not there fails. A FIFO or a device read as a file
// would block or never end here.
TEST(DataFile, OnlyRegularFilesUpToTheLimitAndDirectoriesOpen)
{
    struct Kind {
        const char* name;
        Damage make;
        bool opens;
        std::optional<std::string> content; // what readDataFile returns; not read if not given
    };
    const auto text = [] { return std::string("#version 460 core\n"); };
    const Kind kinds[] = {
        {"regular file", fileWritten("file", text), true, text()},
        {"symlink to a regular file", together({fileWritten("target", text), symlinkTo("file", "target")}), true,
         text()},
        {"file at the size limit", sparseFile("file", dataFileSizeLimit), true, std::nullopt},
        {"file a byte over the limit", sparseFile("file", dataFileSizeLimit + 1), false, ""},
        {"FIFO with no writer", fifo("file"), false, ""},
        {"symlink to /dev/zero", symlinkTo("file", "/dev/zero"), false, ""},
        // Says it is empty and yields 8 bytes for each page of the address space.
        {"symlink to /proc/self/pagemap", symlinkTo("file", "/proc/self/pagemap"), false, ""},
        {"empty file", fileWritten("file", [] { return std::string(); }), true, ""},
        {"directory", [](const TempDir& work) { fs::create_directory(work.path() / "file"); }, true, ""},
        {"missing file", [](const TempDir&) {}, false, ""},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const TempDir work;
        kind.make(work);
        const std::string path = (work.path() / "file").string();
        std::ifstream file;
        file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        bool opened = true;
        try {
            openDataFile(file, path.c_str());
        } catch (const std::ios_base::failure& e) {
            opened = false;
            EXPECT_EQ(e.what(), openFailureText());
        }
        EXPECT_EQ(opened, kind.opens);
        if (kind.content) {
            if (opened) {
                EXPECT_EQ(readDataFile(file), *kind.content);
            }
            EXPECT_EQ(readDataFile(path.c_str()), *kind.content);
        }
    }
}

// The read of an opened file stops at the limit however the file came to pass it: a file
// that grew after its size was looked at (here between the open and the read, where a
// writer of its own can be made to come in) is read no further than a file that was too
// large to begin with, and ends as a file that cannot be opened, thrown on a stream set to
// throw. Up to the limit, what the file grew by is read with the rest. The limit is large
// enough for the bytes to come in several reads.
TEST(DataFile, ReadStopsAtTheLimitHoweverTheFileGrows)
{
    constexpr std::uintmax_t limit = 300000;
    struct Growth {
        const char* name;
        std::size_t atOpen;
        std::size_t atRead;
    };
    const Growth growths[] = {
        {"at the limit", limit, limit},
        {"a byte over the limit", limit + 1, limit + 1},
        {"grown to the limit", 10, limit},
        {"grown a byte past the limit", 10, limit + 1},
        {"grown far past the limit", limit, 4 * limit},
    };
    for (const Growth& growth : growths) {
        SCOPED_TRACE(growth.name);
        const bool fits = growth.atRead <= limit;
        const std::string content = garbage(growth.atRead);
        for (const bool throws : {false, true}) {
            SCOPED_TRACE(throws ? "stream set to throw" : "stream not set to throw");
            const TempDir work;
            work.write("file", content.substr(0, growth.atOpen));
            const std::string path = (work.path() / "file").string();
            std::ifstream file;
            if (throws) file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
            openDataFile(file, path.c_str());
            ASSERT_TRUE(file.is_open());
            std::ofstream(path, std::ios::binary | std::ios::app) << content.substr(growth.atOpen);
            ASSERT_EQ(fs::file_size(path), growth.atRead);

            std::optional<std::string> read;
            std::string thrown;
            try {
                read = readDataFile(file, limit);
            } catch (const std::ios_base::failure& e) {
                thrown = e.what();
            }
            if (fits) {
                EXPECT_TRUE(read == content)
                    << (read ? std::to_string(read->size()) + " bytes read" : "threw " + thrown);
                EXPECT_TRUE(file.good());
            } else {
                EXPECT_TRUE(read == (throws ? std::nullopt : std::optional<std::string>("")))
                    << "read more than the limit";
                EXPECT_EQ(thrown, throws ? openFailureText() : "");
                EXPECT_TRUE(file.fail());
            }
        }
    }
}

} // namespace
