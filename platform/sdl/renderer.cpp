#include "platform/sdl/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "platform/backend.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/frame_damage.hpp"
#include "platform/sdl/gl.hpp"
#include "platform/sdl/meshes.hpp"
#include "platform/sdl/shaders.hpp"
#include "platform/sdl/text_renderer.hpp"

namespace pk {
namespace {

constexpr glm::vec3 SLATE{0x3A / 255.0f, 0x43 / 255.0f, 0x56 / 255.0f};
constexpr Colour NAVY{0x1B / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1};
constexpr float DIE_EDGE_RADIUS = 0.16f;
constexpr std::size_t MAX_SHADOWS = 16;  // per tile, as the tile shader takes them
constexpr std::uint64_t TEXT_KEEP_FRAMES = 180;  // unused text textures go after ~3 s
// Texts that change every frame (counters, typed names) would otherwise fill ~3 s worth of
// textures; past this many bytes the longest unused go at once.
constexpr std::size_t TEXT_CACHE_BYTES = std::size_t{16} << 20;
// Frames the driver may hold before the next one waits: enough to keep a software
// rasteriser's threads busy, few enough that nothing piles up.
constexpr std::size_t FRAMES_IN_FLIGHT = 2;

constexpr int MESH_MODES = 4;  // plain, tile, backdrop, die
constexpr int SPRITE_COUNT = static_cast<int>(Sprite::Band) + 1;  // Band is the last sprite
constexpr int TEXT_PROGRAM = SPRITE_COUNT;  // text takes the program after the sprites'
constexpr int DIE_MATERIALS = 4;
static_assert(static_cast<int>(Sprite::RoundedRect) == 1 && static_cast<int>(Sprite::Vignette) == 9 &&
                  static_cast<int>(Sprite::Band) == 10,
              "WIDGET_FS knows the sprites by these numbers");

glm::mat4 ToGlm(const Mat4& m) { return glm::make_mat4(m.m); }

glm::mat3 NormalMatrix(const glm::mat4& world) {
  return glm::transpose(glm::inverse(glm::mat3(world)));
}

// A program of the shared sources with one define (GlProgram puts the version in front).
GlProgram Compile(const char* vs, const char* fs, const char* name, int value) {
  const std::string define = std::string("#define ") + name + " " + std::to_string(value) + "\n";
  return GlProgram((define + vs).c_str(), (define + shaders::SHARED_FS + fs).c_str());
}

// The uniforms every mesh program takes once per pass (the scene, or one canvas mesh).
struct MeshPass {
  glm::mat4 viewProj{1};
  bool ortho = false;
  glm::vec3 eye{0};
  glm::vec3 lightDir{0, -1, 0};
  glm::vec3 lightColour{1};
  float ambient = 0.35f;
};

struct TextEntry {
  GLuint texture = 0;
  int width = 0, height = 0;
  std::uint64_t lastUsed = 0;
  std::size_t Bytes() const { return texture ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0; }
};

// One piece of a frame, in drawing order, with the pixels it may touch.
struct Item {
  enum class Kind { Backdrop, Scene, Quad, CanvasMesh, Fade };
  explicit Item(Kind k) : kind(k) {}
  Kind kind;
  PixelRect bounds;
  Colour colour;
  glm::mat4 matrix{1};  // Scene, CanvasMesh: unit mesh to world or pixels; Quad: local to pixels
  MeshKind mesh = MeshKind::Box;
  Material material = Material::Plain;
  std::uint32_t faceTurns = 0;                   // Scene numeral dice: NumeralTurns
  std::size_t shadowFirst = 0, shadowCount = 0;  // Scene tiles: into the frame's shadow list
  Rect rect;                                     // Quad: the local rectangle
  int sprite = 0;                                // Quad: the Sprite, or TEXT_PROGRAM
  float pad = 0;
  GLuint texture = 0;  // Quad of a text
  // Backdrop: a vignette image over the whole screen drawn in the same pass (its colour,
  // and `matrix` from pixels to its rectangle's centre, `rect` its size), else clear.
  Colour vignette{0, 0, 0, 0};
  std::uint64_t signature = 0;
};

// A die's soft shadow on the tiles: its centre and half size.
struct Caster {
  glm::vec4 shadow;
  std::size_t item;
};

// The shadow's reach on a surface at height `y` (as the tile shader fades it out).
float ShadowReach(const glm::vec4& s, float y) {
  const float h = std::max(s.y - s.w - y, 0.0f);
  return s.w * 0.8f + 0.12f + 0.35f * h;
}

}  // namespace

struct Renderer::Impl {
  TextRenderer& text;
  std::function<void(const std::string&)> log;
  // Programs are compiled when first drawn with: a start-up draws few of them.
  std::array<std::optional<GlProgram>, MESH_MODES> meshPrograms;
  std::array<std::optional<GlProgram>, SPRITE_COUNT + 1> widgetPrograms;
  std::array<std::optional<GlProgram>, 3> screenPrograms;  // fade, backdrop, backdrop and vignette
  std::array<std::uint64_t, MESH_MODES> meshStamp{};
  std::array<std::uint64_t, SPRITE_COUNT + 1> widgetStamp{};
  std::uint64_t pass = 0;
  MeshPass meshPass;
  GlMesh box, die, plane;
  GLuint quadVao = 0, quadVbo = 0;
  std::array<GLuint, DIE_MATERIALS> faces{};  // painted when a material is first drawn
  std::unordered_map<std::string, TextEntry> texts;
  std::size_t textBytes = 0;  // texture memory of `texts`
  std::array<GLsync, FRAMES_IN_FLIGHT> inFlight{};  // fences of the last submitted frames
  std::size_t nextFence = 0;
  std::uint64_t frame = 0;
  glm::mat4 ortho{1};
  Vec2 size{};

