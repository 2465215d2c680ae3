// Modes of what the program under test is given, set explicitly: the tests may run it as
// another user, whom a umask such as 077 would otherwise leave them closed to.
#pragma once

#include <filesystem>

namespace harness {

constexpr std::filesystem::perms openForAll = std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec; // 755: folders and programs
constexpr std::filesystem::perms readableByAll =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read |
    std::filesystem::perms::others_read; // 644: data files
// 555: a folder the program may read and enter, and not write in.
constexpr std::filesystem::perms readOnlyForAll = openForAll & ~std::filesystem::perms::owner_write;

} // namespace harness
