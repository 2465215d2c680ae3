// The cube mesh that start-up builds (mesh.cpp). Like texture.h it stays beside the
// sources, out of include/, the only folder the build hands to the programs, tests and
// benchmarks.
#pragma once

#include "viewer.h"

// The unit cube's vertices: position, texture coordinate, normal.
extern const float vertices[cubeVertexCount * 8];

CubeMesh createCubeMesh();
