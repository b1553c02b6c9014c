#include "engine/render/internal/shaders.h"

namespace engine::render_internal {

std::string ShaderPrefix(GraphicsApi api, ShaderStage stage) {
    if (api != GraphicsApi::GLES30) return "#version 330 core\n";
    std::string s = "#version 300 es\n";
    if (stage == ShaderStage::Vertex)
        s += "precision highp float;\n";
    else
        s += "precision mediump float;\nprecision highp sampler2DShadow;\n";
    return s;
}

std::string BuildShader(GraphicsApi api, ShaderStage stage, std::string_view defines, std::string_view body) {
    std::string s = ShaderPrefix(api, stage);
    s += "#define MAX_BONES " + std::to_string(kMaxBones) + "\n";
    s += defines;
    s += "\n";
    s += body;
    return s;
}

// The notes on each shader stand above it, not in its text, where they would
// ship in the program (and the web page's download).

// Attribute locations shared by the mesh and depth shaders (see the renderer's VAO setup).
// aColor, aRim: the instance's material colour (as authored, sRGB) and rim
// strength, handed to the fragments unchanged (flat), as a uniform would be.
// uShadowMatrix: world to shadow map texture space
// uUvTransform: scale in xy, offset in zw
// uLightDir: towards the light
// uNormalOffset: world units, about one shadow texel
// Looking the shadow up a little off the surface, more on grazing faces,
// keeps lit faces free of self-shadowing stripes.
const char* const kMeshVertexShader = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aBone;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
layout(location = 8) in vec3 aNormalMatrix0;
layout(location = 9) in vec3 aNormalMatrix1;
layout(location = 10) in vec3 aNormalMatrix2;
layout(location = 11) in vec4 aColor;
layout(location = 12) in float aRim;

uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec4 uUvTransform;
uniform highp vec3 uLightDir;
uniform float uNormalOffset;

#ifdef SKINNED
layout(std140) uniform Bones { mat4 uBones[MAX_BONES]; };
#endif

out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out highp vec4 vShadow;
flat out vec4 vColor;
flat out float vRim;

void main() {
    vColor = aColor;
    vRim = aRim;
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    mat3 normalMatrix = mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2);
    vec4 local = vec4(aPosition, 1.0);
    vec3 normal = aNormal;
#ifdef SKINNED
    mat4 bone = uBones[int(aBone + 0.5)];
    local = bone * local;
    normal = mat3(bone) * normal;
#endif
    vec4 world = model * local;
    vec3 n = normalize(normalMatrix * normal);
    vWorld = world.xyz;
    vNormal = n;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    float grazing = 1.0 - abs(dot(n, uLightDir));
    vShadow = uShadowMatrix * vec4(world.xyz + n * uNormalOffset * (0.5 + 1.5 * grazing), 1.0);
    gl_Position = uViewProj * world;
}
)GLSL";

// uLightDir: towards the light, unit length
// uLightColor: linear, intensity included
// uSkyColor: linear ambient from above
// uGroundColor: linear ambient from below
// uUnlit: 1: flat colour, no lighting
// uShadowOn: 1: receives shadows and the map is valid
// Four filtered taps, each already a 2x2 comparison: soft edges, no banding.
// Wrapped diffuse: the terminator falls a little past the side, which reads softer.
const char* const kMeshFragmentShader = R"GLSL(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in highp vec4 vShadow;
flat in vec4 vColor;
flat in float vRim;

uniform sampler2D uMainTex;
uniform highp sampler2DShadow uShadowMap;
uniform highp vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uCameraPos;
uniform float uUnlit;
uniform float uShadowOn;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;

out vec4 fragColor;

float ShadowTap(highp vec3 c, vec2 offset) {
    return texture(uShadowMap, vec3(c.xy + offset * uShadowTexel, c.z));
}

float Shadow() {
    if (uShadowOn < 0.5) return 1.0;
    highp vec3 c = vShadow.xyz / vShadow.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float s = ShadowTap(c, vec2(-0.75, -0.75)) + ShadowTap(c, vec2(0.75, -0.75)) +
              ShadowTap(c, vec2(-0.75, 0.75)) + ShadowTap(c, vec2(0.75, 0.75));
    return s * 0.25;
}

void main() {
    vec4 base = texture(uMainTex, vUv) * vColor;
    if (uUnlit > 0.5) {
        fragColor = base;
        return;
    }
    vec3 albedo = pow(base.rgb, vec3(2.2));
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = dot(n, uLightDir);
    float diffuse = clamp((ndl + 0.2) / 1.2, 0.0, 1.0);
    float shadow = mix(1.0 - uShadowStrength, 1.0, Shadow());
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    vec3 toCamera = normalize(uCameraPos - vWorld);
    float rim = pow(1.0 - clamp(dot(n, toCamera), 0.0, 1.0), 3.0) * vRim;
    vec3 lit = albedo * (ambient + uLightColor * diffuse * shadow) + rim * (uSkyColor * 0.6 + albedo * 0.4);
    fragColor = vec4(pow(clamp(lit, 0.0, 1.0), vec3(1.0 / 2.2)), base.a);
}
)GLSL";

const char* const kDepthVertexShader = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in float aBone;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;

uniform mat4 uViewProj;

#ifdef SKINNED
layout(std140) uniform Bones { mat4 uBones[MAX_BONES]; };
#endif

void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 local = vec4(aPosition, 1.0);
#ifdef SKINNED
    local = uBones[int(aBone + 0.5)] * local;
#endif
    gl_Position = uViewProj * (model * local);
}
)GLSL";

const char* const kDepthFragmentShader = R"GLSL(
void main() {}
)GLSL";

// aPosition: target pixels, origin bottom-left
const char* const kUiVertexShader = R"GLSL(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSdfEdge;

uniform vec2 uTargetSize;

out vec2 vUv;
out vec4 vColor;
out float vSdfEdge;

void main() {
    vUv = aUv;
    vColor = aColor;
    vSdfEdge = aSdfEdge;
    gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Images multiply the texture by the vertex colour. For glyphs the texture's
// alpha is a distance field: coverage ramps over one screen pixel across the
// edge (the field's change per pixel sets it) whatever the glyph's scale. The
// derivatives are taken outside any branch, where they are defined.
const char* const kUiFragmentShader = R"GLSL(
in vec2 vUv;
in vec4 vColor;
in float vSdfEdge;

uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
    vec4 t = texture(uTexture, vUv);
    float d = t.a;
    float perPixel = max(length(vec2(dFdx(d), dFdy(d))), 1e-4);
    float coverage = clamp((d - vSdfEdge) / perPixel + 0.5, 0.0, 1.0);
    fragColor = vSdfEdge < 0.0 ? t * vColor : vec4(vColor.rgb, vColor.a * coverage);
}
)GLSL";

// One triangle that covers the whole target (its corners at uv 0,0, 2,0 and
// 0,2), so no diagonal seam is shaded twice; it needs no vertex buffer. The
// uv is highp: a mediump one (10 bits on a phone) lands between the texels of
// a picture over a thousand pixels tall.
const char* const kCopyVertexShader = R"GLSL(
out highp vec2 vUv;

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

const char* const kCopyFragmentShader = R"GLSL(
in highp vec2 vUv;

uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
    fragColor = texture(uTexture, vUv);
}
)GLSL";

}  // namespace engine::render_internal
