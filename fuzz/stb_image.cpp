// stb_image compiled into the fuzz target from Debian's own header (libstb-dev), under the
// target's instrumentation, so that the fuzzer follows the decoder's branches and the
// sanitizers check its reads and writes. The programs link Debian's libstb, which is built
// from the same header.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
