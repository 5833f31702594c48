/*
 * Turns a frame description into OpenGL calls, shading just the changed areas where the target
 * keeps its picture. Draw has FramePlan list the frame's items, during which Get supplies text
 * textures; FrameDamage turns the items' signatures and bounds into rectangles, and DrawArea goes
 * through the items in plan order for each rectangle. Programs, die faces and texts are made on
 * first use and kept in Impl, with a pass counter that tells when a program's uniforms are stale.
 * The GL context has to be current throughout, destruction included. FrameSubmitted belongs after
 * a frame's commands, as its fences hold the caller back.
 */
#include "platform/sdl/renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>

#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/gl.hpp"
#include "platform/sdl/meshes.hpp"
#include "platform/sdl/shaders.hpp"
#include "platform/sdl/text_renderer.hpp"

namespace pk {
namespace {

constexpr glm::vec3 SLATE{0x3A / 255.0f, 0x43 / 255.0f, 0x56 / 255.0f};
// In units of the half size, so a die of edge length 1 gets edges of radius 0.08.
constexpr float DIE_EDGE_RADIUS = 0.16f;
constexpr std::uint64_t TEXT_KEEP_FRAMES = 180;  // unused text textures go after ~3 s
// Texts that change every frame (counters, typed names) would otherwise fill ~3 s worth of
// textures; past this many bytes the longest unused go at once.
constexpr std::size_t TEXT_CACHE_BYTES = std::size_t{16} << 20;
// Frames the driver may hold before the next one waits: enough to keep a software
// rasteriser's threads busy, few enough that nothing piles up.
constexpr std::size_t FRAMES_IN_FLIGHT = 2;

constexpr int MESH_MODES = 4;  // plain, tile, backdrop, die
// The size of the face texture cache, so DieMaterialIndex has to stay below it.
constexpr int DIE_MATERIALS = 4;
static_assert(static_cast<int>(Sprite::RoundedRect) == 1 &&
                  static_cast<int>(Sprite::Vignette) == 9 && static_cast<int>(Sprite::Band) == 10,
              "WIDGET_FS knows the sprites by these numbers");

// The inverse transpose keeps normals perpendicular to a surface stretched unevenly: where x is
// scaled by 2, a normal's x is multiplied by 0.5. Lengths are not kept, and a matrix that flattens
// an axis to nothing has no inverse.
glm::mat3 NormalMatrix(const glm::mat4& world) {
  return glm::transpose(glm::inverse(glm::mat3(world)));
}

// A program of the shared sources with one define (GlProgram puts the version in front).
GlProgram Compile(const char* vs, const char* fs, const char* name, int value) {
  // The define goes ahead of both sources so that their conditionals can see it, and the newline
  // keeps the source's first line out of the directive. MODE with 3 gives "#define MODE 3".
  const std::string define = std::string("#define ") + name + " " + std::to_string(value) + "\n";
  return GlProgram((define + vs).c_str(), (define + shaders::SHARED_FS + fs).c_str());
}

// The uniforms every mesh program takes once per pass (the scene, or one canvas mesh).
struct MeshPass {
  glm::mat4 viewProj{1};
  bool ortho = false;
  glm::vec3 eye{0};
  // The way the light travels, not the way towards it; BeginMeshPass stores it at unit length.
  glm::vec3 lightDir{0, -1, 0};
  glm::vec3 lightColour{1};
  float ambient = 0.35f;
};

// A text whose image came out empty is kept as well, with texture 0, so it is not rendered again
// each frame.
struct TextEntry {
  GLuint texture = 0;
  int width = 0, height = 0;
  std::uint64_t lastUsed = 0;
  // One byte a pixel, because the textures are GL_R8: 200 by 40 pixels count as 8000.
  std::size_t Bytes() const {
    return texture ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
  }
};

}  // namespace

// Owns the GL objects and caches, and is itself the TextTextures that the plan calls back into. It
// holds the TextRenderer by reference, so that has to outlive it.
struct Renderer::Impl final : TextTextures {
  TextRenderer& text;
  std::function<void(const std::string&)> log;
  // Programs are compiled when first drawn with: a start-up draws few of them.
  std::array<std::optional<GlProgram>, MESH_MODES> meshPrograms;
  // One slot more than there are sprites, since text quads go through the same array under
  // TEXT_SPRITE.
  std::array<std::optional<GlProgram>, SPRITE_COUNT + 1> widgetPrograms;
  std::array<std::optional<GlProgram>, 3> screenPrograms;  // fade, backdrop, backdrop and vignette
  // The pass in which each program last received its shared uniforms. 0 means not yet, as the
  // first pass is number 1.
  std::array<std::uint64_t, MESH_MODES> meshStamp{};
  std::array<std::uint64_t, SPRITE_COUNT + 1> widgetStamp{};
  // Counts mesh passes and widget runs together; raising it makes the shared uniforms of every
  // program stale at once.
  std::uint64_t pass = 0;
  MeshPass meshPass;
  GlMesh box, die, plane;
  GLuint quadVao = 0, quadVbo = 0;
  std::array<GLuint, DIE_MATERIALS> faces{};  // painted when a material is first drawn
  std::unordered_map<std::string, TextEntry> texts;
  std::size_t textBytes = 0;                        // texture memory of `texts`
  std::array<GLsync, FRAMES_IN_FLIGHT> inFlight{};  // fences of the last submitted frames
  // The slot the next submitted frame takes. Once the ring is full, it holds the oldest fence.
  std::size_t nextFence = 0;
  std::uint64_t frame = 0;
  glm::mat4 ortho{1};
  Vec2 size{};

