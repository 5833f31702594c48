/*
 * Holds the GLSL text for three vertex and fragment pairs as constant strings, matched by the
 * names of their varyings: meshes hand over world and local position, normal, UV and layer, screen
 * passes only a UV, widgets a centred position and a UV. MODE, LOOK and SPRITE pick the look at
 * compile time and get no default here, so they must be defined ahead of the text. VignetteImage
 * exists only in SHARED_FS, which therefore has to come before LOOK 2 and SPRITE 9 or they do not
 * compile. Each fragment stage writes premultiplied or opaque colour, so blending must not
 * multiply the source by alpha again.
 */
#pragma once
// GLSL sources of the renderer's programs; GlProgram puts the version and precision lines
// of the context (desktop GL 3.3 core, or OpenGL ES 3.0 / WebGL2) in front, the renderer the
// program's defines. Keep to what GLSL 3.30 and GLSL ES 3.00 both take.

namespace pk::shaders {

// What more than one fragment shader takes; the renderer puts it in front of each of them.
inline constexpr const char* SHARED_FS = R"(
// How much of a vignette image's colour lies at `p`, from the image's centre, `halfSize` half
// its size: none in the middle, all of it towards the edges. The same in the backdrop's pass
// (SCREEN_FS LOOK 2) as in the image's own (WIDGET_FS SPRITE 9).
float VignetteImage(vec2 p, vec2 halfSize) {
  return smoothstep(0.45, 1.4, length(p / max(halfSize, vec2(1.0))));
}
)";

// Meshes: tiles, dice, backdrop planes and plain lit boxes, in the scene or under a canvas.
// The fragment shader is built once per MODE (0 plain, 1 tile, 2 backdrop, 3 die): a software
// rasteriser runs every branch of a shader, so each look gets a program of its own.
inline constexpr const char* MESH_VS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in float aLayer;
uniform mat4 uWorld;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec2 vUV;
out float vLayer;
void main() {
  vec4 w = uWorld * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vLocal = aPos;
  vUV = aUV;
  vLayer = aLayer;
  gl_Position = uViewProj * w;
}
)";

// Light and Specular take uLightDir as it comes, so it must have unit length; uShadowCount may not
// pass 16. In Shadow, s.y - s.w is a die's underside: resting on the surface it has h = 0, a blur
// of 0.12 and leaves 0.4 of the light; one unit up the blur is 0.47 and about 0.65 is left.
// Shadows multiply, so overlapping ones never go negative, and the glow takes half the dimming
// (0.4 becomes 0.7). The tile look needs a mesh spanning -0.5 to 0.5. Adding 0.5 to vLayer guards
// against interpolation landing just under a whole number; uFaceTurns 48 gives layer 2 three
// turns.
inline constexpr const char* MESH_FS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec2 vUV;
in float vLayer;
uniform vec4 uColour;
uniform vec3 uLightDir;      // the way the light travels
uniform vec3 uLightColour;   // colour times intensity
uniform float uAmbient;
uniform vec3 uEye;           // camera position, or the view direction when uOrtho
uniform int uOrtho;
uniform sampler2DArray uFaces;  // the material's six faces
uniform int uFaceTurns;      // dice: quarter turns of each face's picture, two bits a face
uniform vec4 uShadows[16];   // dice whose shadows reach this tile: centre and half size
uniform int uShadowCount;
uniform vec2 uScreen;
uniform vec3 uSlate;
out vec4 fragColour;

// Exposure keeps a lit ivory face just below white, so the faces of a die stay apart.
vec3 Light(vec3 n) {
  float diff = max(dot(n, -uLightDir), 0.0);
  float sky = mix(0.72, 1.0, n.y * 0.5 + 0.5);  // a touch of sky from above
  return (vec3(uAmbient * sky) + uLightColour * diff) * 0.8;
}

// A highlight of power 24, by squaring rather than pow(), which costs a software rasteriser
// a logarithm and an exponential per pixel.
float Specular(vec3 n) {
  vec3 v = uOrtho == 1 ? normalize(uEye) : normalize(uEye - vWorld);
  vec3 h = normalize(v - uLightDir);
  float s = max(dot(n, h), 0.0);
  float s2 = s * s;
  float s8 = s2 * s2 * s2 * s2;
  return s8 * s8 * s8;
}

float Vignette() {
  vec2 q = (gl_FragCoord.xy / uScreen - 0.5) * 2.0;
  return 1.0 - 0.38 * smoothstep(0.35, 1.45, length(q));
}

