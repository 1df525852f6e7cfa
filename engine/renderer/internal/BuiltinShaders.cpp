/*
 * Holds the GLSL source texts of the built-in programs as parts, and a table that names each
 * program's vertex parts, fragment parts and a flag set exactly on the three lit entries;
 * joinShaderParts puts a prefix ahead of one list of parts. The texts use GE_ matrices and
 * samplers, GE_alpha_value and the MAX_*_LIGHT_NUM macros without declaring or defining them, so
 * these must come earlier in the joined source. Shared parts (skinning, light varyings, lighting)
 * let several programs reuse one text, so a change to a part changes every program listed with it.
 */
#include "renderer/internal/BuiltinShaders.h"

#include <string>

namespace gale::detail {

namespace {

// ---------------------------------------------------------------- vertex stages

constexpr const char* positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Vertices arrive already in world space, so only the projection applies.
constexpr const char* positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = GE_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Colour per vertex and no texture coordinates; it pairs with the plain colour fragment stage.
constexpr const char* positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The point size comes from the x texture coordinate, so a vertex with texture coordinates (8, 0)
// draws an 8-pixel point; y is unused.
constexpr const char* positionColorTexAsPointsizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Texture coordinates only, with no vertex colour; the fragment stages paired with it take their
// colour from the texture or from u_color.
constexpr const char* positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Every vertex gets the same colour and point size, from the uniforms u_color and u_pointSize.
constexpr const char* positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Premultiplies the colour by its alpha, so (1, 0.5, 0, 0.5) leaves as (0.5, 0.25, 0, 0.5). The
// paired fragment stage then zeroes every fragment whose texture coordinates lie outside the unit
// circle, e.g. (0.8, 0.8), whose length is about 1.13.
constexpr const char* positionLengthTextureColorVert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texCoord;
attribute mediump vec4 a_color;
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texCoord;
    gl_Position = GE_MVPMatrix * a_position;
}
)";

// Flips the v coordinate, so 0.25 becomes 0.75, as every 3D vertex stage here does;
// TextureCoordOut is the varying the 3D fragment stages read.
constexpr const char* positionTexture3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 TextureCoordOut;
void main()
{
    gl_Position = GE_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The skinning part shared by both skinned stages: the palette holds three rows per joint, and the
// influences after the first count only while their weights stay positive.
constexpr const char* skinningPart = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];
varying mediump vec2 TextureCoordOut;
vec4 skinRow1;
vec4 skinRow2;
vec4 skinRow3;
void addInfluence(float weight, float jointIndex)
{
    int row = int(jointIndex) * 3;
    skinRow1 += u_matrixPalette[row] * weight;
    skinRow2 += u_matrixPalette[row + 1] * weight;
    skinRow3 += u_matrixPalette[row + 2] * weight;
}
void computeSkinRows()
{
    skinRow1 = vec4(0.0);
    skinRow2 = vec4(0.0);
    skinRow3 = vec4(0.0);
    addInfluence(a_blendWeight.x, a_blendIndex.x);
    if (a_blendWeight.y > 0.0) {
        addInfluence(a_blendWeight.y, a_blendIndex.y);
        if (a_blendWeight.z > 0.0) {
            addInfluence(a_blendWeight.z, a_blendIndex.z);
            if (a_blendWeight.w > 0.0) {
                addInfluence(a_blendWeight.w, a_blendIndex.w);
            }
        }
    }
}
vec4 skinPosition()
{
    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, skinRow1), dot(p, skinRow2), dot(p, skinRow3), 1.0);
}
)";

// computeSkinRows must run before skinPosition, which reads the three rows it leaves in globals.
// In the skinning part, joint index 2 reads palette rows 6, 7 and 8, and the 60-joint palette
// holds 180 vec4 values. A zero y weight ends the chain, so z and w are skipped even when they are
// positive.
constexpr const char* skinPositionTexture3DMain = R"(
void main()
{
    computeSkinRows();
    gl_Position = GE_MVPMatrix * skinPosition();
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The light varyings shared by the lit vertex stages.
constexpr const char* litVertexPart = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying mediump vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying mediump vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define GALE_HAS_LIGHTS 1
varying mediump vec3 v_normal;
#endif
void writeLightVaryings(vec4 ePosition, vec3 normal)
{
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
    }
#endif
#ifdef GALE_HAS_LIGHTS
    v_normal = GE_NormalMatrix * normal;
#endif
}
)";

