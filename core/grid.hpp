#pragma once
// The board's coordinates and the fixed-capacity lists every rule returns.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <type_traits>

namespace pk {

constexpr int TILE_X = 5, TILE_Y = 5, PLAYER_MAX = 2;
// A side starts with five dice and never gains one, so no position holds more.
constexpr int SIDE_UNIT_MAX = 5;

// A cell of the board: x is the column, y the row; row 0 is white's home row.
struct GridPos {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(GridPos, GridPos) = default;
};

constexpr bool OnBoard(GridPos p) { return p.x >= 0 && p.x < TILE_X && p.y >= 0 && p.y < TILE_Y; }

// Grid (Manhattan) distance: the number of steps a die needs between two cells.
constexpr int Distance(GridPos a, GridPos b) {
  const int dx = a.x - b.x, dy = a.y - b.y;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

namespace detail {
[[noreturn]] inline void InlineListOverflow(std::size_t capacity) {
  std::fprintf(stderr, "pk::InlineList: capacity %zu exceeded\n", capacity);
  std::abort();
}
}  // namespace detail

// A list with fixed capacity kept inline (no heap), in insertion order. Overflow is a
// programming error and aborts in every build, never writes past the end.
template <class T, std::size_t N>
class InlineList {
  static_assert(std::is_trivially_copyable_v<T>, "InlineList holds plain values");

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  // The storage is left uninitialised: a list is made in every call of the hot paths, and
  // only the first size() items are ever read.
  InlineList() {}
  InlineList(std::initializer_list<T> init) {
    for (const T& v : init) push_back(v);
  }
  // Copies only the live part: the tail is never read.
  InlineList(const InlineList& o) : size_(o.size_) {
    for (size_type i = 0; i < size_; ++i) items_[i] = o.items_[i];
  }
  InlineList& operator=(const InlineList& o) {
    size_ = o.size_;
    for (size_type i = 0; i < size_; ++i) items_[i] = o.items_[i];
    return *this;
  }

  static constexpr size_type capacity() { return N; }
  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

  void push_back(const T& v) {
    if (size_ >= N) detail::InlineListOverflow(N);
    items_[size_++] = v;
  }

  T& operator[](size_type i) {
    assert(i < size_);
    return items_[i];
  }
  const T& operator[](size_type i) const {
    assert(i < size_);
    return items_[i];
  }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  iterator begin() { return items_; }
  iterator end() { return items_ + size_; }
  const_iterator begin() const { return items_; }
  const_iterator end() const { return items_ + size_; }

  bool contains(const T& v) const {
    for (size_type i = 0; i < size_; ++i)
      if (items_[i] == v) return true;
    return false;
  }

  friend bool operator==(const InlineList& a, const InlineList& b) {
    if (a.size_ != b.size_) return false;
    for (size_type i = 0; i < a.size_; ++i)
      if (!(a.items_[i] == b.items_[i])) return false;
    return true;
  }

 private:
  union {
    T items_[N];
  };
  size_type size_ = 0;
};

class Unit;

// Tiles a die can reach, tiles on a path: never more than the 25 cells of the board.
using TileList = InlineList<GridPos, TILE_X * TILE_Y>;
// Dice answering a query. A guard list may name one die several times (once per threat
// it blocks, two entries at most per threat), which five threats keep within 16.
using UnitList = InlineList<Unit*, 16>;

}  // namespace pk
