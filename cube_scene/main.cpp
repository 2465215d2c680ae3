// cube_scene: ten textured, lit cubes from a fixed table, each turned 20 degrees more than
// the one before, around a circling light.
#include "scene.h"
#include "viewer.h"

int main() { return runViewer(cubeScene); }