  Redraw redraw = Redraw::Changes;
  // Whether the target still shows the last picture when the next Draw begins. While false, any
  // change means shading the full screen.
  bool keepsPicture = false;
  // Starts true because there is no earlier picture to build on; the next Draw that gets past the
  // size check clears it.
  bool forgotten = true;
  FrameDamage damage;
  std::uint64_t lastView = 0;         // what every piece depends on: screen, camera, light
  std::vector<PixelRect> drawnRects;  // where the last Draw shaded

  FramePlan plan;  // this frame's pieces

  Impl(TextRenderer& t, std::function<void(const std::string&)> l)
      : text(t),
        log(std::move(l)),
        box(BuildBox()),
        die(BuildRoundedDie(DIE_EDGE_RADIUS)),
        plane(BuildPlane()) {
    // Corners of a unit square in strip order, so four vertices make two triangles. Widgets and
    // full-screen passes both draw it and leave the placing to their vertex shaders.
    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadVbo);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The vertex array records the buffer bound at this call, so later draws need only bind
    // quadVao.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
  }

  ~Impl() {
    for (GLsync f : inFlight)
      if (f) glDeleteSync(f);
    // Empty texts hold texture 0, which glDeleteTextures ignores.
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
    // A reference into the cache, so glGenTextures fills the slot itself and a non-zero name marks
    // the material as painted. The material must be a die material, as the index is not checked
    // here.
    GLuint& tex = faces[static_cast<std::size_t>(DieMaterialIndex(m))];
    if (tex) return tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::array<std::vector<std::uint8_t>, 6> level;
    for (int v = 1; v <= 6; ++v) level[static_cast<std::size_t>(v - 1)] = PaintDieFace(m, v, &text);
    int mip = 0;
    // Each level is allocated for all six layers, then filled layer by layer, after which every
    // image is halved for the next round. A size of 256 would give nine levels, from 256 down to
    // 1.
    for (int n = DIE_FACE_SIZE; n >= 1; n /= 2, ++mip) {
      glTexImage3D(GL_TEXTURE_2D_ARRAY, mip, GL_RGBA8, n, n, 6, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
      for (std::size_t layer = 0; layer < level.size(); ++layer) {
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, mip, 0, 0, static_cast<GLint>(layer), n, n, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, level[layer].data());
        if (n > 1) level[layer] = HalveRgba(level[layer], n);
      }
    }
    // The loop leaves mip one past the last level.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, mip - 1);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
  }

  // A full-screen pass: the fade (0), the backdrop (1), the backdrop with a vignette (2).
  void ScreenPass(const FrameItem& it, int look) {
    auto& slot = screenPrograms[static_cast<std::size_t>(look)];
    if (!slot) slot = Compile(shaders::SCREEN_VS, shaders::SCREEN_FS, "LOOK", look);
    GlProgram& p = *slot;
    // glUniform calls write to the current program, so this has to come first. Blending, culling
    // and depth testing are left to the caller, because a fade and a backdrop need different
    // settings.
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

  // Any kind other than Die and Plane is drawn as the box.
  const GlMesh& Geometry(MeshKind kind) const {
    switch (kind) {
      case MeshKind::Die:
        return die;
      case MeshKind::Plane:
        return plane;
      default:
        return box;
    }
  }

  // The result is both the index into meshPrograms and the MODE value compiled into the shader, so
  // the numbers here, in DrawMesh and in the shader sources must change together and stay below
  // MESH_MODES.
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
    // A program keeps its uniforms between draws, so ten tiles in one scene pass upload the values
    // below once and only their own values ten times.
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
    // Texture unit 0, the one BeginMeshPass makes active before Faces binds the array.
    glUniform1i(p.Uniform("uFaces"), 0);
    return p;
  }

