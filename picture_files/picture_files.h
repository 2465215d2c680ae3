// Picture files made in memory, for the tests and the fuzz target's seeds: by stb_image_write,
// or by hand for what it does not make (every kind of PNG and JPEG, BMPs of each bit depth,
// PGM and PPM, Radiance files coded as asked, GIF, PSD and Softimage PIC), of the pixels of a
// pattern; each format in a file of its own, and the byte orders they store numbers in.
#pragma once

#include "bmp.h"
#include "byte_order.h"
#include "gif.h"
#include "jpeg.h"
#include "netpbm.h"
#include "pic.h"
#include "pixels.h"
#include "png.h"
#include "psd.h"
#include "radiance.h"
#include "stb_written.h"
