#pragma once
// What a frame draws, before anything is drawn: the pieces of a FrameView in drawing order
// (the backdrop, the scene's meshes, the canvas widgets, the house banner strip, the fade),
// each with the pixels it may touch and a signature of what decides them, as FrameDamage
// takes them. Opaque scene meshes go nearest first; a backdrop plane that fills the screen
// takes the backdrop's place; a vignette over the whole screen is shaded in the backdrop's
// pass; each tile lists the dice shadows that reach it, and a die's pixels include its
// shadow's. No GL: the renderer draws the plan, and gives it the sizes of its texts' images.

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/frame_view.hpp"
#include "platform/sdl/frame_damage.hpp"

namespace pk {

struct TextStyle;

// The house banner: our own strip along the bottom edge, in place of an ad network.
struct BannerStrip {
  bool shown = false;
  bool top = false;  // along the top edge instead of the bottom
  std::string headline = "PIPKINGS";
  std::string tagline = "Ten CPU levels. Can you clear them all?";
};

constexpr int SPRITE_COUNT = static_cast<int>(Sprite::Band) + 1;  // Band is the last sprite
constexpr int TEXT_SPRITE = SPRITE_COUNT;  // a text's image: the number after the sprites'
constexpr std::size_t MAX_SHADOWS = 16;    // per tile, as the tile shader takes them

// One piece of a frame, in drawing order, with the pixels it may touch.
struct FrameItem {
  enum class Kind { Backdrop, Scene, Quad, CanvasMesh, Fade };
  explicit FrameItem(Kind k) : kind(k) {}
  Kind kind;
  PixelRect bounds;
  Colour colour;
  glm::mat4 matrix{1};  // Scene, CanvasMesh: unit mesh to world or pixels; Quad: local to pixels
  MeshKind mesh = MeshKind::Box;
  Material material = Material::Plain;
  std::uint32_t faceTurns = 0;                   // Scene numeral dice: NumeralTurns
  std::size_t shadowFirst = 0, shadowCount = 0;  // Scene tiles: into the plan's shadows
  Rect rect;                                     // Quad: the local rectangle
  int sprite = 0;                                // Quad: the Sprite, or TEXT_SPRITE
  float pad = 0;
  std::uint32_t texture = 0;  // Quad of a text: its image
  // Backdrop: a vignette image over the whole screen drawn in the same pass (its colour,
  // and `matrix` from pixels to its rectangle's centre, `rect` its size), else clear.
  Colour vignette{0, 0, 0, 0};
  std::uint64_t signature = 0;
};

// A text's image as the renderer keeps it: its texture and its size in pixels.
struct TextTexture {
  std::uint32_t id = 0;  // 0: nothing to draw
  int width = 0, height = 0;
};

// Where the plan finds its texts' images (the renderer's cache, made on first use).
class TextTextures {
 public:
  virtual ~TextTextures() = default;
  // The image of `text` in `style`, kept under `key` (the text and its style, as one string).
  virtual TextTexture Get(std::string key, const std::string& text, const TextStyle& style) = 0;
};

struct FramePlan {
  std::vector<FrameItem> items;    // in drawing order
  std::vector<glm::vec4> shadows;  // dice shadows (centre, half size), by tile
  glm::mat4 viewProj{1};           // the scene's camera, as its meshes were planned with
  bool sceneDrawn = false;         // some of the items are scene meshes (drawn with depth)

  // Lists what `frame` draws, in order, at its screen size.
  void Plan(const FrameView& frame, const BannerStrip& banner, TextTextures& texts);
};

// What every piece of a frame depends on (screen, camera, light): when it changes, the frame
// is drawn whole.
std::uint64_t ViewSignature(const FrameView& frame);

}  // namespace pk