  // Only records the values. UseMesh uploads them when a program is first used in the pass, so
  // modes that draw nothing cost nothing.
  void BeginMeshPass(const glm::mat4& viewProj, bool isOrtho, glm::vec3 eye, glm::vec3 lightDir,
                     Colour colour, float intensity, float ambient) {
    ++pass;
    meshPass.viewProj = viewProj;
    meshPass.ortho = isOrtho;
    meshPass.eye = eye;
    // Normalising a zero vector would divide by zero and spread NaN through the lighting, so a
    // light without a direction shines straight down.
    meshPass.lightDir = glm::length(lightDir) > 0 ? glm::normalize(lightDir) : glm::vec3(0, -1, 0);
    meshPass.lightColour = glm::vec3(colour.r, colour.g, colour.b) * intensity;
    meshPass.ambient = ambient;
    glActiveTexture(GL_TEXTURE0);
  }

  // Needs BeginMeshPass first, because UseMesh uploads whatever pass was recorded last.
  void DrawMesh(const FrameItem& it, Colour colour) {
    const int mode = ModeOf(it.material);
    GlProgram& p = UseMesh(mode);
    glUniformMatrix4fv(p.Uniform("uWorld"), 1, GL_FALSE, glm::value_ptr(it.matrix));
    const glm::mat3 nm = NormalMatrix(it.matrix);
    glUniformMatrix3fv(p.Uniform("uNormalMat"), 1, GL_FALSE, glm::value_ptr(nm));
    glUniform4f(p.Uniform("uColour"), colour.r, colour.g, colour.b, colour.a);
    if (mode == 1) {
      // A tile's shadows are a run of the plan's shared list, starting at shadowFirst. With none,
      // that index may not name an element, so the list is left alone; the count is still sent, or
      // the previous tile's shadows would show.
      const auto count = static_cast<GLsizei>(it.shadowCount);
      if (count > 0)
        glUniform4fv(p.Uniform("uShadows"), count, glm::value_ptr(plan.shadows[it.shadowFirst]));
      glUniform1i(p.Uniform("uShadowCount"), count);
    }
    if (mode == 3) {
      glUniform1i(p.Uniform("uFaceTurns"), static_cast<GLint>(it.faceTurns));
      glBindTexture(GL_TEXTURE_2D_ARRAY, Faces(it.material));
    }
    Geometry(it.mesh).Draw();
  }

  // The plan's texts, rendered and uploaded on first use.
  TextTexture Get(std::string key, const std::string& s, const TextStyle& style) override {
    // On a hit the key alone decides, and neither the string nor the style is looked at. The key
    // must therefore tell apart everything that changes the image.
    auto it = texts.find(key);
    if (it == texts.end()) {
      const TextImage img = text.Render(s, style);
      TextEntry e;
      e.width = img.width;
      e.height = img.height;
      if (!img.Empty()) {
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        // Rows of one-byte pixels can have any length, while GL expects multiples of four by
        // default: an image 13 pixels wide would otherwise be read with 16 bytes a row and come
        // out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, img.width, img.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     img.alpha.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }
      it = texts.emplace(std::move(key), e).first;
      textBytes += e.Bytes();
      // Must be set before trimming: with lastUsed still 0 the new entry would look like the
      // oldest and could be dropped. The iterator stays valid, since erasing from an unordered_map
      // invalidates only the erased entries.
      it->second.lastUsed = frame;
      TrimTexts();
    }
    // Also protects the texture for the rest of the frame, as TrimTexts passes over entries
    // stamped with the current one.
    it->second.lastUsed = frame;
    const TextEntry& e = it->second;
    return {e.texture, e.width, e.height};
  }

  // Which set-up the GL state currently holds while DrawArea goes through the items. None makes
  // the next scene item or quad set up its own again.
  enum class State { None, Scene, Widgets };

  // Every mesh is closed and convex: its far side is never shaded. Seen from outside, its
  // triangles run anticlockwise on screen through the scene's and the canvases' views.
  static void CullFarSides() {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
  }

  // The blend function adds the source colour unscaled, so shaders have to deliver colours already
  // multiplied by alpha: white at half opacity is (0.5, 0.5, 0.5, 0.5). The quad's vertex array is
  // bound here once for the whole run, and Quad relies on that.
  void BeginWidgets() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++pass;
    glBindVertexArray(quadVao);
  }

