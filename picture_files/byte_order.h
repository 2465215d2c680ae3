// Numbers as the bytes of a file: most significant byte first, as PNG, JPEG, PSD and PIC store
// them, or least significant first, as BMP does.
#pragma once

#include <cstdint>
#include <string>

namespace pictureFiles {

// The low `bytes` bytes of `value`.
std::string bigEndian(std::uint32_t value, int bytes);
std::string littleEndian(std::uint32_t value, int bytes);

} // namespace pictureFiles
