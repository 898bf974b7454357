#include "platform/render/gl/shaders.h"

namespace qv::shaders {

std::string shaderPrelude(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
                : "#version 330 core\n";
}

// Lighting and fog shared by meshes and terrain: a sun, hemispheric ambient from the sky
// (zenith above, ground below) and exponential distance fog in the sky's fog colour. Normals are
// flat per triangle, so the light is computed per vertex at no loss; fog uses the view depth,
// which is the clip w the rasteriser interpolates anyway (1 / gl_FragCoord.w), so both leave the
// pixel shader almost bare and the triangles few values to set up (it matters in software
// rendering).
#define QV_VERTEX_LIGHTING                                                \
    "uniform vec3 uSunDir;\n"                                             \
    "uniform vec3 uSunColor;\n"                                           \
    "uniform vec3 uSkyAmbient;\n"                                         \
    "uniform vec3 uGroundAmbient;\n"                                      \
    "vec3 lightFor(vec3 n) {\n"                                           \
    "    float d = max(dot(n, uSunDir), 0.0);\n"                          \
    "    vec3 amb = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);\n" \
    "    return amb + uSunColor * d;\n"                                   \
    "}\n"

#define QV_FOG                                              \
    "uniform vec4 uFog;\n"                                  \
    "vec3 fogged(vec3 c) {\n"                               \
    "    float depth = 1.0 / gl_FragCoord.w;\n"             \
    "    float f = 1.0 - exp(-uFog.w * max(depth, 0.0));\n" \
    "    return mix(c, uFog.rgb, clamp(f, 0.0, 1.0));\n"    \
    "}\n"

// A vertex's colour (aColor, white for meshes without) tints the light it passes on, and an
// unlit material passes the tint alone.
const char* const kMeshVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\nlayout(location = 2) in vec2 aUv;\n"
    "layout(location = 3) in vec4 aColor;\n"
    "uniform mat4 uModel;\nuniform mat4 uViewProj;\nuniform mat3 uNormalMat;\n"
    "uniform vec4 uUvTransform;\nuniform float uUnlit;\nout vec3 vLight;\nout vec2 vUv;\n"
    QV_VERTEX_LIGHTING R"(
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vLight = mix(lightFor(normalize(uNormalMat * aNormal)), vec3(1.0), uUnlit) * aColor.rgb;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProj * w;
}
)";

const char* const kMeshFragment =
    "in vec3 vLight;\nin vec2 vUv;\n"
    "uniform sampler2D uTex;\nuniform vec4 uColor;\n"
    "out vec4 fragColor;\n" QV_FOG R"(
void main() {
    vec4 base = texture(uTex, vUv) * uColor;
    fragColor = vec4(fogged(base.rgb * vLight), base.a);
}
)";

// Meshes without a texture (most props, rails, paint): the colour is uniform, so the lit colour
// is worked out per vertex and the pixel shader only fogs it: the same picture, with no texture
// read and fewer values to interpolate.
const char* const kPlainMeshVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 3) in vec4 aColor;\n"
    "uniform mat4 uModel;\nuniform mat4 uViewProj;\nuniform mat3 uNormalMat;\n"
    "uniform vec4 uColor;\nuniform float uUnlit;\nout vec3 vColor;\n" QV_VERTEX_LIGHTING R"(
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 light = lightFor(normalize(uNormalMat * aNormal));
    vColor = mix(light, vec3(1.0), uUnlit) * uColor.rgb * aColor.rgb;
    gl_Position = uViewProj * w;
}
)";

const char* const kPlainMeshFragment =
    "in vec3 vColor;\nuniform vec4 uColor;\nout vec4 fragColor;\n" QV_FOG R"(
void main() {
    fragColor = vec4(fogged(vColor), uColor.a);
}
)";

const char* const kTerrainVertex =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\nlayout(location = 2) in vec4 aWeights;\n"
    "uniform mat4 uModel;\nuniform mat4 uViewProj;\nuniform float uTileSize;\n"
    "out vec3 vLight;\nout vec2 vUv;\nout vec4 vWeights;\n" QV_VERTEX_LIGHTING
    R"(
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vLight = lightFor(aNormal);
    vUv = aPos.xz / uTileSize;
    vWeights = aWeights;
    gl_Position = uViewProj * w;
}
)";

// Layers blend in list order: layer 0 is the base, each later layer lies over the result.
const char* const kTerrainFragment =
    "in vec3 vLight;\nin vec2 vUv;\n"
    "in vec4 vWeights;\nuniform sampler2D uLayer0;\nuniform sampler2D uLayer1;\n"
    "uniform sampler2D uLayer2;\nuniform sampler2D uLayer3;\nuniform vec4 uLayerMask;\n"
    "out vec4 fragColor;\n" QV_FOG R"(
void main() {
    vec4 w = vWeights * uLayerMask;
    vec3 c = texture(uLayer0, vUv).rgb;
    c = mix(c, texture(uLayer1, vUv).rgb, w.y);
    c = mix(c, texture(uLayer2, vUv).rgb, w.z);
    c = mix(c, texture(uLayer3, vUv).rgb, w.w);
    fragColor = vec4(fogged(c * vLight), 1.0);
}
)";

