/*
 * Paints die faces in software as RGBA pixels. PaintDieFace works in floats on a face spanning
 * -1..1 with v pointing up: it first fills a coverage map for the mark, from a rendered numeral or
 * from PipLayout, and then blends ink over the body colour by that coverage. Text images come top
 * row first and faces are stored bottom row first, so the numeral path flips rows and the pip path
 * does not. No function keeps state between calls.
 */
#include "platform/sdl/die_faces.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sdl/text_renderer.hpp"

namespace pk {
namespace {

// Values stand in the order body, mark, king. The two looks swap light and dark, and both keep a
// red king.
constexpr DieLook IVORY{
    {0.953f, 0.929f, 0.871f}, {0.118f, 0.125f, 0.157f}, {0.784f, 0.157f, 0.216f}};
constexpr DieLook CHARCOAL{
    {0.176f, 0.184f, 0.208f}, {0.937f, 0.914f, 0.855f}, {0.902f, 0.275f, 0.314f}};

// Eases from 0 at e0 to 1 at e1 with flat ends; halfway, t = 0.5 gives 0.25 * 2 = 0.5. The two
// edges must differ, or this divides by zero.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

bool IsDieMaterial(Material m) {
  return m == Material::DotDiceWhite || m == Material::DotDiceBlack ||
         m == Material::NumberDiceWhite || m == Material::NumberDiceBlack;
}

// 0 stands for DotDiceWhite and for materials that are not dice, so a caller that must tell them
// apart asks IsDieMaterial first.
int DieMaterialIndex(Material m) {
  switch (m) {
    case Material::DotDiceBlack:
      return 1;
    case Material::NumberDiceWhite:
      return 2;
    case Material::NumberDiceBlack:
      return 3;
    default:
      return 0;
  }
}

DieLook DieLookOf(Material m) {
  return m == Material::DotDiceBlack || m == Material::NumberDiceBlack ? CHARCOAL : IVORY;
}

// Row order is kept, whichever it is. An odd size would lose its last row and column, since half
// rounds down.
std::vector<std::uint8_t> HalveRgba(const std::vector<std::uint8_t>& rgba, int size) {
  const int half = size / 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(half * half * 4));
  const auto at = [&](int x, int y, int c) {
    return static_cast<int>(rgba[static_cast<std::size_t>((y * size + x) * 4 + c)]);
  };
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x)
      for (int c = 0; c < 4; ++c) {
        const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                        at(2 * x + 1, 2 * y + 1, c);
        // Adding 2 rounds to the nearest: a sum of 10 gives 3, where plain division would give 2
        // and darken the picture a little at each level.
        out[static_cast<std::size_t>((y * half + x) * 4 + c)] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return out;
}

// The second coordinate points up, so {-D, D} is the upper left. Values outside 1..6 give no pips.
std::vector<std::array<float, 2>> PipLayout(int value) {
  constexpr float D = 0.5f;
  switch (value) {
    case 1:
      return {{0, 0}};
    case 2:
      return {{-D, D}, {D, -D}};
    case 3:
      return {{-D, D}, {0, 0}, {D, -D}};
    case 4:
      return {{-D, D}, {D, D}, {-D, -D}, {D, -D}};
    case 5:
      return {{-D, D}, {D, D}, {0, 0}, {-D, -D}, {D, -D}};
    case 6:
      return {{-D, D}, {D, D}, {-D, 0}, {D, 0}, {-D, -D}, {D, -D}};
    default:
      return {};
  }
}

std::vector<std::uint8_t> PaintDieFace(Material material, int value, TextRenderer* text) {
  constexpr int N = DIE_FACE_SIZE;
  const DieLook look = DieLookOf(material);
  const auto& ink = value == 1 ? look.king : look.mark;

  // Coverage of the mark (pip or numeral) per pixel, and a depth cue for the pips' hollows.
  std::vector<float> cover(N * N, 0.0f), shade(N * N, 1.0f);
  const float px = 2.0f / N;  // one pixel in face units
  TextImage img;
  if (IsNumeralDie(material) && text) {
    TextStyle style;
    style.face = FontFace::Latin;
    style.bold = true;
    // Whole-number arithmetic: 256 * 64 / 100 gives 163 pixels.
    style.pixelSize = N * 64 / 100;
    img = text->Render(std::to_string(value), style);
  }
  if (!img.Empty()) {
    // Centre the digit's inked box on the face (the line box carries ascender space).
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.alpha[static_cast<std::size_t>(y * img.width + x)] > 8) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    if (x1 >= x0) {
      // The box includes both ends, hence the + 1. A digit inked from x = 10 to 89 is 80 wide, so
      // ox = 88 - 10 = 78 and the ink lands on 88..167, with 88 free pixels on either side.
      const int ox = (N - (x1 - x0 + 1)) / 2 - x0, oy = (N - (y1 - y0 + 1)) / 2 - y0;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const int tx = x + ox, ty = y + oy;  // top-first
          if (tx < 0 || tx >= N || ty < 0 || ty >= N) continue;
          cover[static_cast<std::size_t>((N - 1 - ty) * N + tx)] =
              img.alpha[static_cast<std::size_t>(y * img.width + x)] / 255.0f;
        }
      // A bar under the 6, as on real numeral dice, so it is never taken for a 9.
      if (value == 6) {
        // Turns the digit's lowest inked row into face units and goes 0.12 below it. If that row
        // is 187 from the top, N - 1 - 187 = 68 gives -0.469, and the bar is centred on -0.589.
        const float barY = -1 + 2.0f * static_cast<float>(N - 1 - (y1 + oy)) / N - 0.12f;
        for (int j = 0; j < N; ++j)
          for (int i = 0; i < N; ++i) {
            const float u = -1 + (static_cast<float>(i) + 0.5f) * px,
                        v = -1 + (static_cast<float>(j) + 0.5f) * px;
            // Negative inside the bar, zero on its edge; the bar is 0.44 wide and 0.07 high.
            const float d = std::max(std::abs(u) - 0.22f, std::abs(v - barY) - 0.035f);
            auto& c = cover[static_cast<std::size_t>(j * N + i)];
            // Coverage falls from 1 to 0 across a band two pixels wide, with 0.5 on the edge
            // itself, which smooths the outline. Taking the maximum never thins the digit.
            c = std::max(c, 1 - Smooth(-px, px, d));
          }
      }
    }
  } else {
    const float radius = value == 1 ? 0.27f : 0.17f;
    for (const auto& pip : PipLayout(value)) {
      // Only the pixels around the pip.
      auto toPixel = [](float f) { return static_cast<int>((f + 1) * 0.5f * N); };
      // Two pixels of slack leave room for the soft edge. A pip at -0.5 with radius 0.17 spans
      // pixels 42 to 85, so the loop covers 40..87.
      const int i0 = std::max(0, toPixel(pip[0] - radius) - 2),
                i1 = std::min(N - 1, toPixel(pip[0] + radius) + 2);
      const int j0 = std::max(0, toPixel(pip[1] - radius) - 2),
                j1 = std::min(N - 1, toPixel(pip[1] + radius) + 2);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const float u = -1 + (static_cast<float>(i) + 0.5f) * px - pip[0];
          const float v = -1 + (static_cast<float>(j) + 0.5f) * px - pip[1];
          const float d = std::sqrt(u * u + v * v) - radius;
          auto& c = cover[static_cast<std::size_t>(j * N + i)];
          c = std::max(c, 1 - Smooth(-px, px, d));
          if (d < 0) {
            // A hollow: its upper-left wall in shadow, the lower-right catching light.
            const float t = std::clamp((u - v) / (radius * 1.414f), -1.0f, 1.0f);
            // t is -1 at the upper-left rim, 0 in the centre and 1 at the lower right, giving
            // shades of 0.86, 0.93 and 1.0.
            shade[static_cast<std::size_t>(j * N + i)] = 0.86f + 0.14f * (t * 0.5f + 0.5f);
          }
        }
    }
  }

  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(N * N * 4));
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const std::size_t k = static_cast<std::size_t>(j * N + i);
      const float u = -1 + (static_cast<float>(i) + 0.5f) * px,
                  v = -1 + (static_cast<float>(j) + 0.5f) * px;
      // A slight sheen in the middle of the face, falling off towards the rounded edges.
      const float r = std::max(std::abs(u), std::abs(v));
      // 1.02 in the middle, falling to 0.96 between r = 0.55 and the edge.
      const float body = 1.02f - 0.06f * Smooth(0.55f, 1.0f, r);
      for (int c = 0; c < 3; ++c) {
        const float b = look.body[static_cast<std::size_t>(c)] * body;
        const float m = ink[static_cast<std::size_t>(c)] * shade[k];
        // Sheen has acted on the body only and the hollow's shade on the ink only. Coverage 0
        // leaves pure body: ivory red, 0.953 * 1.02 = 0.972, is stored as 248.
        const float out = b + (m - b) * cover[k];
        rgba[k * 4 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
            std::clamp(out, 0.0f, 1.0f) * 255.0f + 0.5f);  // rounded, as lround would
      }
      rgba[k * 4 + 3] = 255;
    }
  return rgba;
}

}  // namespace pk
