#include "platform/sdl/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>

#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/gl.hpp"
#include "platform/sdl/gl_api.hpp"
#include "platform/sdl/meshes.hpp"
#include "platform/sdl/shaders.hpp"
#include "platform/sdl/text_renderer.hpp"

namespace pk {
namespace {

constexpr glm::vec3 SLATE{0x3A / 255.0f, 0x43 / 255.0f, 0x56 / 255.0f};
constexpr Colour NAVY{0x1B / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1};
constexpr float DIE_EDGE_RADIUS = 0.16f;
constexpr int MAX_SHADOWS = 16;
constexpr std::uint64_t TEXT_KEEP_FRAMES = 180;  // unused text textures go after ~3 s
// Texts that change every frame (counters, typed names) would otherwise fill ~3 s worth of
// textures; past this many bytes the longest unused go at once.
// Frames the driver may hold before the next one waits: enough to keep a software
// rasteriser's threads busy, few enough that nothing piles up.
constexpr std::size_t FRAMES_IN_FLIGHT = 2;
constexpr std::size_t TEXT_CACHE_BYTES = std::size_t{16} << 20;

glm::mat4 ToGlm(const Mat4& m) { return glm::make_mat4(m.m); }

glm::mat3 NormalMatrix(const glm::mat4& world) {
  return glm::transpose(glm::inverse(glm::mat3(world)));
}

std::string Variant(const char* source, const char* name, int value) {
  return std::string("#define ") + name + " " + std::to_string(value) + "\n" + source;
}

constexpr int MESH_MODES = 4;     // plain, tile, backdrop, die
constexpr int SPRITE_COUNT = 11;  // the Sprite enum; text uses one more program

// The uniforms every mesh program takes once per pass (the scene, or one canvas mesh).
struct MeshPass {
  glm::mat4 viewProj{1};
  bool ortho = false;
  glm::vec3 eye{0};
  glm::vec3 lightDir{0, -1, 0};
  glm::vec3 lightColour{1};
  float ambient = 0.35f;
  std::vector<glm::vec4> shadows;
};

struct TextEntry {
  GLuint texture = 0;
  int width = 0, height = 0;
  std::uint64_t lastUsed = 0;
  std::size_t Bytes() const { return texture ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0; }
};

}  // namespace

struct Renderer::Impl {
  TextRenderer& text;
  std::function<void(const std::string&)> log;
  std::vector<GlProgram> meshPrograms;    // by mode
  std::vector<GlProgram> widgetPrograms;  // by sprite, then text
  std::vector<std::uint64_t> meshStamp, widgetStamp;  // the pass each program last took
  std::uint64_t pass = 0;
  MeshPass meshPass;
  GlProgram screen;
  GlMesh box, die, plane;
  GLuint quadVao = 0, quadVbo = 0;
  GLuint faces = 0;
  std::unordered_map<std::string, TextEntry> texts;
  std::size_t textBytes = 0;   // texture memory of `texts`
  std::array<GLsync, FRAMES_IN_FLIGHT> inFlight{};  // fences of the last submitted frames
  std::size_t nextFence = 0;
  std::uint64_t frame = 0;
  glm::mat4 ortho{1};
  Vec2 size{};

  Impl(TextRenderer& t, std::function<void(const std::string&)> l)
      : text(t), log(std::move(l)),
        screen(shaders::SCREEN_VS, shaders::SCREEN_FS),
        box(BuildBox()), die(BuildRoundedDie(DIE_EDGE_RADIUS)), plane(BuildPlane()) {
    for (int mode = 0; mode < MESH_MODES; ++mode)
      meshPrograms.emplace_back(shaders::MESH_VS, Variant(shaders::MESH_FS, "MODE", mode).c_str());
    for (int sprite = 0; sprite <= SPRITE_COUNT; ++sprite)
      widgetPrograms.emplace_back(shaders::WIDGET_VS,
                                  Variant(shaders::WIDGET_FS, "SPRITE", sprite == SPRITE_COUNT ? -1 : sprite).c_str());
    meshStamp.assign(meshPrograms.size(), 0);
    widgetStamp.assign(widgetPrograms.size(), 0);
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    PaintFaces();
  }

