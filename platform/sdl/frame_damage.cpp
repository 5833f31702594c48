/*
 * Works out which parts of the screen differ from the previous frame. Each drawn piece is reported
 * to FrameDamage::Add in drawing order, as a signature of its content and its pixel bounds, which
 * Signature and BoundsBuilder help to make. Finish compares that list with the last one, and Merge
 * cuts the differences down to a few rectangles. Finish also turns the current list into the
 * reference for the next frame, so it belongs once at the end of each frame.
 */
#include "platform/sdl/frame_damage.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pk {

PixelRect Union(PixelRect a, PixelRect b) {
  // Without these checks an empty rectangle would stretch the result to its own corners.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelRect Intersection(PixelRect a, PixelRect b) {
  const PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                    std::min(a.y1, b.y1)};
  return r.Empty() ? PixelRect{} : r;
}

void BoundsBuilder::Add(float x, float y) {
  // With the stored bound as first argument, a NaN coordinate fails the comparison and leaves the
  // bound as it was.
  x0_ = std::min(x0_, x);
  y0_ = std::min(y0_, y);
  x1_ = std::max(x1_, x);
  y1_ = std::max(y1_, y);
}

PixelRect BoundsBuilder::Finish(int screenWidth, int screenHeight, int margin) const {
  if (x1_ < x0_ || y1_ < y0_) return {};
  // Far outside the screen (or not a number) clips to the screen edge.
  const auto clip = [](float v, int limit) {
    // Compared as floats before the cast, because converting a value that an int cannot hold is
    // undefined.
    return v > static_cast<float>(limit) ? limit
           : v < 0.0f || std::isnan(v)   ? 0
                                         : static_cast<int>(v);
  };
  // Low edges round down and high edges up, so partly covered pixels count: x from 10.2 to 19.5
  // with a margin of 1 gives 9..21.
  const PixelRect r{clip(std::floor(x0_) - static_cast<float>(margin), screenWidth),
                    clip(std::floor(y0_) - static_cast<float>(margin), screenHeight),
                    clip(std::ceil(x1_) + static_cast<float>(margin), screenWidth),
                    clip(std::ceil(y1_) + static_cast<float>(margin), screenHeight)};
  return r.Empty() ? PixelRect{} : r;
}

// FNV-1a steps, so byte order matters and calls can be chained. Raw memory is hashed, so padding
// in a struct could make equal values differ.
Signature& Signature::Bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 1099511628211ull;
  }
  return *this;
}

void FrameDamage::Add(std::uint64_t signature, PixelRect bounds) {
  if (!bounds.Empty()) now_.push_back({signature, bounds});
}

namespace {

// Merges rectangles that overlap or nearly touch, then the cheapest pairs until few are left.
void Merge(std::vector<PixelRect>& rects, std::size_t most) {
  const auto cost = [](PixelRect a, PixelRect b) {
    return Union(a, b).Area() - a.Area() - b.Area();
  };
  for (bool merged = true; merged;) {
    merged = false;
    // A merged rectangle may now reach others, so the scan starts over after each merge. The added
    // area may be a quarter of the pair's sum: two 10 by 10 squares 5 apart add 50 to 200 and are
    // joined, 6 apart they are not.
    for (std::size_t i = 0; i < rects.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < rects.size() && !merged; ++j)
        if (rects[i].Overlaps(rects[j]) ||
            cost(rects[i], rects[j]) * 4 <= rects[i].Area() + rects[j].Area()) {
          rects[i] = Union(rects[i], rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  // `most` must be at least 1, so that the starting pair 0 and 1 exists.
  while (rects.size() > most) {
    std::size_t bi = 0, bj = 1;
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        if (cost(rects[i], rects[j]) < cost(rects[bi], rects[bj])) {
          bi = i;
          bj = j;
        }
    rects[bi] = Union(rects[bi], rects[bj]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

}  // namespace

std::vector<PixelRect> FrameDamage::Finish(int screenWidth, int screenHeight, bool whole) {
  std::vector<PixelRect> rects;
  const PixelRect screen{0, 0, screenWidth, screenHeight};
  if (whole) {
    if (!screen.Empty()) rects.push_back(screen);
  } else {
    // Last frame's pieces by signature; each matches at most one piece of this frame.
    std::vector<std::pair<std::uint64_t, std::size_t>> index;
    index.reserve(last_.size());
    for (std::size_t i = 0; i < last_.size(); ++i) index.emplace_back(last_[i].signature, i);
    // Ordering by signature and then position pairs identical pieces in drawing order.
    std::sort(index.begin(), index.end());
    std::vector<bool> matched(last_.size(), false);
    // With A, B drawn last time and B, A now, B sets this to 1, and A, found at 0, is then damaged
    // although its content is the same.
    std::size_t latest = 0;  // the last frame's position of the latest piece matched in order
    bool any = false;
    for (const Piece& p : now_) {
      auto it =
          std::lower_bound(index.begin(), index.end(), std::make_pair(p.signature, std::size_t{0}));
      while (it != index.end() && it->first == p.signature &&
             (matched[it->second] || !(last_[it->second].bounds == p.bounds)))
        ++it;
      if (it == index.end() || it->first != p.signature) {
        // A moved piece is damaged here at its new place, and at its old one by the unmatched loop
        // below.
        rects.push_back(p.bounds);
        continue;
      }
      matched[it->second] = true;
      // Drawn before a piece it used to follow: it may cover that piece differently now.
      if (any && it->second < latest)
        rects.push_back(p.bounds);
      else
        latest = it->second;
      any = true;
    }
    for (std::size_t i = 0; i < last_.size(); ++i)
      if (!matched[i]) rects.push_back(last_[i].bounds);
    // Clipped before merging, so area off the screen does not weigh in the costs.
    for (auto& r : rects) r = Intersection(r, screen);
    std::erase_if(rects, [](PixelRect r) { return r.Empty(); });
    Merge(rects, MAX_RECTS);
  }
  // Done after a `whole` frame too, so the next comparison has the right reference. The clear()
  // puts the moved-from list into a known empty state.
  last_ = std::move(now_);
  now_.clear();
  return rects;
}

}  // namespace pk