// One triangle covering the viewport, drawn at the far plane.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky's triangle also carries the view ray of each corner: its ends lie on the near and far
// planes, across each of which the division is by one number, so the ray is affine on screen
// and interpolates exactly; the pixel shader only normalises it.
const char* const kSkyRayVertex = R"(
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Keep in step with skyColorAt() in sky.cpp, which tests use to predict this colour.
const char* const kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunColor;
uniform vec3 uToSun;
uniform float uSunCos;
uniform float uCloudCover;
uniform vec3 uCloudColor;
uniform float uTime;
out vec4 fragColor;
// A lattice hash from a few multiplies and fract()s: the usual fract(sin()) hash spent most of
// the sky's pixel time on sin, which a software rasteriser evaluates as a long polynomial.
float hash(vec2 p) {
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}
void main() {
    vec3 dir = normalize(vRay);
    vec3 c;
    if (dir.y >= 0.0) {
        c = mix(uHorizon, uZenith, sqrt(dir.y));
        if (uCloudCover > 0.0) {
            vec2 uv = dir.xz / (dir.y + 0.08) * 1.5 + vec2(uTime * 0.01, 0.0);
            float n = vnoise(uv) * 0.65 + vnoise(uv * 2.7) * 0.35;
            float k = smoothstep(1.0 - uCloudCover, 1.0 - uCloudCover + 0.25, n);
            c = mix(c, uCloudColor, k * smoothstep(0.0, 0.12, dir.y));
        }
    } else {
        c = mix(uHorizon, uGround, min(1.0, -dir.y * 6.0));
    }
    float s = dot(dir, uToSun);
    if (s > uSunCos) c = uSunColor;
    else c += uSunColor * 0.25 * smoothstep(uSunCos - 0.02, uSunCos, s);
    fragColor = vec4(c, 1.0);
}
)";

// There is no model matrix and aPos is not moved by aCorner, so the buffer must already hold each
// corner's world position. aCorner only tells the fragment stage how far from the particle's
// centre a pixel lies.
const char* const kParticleVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vWorld;
out vec2 vCorner;
void main() {
    vColor = aColor;
    vCorner = aCorner;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Opacity is full up to 0.35 from the centre, half at 0.675 and zero from 1.0 on, which rounds off
// a square: its corner (1, 1) is 1.41 away and is discarded. Fog goes by straight distance to the
// camera, not by view depth as in QV_FOG, so it needs no guard against negative values.
const char* const kParticleFragment = R"(
in vec4 vColor;
in vec3 vWorld;
in vec2 vCorner;
uniform vec3 uCamPos;
uniform vec4 uFog;
out vec4 fragColor;
void main() {
    float soft = 1.0 - smoothstep(0.35, 1.0, length(vCorner));
    if (soft <= 0.0) discard;
    float f = 1.0 - exp(-uFog.w * length(vWorld - uCamPos));
    fragColor = vec4(mix(vColor.rgb, uFog.rgb, clamp(f, 0.0, 1.0)), vColor.a * soft);
}
)";

// Screen-space quads for the UI, in pixels from the top-left of the screen.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aRect;
layout(location = 4) in vec2 aLocal;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vPix;
out vec4 vRect;
void main() {
    vUv = aUv;
    vColor = aColor;
    vPix = aLocal;
    vRect = aRect;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// aRect: x0, y0, x1, y1 of a rounded rectangle; a negative radius marks a glyph from the font
// atlas (alpha in the red channel).
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vPix;
in vec4 vRect;
uniform sampler2D uTex;
uniform float uRadius;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    if (uRadius < 0.0) {
        fragColor = vec4(vColor.rgb, vColor.a * t.r);
        return;
    }
    vec2 centre = (vRect.xy + vRect.zw) * 0.5;
    vec2 hs = (vRect.zw - vRect.xy) * 0.5;
    vec2 q = abs(vPix - centre) - hs + vec2(uRadius);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
    float cover = clamp(0.5 - d, 0.0, 1.0);
    fragColor = vec4(vColor.rgb * t.rgb, vColor.a * t.a * cover);
}
)";

// Vertex ids 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3), a triangle that clipping cuts down to
// the whole viewport, so a draw of three vertices needs no attributes. A fragment stage paired
// with it gets vNdc from -1 to 1 and has to map that to 0..1 before sampling a texture.
const char* const kBlitVertex = kSkyVertex;

// Shows the finished picture in the window: one triangle over the screen sampling the frame's
// colour texture, texel for texel at the same size. The driver's own blit builds its shaders at
// the first present, outside the shader cache, which kept the first frame tens of
// milliseconds off the screen.
const char* const kPresentVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uFrame;
out vec4 fragColor;
void main() {
    fragColor = texture(uFrame, vUv);
}
)";

const std::vector<ProgramSource>& allPrograms() {
    static const std::vector<ProgramSource> programs = {
        {"mesh", kMeshVertex, kMeshFragment},
        {"plain mesh", kPlainMeshVertex, kPlainMeshFragment},
        {"terrain", kTerrainVertex, kTerrainFragment},
        {"sky", kSkyRayVertex, kSkyFragment},
        {"particle", kParticleVertex, kParticleFragment},
        {"ui", kUiVertex, kUiFragment},
        {"present", kPresentVertex, kPresentFragment}};
    return programs;
}

}  // namespace qv::shaders