  ~Impl() {
    for (GLsync f : inFlight)
      if (f) glDeleteSync(f);
    for (auto& [k, e] : texts) glDeleteTextures(1, &e.texture);
    if (faces) glDeleteTextures(1, &faces);
    glDeleteBuffers(1, &quadVbo);
    glDeleteVertexArrays(1, &quadVao);
  }

  // Four materials of six faces, one texture array layer each (material * 6 + value - 1).
  void PaintFaces() {
    constexpr Material order[] = {Material::DotDiceWhite, Material::DotDiceBlack,
                                  Material::NumberDiceWhite, Material::NumberDiceBlack};
    constexpr std::size_t layerBytes = DIE_FACE_SIZE * DIE_FACE_SIZE * 4;
    std::vector<std::uint8_t> all(layerBytes * 24);
    for (const Material m : order)
      for (int v = 1; v <= 6; ++v) {
        const auto face = PaintDieFace(m, v, &text);
        const std::size_t layer = static_cast<std::size_t>(DieMaterialIndex(m) * 6 + v - 1);
        std::copy(face.begin(), face.end(), all.begin() + static_cast<std::ptrdiff_t>(layer * layerBytes));
      }
    glGenTextures(1, &faces);
    glBindTexture(GL_TEXTURE_2D_ARRAY, faces);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, DIE_FACE_SIZE, DIE_FACE_SIZE, 24, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, all.data());
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  void ScreenPass(Colour c, bool vignette) {
    screen.Use();
    glUniform4f(screen.Uniform("uColour"), c.r, c.g, c.b, c.a);
    glUniform1i(screen.Uniform("uVignette"), vignette ? 1 : 0);
    glUniform2f(screen.Uniform("uScreen"), size.x, size.y);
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
    GlProgram& p = meshPrograms[static_cast<std::size_t>(mode)];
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
    const auto count = static_cast<GLsizei>(m.shadows.size());
    if (count > 0) glUniform4fv(p.Uniform("uShadows"), count, glm::value_ptr(m.shadows[0]));
    glUniform1i(p.Uniform("uShadowCount"), count);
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
    meshPass.shadows.clear();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, faces);
  }

