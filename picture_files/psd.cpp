// The PSD's header and its planes.
#include "psd.h"

#include "byte_order.h"

#include <cstddef>
#include <cstdint>

namespace pictureFiles {

std::string psd(int width, int height, const Pixels& rgb)
{
    // The height goes before the width, the reverse of the parameters. The 12 zero bytes are the
    // three empty sections' 4-byte lengths, and the final 0 selects uncompressed planes.
    std::string file = "8BPS" + bigEndian(1, 2) + std::string(6, '\0') + bigEndian(3, 2) +
                       bigEndian(static_cast<std::uint32_t>(height), 4) +
                       bigEndian(static_cast<std::uint32_t>(width), 4) + bigEndian(8, 2) + bigEndian(3, 2) +
                       std::string(12, '\0') + bigEndian(0, 2);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t channel = 0; channel < 3; ++channel)
        for (std::size_t i = 0; i < pixels; ++i) file += static_cast<char>(rgb[i * 3 + channel]);
    return file;
}

} // namespace pictureFiles
