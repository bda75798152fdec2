#pragma once
// Shader bodies (GLES 3.0 subset; see gl_program.h for the version line).

namespace kr::platform::shaders {

constexpr int kMaxBlobs = 32;

// Lit, flat-shaded meshes: one key light, a sky term, a rim for characters and soft darkening
// on surfaces under characters. Every face is flat, so its normal and light come with its
// corners (the last corner's, as flat outputs take). Drawn instanced: each instance brings its
// model matrix and colour; the characters, which have the rim, go through a build of their own.
inline const char* litVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 7) in vec3 aNormal;
layout(location = 1) in mat4 aModel;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uLight;
out vec3 vWorld;
flat out vec3 vNormal;
flat out vec4 vColor;  // the colour in its face's light
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    // Normals go through the cofactors of the model's turn and stretch, which keeps them
    // square to the face under any scale; the face is then turned towards the eye, which
    // sees one side of a flat face from all of its points.
    vec3 c0 = aModel[0].xyz, c1 = aModel[1].xyz, c2 = aModel[2].xyz;
    vec3 n = normalize(cross(c1, c2) * aNormal.x + cross(c2, c0) * aNormal.y +
                       cross(c0, c1) * aNormal.z);
    if (dot(n, uCamPos - w.xyz) < 0.0) n = -n;
    float diffuse = max(dot(n, uLight), 0.0);
    float light = 0.42 + 0.08 * n.y + 0.55 * diffuse;
    vNormal = n;
    vWorld = w.xyz;
    vColor = vec4(aColor.rgb * light, aColor.a);
    gl_Position = uViewProj * w;
}
)";

// Light on a surface facing straight up, as the lit shaders compute it: the flat marks on the
// ground take their colour times this and skip those shaders.
inline float upFacingLight(float lightY) {
    return 0.42f + 0.08f + 0.55f * (lightY > 0 ? lightY : 0);
}

// Built four times: with SHADOWS defined for the surfaces shadows can reach, and without for
// the rest, which then skip the shadow loop altogether; with RIM for the characters, and
// without for everything else, which then needs nothing from the fragment but its face's light.
inline const char* litFragment = R"(
#if defined(SHADOWS) || defined(RIM)
in vec3 vWorld;
#endif
flat in vec3 vNormal;
flat in vec4 vColor;
uniform vec3 uCamPos;
#ifdef SHADOWS
uniform vec4 uBlobs[32];
uniform int uBlobCount;
#endif
out vec4 fragColor;
void main() {
    vec3 n = vNormal;
    float shade = 1.0;
#ifdef SHADOWS
    for (int i = 0; i < uBlobCount; ++i) {
        vec4 b = uBlobs[i];
        float below = b.y - vWorld.y;
        if (below < -0.15 || below > 4.0) continue;
        float d = length(vWorld.xz - b.xz) / b.w;
        float s = (1.0 - smoothstep(0.35, 1.0, d)) * (1.0 - below / 4.0) * max(n.y, 0.0);
        shade = min(shade, 1.0 - 0.5 * s);
    }
#endif
    vec3 c = vColor.rgb * shade;
#ifdef RIM
    vec3 toCam = normalize(uCamPos - vWorld);
    float k = 1.0 - max(dot(n, toCam), 0.0);
    c += k * k * k * vec3(0.6);
#endif
    fragColor = vec4(c, vColor.a);
}
)";

// Unlit coloured geometry with shape masks: sprites, trails, particles. Built with ONE_COLOUR
// for the ground marks, whose triangles are each of one colour: it is then not interpolated.
inline const char* flatVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
#ifdef ONE_COLOUR
flat out vec4 vColor;
#else
out vec4 vColor;
#endif
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The flat geometry with no shape (ground marks, trails): its colour as given, and no discard,
// so hidden pixels still fail the depth test before shading.
inline const char* plainFragment = R"(
in vec2 vUv;
#ifdef ONE_COLOUR
flat in vec4 vColor;
#else
in vec4 vColor;
#endif
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// uShape: -1 plain, 0 circle, 1 ring, 2 soft disc, 3 exclamation, 4 skull, 5 coin, 6 star.
// Distances are in uv units (the quad spans -1..1), negative inside.
inline const char* flatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uShape;
out vec4 fragColor;
float box(vec2 p, vec2 h) {
    vec2 d = abs(p) - h;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float star(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
void main() {
    vec2 p = vUv;
    float r = length(p);
    float d = -1.0;
    vec3 tint = vec3(1.0);
    if (uShape == 0) {
        d = r - 0.98;
    } else if (uShape == 1) {
        d = abs(r - 0.86) - 0.12;
    } else if (uShape == 2) {
        fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.2, 1.0, r)));
        return;
    } else if (uShape == 3) {
        float bar = box(p - vec2(0.0, 0.22), vec2(0.17, 0.58)) - 0.04;
        float dot0 = length(p - vec2(0.0, -0.74)) - 0.2;
        d = min(bar, dot0);
    } else if (uShape == 4) {
        float head = length(p - vec2(0.0, 0.18)) - 0.72;
        float jaw = box(p - vec2(0.0, -0.55), vec2(0.38, 0.3)) - 0.06;
        float eyes = min(length(p - vec2(-0.3, 0.12)) - 0.2, length(p - vec2(0.3, 0.12)) - 0.2);
        float nose = box(p - vec2(0.0, -0.2), vec2(0.06, 0.1));
        float teeth = box(vec2(mod(p.x + 0.6, 0.3) - 0.15, p.y + 0.62), vec2(0.025, 0.2));
        d = max(min(head, jaw), -min(min(eyes, nose), teeth));
    } else if (uShape == 5) {
        d = r - 0.98;
        if (abs(r - 0.68) < 0.07) tint = vec3(0.72);
    } else if (uShape == 6) {
        d = star(p, 0.95, 0.45);
    }
    float aa = max(fwidth(d), 1e-4);
    float cover = uShape < 0 ? 1.0 : clamp(0.5 - d / aa, 0.0, 1.0);
    if (cover <= 0.0) discard;
    fragColor = vec4(vColor.rgb * tint, vColor.a * cover);
}
)";

}  // namespace kr::platform::shaders
