// The data files both programs read from their working directory, where the build puts
// them beside the executables; the harness and the benchmarks find them by the same names.
#pragma once

inline constexpr const char* vertexShaderFile = "Shaders/OG_V.glsl";
inline constexpr const char* fragmentShaderFile = "Shaders/OG_F.glsl";
inline constexpr const char* textureFile = "test.png";
inline constexpr const char* dataFiles[] = {vertexShaderFile, fragmentShaderFile, textureFile};