  Redraw redraw = Redraw::Changes;
  bool keepsPicture = false;
  bool forgotten = true;
  FrameDamage damage;
  std::uint64_t lastView = 0;  // what every piece depends on: screen, camera, light
  std::vector<PixelRect> drawnRects;  // where the last Draw shaded

  // This frame's pieces.
  std::vector<Item> items;
  std::vector<glm::vec4> shadows;
  bool sceneDrawn = false;

  Impl(TextRenderer& t, std::function<void(const std::string&)> l)
      : text(t), log(std::move(l)), box(BuildBox()), die(BuildRoundedDie(DIE_EDGE_RADIUS)), plane(BuildPlane()) {
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
  }

  ~Impl() {
    for (GLsync f : inFlight)
      if (f) glDeleteSync(f);
    for (auto& [k, e] : texts) glDeleteTextures(1, &e.texture);
    for (GLuint t : faces)
      if (t) glDeleteTextures(1, &t);
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &quadVao);
  }

  // The six faces of a dice material, one texture array layer each (value - 1), with their
  // smaller levels made here: the driver's mipmap generation costs a software rasteriser
  // far more than the painting.
  GLuint Faces(Material m) {
    GLuint& tex = faces[static_cast<std::size_t>(DieMaterialIndex(m))];
    if (tex) return tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::array<std::vector<std::uint8_t>, 6> level;
    for (int v = 1; v <= 6; ++v) level[static_cast<std::size_t>(v - 1)] = PaintDieFace(m, v, &text);
    int mip = 0;
    for (int n = DIE_FACE_SIZE; n >= 1; n /= 2, ++mip) {
      glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, GL_RGBA8, n, n, 6, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      for (std::size_t layer = 0; layer < level.size(); ++layer) {
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, static_cast<GLint>(layer), n, n, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, level[layer].data());
        if (n > 1) level[layer] = HalveRgba(level[layer], n);
      }
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, mip - 1);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
  }

  // A full-screen pass: the fade (0), the backdrop (1), the backdrop with a vignette (2).
  void ScreenPass(const Item& it, int look) {
    auto& slot = screenPrograms[static_cast<std::size_t>(look)];
    if (!slot) slot = Compile(shaders::SCREEN_VS, shaders::SCREEN_FS, "LOOK", look);
    GlProgram& p = *slot;
    p.Use();
    const Colour c = it.colour, v = it.vignette;
    glUniform4f(p.Uniform("uColour"), c.r, c.g, c.b, c.a);
    glUniform2f(p.Uniform("uScreen"), size.x, size.y);
    if (look == 2) {
      glUniform4f(p.Uniform("uVignette"), v.r, v.g, v.b, v.a);
      glUniformMatrix4fv(p.Uniform("uFromScreen"), 1, GL_FALSE, glm::value_ptr(it.matrix));
      glUniform2f(p.Uniform("uHalf"), it.rect.width * 0.5f, it.rect.height * 0.5f);
    }
    glBindVertexArray(quadVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  const GlMesh& Geometry(MeshKind kind) const {
    switch (kind) {
      case MeshKind::Die: return die;
      case MeshKind::Plane: return plane;
      default: return box;
    }
  }

  static int ModeOf(Material material) {
    if (material == Material::Tile) return 1;
    if (material == Material::Background) return 2;
    if (IsDieMaterial(material)) return 3;
    return 0;
  }

  // Makes the mode's program current, with this pass's uniforms.
  GlProgram& UseMesh(int mode) {
    auto& slot = meshPrograms[static_cast<std::size_t>(mode)];
    if (!slot) slot = Compile(shaders::MESH_VS, shaders::MESH_FS, "MODE", mode);
    GlProgram& p = *slot;
    p.Use();
    auto& stamp = meshStamp[static_cast<std::size_t>(mode)];
    if (stamp == pass) return p;
    stamp = pass;
    const MeshPass& m = meshPass;
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(m.viewProj));
    glUniform1i(p.Uniform("uOrtho"), m.ortho ? 1 : 0);
    glUniform3f(p.Uniform("uEye"), m.eye.x, m.eye.y, m.eye.z);
    glUniform3f(p.Uniform("uLightDir"), m.lightDir.x, m.lightDir.y, m.lightDir.z);
    glUniform3f(p.Uniform("uLightColour"), m.lightColour.r, m.lightColour.g, m.lightColour.b);
    glUniform1f(p.Uniform("uAmbient"), m.ambient);
    glUniform2f(p.Uniform("uScreen"), size.x, size.y);
    glUniform3f(p.Uniform("uSlate"), SLATE.r, SLATE.g, SLATE.b);
    glUniform1i(p.Uniform("uFaces"), 0);
    return p;
  }

  void BeginMeshPass(const glm::mat4& viewProj, bool isOrtho, glm::vec3 eye, glm::vec3 lightDir, Colour colour,
                     float intensity, float ambient) {
    ++pass;
    meshPass.viewProj = viewProj;
    meshPass.ortho = isOrtho;
    meshPass.eye = eye;
    meshPass.lightDir = glm::length(lightDir) > 0 ? glm::normalize(lightDir) : glm::vec3(0, -1, 0);
    meshPass.lightColour = glm::vec3(colour.r, colour.g, colour.b) * intensity;
    meshPass.ambient = ambient;
    glActiveTexture(GL_TEXTURE0);
  }

  void DrawMesh(const Item& it, Colour colour) {
    const int mode = ModeOf(it.material);
    GlProgram& p = UseMesh(mode);
    glUniformMatrix4fv(p.Uniform("uWorld"), 1, GL_FALSE, glm::value_ptr(it.matrix));
    const glm::mat3 nm = NormalMatrix(it.matrix);
    glUniformMatrix3fv(p.Uniform("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(p.Uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    if (mode == 1) {
      const auto count = static_cast<GLsizei>(it.shadowCount);
      if (count > 0) glUniform4fv(p.Uniform("uShadows"), count, glm::value_ptr(shadows[it.shadowFirst]));
      glUniform1i(p.Uniform("uShadowCount"), count);
    }
    if (mode == 3) {
      glUniform1i(p.Uniform("uFaceTurns"), static_cast<GLint>(it.faceTurns));
      glBindTexture(GL_TEXTURE_2D_ARRAY, Faces(it.material));
    }
    Geometry(it.mesh).Draw();
  }

  // ---- what a frame draws ----

  PixelRect Bounds(const BoundsBuilder& b) const {
    return b.Finish(static_cast<int>(size.x), static_cast<int>(size.y));
  }
  PixelRect Screen() const { return {0, 0, static_cast<int>(size.x), static_cast<int>(size.y)}; }

  static void AddWholeScreen(BoundsBuilder& b) {
    b.Add(-1e9f, -1e9f);
    b.Add(1e9f, 1e9f);
  }

  // Where a point in clip space lands in screen pixels; nothing when it is behind the camera.
  std::optional<glm::vec2> ToPixels(const glm::vec4& c) const {
    if (c.w < 1e-4f) return std::nullopt;
    return glm::vec2((c.x / c.w * 0.5f + 0.5f) * size.x, (c.y / c.w * 0.5f + 0.5f) * size.y);
  }

  // The point in clip space `c`, or the whole screen when it is behind the camera.
  void AddClipPoint(BoundsBuilder& b, const glm::vec4& c) const {
    if (const std::optional<glm::vec2> p = ToPixels(c)) b.Add(p->x, p->y);
    else AddWholeScreen(b);
  }

  // A corner of the unit cube (or of the unit plane, at y = 0) the meshes are built in.
  static glm::vec4 UnitCorner(MeshKind kind, int i) {
    const float y = kind == MeshKind::Plane ? 0.0f : (i & 2 ? 0.5f : -0.5f);
    return {i & 1 ? 0.5f : -0.5f, y, i & 4 ? 0.5f : -0.5f, 1};
  }

  // Whether a backdrop plane fills the whole screen, so nothing need be drawn under it.
  bool CoversScreen(const glm::mat4& clip) const {
    std::array<glm::vec2, 4> q;
    constexpr float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
      const std::optional<glm::vec2> p = ToPixels(clip * glm::vec4(corner[i][0], 0, corner[i][1], 1));
      if (!p) return false;
      q[static_cast<std::size_t>(i)] = *p;
    }
    // Every screen corner on the inner side of every edge, with a pixel to spare.
    float turn = 0;
    for (int i = 0; i < 4; ++i) {
      const glm::vec2 a = q[static_cast<std::size_t>(i)], b = q[static_cast<std::size_t>((i + 1) % 4)];
      for (const glm::vec2 p : {glm::vec2(-1, -1), glm::vec2(size.x + 1, -1), glm::vec2(-1, size.y + 1),
                                glm::vec2(size.x + 1, size.y + 1)}) {
        const float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (turn == 0) turn = side > 0 ? 1.0f : -1.0f;
        if (side * turn <= 0) return false;
      }
    }
    return true;
  }

  void AddItem(Item it, Signature& sig) {
    it.signature = sig.Add(it.kind).Add(it.bounds).Value();
    items.push_back(std::move(it));
  }

  // A backdrop or the fade: one colour over the whole screen.
  void AddScreenItem(Item::Kind kind, Colour colour) {
    Item it{kind};
    it.colour = colour;
    it.bounds = Screen();
    Signature sig;
    AddItem(std::move(it), sig.Add(colour));
  }

  // A vignette image straight over the backdrop and over the whole screen is shaded in the
  // backdrop's pass: one pass over the screen instead of two, the second one blended.
  bool FoldIntoBackdrop(const glm::mat4& toScreen, const Rect& r, Colour c) {
    if (items.empty() || items.back().kind != Item::Kind::Backdrop || items.back().vignette.a > 0) return false;
    const glm::mat4 fromScreen = glm::translate(glm::mat4(1.0f), glm::vec3(-r.x - r.width * 0.5f, -r.y - r.height * 0.5f, 0)) *
                                 glm::inverse(toScreen);
    for (const glm::vec2 corner : {glm::vec2(0.5f, 0.5f), glm::vec2(size.x - 0.5f, 0.5f), glm::vec2(0.5f, size.y - 0.5f),
                                   glm::vec2(size.x - 0.5f, size.y - 0.5f)}) {
      const glm::vec4 p = fromScreen * glm::vec4(corner, 0, 1);
      if (std::abs(p.x) > r.width * 0.5f || std::abs(p.y) > r.height * 0.5f) return false;
    }
    Item& backdrop = items.back();
    backdrop.vignette = c;
    backdrop.matrix = fromScreen;
    backdrop.rect = r;
    Signature sig;
    backdrop.signature = sig.Add(backdrop.signature).Add(fromScreen).Add(r).Add(c).Value();
    return true;
  }

  void PlanScene(const FrameView& f) {
    const glm::mat4 viewProj = ToGlm(f.camera.projection) * ToGlm(f.camera.view);
    const std::size_t first = items.size();
    std::vector<Caster> casters;
    std::vector<BoundsBuilder> bounds;
    std::vector<float> depth;
    bool backdropCovered = false;
    sceneDrawn = !f.meshes.empty();
    for (const MeshDraw& m : f.meshes) {
      Item it{Item::Kind::Scene};
      it.matrix = ToGlm(m.world);
      it.mesh = m.mesh;
      it.material = m.material;
      it.colour = {m.colour.r, m.colour.g, m.colour.b, 1};  // the board and dice are opaque
      it.faceTurns = m.faceTurns;
      const glm::mat4 clip = viewProj * it.matrix;
      BoundsBuilder b;
      for (int k = 0; k < 8; ++k) AddClipPoint(b, clip * UnitCorner(m.mesh, k));
      if (m.material == Material::Background && m.mesh == MeshKind::Plane && CoversScreen(clip))
        backdropCovered = true;
      if (m.mesh == MeshKind::Die || IsDieMaterial(m.material))
        casters.push_back({{glm::vec3(it.matrix[3]), 0.5f * glm::length(glm::vec3(it.matrix[0]))}, items.size() - first});
      depth.push_back((clip * glm::vec4(0, 0, 0, 1)).w);
      bounds.push_back(b);
      items.push_back(std::move(it));
    }
    // Each tile takes the shadows that reach its top; each die's pixels include its shadow's.
    for (std::size_t i = first; i < items.size(); ++i) {
      Item& tile = items[i];
      if (tile.material != Material::Tile) continue;
      float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f, top = -1e30f;
      for (int k = 0; k < 4; ++k) {
        const glm::vec4 c = tile.matrix * glm::vec4(k & 1 ? 0.5f : -0.5f, 0.5f, k & 2 ? 0.5f : -0.5f, 1);
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), z0 = std::min(z0, c.z), z1 = std::max(z1, c.z);
        top = std::max(top, c.y);
      }
      tile.shadowFirst = shadows.size();
      for (const Caster& c : casters) {
        const float reach = ShadowReach(c.shadow, top);
        const float fx0 = std::max(x0, c.shadow.x - reach), fx1 = std::min(x1, c.shadow.x + reach);
        const float fz0 = std::max(z0, c.shadow.z - reach), fz1 = std::min(z1, c.shadow.z + reach);
        if (fx0 >= fx1 || fz0 >= fz1 || shadows.size() - tile.shadowFirst == MAX_SHADOWS) continue;
        shadows.push_back(c.shadow);
        BoundsBuilder& b = bounds[c.item];
        for (int k = 0; k < 4; ++k)
          AddClipPoint(b, viewProj * glm::vec4(k & 1 ? fx1 : fx0, top, k & 2 ? fz1 : fz0, 1));
      }
      tile.shadowCount = shadows.size() - tile.shadowFirst;
    }
    // Nearest first, so the depth test spares the shading of what lies behind.
    std::vector<std::size_t> order(items.size() - first);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
    std::vector<Item> scene(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(first)),
                            std::make_move_iterator(items.end()));
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    if (!backdropCovered) AddScreenItem(Item::Kind::Backdrop, f.camera.background);
    for (std::size_t k : order) {
      Item& it = scene[k];
      it.bounds = Bounds(bounds[k]);
      Signature sig;
      sig.Add(it.matrix).Add(it.mesh).Add(it.material).Add(it.colour).Add(it.faceTurns);
      AddItem(std::move(it), sig);
    }
  }

  void PlanQuad(const glm::mat4& toScreen, const Rect& r, int sprite, Colour c, float pad, Signature sig = {}) {
    Item it{Item::Kind::Quad};
    it.matrix = toScreen;
    it.rect = r;
    it.sprite = sprite < 0 || sprite >= SPRITE_COUNT ? TEXT_PROGRAM : sprite;
    it.colour = c;
    it.pad = pad;
    BoundsBuilder b;
    for (int k = 0; k < 4; ++k) {
      const glm::vec4 p = toScreen * glm::vec4(k & 1 ? r.x + r.width + pad : r.x - pad,
                                               k & 2 ? r.y + r.height + pad : r.y - pad, 0, 1);
      b.Add(p.x, p.y);
    }
    it.bounds = Bounds(b);
    sig.Add(it.matrix).Add(it.rect).Add(it.sprite).Add(it.colour).Add(it.pad);
    AddItem(std::move(it), sig);
  }

  static std::string TextKey(const std::string& s, const TextStyle& style) {
    std::string key = s;
    key += '\x1f';
    key += std::to_string(static_cast<int>(style.face)) + ',' + (style.bold ? "b" : "r") + ',' +
           std::to_string(style.pixelSize) + ',' + std::to_string(style.wrapWidth) + ',' +
           std::to_string(static_cast<int>(style.align)) + ',' +
           std::to_string(static_cast<int>(std::lround(style.lineSpacing * 100)));
    return key;
  }

  const TextEntry* CachedText(std::string key, const std::string& s, const TextStyle& style) {
    auto it = texts.find(key);
    if (it == texts.end()) {
      const TextImage img = text.Render(s, style);
      TextEntry e;
      e.width = img.width;
      e.height = img.height;
      if (!img.Empty()) {
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE, img.alpha.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }
      it = texts.emplace(std::move(key), e).first;
      textBytes += e.Bytes();
      it->second.lastUsed = frame;
      TrimTexts();
    }
    it->second.lastUsed = frame;
    return it->second.texture ? &it->second : nullptr;
  }

  // A text laid out in `local` (canvas units); `scale` turns canvas units into pixels.
  void PlanText(const glm::mat4& toScreen, const Rect& local, float scale, const std::string& s,
                float fontSize, TextAlign alignment, bool bold, FontFace face, float lineSpacing, Colour c) {
    if (s.empty() || c.a <= 0 || scale <= 0) return;
    const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    const TextStyle style = WidgetTextStyle(fontSize, local.width, scale, alignment, bold, face, lineSpacing);
    if (style.pixelSize < 2) return;
    std::string key = TextKey(s, style);
    Signature sig;
    sig.Bytes(key.data(), key.size());
    const TextEntry* e = CachedText(std::move(key), s, style);
    if (!e) return;

    const float tw = static_cast<float>(e->width) / scale, th = static_cast<float>(e->height) / scale;
    Rect r{0, 0, tw, th};
    r.x = col == 0 ? local.x : col == 1 ? local.x + (local.width - tw) * 0.5f : local.x + local.width - tw;
    r.y = row == 0 ? local.y + local.height - th : row == 1 ? local.y + (local.height - th) * 0.5f : local.y;

    // Unturned, unscaled text lands on whole pixels, so it stays crisp.
    glm::mat4 m = toScreen;
    const bool upright = std::abs(m[0][1]) < 1e-4f && std::abs(m[1][0]) < 1e-4f &&
                         std::abs(m[0][0] - scale) < 1e-3f * scale && std::abs(m[1][1] - scale) < 1e-3f * scale;
    if (upright) {
      const glm::vec4 o = m * glm::vec4(r.x, r.y, 0, 1);
      m[3][0] += std::round(o.x) - o.x;
      m[3][1] += std::round(o.y) - o.y;
    }
    PlanQuad(m, r, -1, c, 0, sig);
    items.back().texture = e->texture;
  }

  void PlanWidgets(const FrameView& f) {
    for (const WidgetDraw& w : f.widgets) {
      if (w.colour.a <= 0.0f) continue;
      const glm::mat4 m = ToGlm(w.toScreen);
      switch (w.kind) {
        case WidgetKind::Image: {
          if (w.sprite == Sprite::Vignette && FoldIntoBackdrop(m, w.local, w.colour)) break;
          const float pad = w.sprite == Sprite::RoundedRect ? 24.0f : 0.0f;
          PlanQuad(m, w.local, static_cast<int>(w.sprite), w.colour, pad);
          break;
        }
        case WidgetKind::Text:
          PlanText(m, w.local, w.canvasScale, w.text, w.fontSize, w.alignment, w.bold, w.face, w.lineSpacing,
                   w.colour);
          break;
        case WidgetKind::Mesh: {
          Item it{Item::Kind::CanvasMesh};
          it.matrix = m;
          it.mesh = w.mesh;
          it.material = w.material;
          it.colour = w.colour;
          BoundsBuilder b;
          for (int k = 0; k < 8; ++k) {
            const glm::vec4 p = m * UnitCorner(w.mesh, k);
            b.Add(p.x, p.y);
          }
          it.bounds = Bounds(b);
          Signature sig;
          sig.Add(it.matrix).Add(it.mesh).Add(it.material).Add(it.colour);
          AddItem(std::move(it), sig);
          break;
        }
      }
    }
  }

  void PlanBanner(const BannerStrip& b) {
    const float h = BannerHeight(size);
    // Laid out as a bottom strip; a top strip is the same moved up, its teal edge below it.
    const glm::mat4 px = glm::translate(glm::mat4(1.0f), glm::vec3(0, b.top ? size.y - h : 0, 0));
    PlanQuad(px, {0, 0, size.x, h}, static_cast<int>(Sprite::Rect), {0.059f, 0.078f, 0.125f, 0.97f}, 0);
    PlanQuad(px, {0, b.top ? 0 : h - 2, size.x, 2}, static_cast<int>(Sprite::Rect), {0.165f, 0.616f, 0.561f, 1}, 0);
    // A small die as the house mark, then the two lines of copy.
    const float icon = std::round(h * 0.5f);
    const float textWidth = size.x - icon * 2.4f;
    const float left = std::round((size.x - textWidth - icon * 1.3f) * 0.5f);
    PlanQuad(px, {left, std::round((h - icon) * 0.5f), icon, icon}, static_cast<int>(Sprite::RoundedRect),
             {0.953f, 0.929f, 0.871f, 1}, 0);
    PlanQuad(px, {left + icon * 0.5f - icon * 0.11f, std::round(h * 0.5f) - icon * 0.11f, icon * 0.22f, icon * 0.22f},
             static_cast<int>(Sprite::Circle), {0.784f, 0.157f, 0.216f, 1}, 0);
    const Rect copy{left + icon * 1.3f, 0, textWidth, h};
    PlanText(px, {copy.x, h * 0.5f, copy.width, h * 0.42f}, 1, b.headline, h * 0.3f, TextAlign::LowerLeft,
             true, FontFace::Latin, 1, {0.50f, 0.86f, 0.81f, 1});
    PlanText(px, {copy.x, h * 0.12f, copy.width, h * 0.36f}, 1, b.tagline, h * 0.2f, TextAlign::UpperLeft,
             false, FontFace::Auto, 1, {0.79f, 0.82f, 0.88f, 1});
  }

  void Plan(const FrameView& f, const BannerStrip& banner) {
    items.clear();
    shadows.clear();
    sceneDrawn = false;
    if (f.fade.a < 1) {
      if (f.camera.valid) PlanScene(f);
      else AddScreenItem(Item::Kind::Backdrop, NAVY);
      PlanWidgets(f);
      if (banner.shown) PlanBanner(banner);
    }
    // The fade goes over everything; alone once it covers the screen.
    if (f.fade.a > 0) AddScreenItem(Item::Kind::Fade, f.fade);
  }

  // What every piece of the frame depends on: when it changes, the frame is drawn whole.
  static std::uint64_t ViewSignature(const FrameView& f) {
    Signature sig;
    sig.Add(f.screen).Add(f.camera.valid);
    if (f.camera.valid) sig.Add(f.camera.view).Add(f.camera.projection).Add(f.camera.position);
    return sig.Add(f.light.direction).Add(f.light.colour).Add(f.light.intensity).Add(f.light.ambient).Value();
  }

  // ---- drawing ----

  enum class State { None, Scene, Widgets };

  // Every mesh is closed and convex: its far side is never shaded. Seen from outside, its
  // triangles run anticlockwise on screen through the scene's and the canvases' views.
  static void CullFarSides() {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
  }

  void BeginWidgets() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++pass;
    glBindVertexArray(quadVao);
  }

  void Quad(const Item& it) {
    const auto index = static_cast<std::size_t>(it.sprite);
    auto& slot = widgetPrograms[index];
    if (!slot)
      slot = Compile(shaders::WIDGET_VS, shaders::WIDGET_FS, "SPRITE", it.sprite == TEXT_PROGRAM ? -1 : it.sprite);
    GlProgram& p = *slot;
    p.Use();
    if (widgetStamp[index] != pass) {
      widgetStamp[index] = pass;
      glUniformMatrix4fv(p.Uniform("uOrtho"), 1, GL_FALSE, glm::value_ptr(ortho));
      glUniform1i(p.Uniform("uTex"), 0);
    }
    if (it.texture) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, it.texture);
    }
    const Rect& r = it.rect;
    glUniformMatrix4fv(p.Uniform("uToScreen"), 1, GL_FALSE, glm::value_ptr(it.matrix));
    glUniform4f(p.Uniform("uRect"), r.x, r.y, r.width, r.height);
    glUniform2f(p.Uniform("uHalf"), r.width * 0.5f, r.height * 0.5f);
    glUniform1f(p.Uniform("uPad"), it.pad);
    glUniform4f(p.Uniform("uColour"), it.colour.r, it.colour.g, it.colour.b, it.colour.a);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  void Scissor(PixelRect r) { glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

  // A mesh under a canvas needs no depth: convex, with its far side culled, none of its
  // surfaces covers another. Fading with its panel, it is blended in as one surface.
  void DrawCanvasMesh(const Item& it) {
    glDisable(GL_DEPTH_TEST);
    CullFarSides();
    // The canvas is left-handed like the scene: +z points into the screen. A fixed studio
    // light for interface meshes: from the upper left, in front of the screen.
    BeginMeshPass(ortho * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)), true, {0, 0, -1},
                  {0.45f, -0.6f, 0.65f}, {1, 1, 1, 1}, 0.85f, 0.42f);
    if (it.colour.a >= 1.0f) glDisable(GL_BLEND);
    else glEnable(GL_BLEND);
    DrawMesh(it, it.colour);
  }

  void DrawArea(const FrameView& f, PixelRect area) {
    Scissor(area);
    if (sceneDrawn) {
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    State state = State::None;
    for (const Item& it : items) {
      if (!it.bounds.Overlaps(area)) continue;
      switch (it.kind) {
        case Item::Kind::Backdrop:
          glDisable(GL_CULL_FACE);
          glDisable(GL_DEPTH_TEST);
          glDisable(GL_BLEND);
          ScreenPass(it, it.vignette.a > 0 ? 2 : 1);
          state = State::None;
          break;
        case Item::Kind::Scene:
          if (state != State::Scene) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDisable(GL_BLEND);
            CullFarSides();
            BeginMeshPass(ToGlm(f.camera.projection) * ToGlm(f.camera.view), false,
                          {f.camera.position.x, f.camera.position.y, f.camera.position.z},
                          {f.light.direction.x, f.light.direction.y, f.light.direction.z}, f.light.colour,
                          f.light.intensity, f.light.ambient);
            state = State::Scene;
          }
          DrawMesh(it, it.colour);
          break;
        case Item::Kind::Quad:
          if (state != State::Widgets) BeginWidgets();
          state = State::Widgets;
          Quad(it);
          break;
        case Item::Kind::CanvasMesh:
          DrawCanvasMesh(it);
          BeginWidgets();
          state = State::Widgets;
          break;
        case Item::Kind::Fade:
          glDisable(GL_CULL_FACE);
          glDisable(GL_DEPTH_TEST);
          if (it.colour.a < 1) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          } else {
            glDisable(GL_BLEND);
          }
          ScreenPass(it, 0);
          state = State::None;
          break;
      }
    }
  }

  void DropText(std::unordered_map<std::string, TextEntry>::iterator it) {
    textBytes -= it->second.Bytes();
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    texts.erase(it);
  }

  // Over budget, the entries unused the longest go; this frame's texts always stay.
  void TrimTexts() {
    while (textBytes > TEXT_CACHE_BYTES) {
      auto oldest = texts.end();
      for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it->second.lastUsed < frame && (oldest == texts.end() || it->second.lastUsed < oldest->second.lastUsed))
          oldest = it;
      if (oldest == texts.end()) return;
      DropText(oldest);
    }
  }

  void Sweep() {
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > TEXT_KEEP_FRAMES) {
        auto gone = it++;
        DropText(gone);
      } else {
        ++it;
      }
    }
  }

  bool Draw(const FrameView& f, const BannerStrip& banner) {
    ++frame;
    size = f.screen;
    if (size.x < 1 || size.y < 1) {
      drawnRects.clear();
      return false;
    }
    ortho = glm::ortho(0.0f, size.x, 0.0f, size.y, -10000.0f, 10000.0f);
    Plan(f, banner);
    const std::uint64_t view = ViewSignature(f);
    const bool whole = redraw == Redraw::Whole || forgotten || view != lastView;
    for (const Item& it : items) damage.Add(it.signature, it.bounds);
    drawnRects = damage.Finish(static_cast<int>(size.x), static_cast<int>(size.y), whole);
    if (!drawnRects.empty() && !keepsPicture) drawnRects = {Screen()};
    lastView = view;
    forgotten = false;
    Sweep();
    if (drawnRects.empty()) return false;

    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glCullFace(GL_BACK);
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& r : drawnRects) DrawArea(f, r);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    return true;
  }
};

