/*
 * Shows and destroys the bottom banner through the owner's app and keeps the shared controller
 * pointer.
 */
#include "shell/bunner.hpp"

#include "platform/app.hpp"

namespace pk {

void BunnerController::Awake() { bc = this; }

void BunnerController::OnDestroy() {
  // A later Awake may have replaced the pointer; that newer one stays.
  if (bc == this) bc = nullptr;
}

void BannerRoutine::Bunner() {
  owner_->StartRoutine(WAIT, [this] {
    owner_->app().ShowBanner(BannerPosition::Bottom);
    if (bannerFlg_) *bannerFlg_ = true;
  });
}

void BannerRoutine::OnPause() {
  if (Acts()) owner_->app().DestroyBanner();
}

void BannerRoutine::OnResume() {
  if (Acts()) Bunner();
}

void BannerRoutine::OnQuit() {
  if (Acts()) owner_->app().DestroyBanner();
}

}  // namespace pk
