// Writes the surface texture: a 256 x 256 RGBA checkerboard whose four quadrants carry
// four different colours (top left red, top right green, bottom left blue, bottom right
// yellow), so a face shows at a glance whether it is upright and which way u and v run.
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: make_test_png OUTPUT.png\n");
        return 2;
    }
    constexpr int size = 256;
    constexpr int tile = 32;
    constexpr unsigned char colours[4][3] = {{220, 50, 50}, {50, 190, 70}, {50, 90, 220}, {235, 200, 40}};

    std::vector<unsigned char> pixels(std::size_t{size} * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const unsigned char* colour = colours[(row >= size / 2) * 2 + (column >= size / 2)];
            const bool dark = ((row / tile) + (column / tile)) % 2 == 1;
            unsigned char* pixel = &pixels[static_cast<std::size_t>(row * size + column) * 4];
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<unsigned char>(dark ? colour[c] * 7 / 10 : colour[c]);
            pixel[3] = 255;
        }
    }
    if (!stbi_write_png(argv[1], size, size, 4, pixels.data(), size * 4)) {
        std::printf("could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