Renderer::Renderer(TextRenderer& text, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(text, std::move(log))) {}

Renderer::~Renderer() = default;

void Renderer::SetRedraw(Redraw redraw) { impl_->redraw = redraw; }

void Renderer::SetKeepsPicture(bool keeps) {
  impl_->keepsPicture = keeps;
  impl_->forgotten = true;
}

void Renderer::ForgetPicture() { impl_->forgotten = true; }

bool Renderer::Draw(const FrameView& frame, const BannerStrip& banner) { return impl_->Draw(frame, banner); }

long long Renderer::LastDrawnPixels() const {
  long long pixels = 0;
  for (const PixelRect& r : impl_->drawnRects) pixels += r.Area();
  return pixels;
}

const std::vector<PixelRect>& Renderer::LastDrawnRects() const { return impl_->drawnRects; }

void Renderer::FrameSubmitted() {
  GLsync& oldest = impl_->inFlight[impl_->nextFence];
  impl_->nextFence = (impl_->nextFence + 1) % impl_->inFlight.size();
  if (oldest) {
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(oldest);
  }
  oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

std::size_t Renderer::CachedTexts() const { return impl_->texts.size(); }

std::size_t Renderer::CachedTextBytes() const { return impl_->textBytes; }

std::size_t Renderer::TextCacheBudget() { return TEXT_CACHE_BYTES; }

std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) const {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (px.empty()) return px;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom-up.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  for (int y = 0; y < height / 2; ++y) {
    auto* a = px.data() + static_cast<std::size_t>(y) * stride;
    auto* b = px.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    std::copy(a, a + stride, row.data());
    std::copy(b, b + stride, a);
    std::copy(row.data(), row.data() + stride, b);
  }
  return px;
}

}  // namespace pk
