// The surface texture that start-up loads (texture.cpp); the viewer's own, beside the
// sources like mesh.h.
#pragma once

// The name of the texture object, with test.png uploaded if it could be read and decoded.
unsigned int loadSurfaceTexture();
