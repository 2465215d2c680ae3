#version 460 core
// Cubes and the light marker: world-space position and normal for the lighting,
// clip-space position for the rasteriser.

layout (location = 0) in vec3 position;
layout (location = 1) in vec2 texCoord;
layout (location = 2) in vec3 normal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

out vec3 worldPosition;
out vec2 surfaceCoord;
out vec3 worldNormal;

void main()
{
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    surfaceCoord = texCoord;
    // Models only translate and rotate, so their upper 3x3 turns normals correctly.
    // The marker has no normal stream and passes on the default zero normal.
    worldNormal = mat3(model) * normal;
    gl_Position = projection * view * world;
}
