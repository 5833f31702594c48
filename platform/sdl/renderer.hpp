#pragma once
// Draws a FrameView with OpenGL 3.3: the backdrop, the board and dice with the camera and
// light, the canvas widgets, the house banner strip and the fade. Needs a current context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/frame_view.hpp"

namespace pk {

class TextRenderer;

// The house banner: our own strip along the bottom edge, in place of an ad network.
struct BannerStrip {
  bool shown = false;
  bool top = false;  // along the top edge instead of the bottom
  std::string headline = "PIPKINGS";
  std::string tagline = "Ten CPU levels. Can you clear them all?";
};

class Renderer {
 public:
  explicit Renderer(TextRenderer& text, std::function<void(const std::string&)> log = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the current framebuffer, whose size is frame.screen.
  void Draw(const FrameView& frame, const BannerStrip& banner);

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