  void Quad(const FrameItem& it) {
    const auto index = static_cast<std::size_t>(it.sprite);
    auto& slot = widgetPrograms[index];
    if (!slot)
      slot = Compile(shaders::WIDGET_VS, shaders::WIDGET_FS, "SPRITE",
                     it.sprite == TEXT_SPRITE ? -1 : it.sprite);
    GlProgram& p = *slot;
    p.Use();
    // Only the first quad of each sprite in a run uploads the projection, which follows the screen
    // size.
    if (widgetStamp[index] != pass) {
      widgetStamp[index] = pass;
      glUniformMatrix4fv(p.Uniform("uOrtho"), 1, GL_FALSE, glm::value_ptr(ortho));
      glUniform1i(p.Uniform("uTex"), 0);
    }
    // Items without a texture leave the binding as it is.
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

  // x1 and y1 are exclusive, so the differences are the width and height glScissor wants.
  void Scissor(PixelRect r) { glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

  // A mesh under a canvas needs no depth: convex, with its far side culled, none of its
  // surfaces covers another. Fading with its panel, it is blended in as one surface.
  void DrawCanvasMesh(const FrameItem& it) {
    glDisable(GL_DEPTH_TEST);
    CullFarSides();
    // The canvas is left-handed like the scene: +z points into the screen. A fixed studio
    // light for interface meshes: from the upper left, in front of the screen.
    BeginMeshPass(ortho * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)), true, {0, 0, -1},
                  {0.45f, -0.6f, 0.65f}, {1, 1, 1, 1}, 0.85f, 0.42f);
    if (it.colour.a >= 1.0f)
      glDisable(GL_BLEND);
    else
      glEnable(GL_BLEND);
    DrawMesh(it, it.colour);
  }

