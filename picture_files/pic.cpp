// The PIC's header and its one packet.
#include "pic.h"

#include "byte_order.h"

#include <cstdint>

namespace pictureFiles {

std::string pic(int width, int height, const Pixels& rgb)
{
    std::string file = "\x53\x80\xf6\x34" + std::string(84, ' ') + "PICT" +
                       bigEndian(static_cast<std::uint32_t>(width), 2) +
                       bigEndian(static_cast<std::uint32_t>(height), 2) + std::string(8, '\0');
    file += {0, 8, 0, static_cast<char>(0xe0)}; // a packet: uncompressed, 8 bits a sample, red, green and blue
    file.append(rgb.begin(), rgb.end());
    return file;
}

} // namespace pictureFiles
