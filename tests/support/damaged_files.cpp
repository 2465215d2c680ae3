// The kinds of damage, done with the working directory's own TempDir.
#include "damaged_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <ios>
#include <random>
#include <utility>

using namespace harness;
namespace fs = std::filesystem;

namespace testSupport {

std::string openFailureText()
{
    std::ifstream file;
    // With this mask a failed open throws from open() itself; without it the stream would only set
    // failbit and there would be no message to return.
    file.exceptions(std::ifstream::failbit | std::ifstream::badbit);
    try {
        file.open("/nonexistent/shader.glsl");
    } catch (const std::ios_base::failure& e) {
        return e.what();
    }
    return "the open did not fail";
}

Damage fileRemoved(const std::string& relative)
{
    return [relative](const TempDir& work) { work.remove(relative); };
}

Damage fileWritten(const std::string& relative, std::function<std::string()> content)
{
    // The content function runs when the damage is applied, not when it is built.
    return [relative, content = std::move(content)](const TempDir& work) { work.write(relative, content()); };
}

Damage fifo(const std::string& relative)
{
    return [relative](const TempDir& work) {
        // The old file has to go first: mkfifo fails with EEXIST on a name already taken.
        work.remove(relative);
        ASSERT_EQ(mkfifo((work.path() / relative).c_str(), static_cast<mode_t>(readableByAll)), 0);
    };
}

Damage symlinkTo(const std::string& relative, const fs::path& target)
{
    return [relative, target](const TempDir& work) {
        work.remove(relative);
        fs::create_symlink(target, work.path() / relative);
    };
}

Damage sparseFile(const std::string& relative, std::uintmax_t size)
{
    return [relative, size](const TempDir& work) {
        // resize_file needs an existing file, and growing an empty one makes every byte read as
        // zero.
        work.write(relative, "");
        fs::resize_file(work.path() / relative, size);
    };
}

Damage together(const std::vector<Damage>& damages)
{
    // The list is copied, so it may outlive the caller's. Damages apply in the order given, each
    // to what the earlier ones left.
    return [damages](const TempDir& work) {
        for (const Damage& damage : damages) damage(work);
    };
}

std::string garbage(std::size_t size)
{
    // The seed is fixed and the standard defines mt19937's outputs, so a shorter result is the
    // beginning of a longer one.
    std::mt19937 engine(1234);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine() & 0xff);
    return bytes;
}

} // namespace testSupport