  void DrawArea(const FrameView& f, PixelRect area) {
    Scissor(area);
    if (plan.sceneDrawn) {
      // glClear leaves depth alone while the depth mask is off. The scissor limits the clear to
      // this area.
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    State state = State::None;
    for (const FrameItem& it : plan.items) {
      // An item that spans several areas is drawn again in each, cut off by the scissor. Plan
      // order is kept, which blending depends on.
      if (!it.bounds.Overlaps(area)) continue;
      switch (it.kind) {
        case FrameItem::Kind::Backdrop:
          glDisable(GL_CULL_FACE);
          glDisable(GL_DEPTH_TEST);
          glDisable(GL_BLEND);
          ScreenPass(it, it.vignette.a > 0 ? 2 : 1);
          // The pass has changed the program and the culling, depth and blend settings, so neither
          // set-up can be assumed any more.
          state = State::None;
          break;
        case FrameItem::Kind::Scene:
          // Scene items in a row share one pass; any other kind between them starts a new one.
          if (state != State::Scene) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
            glDisable(GL_BLEND);
            CullFarSides();
            BeginMeshPass(plan.viewProj, false,
                          {f.camera.position.x, f.camera.position.y, f.camera.position.z},
                          {f.light.direction.x, f.light.direction.y, f.light.direction.z},
                          f.light.colour, f.light.intensity, f.light.ambient);
            state = State::Scene;
          }
          DrawMesh(it, it.colour);
          break;
        case FrameItem::Kind::Quad:
          if (state != State::Widgets) BeginWidgets();
          state = State::Widgets;
          Quad(it);
          break;
        case FrameItem::Kind::CanvasMesh:
          DrawCanvasMesh(it);
          // The mesh turned culling on and may have turned blending off, so the widget set-up is
          // restored at once and a following quad can go straight ahead.
          BeginWidgets();
          state = State::Widgets;
          break;
        case FrameItem::Kind::Fade:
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
    // The size has to be taken off while the entry still exists. All removals go through here,
    // which keeps textBytes equal to the sum over texts.
    textBytes -= it->second.Bytes();
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    texts.erase(it);
  }

  // Over budget, the entries unused the longest go; this frame's texts always stay.
  void TrimTexts() {
    // The budget is 16777216 bytes. With texts of 1000 by 100 pixels, 167 fit, and adding the
    // 168th drops the one unused the longest.
    while (textBytes > TEXT_CACHE_BYTES) {
      auto oldest = texts.end();
      for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it->second.lastUsed < frame &&
            (oldest == texts.end() || it->second.lastUsed < oldest->second.lastUsed))
          oldest = it;
      // All that is left was used in this frame, and the plan may already hold those texture
      // names, so the cache stays over budget for now.
      if (oldest == texts.end()) return;
      DropText(oldest);
    }
  }

  void Sweep() {
    // Looking once every 60 frames means a text really goes 181 to 240 frames after its last use:
    // one last used in frame 100 survives the sweep at 240 and goes at 300.
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > TEXT_KEEP_FRAMES) {
        // Stepped past first, because DropText invalidates the iterator it is given.
        auto gone = it++;
        DropText(gone);
      } else {
        ++it;
      }
    }
  }

  bool Draw(const FrameView& f, const BannerStrip& banner) {
    // Raised before planning, so that texts fetched by the plan carry this frame's number and are
    // spared by TrimTexts and Sweep.
    ++frame;
    size = f.screen;
    // With less than a pixel to draw on there is nothing to plan. The view and forgotten flag stay
    // as they were, so a pending whole redraw still happens later.
    if (size.x < 1 || size.y < 1) {
      drawnRects.clear();
      return false;
    }
    ortho = glm::ortho(0.0f, size.x, 0.0f, size.y, -10000.0f, 10000.0f);
    plan.Plan(f, banner, *this);
    const std::uint64_t view = ViewSignature(f);
    // A change of screen, camera or light touches every piece, so the items' own signatures are
    // not enough to go by then.
    const bool whole = redraw == Redraw::Whole || forgotten || view != lastView;
    for (const FrameItem& it : plan.items) damage.Add(it.signature, it.bounds);
    drawnRects = damage.Finish(static_cast<int>(size.x), static_cast<int>(size.y), whole);
    // Without a kept picture, the pixels outside the changed rectangles cannot be relied on, so
    // one change widens to the full screen. No change still means no drawing.
    if (!drawnRects.empty() && !keepsPicture)
      drawnRects = {{0, 0, static_cast<int>(size.x), static_cast<int>(size.y)}};
    lastView = view;
    forgotten = false;
    // Comes before the early return so that unused texts also age out while the picture stands
    // still.
    Sweep();
    // False tells the caller that this frame shaded nothing.
    if (drawnRects.empty()) return false;

    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glCullFace(GL_BACK);
    glEnable(GL_SCISSOR_TEST);
    for (const PixelRect& r : drawnRects) DrawArea(f, r);
    // Left on, the scissor would also clip whatever the caller clears or draws next.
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

// Whatever the target held before the switch is no longer counted on, so the next picture is drawn
// whole.
void Renderer::SetKeepsPicture(bool keeps) {
  impl_->keepsPicture = keeps;
  impl_->forgotten = true;
}

void Renderer::ForgetPicture() { impl_->forgotten = true; }

bool Renderer::Draw(const FrameView& frame, const BannerStrip& banner) {
  return impl_->Draw(frame, banner);
}

// Adds up the rectangles of the last Draw, and gives 0 when that one shaded nothing.
long long Renderer::LastDrawnPixels() const {
  long long pixels = 0;
  for (const PixelRect& r : impl_->drawnRects) pixels += r.Area();
  return pixels;
}

// Refers to the renderer's own list, which the next Draw replaces.
const std::vector<PixelRect>& Renderer::LastDrawnRects() const { return impl_->drawnRects; }

void Renderer::FrameSubmitted() {
  // A reference to the slot, so the new fence at the end lands in it even though nextFence has
  // moved on. With two slots, the third frame waits for the first to finish, leaving at most two
  // unfinished.
  GLsync& oldest = impl_->inFlight[impl_->nextFence];
  impl_->nextFence = (impl_->nextFence + 1) % impl_->inFlight.size();
  if (oldest) {
    // The flush bit sends pending commands off first. Without it, a fence still sitting in the
    // queue could never signal, and this wait has no time limit.
    glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(oldest);
  }
  oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

std::size_t Renderer::CachedTexts() const { return impl_->texts.size(); }

std::size_t Renderer::CachedTextBytes() const { return impl_->textBytes; }

std::size_t Renderer::TextCacheBudget() { return TEXT_CACHE_BYTES; }

// Reads from the framebuffer currently bound for reading and returns the top row first, the order
// WritePng expects.
std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) const {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               4);
  if (px.empty()) return px;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom-up.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 and rows 1 and
  // 3 change places, and row 2 stays.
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
