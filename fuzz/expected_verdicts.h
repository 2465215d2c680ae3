// The verdict each picture that make_seeds makes is to get (verdicts.h gives their words):
// the picture it was made of, where its format keeps the pixels; for a format whose decoding
// rounds, the decoder's picture, once that is seen to lie near the pixels it was made of.
#pragma once

#include "pixels.h"

#include <stdexcept>
#include <string>

// The verdict on a picture that decodes to `rgba` (the rows top-down, as made) exactly.
std::string exactly(int width, int height, const pictureFiles::Pixels& rgba);

// The verdict on stb_image's picture of `file`, once each of its samples is seen to lie
// within `largestError` levels of `rgba` (the rows top-down) and all of them within
// `meanError` on average. Throws NotNearly, naming the seed `name`, where they do not.
std::string nearly(const std::string& name, const std::string& file, int width, int height,
                   const pictureFiles::Pixels& rgba, int largestError, double meanError);

struct NotNearly : std::runtime_error {
    using std::runtime_error::runtime_error;
};