// Soft contact shadows of the dice on the board, wider and lighter the higher a die hangs.
float Shadow() {
  float lit = 1.0;
  for (int i = 0; i < uShadowCount; ++i) {
    vec4 s = uShadows[i];
    float h = max(s.y - s.w - vWorld.y, 0.0);
    vec2 q = abs(vWorld.xz - s.xz) - vec2(s.w * 0.8);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
    float soft = 0.12 + 0.35 * h;
    float a = (1.0 - smoothstep(-soft, soft, d)) * 0.6 / (1.0 + 0.7 * h);
    lit *= 1.0 - a;
  }
  return lit;
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 c;
#if MODE == 1
  // Slate tile, darker towards its rim so the rows read as separate tiles; the surface
  // colour is added as a glow, brightest at the rim.
  float edge = 0.5 - max(abs(vLocal.x), abs(vLocal.z));
  bool top = vLocal.y > 0.49;
  float rim = 1.0 - smoothstep(0.0, 0.05, edge);
  vec3 base = uSlate * (top ? 1.0 : 0.55);
  base *= mix(1.0, 0.62, top ? rim : 0.0);
  base *= 1.0 + 0.07 * (1.0 - smoothstep(0.0, 0.55, length(vLocal.xz)));
  base *= 0.9 + 0.2 * max(dot(n, -uLightDir), 0.0);
  float inner = 1.0 - smoothstep(0.0, 0.2, edge);
  vec3 glow = uColour.rgb * (top ? 0.58 + 0.32 * inner : 0.35);
  float sh = top ? Shadow() : 1.0;
  c = base * sh + glow * mix(1.0, sh, 0.5);
#elif MODE == 2
  c = uColour.rgb * Vignette();
#elif MODE == 3
  // Each turn takes the picture's up to the face's -right (the face's own axes).
  int turn = (uFaceTurns >> (2 * int(vLayer + 0.5))) & 3;
  vec2 q = vUV - 0.5;
  if (turn == 1) q = vec2(q.y, -q.x);
  else if (turn == 2) q = -q;
  else if (turn == 3) q = vec2(-q.y, q.x);
  vec3 tex = texture(uFaces, vec3(q + 0.5, vLayer)).rgb * uColour.rgb;
  c = tex * Light(n) + uLightColour * (0.12 * Specular(n));
#else
  c = uColour.rgb * Light(n) + uLightColour * (0.1 * Specular(n));
#endif
  fragColour = vec4(c * uColour.a, uColour.a);  // premultiplied; opaque in the scene
}
)";

// Full-screen passes: flat overlays (the fade, LOOK 0), the backdrop with its vignette
// (LOOK 1), and the backdrop with a vignette image over it in the same pass (LOOK 2, as
// WIDGET_FS draws SPRITE 9 over it).
inline constexpr const char* SCREEN_VS = R"(
layout(location = 0) in vec2 aCorner;
out vec2 vUV;
void main() {
  vUV = aCorner;
  gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The vignette is stretched halfway to the screen's shape: at 540 x 960 q.x is scaled by 0.78, so
// a corner lies 1.27 from the centre and keeps about 0.62 of the colour, before lift moves it
// between 0.95 at the bottom and 1.05 at the top. LOOK 1 and 2 ignore uColour.a and write alpha 1,
// so they cover whatever was drawn before them. LOOK 2 does the source-over blend itself, which
// works because the backdrop beneath is opaque; uVignette must arrive unpremultiplied, as its rgb
// is multiplied by va here. uFromScreen has to match gl_FragCoord, whose origin is the lower left
// corner.
inline constexpr const char* SCREEN_FS = R"(
in vec2 vUV;
uniform vec4 uColour;
uniform vec2 uScreen;
uniform vec4 uVignette;    // LOOK 2: the vignette image's colour
uniform mat4 uFromScreen;  // LOOK 2: pixels to the image's local point from its centre
uniform vec2 uHalf;        // LOOK 2: half the image's size
out vec4 fragColour;
void main() {
#if LOOK == 0
  fragColour = vec4(uColour.rgb * uColour.a, uColour.a);  // premultiplied
#else
  vec2 q = (vUV - 0.5) * 2.0;
  q.x *= mix(1.0, uScreen.x / uScreen.y, 0.5);
  float v = 1.0 - 0.42 * smoothstep(0.3, 1.5, length(q));
  float lift = 1.0 + 0.1 * (vUV.y - 0.5);  // a little lighter towards the top
  vec3 c = uColour.rgb * v * lift;
#if LOOK == 2
  vec2 p = (uFromScreen * vec4(gl_FragCoord.xy, 0.0, 1.0)).xy;
  float va = VignetteImage(p, uHalf) * uVignette.a;
  c = uVignette.rgb * va + c * (1.0 - va);
#endif
  fragColour = vec4(c, 1.0);
#endif
}
)";

