#version 460 core
// Textured surface lit by one point light: ambient + diffuse + specular. The dim
// objectColor lifts the texture's darks so that even a black texel shows its shading.
// A fragment without a normal belongs to the light marker and shows the light's colour.

in vec3 worldPosition;
in vec2 surfaceCoord;
in vec3 worldNormal;

uniform sampler2D texture0;
uniform vec3 lightPos;
uniform vec3 lightColor;
uniform vec3 objectColor;
uniform vec3 viewPos;

out vec4 fragColor;

// normalize() of a zero vector is undefined; fall back to a given direction instead.
vec3 direction(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 1e-6 ? v / len : fallback;
}

void main()
{
    if (dot(worldNormal, worldNormal) < 1e-8) {
        fragColor = vec4(lightColor, 1.0);
        return;
    }

    vec3 n = normalize(worldNormal);
    vec3 toLight = direction(lightPos - worldPosition, n);
    vec3 toViewer = direction(viewPos - worldPosition, n);

    vec3 albedo = objectColor + (vec3(1.0) - objectColor) * texture(texture0, surfaceCoord).rgb;
    float diffuse = max(dot(n, toLight), 0.0);
    // No highlight on a face that the light does not reach.
    float specular = diffuse > 0.0 ? pow(max(dot(toViewer, reflect(-toLight, n)), 0.0), 32.0) : 0.0;

    vec3 lit = (0.3 + 0.9 * diffuse) * albedo + 0.4 * specular;
    fragColor = vec4(min(lit * lightColor, vec3(1.0)), 1.0);
}
