// JPEG files made by hand, baseline or progressive, grey or colour, and changes to their
// Huffman tables, for what stb_image_write does not make. Each 8 x 8 block is transformed
// exactly and quantised by 1, so that a decoder brings the picture back within a level or
// two, and coded with Huffman codes of one length a table: 4 bits for each DC size, 8 for
// each AC symbol. Colour is YCbCr without subsampling. The progressive file has the DC
// coefficients in two scans (all but their lowest bit, then that bit) and then each
// component's AC coefficients in two bands, 1 to 5 and 6 to 63.
#pragma once

#include "pixels.h"

#include <cstddef>
#include <string>

namespace pictureFiles {

// A JPEG of 3-channel `rgb` (the rows top-down), grey (its first channel) if `channels` is 1.
std::string jpeg(int width, int height, int channels, const Pixels& rgb, bool progressive);

// The JPEG with the Huffman tables byte of component `component` in its scan `scan` (both
// counted from 0) set to `tables` (DC table in the high nibble, AC in the low).
std::string withScanTables(std::string file, int scan, int component, unsigned char tables);

// The JPEG with one more DHT segment before its first scan, for a fourth DC table that no
// scan takes, with `codes` codes (at most 510): up to 255 of 16 bits, the rest of 15.
std::string withUnusedHuffmanTable(std::string file, std::size_t codes);

} // namespace pictureFiles