// Widgets: procedural sprites and text quads on the canvas, premultiplied alpha. The fragment
// shader is built once per SPRITE (the Sprite enum; -1 for text).
inline constexpr const char* WIDGET_VS = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uToScreen;
uniform mat4 uOrtho;
uniform vec4 uRect;   // local rectangle: x, y, width, height (canvas units)
uniform float uPad;   // room around it for soft shadows
out vec2 vLocal;      // from the rectangle's centre
out vec2 vUV;
void main() {
  vec2 lo = uRect.xy - vec2(uPad);
  vec2 size = uRect.zw + vec2(2.0 * uPad);
  vec2 p = lo + aCorner * size;
  vLocal = p - (uRect.xy + 0.5 * uRect.zw);
  vUV = vec2(aCorner.x, 1.0 - aCorner.y);
  gl_Position = uOrtho * (uToScreen * vec4(p, 0.0, 1.0));
}
)";

inline constexpr const char* WIDGET_FS = R"(
in vec2 vLocal;
in vec2 vUV;
uniform vec4 uColour;
uniform vec2 uHalf;
uniform sampler2D uTex;
out vec4 fragColour;

float Box(vec2 p, vec2 b) {
  vec2 d = abs(p) - b;
  return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float RoundBox(vec2 p, vec2 b, float r) { return Box(p, b - vec2(r)) - r; }
float Segment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}
float Star(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float Cover(float d) {
  float w = max(fwidth(d), 1e-4);
  return clamp(0.5 - d / w, 0.0, 1.0);
}

void main() {
  vec2 p = vLocal;
  vec2 h = uHalf;
  float s = min(h.x, h.y);
  float a = uColour.a;
  vec3 rgb = uColour.rgb;
#if SPRITE == -1
  float cov = texture(uTex, vUV).r;
  fragColour = vec4(rgb * cov * a, cov * a);
#elif SPRITE == 1
  // A button: a soft shadow below, a face a little lighter at the top, a darker lip.
  float r = min(s * 0.5, 44.0);
  float cov = Cover(RoundBox(p, h, r));
  float shadowD = RoundBox(p - vec2(0.0, -0.06 * s - 3.0), h, r);
  float shadow = (1.0 - smoothstep(-6.0, 14.0, shadowD)) * 0.32;
  float lip = smoothstep(-h.y, -h.y + 0.14 * s + 4.0, p.y);
  vec3 face = rgb * mix(0.78, 1.0, lip) * (1.0 + 0.07 * p.y / max(h.y, 1.0));
  float fa = cov * a;
  fragColour = vec4(face * fa, fa) + (1.0 - fa) * vec4(0.0, 0.0, 0.0, shadow * a);
#elif SPRITE == 9
  // Vignette: clear in the middle, the colour towards the edges.
  float va = VignetteImage(p, h) * a;
  fragColour = vec4(rgb * va, va);
#elif SPRITE == 10
  // Band: the colour across the middle third, fading out towards the top and bottom edges.
  float va = (1.0 - smoothstep(0.35, 1.0, abs(p.y) / max(h.y, 1.0))) * a;
  fragColour = vec4(rgb * va, va);
#else
  float d;
#if SPRITE == 0
  d = Box(p, h);
#elif SPRITE == 2
  d = length(p) - s;
#elif SPRITE == 3
  d = abs(length(p) - s * 0.86) - s * 0.12;
#elif SPRITE == 4 || SPRITE == 5
#if SPRITE == 4
  p.x = -p.x;
#endif
  d = Triangle(p, vec2(0.72 * s, 0.0), vec2(-0.5 * s, 0.78 * s), vec2(-0.5 * s, -0.78 * s)) - 0.1 * s;
#elif SPRITE == 6
  float body = RoundBox(p - vec2(0.0, -0.3 * s), vec2(0.7 * s, 0.52 * s), 0.14 * s);
  vec2 q = p - vec2(0.0, 0.22 * s);
  float shackle = q.y > 0.0 ? abs(length(q) - 0.42 * s) - 0.1 * s
                            : abs(abs(q.x) - 0.42 * s) - 0.1 * s;
  float hole = min(length(p - vec2(0.0, -0.22 * s)) - 0.12 * s,
                   Box(p - vec2(0.0, -0.42 * s), vec2(0.05 * s, 0.16 * s)));
  d = max(min(body, shackle), -hole);
#elif SPRITE == 7
  d = Star(p - vec2(0.0, -0.06 * s), 0.98 * s, 0.45);
#else
  d = min(Segment(p, vec2(-0.62 * s, 0.02 * s), vec2(-0.18 * s, -0.44 * s)),
          Segment(p, vec2(-0.18 * s, -0.44 * s), vec2(0.66 * s, 0.5 * s))) - 0.14 * s;
#endif
  float fa = Cover(d) * a;
  fragColour = vec4(rgb * fa, fa);
#endif
}
)";

}  // namespace pk::shaders
