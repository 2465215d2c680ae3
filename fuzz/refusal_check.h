// The fuzz target's check of decodePicture's refusals against stb_image's own verdicts.
#pragma once

#include "picture.h"

#include <cstddef>
#include <string>

// Whether stb_image bears out `refusal`, decodePicture's reason (other than none) for turning
// `file` away before decoding it with at most `pixelLimit` pixels: the decoder finds no
// picture in it, or one without pixels, or one of more pixels than the limit; or the file is
// one the decoder would go wrong on (picture.cpp says how). For a PGM, PPM or Radiance file
// the decoder is asked where that is safe and seen to read past the file's end (or to give
// the file up itself); for a JPEG,
// whose unsound tables make the decoder write past them, the tables are read here as the
// decoder walks the file, apart from picture.cpp's reading, which this checks.
bool refusalBorneOut(Refusal refusal, const std::string& file, std::size_t pixelLimit);
