// The surface texture, decoded from test.png in the working directory.
#include "parts.h"

#include <stb_image.h>

#include <iostream>

unsigned int loadSurfaceTexture()
{
    unsigned int surfaceTexture = 0;
    glGenTextures(1, &surfaceTexture);
    glBindTexture(GL_TEXTURE_2D, surfaceTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // The file's first row is its top; OpenGL's first row is the bottom.
    stbi_set_flip_vertically_on_load(1);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Always decode to RGBA, whatever the file holds, so the upload below never reads past
    // the decoded pixels of a grey or RGB image.
    unsigned char* pixels = stbi_load(textureFile, &width, &height, &channels, 4);
    if (pixels) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        std::cout << "failed to load " << textureFile << std::endl;
    }
    stbi_image_free(pixels);
    return surfaceTexture;
}
