// The surface texture, decoded from test.png in the working directory.
#include "texture.h"

#include "data_reading.h"
#include "picture.h"
#include "viewer.h"

#include <iostream>
#include <optional>

unsigned int loadSurfaceTexture()
{
    unsigned int surfaceTexture = 0;
    glGenTextures(1, &surfaceTexture);
    glBindTexture(GL_TEXTURE_2D, surfaceTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // Whatever the file holds, the picture comes as RGBA rows of 4-byte pixels, which the
    // default unpack alignment of 4 takes as they are. A picture larger than the driver's
    // largest texture cannot be uploaded, and is reported as a failed load.
    const std::optional<Picture> picture = decodePicture(readDataFile(textureFile));
    int largestSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestSide);
    if (picture && picture->width <= largestSide && picture->height <= largestSide) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture->rgba.get());
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        std::cout << "failed to load " << textureFile << std::endl;
    }
    return surfaceTexture;
}