// Declares the attributes and varying the unskinned lit stage needs; the skinned stage gets these
// from the skinning part and adds only a_normal.
constexpr const char* positionNormalTexture3DHead = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 TextureCoordOut;
)";

// Lighting works in eye space: the light positions are subtracted from the model-view position,
// and only then is the projection applied.
constexpr const char* positionNormalTexture3DMain = R"(
void main()
{
    vec4 ePosition = GE_MVMatrix * a_position;
    writeLightVaryings(ePosition, a_normal);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GE_PMatrix * ePosition;
}
)";

// Declares only a_normal, because the skinning part placed ahead of it already declares the
// position, texture coordinates and TextureCoordOut; declaring them again would not compile.
constexpr const char* skinPositionNormalTexture3DHead = R"(
attribute vec3 a_normal;
)";

// The normal is skinned with w = 0, so the rows' fourth components, the translation, drop out of
// it; the position, with w = 1, keeps them.
constexpr const char* skinPositionNormalTexture3DMain = R"(
void main()
{
    computeSkinRows();
    vec4 n = vec4(a_normal, 0.0);
    vec3 skinnedNormal = vec3(dot(n, skinRow1), dot(n, skinRow2), dot(n, skinRow3));
    vec4 ePosition = GE_MVMatrix * skinPosition();
    writeLightVaryings(ePosition, skinnedNormal);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GE_PMatrix * ePosition;
}
)";

// ---------------------------------------------------------------- fragment stages

constexpr const char* positionTextureColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GE_Texture0, v_texCoord);
}
)";

// Tests the texture alpha alone, before the vertex colour is applied: with GE_alpha_value 0.5, a
// texel of alpha 0.5 is discarded and one of 0.51 is kept.
constexpr const char* positionTextureColorAlphaTestFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float GE_alpha_value;
void main()
{
    vec4 texColor = texture2D(GE_Texture0, v_texCoord);
    if (texColor.a <= GE_alpha_value) {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Passes the vertex colour through unchanged; it is used with the colour, point-size,
// projection-only and uniform-colour vertex stages.
constexpr const char* positionColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Texture colour as is, with no tint.
constexpr const char* positionTextureFrag = R"(
precision lowp float;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(GE_Texture0, v_texCoord);
}
)";

// The texture is tinted by the uniform u_color alone, since its vertex stage passes no colour.
constexpr const char* positionTextureUColorFrag = R"(
precision lowp float;
uniform vec4 u_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(GE_Texture0, v_texCoord) * u_color;
}
)";

// Only the texture's alpha counts: rgb comes from the vertex colour, and alpha is the product, so
// vertex alpha 0.8 and texel alpha 0.5 give 0.4.
constexpr const char* positionTextureA8ColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// Inside the unit circle of the texture coordinates the colour, outside transparent.
constexpr const char* positionLengthTextureColorFrag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The edge is a smooth ramp over distances 0.46 to 0.54: a distance of 0.5 gives alpha 0.5,
// anything at or below 0.46 gives 0, and anything at or above 0.54 gives the full text alpha.
constexpr const char* labelDistanceFieldNormalFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Outside the edge the colour is the effect colour, and the alpha comes from the glow ramp over
// sqrt(dist) from 0.5 to 1: a distance of 0.36 has sqrt 0.6 and a glow of about 0.10, while
// distances up to 0.25 get none.
constexpr const char* labelDistanceFieldGlowFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(GE_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// Works like the A8 stage, but the rgb comes from u_textColor, and the result is multiplied by the
// vertex colour.
constexpr const char* labelNormalFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(GE_Texture0, v_texCoord).a);
}
)";

// The glyph texture keeps the fill in alpha and the outline in red.
constexpr const char* labelOutlineFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    vec4 texel = texture2D(GE_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// One uniform colour for every fragment; the texture coordinates from its vertex stage go unused.
constexpr const char* colorFrag3D = R"(
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";

// Reads the coordinates the 3D vertex stages have already flipped.
constexpr const char* colorTextureFrag3D = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;
void main()
{
    gl_FragColor = texture2D(GE_Texture0, TextureCoordOut) * u_color;
}
)";

