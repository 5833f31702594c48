#pragma once
// Tweens: one scheduler per scene, advanced once a frame before the components' Update.
//
// A tween starts playing at once (its start value is read when it first advances) unless it is
// put into a sequence, which then owns and plays it. A tween whose target object is destroyed,
// or that is linked (SetLink) to an object that is destroyed, is killed with its whole sequence
// and runs no completion. Killing a tween never runs its completion either.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math.hpp"
#include "platform/object.hpp"

namespace pk {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };
enum class LoopType {
  Restart,      // every cycle again from the start value
  Yoyo,         // forward, back, forward...
  Incremental,  // every cycle adds the same change to where the last one ended
};
enum class Axis { X, Y, Z };
enum class Space { World, Local };

namespace detail {
struct TweenNode;
}

// A handle to a tween or a sequence; empty, live or finished. Cheap to copy and to keep
// (the die keeps its current move or roll in one). A handle keeps the finished tween's state
// readable; it never keeps a finished or killed tween playing.
class Tween {
 public:
  Tween() = default;

  bool IsValid() const;  // not empty and not yet finished or killed
  bool IsPlaying() const { return IsValid(); }
  bool IsComplete() const;  // ran to its end (completion callbacks ran)
  void Kill();              // stops where it is; no completion
  // Seconds of one cycle, and of all cycles (negative for endless loops).
  float Duration() const;
  float FullDuration() const;
  float Elapsed() const;

  Tween& SetEase(Ease ease);
  // loops: number of cycles, -1 endless.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetDelay(float seconds);
  Tween& SetLink(ObjectRef object);
  Tween& OnComplete(std::function<void()> callback);

  // Sequences only (a non-sequence handle aborts). Append plays the tween after everything so
  // far; Join plays it with the last appended item; AppendInterval waits; AppendCallback runs
  // once when the sequence reaches that point. A tween put in a sequence stops playing alone.
  Tween& Append(Tween tween);
  Tween& Join(Tween tween);
  Tween& Insert(float at, Tween tween);
  Tween& AppendInterval(float seconds);
  Tween& AppendCallback(std::function<void()> callback);

  friend bool operator==(const Tween& a, const Tween& b) { return a.node_ == b.node_; }

 private:
  friend class TweenScheduler;
  explicit Tween(std::shared_ptr<detail::TweenNode> node) : node_(std::move(node)) {}
  std::shared_ptr<detail::TweenNode> node_;
};

// Sequences are tweens with Append / Join; the separate name reads better where one is kept.
using Sequence = Tween;

class TweenScheduler {
 public:
  explicit TweenScheduler(Scene& scene);
  ~TweenScheduler();
  TweenScheduler(const TweenScheduler&) = delete;
  TweenScheduler& operator=(const TweenScheduler&) = delete;

  // Move one axis of the position to `to`.
  Tween MoveAxis(ObjectRef target, Axis axis, float to, float duration, Space space = Space::World);
  Tween MoveX(ObjectRef target, float to, float duration) {
    return MoveAxis(target, Axis::X, to, duration);
  }
  Tween MoveY(ObjectRef target, float to, float duration) {
    return MoveAxis(target, Axis::Y, to, duration);
  }
  Tween MoveZ(ObjectRef target, float to, float duration) {
    return MoveAxis(target, Axis::Z, to, duration);
  }
  Tween Move(ObjectRef target, Vec3 to, float duration, Space space = Space::World);
  // World position to `to` with `count` hops of `height` on the way.
  Tween Jump(ObjectRef target, Vec3 to, float height, int count, float duration);
  // Local angles to `to`, each through the full difference from its current value taken in
  // 0..360 (no shortest way: 0 -> 720 is two whole turns).
  Tween Rotate(ObjectRef target, Euler to, float duration);
  Tween Scale(ObjectRef target, Vec3 to, float duration);
  Tween Scale(ObjectRef target, float uniform, float duration) {
    return Scale(target, Vec3{uniform, uniform, uniform}, duration);
  }
  // Colour of the object's Image, else its Text, else its MeshRenderer.
  Tween ColourTo(ObjectRef target, pk::Colour to, float duration);
  // Opacity of the object's CanvasGroup, else its Text's colour alpha, else its Image's.
  Tween Fade(ObjectRef target, float alpha, float duration);
  // Shakes the scale around its current value and ends back on it. strength: the largest
  // offset; vibrato: shakes per second; randomness: 0..180 degrees of spread; fadeOut: the
  // shakes die down towards the end. Draws from the engine's own generator, not the game's.
  // Started over a running shake of the same target, it takes that one's place and rests
  // where that one would have: on the scale from before the first shake.
  Tween ShakeScale(ObjectRef target, float duration, float strength = 1, int vibrato = 10,
                   float randomness = 90, bool fadeOut = true);
  // The camera's field of view.
  Tween FieldOfView(ObjectRef camera, float to, float duration);
  // Any float: `set` receives from..to. Link it to the object it changes.
  Tween Float(float from, float to, float duration, std::function<void(float)> set);

  Sequence NewSequence();
  // Waits, then runs `then` (a sequence of one interval and one callback).
  Tween Delay(float seconds, std::function<void()> then);

  // Advances every playing tween; completions run here, in the order tweens were created.
  void Advance(float dt);
  // Kills every tween linked to, or driving, this object (used when it is destroyed).
  void KillFor(const Object& object);
  void KillAll();
  std::size_t PlayingCount() const;

 private:
  Tween Add(std::shared_ptr<detail::TweenNode> node);
  Scene* scene_;
  std::vector<std::shared_ptr<detail::TweenNode>> playing_;
  bool advancing_ = false;
  std::uint32_t shakeSeed_ = 0x5eedu;  // each shake its own, reproducible per scene
};

}  // namespace pk
