// What the data files' fuzz target makes of an input's picture, in the words of
// seed_verdicts.txt, which gives each seed's: "picture WIDTHxHEIGHT DIGEST" (the FNV-1a
// digest of its RGBA bytes, bottom row first, in hex), or "refused" and what refused it.
#pragma once

#include "picture.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzz target decodes at most this many pixels, and the seeds' verdicts are given for it:
// a picture of up to 256 Ki pixels decodes in milliseconds, one of the programs' limit of 64 Mi
// pixels, which a small file can claim, takes seconds under the sanitizers. The decoders run
// the same code at either size.
inline constexpr std::size_t fuzzPixelLimit = std::size_t{1} << 18;

std::string pictureVerdict(int width, int height, const unsigned char* rgba);
std::string refusalVerdict(Refusal refusal);

// The fuzz target's entry point (data_files_fuzz.cpp), and its verdict on the picture of the
// input it was last given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
const std::string& lastVerdict();