// Lighting: the running colour starts at the ambient colour with alpha 1 and only its rgb receives
// the light terms.
constexpr const char* litFragmentPart = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying mediump vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying mediump vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#if ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
#define GALE_HAS_LIGHTS 1
varying mediump vec3 v_normal;
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
vec3 lightTerm(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}
vec4 litColor()
{
#ifdef GALE_HAS_LIGHTS
    vec3 normal = normalize(v_normal);
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);
        combined.rgb += lightTerm(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 q = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(q, q), 0.0, 1.0);
        combined.rgb += lightTerm(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i],
                                  attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 q = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(q, q), 0.0, 1.0);
        vec3 v = normalize(v_vertexToSpotLightDirection[i]);
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                  dot(spotDirection, -v));
        combined.rgb += lightTerm(normal, v, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return u_color * combined;
#else
    return u_color;
#endif
}
)";

// litColor is u_color times the ambient colour (with alpha 1) plus each light's term, so the alpha
// stays u_color's; with every light count at 0, it is u_color unlit. A point light at half its
// range (q of length 0.5) is attenuated to 1 - 0.25 = 0.75, and spot lights fade between the outer
// and inner cosines.
constexpr const char* colorNormalFrag3DMain = R"(
void main()
{
    gl_FragColor = litColor();
}
)";

// Declares the texture varying that the textured main below reads, since the shared lighting part
// does not declare it.
constexpr const char* colorNormalTextureFrag3DHead = R"(
varying mediump vec2 TextureCoordOut;
)";

// Texture times the lit colour; lights change only rgb, so the alpha is the texel alpha times
// u_color's.
constexpr const char* colorNormalTextureFrag3DMain = R"(
void main()
{
    gl_FragColor = texture2D(GE_Texture0, TextureCoordOut) * litColor();
}
)";

} // namespace

// Each entry lists its vertex parts, its fragment parts and the lit flag. Parts are joined in the
// listed order, so a part that declares names must come before any part that uses them, as each
// head comes before its main. Several entries share one stage text, so editing a stage changes
// every program listed with it.
const BuiltinProgramSource kBuiltinProgramSources[kBuiltinProgramSourceCount] = {
    {{positionTextureColorVert}, {positionTextureColorFrag}, false},
    {{positionTextureColorNoMVPVert}, {positionTextureColorFrag}, false},
    {{positionTextureColorVert}, {positionTextureColorAlphaTestFrag}, false},
    {{positionTextureColorNoMVPVert}, {positionTextureColorAlphaTestFrag}, false},
    {{positionColorVert}, {positionColorFrag}, false},
    {{positionColorTexAsPointsizeVert}, {positionColorFrag}, false},
    // Reuses the projection-only stage: it passes texture coordinates the colour stage ignores.
    {{positionTextureColorNoMVPVert}, {positionColorFrag}, false},
    {{positionTextureVert}, {positionTextureFrag}, false},
    {{positionTextureVert}, {positionTextureUColorFrag}, false},
    {{positionTextureColorVert}, {positionTextureA8ColorFrag}, false},
    {{positionUColorVert}, {positionColorFrag}, false},
    {{positionLengthTextureColorVert}, {positionLengthTextureColorFrag}, false},
    {{positionTextureColorVert}, {labelDistanceFieldNormalFrag}, false},
    {{positionTextureColorVert}, {labelDistanceFieldGlowFrag}, false},
    {{positionTextureColorVert}, {labelNormalFrag}, false},
    {{positionTextureColorVert}, {labelOutlineFrag}, false},
    {{positionTexture3DVert}, {colorFrag3D}, false},
    {{positionTexture3DVert}, {colorTextureFrag3D}, false},
    {{skinningPart, skinPositionTexture3DMain}, {colorTextureFrag3D}, false},
    {{positionNormalTexture3DHead, litVertexPart, positionNormalTexture3DMain}, {litFragmentPart, colorNormalFrag3DMain},
     true},
    {{positionNormalTexture3DHead, litVertexPart, positionNormalTexture3DMain},
     {colorNormalTextureFrag3DHead, litFragmentPart, colorNormalTextureFrag3DMain}, true},
    {{skinningPart, skinPositionNormalTexture3DHead, litVertexPart, skinPositionNormalTexture3DMain},
     {colorNormalTextureFrag3DHead, litFragmentPart, colorNormalTextureFrag3DMain}, true},
};

// Parts are appended with nothing between them; because each text starts and ends with a newline,
// preprocessor lines such as #if stay at the start of a line. Null slots, the ones an entry leaves
// unset in its fixed-size list, are skipped, so the first null does not end the list.
std::string joinShaderParts(const std::string& prefix, const char* const (&parts)[kMaxShaderParts]) {
    std::string text = prefix;
    for (const char* part : parts) {
        if (part) {
            text += part;
        }
    }
    return text;
}

} // namespace gale::detail
