// The words of the verdicts on pictures.
#include "verdicts.h"

#include <cstdio>

// Puts the outcome of a decode into one line of text that can be compared as a plain string. A
// picture becomes its size and a digest of its bytes, a refusal a fixed phrase, so a change of
// wording here no longer matches verdicts already written down.
std::string pictureVerdict(int width, int height, const unsigned char* rgba)
{
    std::uint64_t digest = 0xcbf29ce484222325u;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    for (std::size_t i = 0; i < bytes; ++i) digest = (digest ^ rgba[i]) * 0x100000001b3u;
    // Sixteen hex digits for 64 bits, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return "picture " + std::to_string(width) + "x" + std::to_string(height) + " " + hex;
}

std::string refusalVerdict(Refusal refusal)
{
    switch (refusal) {
    case Refusal::none: break;
    case Refusal::noPicture: return "refused by the decoder";
    case Refusal::noPixels: return "refused: no pixels";
    case Refusal::tooManyPixels: return "refused: more pixels than the limit";
    case Refusal::netpbmHeaderOrSamples: return "refused: PGM or PPM header or samples";
    case Refusal::jpegHuffmanTables: return "refused: JPEG Huffman tables";
    case Refusal::radianceIncomplete: return "refused: Radiance data incomplete";
    }
    return "refused for no reason";
}