  void DrawMesh(const glm::mat4& world, MeshKind kind, Material material, Colour colour,
                std::uint32_t faceTurns = 0) {
    const int mode = ModeOf(material);
    GlProgram& p = UseMesh(mode);
    glUniformMatrix4fv(p.Uniform("uWorld"), 1, GL_FALSE, glm::value_ptr(world));
    const glm::mat3 nm = NormalMatrix(world);
    glUniformMatrix3fv(p.Uniform("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(p.Uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    if (mode == 3) {
      glUniform1f(p.Uniform("uLayerBase"), static_cast<float>(DieMaterialIndex(material) * 6));
      glUniform1i(p.Uniform("uFaceTurns"), static_cast<GLint>(faceTurns));
    }
    Geometry(kind).Draw();
  }

  void DrawScene(const FrameView& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    BeginMeshPass(ToGlm(f.camera.projection) * ToGlm(f.camera.view), false,
                  {f.camera.position.x, f.camera.position.y, f.camera.position.z},
                  {f.light.direction.x, f.light.direction.y, f.light.direction.z}, f.light.colour,
                  f.light.intensity, f.light.ambient);
    for (const MeshDraw& m : f.meshes) {
      if (meshPass.shadows.size() == MAX_SHADOWS || !(m.mesh == MeshKind::Die || IsDieMaterial(m.material)))
        continue;
      const glm::mat4 w = ToGlm(m.world);
      meshPass.shadows.emplace_back(glm::vec3(w[3]), 0.5f * glm::length(glm::vec3(w[0])));
    }
    for (const MeshDraw& m : f.meshes)  // the board and dice are opaque
      DrawMesh(ToGlm(m.world), m.mesh, m.material, {m.colour.r, m.colour.g, m.colour.b, 1}, m.faceTurns);
    glDisable(GL_DEPTH_TEST);
  }

  // ---- widgets ----

  void BeginWidgets() {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++pass;
    glBindVertexArray(quadVao);
  }

  void Quad(const glm::mat4& toScreen, const Rect& r, int sprite, Colour c, float pad) {
    const auto index = static_cast<std::size_t>(sprite < 0 || sprite >= SPRITE_COUNT ? SPRITE_COUNT : sprite);
    GlProgram& p = widgetPrograms[index];
    p.Use();
    if (widgetStamp[index] != pass) {
      widgetStamp[index] = pass;
      glUniformMatrix4fv(p.Uniform("uOrtho"), 1, GL_FALSE, glm::value_ptr(ortho));
      glUniform1i(p.Uniform("uTex"), 0);
    }
    glUniformMatrix4fv(p.Uniform("uToScreen"), 1, GL_FALSE, glm::value_ptr(toScreen));
    glUniform4f(p.Uniform("uRect"), r.x, r.y, r.width, r.height);
    glUniform2f(p.Uniform("uHalf"), r.width * 0.5f, r.height * 0.5f);
    glUniform1f(p.Uniform("uPad"), pad);
    glUniform4f(p.Uniform("uColour"), c.r, c.g, c.b, c.a);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  const TextEntry* CachedText(const std::string& s, const TextStyle& style) {
    std::string key = s;
    key += '\x1f';
    key += std::to_string(static_cast<int>(style.face)) + ',' + (style.bold ? "b" : "r") + ',' +
           std::to_string(style.pixelSize) + ',' + std::to_string(style.wrapWidth) + ',' +
           std::to_string(static_cast<int>(style.align)) + ',' +
           std::to_string(static_cast<int>(std::lround(style.lineSpacing * 100)));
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
  void DrawText(const glm::mat4& toScreen, const Rect& local, float scale, const std::string& s,
                float fontSize, TextAlign alignment, bool bold, FontFace face, float lineSpacing, Colour c) {
    if (s.empty() || c.a <= 0 || scale <= 0) return;
    const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    TextStyle style;
    style.face = face;
    style.bold = bold;
    style.pixelSize = static_cast<int>(std::lround(fontSize * scale));
    style.wrapWidth = std::max(0, static_cast<int>(std::lround(local.width * scale)));
    style.align = col == 0 ? HAlign::Left : col == 1 ? HAlign::Centre : HAlign::Right;
    style.lineSpacing = lineSpacing;
    if (style.pixelSize < 2) return;
    const TextEntry* e = CachedText(s, style);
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
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, e->texture);
    Quad(m, r, -1, c, 0);
  }

  void DrawWidgetMesh(const WidgetDraw& w) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The canvas is left-handed like the scene: +z points into the screen. A fixed studio
    // light for interface meshes: from the upper left, in front of the screen.
    BeginMeshPass(ortho * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)), true, {0, 0, -1},
                  {0.45f, -0.6f, 0.65f}, {1, 1, 1, 1}, 0.85f, 0.42f);
    const glm::mat4 world = ToGlm(w.toScreen);
    if (w.colour.a >= 1.0f) {
      glDisable(GL_BLEND);
      glDepthFunc(GL_LESS);
      DrawMesh(world, w.mesh, w.material, w.colour);
    } else {
      // Fading with its panel: depth first, then only the nearest surface is blended in, so
      // the far faces never show through.
      glDepthFunc(GL_LESS);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      DrawMesh(world, w.mesh, w.material, w.colour);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      DrawMesh(world, w.mesh, w.material, w.colour);
      glDepthFunc(GL_LESS);
    }
    BeginWidgets();
  }

  void DrawWidgets(const FrameView& f) {
    BeginWidgets();
    for (const WidgetDraw& w : f.widgets) {
      if (w.colour.a <= 0.0f) continue;
      const glm::mat4 m = ToGlm(w.toScreen);
      switch (w.kind) {
        case WidgetKind::Image: {
          const float pad = w.sprite == Sprite::RoundedRect ? 24.0f : 0.0f;
          Quad(m, w.local, static_cast<int>(w.sprite), w.colour, pad);
          break;
        }
        case WidgetKind::Text:
          DrawText(m, w.local, w.canvasScale, w.text, w.fontSize, w.alignment, w.bold, w.face,
                   w.lineSpacing, w.colour);
          break;
        case WidgetKind::Mesh:
          DrawWidgetMesh(w);
          break;
      }
    }
  }

  void DrawBanner(const BannerStrip& b) {
    const float h = BannerHeight(size);
    // Laid out as a bottom strip; a top strip is the same moved up, its teal edge below it.
    const glm::mat4 px = glm::translate(glm::mat4(1.0f), glm::vec3(0, b.top ? size.y - h : 0, 0));
    Quad(px, {0, 0, size.x, h}, static_cast<int>(Sprite::Rect), {0.059f, 0.078f, 0.125f, 0.97f}, 0);
    Quad(px, {0, b.top ? 0 : h - 2, size.x, 2}, static_cast<int>(Sprite::Rect), {0.165f, 0.616f, 0.561f, 1}, 0);
    // A small die as the house mark, then the two lines of copy.
    const float icon = std::round(h * 0.5f);
    const float textWidth = size.x - icon * 2.4f;
    const float left = std::round((size.x - textWidth - icon * 1.3f) * 0.5f);
    Quad(px, {left, std::round((h - icon) * 0.5f), icon, icon}, static_cast<int>(Sprite::RoundedRect),
         {0.953f, 0.929f, 0.871f, 1}, 0);
    Quad(px, {left + icon * 0.5f - icon * 0.11f, std::round(h * 0.5f) - icon * 0.11f, icon * 0.22f, icon * 0.22f},
         static_cast<int>(Sprite::Circle), {0.784f, 0.157f, 0.216f, 1}, 0);
    const Rect copy{left + icon * 1.3f, 0, textWidth, h};
    DrawText(px, {copy.x, h * 0.5f, copy.width, h * 0.42f}, 1, b.headline, h * 0.3f, TextAlign::LowerLeft,
             true, FontFace::Latin, 1, {0.50f, 0.86f, 0.81f, 1});
    DrawText(px, {copy.x, h * 0.12f, copy.width, h * 0.36f}, 1, b.tagline, h * 0.2f, TextAlign::UpperLeft,
             false, FontFace::Auto, 1, {0.79f, 0.82f, 0.88f, 1});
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

  void Draw(const FrameView& f, const BannerStrip& banner) {
    ++frame;
    size = f.screen;
    if (size.x < 1 || size.y < 1) return;
    ortho = glm::ortho(0.0f, size.x, 0.0f, size.y, -10000.0f, 10000.0f);
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    const Colour bg = f.camera.valid ? f.camera.background : NAVY;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    ScreenPass(bg, true);
    if (f.camera.valid) DrawScene(f);
    DrawWidgets(f);
    if (banner.shown) DrawBanner(banner);
    if (f.fade.a > 0) ScreenPass(f.fade, false);
    glBindVertexArray(0);
    Sweep();
  }
};

Renderer::Renderer(TextRenderer& text, std::function<void(const std::string&)> log)
    : impl_(std::make_unique<Impl>(text, std::move(log))) {}

Renderer::~Renderer() = default;

void Renderer::Draw(const FrameView& frame, const BannerStrip& banner) { impl_->Draw(frame, banner); }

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
