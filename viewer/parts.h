// What the viewer's own files share with each other; nothing outside viewer/ needs it.
#pragma once

#include "viewer.h"

// 36 vertices of a unit cube: position, texture coordinate, normal.
extern const float vertices[288];

CubeMesh createCubeMesh();
unsigned int loadSurfaceTexture();
