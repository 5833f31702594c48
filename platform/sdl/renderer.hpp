#pragma once
// Draws a FrameView with OpenGL 3.3: the backdrop, the board and dice with the camera and
// light, the canvas widgets, the house banner strip and the fade. Needs a current context.
//
// Only what changed is drawn: every frame is listed piece by piece (FramePlan), and where
// the window keeps its picture from one frame to the next, only the rectangles whose pieces
// came, went or changed (FrameDamage) are shaded again; a frame with no change is not drawn
// at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_view.hpp"
#include "platform/sdl/frame_plan.hpp"

namespace pk {

class TextRenderer;

class Renderer {
 public:
  enum class Redraw {
    Changes,  // what changed since the last frame; nothing when nothing did
    Whole,    // every frame, all of it (what the benchmarks compare against)
  };

  explicit Renderer(TextRenderer& text, std::function<void(const std::string&)> log = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetRedraw(Redraw redraw);
  // Whether the framebuffer still holds the last picture when the next frame begins (Mesa's
  // software rasteriser on X11 and offscreen). Without it a changed frame is drawn whole.
  void SetKeepsPicture(bool keeps);
  // The framebuffer's picture can no longer be trusted: the next frame is drawn whole.
  void ForgetPicture();

  // Draws into the current framebuffer, whose size is frame.screen. False when the picture
  // would be the last one again: then nothing was drawn, and there is nothing to show.
  bool Draw(const FrameView& frame, const BannerStrip& banner);
  // The pixels the last Draw shaded (whole screen = width x height); for benchmarks.
  long long LastDrawnPixels() const;
  // The rectangles the last Draw shaded (screen pixels, lower-left origin).
  const std::vector<PixelRect>& LastDrawnRects() const;

  // Call once a frame is handed to the display: waits for the frame two back to finish, so
  // the driver never holds more than two. Mesa's offscreen surface never waits at the swap,
  // and without this unpaced runs (pipkings-shot) pile up draw data by ~0.5 MB a frame.
  void FrameSubmitted();

  // The framebuffer's pixels, RGBA, top row first.
  std::vector<std::uint8_t> ReadPixels(int width, int height) const;

  // The text texture cache: entries, their bytes, and the byte budget it keeps to.
  std::size_t CachedTexts() const;
  std::size_t CachedTextBytes() const;
  static std::size_t TextCacheBudget();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pk
