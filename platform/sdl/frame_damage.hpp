#pragma once
// Which parts of the window a frame changes. The frame plan lists what it draws, in order: for
// each piece a signature (a hash of everything that decides its pixels) and the pixels it may
// touch. Pieces found in both frames (same signature, same place), in the same order, cost
// nothing; a piece that came, went, changed or moved past another damages where it was and
// where it is. A software rasteriser
// then shades only those few rectangles, and a frame with no damage is not drawn at all.

#include <cstdint>
#include <cstring>
#include <vector>

namespace pk {

// Pixels [x0, x1) x [y0, y1), lower-left origin.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend constexpr bool operator==(PixelRect, PixelRect) = default;
  constexpr bool Empty() const { return x1 <= x0 || y1 <= y0; }
  constexpr long long Area() const {
    return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0);
  }
  constexpr bool Overlaps(PixelRect o) const {
    return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
};
PixelRect Union(PixelRect a, PixelRect b);
PixelRect Intersection(PixelRect a, PixelRect b);

// The smallest pixel rectangle holding these points (screen pixels, lower-left origin), grown
// by `margin` pixels for edge smoothing and clipped to the screen.
class BoundsBuilder {
 public:
  void Add(float x, float y);
  PixelRect Finish(int screenWidth, int screenHeight, int margin = 2) const;

 private:
  float x0_ = 1e30f, y0_ = 1e30f, x1_ = -1e30f, y1_ = -1e30f;
};

// Builds a signature from the values that decide a piece's pixels (FNV-1a over their bytes).
class Signature {
 public:
  template <class T>
  Signature& Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    return Bytes(bytes, sizeof(T));
  }
  Signature& Bytes(const void* data, std::size_t size);
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

class FrameDamage {
 public:
  // At most this many rectangles come back; more are merged.
  static constexpr std::size_t MAX_RECTS = 4;

  // Lists one piece of this frame, in drawing order.
  void Add(std::uint64_t signature, PixelRect bounds);
  // Ends the frame: the rectangles to draw again against the last frame, the whole screen
  // when `whole` (nothing kept: a new size, a new camera, a forgotten picture), none when
  // nothing changed. Overlapping rectangles are merged; this frame becomes the last one.
  std::vector<PixelRect> Finish(int screenWidth, int screenHeight, bool whole);

 private:
  struct Piece {
    std::uint64_t signature;
    PixelRect bounds;
  };
  std::vector<Piece> last_, now_;
};

}  // namespace pk
