#pragma once
// The banner at the bottom of the title and match screens.

#include "platform/object.hpp"
#include "platform/tween.hpp"

namespace pk {

// Registers itself as the shared instance.
class BunnerController : public Component {
 public:
  static inline BunnerController* bc = nullptr;
  void Awake() override;
  void OnDestroy() override;
};

// The banner routine a director embeds and forwards its pause, resume and quit to.
//
//   match: BannerRoutine banner{*this};             banner.Bunner() in Start
//   title: BannerRoutine banner{*this, &bannerFlg};  handlers act only once bannerFlg is set
//
// Bunner waits WAIT seconds, then shows the banner at the bottom (and, in the title, sets
// bannerFlg). Pause and quit destroy the banner, resume starts Bunner again. The routine belongs
// to the director's object: leaving the scene before the wait ends shows nothing.
class BannerRoutine {
 public:
  static constexpr float WAIT = 1.0f;

  explicit BannerRoutine(Component& owner, bool* bannerFlg = nullptr)
      : owner_(&owner), bannerFlg_(bannerFlg) {}

  void Bunner();
  void OnPause();
  void OnResume();
  void OnQuit();

 private:
  bool Acts() const { return bannerFlg_ == nullptr || *bannerFlg_; }
  Component* owner_;
  bool* bannerFlg_;
};

}  // namespace pk
