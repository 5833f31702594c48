#pragma once
// The test backend: a virtual clock stepped by the test, scripted touches and button presses,
// silent channels that still report playing for a clip's length, a save folder the test
// chooses, and records of everything the game asked of the outside world.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/backend.hpp"
#include "platform/frame_view.hpp"
#include "platform/net/beast_websocket.hpp"
#include "platform/scratch_folder.hpp"

namespace pk {

class HeadlessAudio final : public AudioDevice {
 public:
  int CreateVoice() override;
  void ReleaseVoice(int voice) override;
  void Play(int voice, AudioClip clip) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;
  void SetVolume(int voice, float volume) override;

  // Seconds a clip sounds (default 0.3 s for each of the five).
  void SetClipLength(AudioClip clip, float seconds);
  float ClipLength(AudioClip clip) const;
  // The virtual clock, moved by the backend.
  void SetTime(double seconds) { now_ = seconds; }

  struct Played {
    int voice;
    AudioClip clip;
    float volume;
    double at;
  };
  // Every Play, oldest first.
  const std::vector<Played>& History() const { return history_; }
  float Volume(int voice) const;
  std::vector<int> Voices() const;  // live voices in creation order

 private:
  struct Voice {
    bool live = false;
    float volume = 1;
    AudioClip clip{};
    double endsAt = -1;
  };
  std::vector<Voice> voices_;
  std::array<float, clips::COUNT + 1> lengths_{0, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
  double now_ = 0;
  std::vector<Played> history_;
};

struct HeadlessOptions {
  float frameTime = 1.0f / 60.0f;
  Vec2 screen{1080, 1920};
  std::optional<Rect> safeArea;  // default: the whole screen
  std::string language = "en";
  std::filesystem::path saveFolder;  // default: a fresh folder under the system temp folder
  bool noSaveFolder = false;         // as the real game runs when it has nowhere private to save
  WallTime wallClock{2026, 1, 1, 12, 0, 0, 0};
  int frameViewEvery = 8;   // build a FrameView every n-th presented frame; 0 never
  bool canQuit = true;      // false: like a browser page, where quitting only logs
  std::string pagesBase;    // the game's pages' folder address (Backend::PagesBase); empty: none
  std::string playServer;   // PlayServerUrl(): a test's own pipkings-server
  std::string pageAddress;  // PageAddress(): as a page opened there (a room's link, say)
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(HeadlessOptions options = {});
  ~HeadlessBackend() override;

  // Backend
  InputEvents PollInput() override;
  void Present(const App& app) override;
  double MonotonicSeconds() override { return clock_; }
  WallTime Now() override;
  void SetTargetFrameRate(int fps) override { targetFrameRate = fps; }
  Vec2 ScreenSize() const override { return options_.screen; }
  Rect SafeArea() const override;
  AudioDevice& Audio() override { return audio_; }
  std::filesystem::path SaveFolder() override { return saveFolder_; }
  std::string SystemLanguage() override { return options_.language; }
  void OpenURL(const std::string& url) override { openedUrls.push_back(url); }
  std::string PagesBase() const override { return options_.pagesBase; }
  bool CanQuit() const override { return options_.canQuit; }
  std::string PageAddress() const override { return options_.pageAddress; }
  void ShowBanner(BannerPosition position) override;
  void DestroyBanner() override;
  bool BannerShown() const override { return bannerShown_; }
  void WriteLog(const std::string& line) override;
  // Real sockets (platform/net/), so a test plays against a real server.
  std::unique_ptr<WebSocket> OpenWebSocket(const std::string& url) override;
  std::string PlayServerUrl() const override { return options_.playServer; }

  // Waits (real time) until a socket has something to poll; false when the time passed.
  bool WaitForNetwork(std::chrono::milliseconds within);

  // Test controls; input queued here is delivered at the next frame's poll.
  void QueueTap(Vec2 screenPoint) { pending_.pointerDowns.push_back(screenPoint); }
  void QueueBackKey() { pending_.backKey = true; }
  void QueuePause() { pending_.paused = true; }
  void QueueResume() { pending_.resumed = true; }
  void QueueWindowClose() { pending_.quitRequested = true; }
  void SetScreen(Vec2 size) { options_.screen = size; }
  void SetSafeArea(Rect area) { options_.safeArea = area; }
  void SetLanguage(std::string code) { options_.language = std::move(code); }
  void SetWallClock(WallTime t) { wall_ = t; }
  void AdvanceClock(double seconds);  // virtual clock; the wall clock moves along
  HeadlessAudio& audio() { return audio_; }
  const HeadlessOptions& options() const { return options_; }

  // Records.
  struct BannerEvent {
    bool show;  // false: destroy
    BannerPosition position;
    double at;  // virtual seconds
  };
  std::vector<BannerEvent> bannerEvents;
  std::vector<std::string> openedUrls;
  std::vector<std::string> logLines;
  bool echoLog = false;  // also print log lines (debugging a test)
  int targetFrameRate = 0;
  int presentedFrames = 0;
  int frameViewsBuilt = 0;
  FrameView lastView;  // the last one built

 private:
  HeadlessOptions options_;
  std::unique_ptr<ScratchFolder> ownFolder_;  // when the options name no save folder
  std::filesystem::path saveFolder_;
  HeadlessAudio audio_;
  InputEvents pending_;
  double clock_ = 0;
  WallTime wall_;
  double wallOffset_ = 0;
  bool bannerShown_ = false;
  std::unique_ptr<BeastWebSockets> sockets_;  // made with the first socket
};

// A test harness: the backend, an app on it, and frame stepping with a fixed frame time.
//
//   HeadlessApp h;
//   h.app().RegisterScene("MainScene", BuildMainScene);
//   h.app().Boot("MainScene");
//   h.StepSeconds(2.0f);
//   h.TapWorld({0, 0, -2});   // a tile, projected through the main camera
//   h.Step();                 // the tap is read in this frame
//   ASSERT_TRUE(h.PressButton(director->buttonRetry));
//   h.Step();
class HeadlessApp {
 public:
  explicit HeadlessApp(HeadlessOptions options = {});
  ~HeadlessApp();

  App& app() { return *app_; }
  HeadlessBackend& backend() { return *backend_; }
  float frameTime() const { return backend_->options().frameTime; }

  // Advances the virtual clock by the frame time and runs one frame, `frames` times.
  void Step(int frames = 1);
  // Enough frames to cover `seconds` (rounded up).
  void StepSeconds(float seconds);
  // Steps until `done` holds (checked before each frame); false if it never did in time.
  bool StepUntil(const std::function<bool()>& done, float maxSeconds);
  // The same while a server answers: between frames it waits up to a frame's time for a
  // socket's event, so the virtual clock runs no faster than the real one while nothing
  // comes; false if `done` did not hold within `maxRealSeconds` of real time.
  bool StepUntilNetwork(const std::function<bool()>& done, float maxRealSeconds);

  // A touch at a screen point in the next frame.
  void Tap(Vec2 screenPoint) { backend_->QueueTap(screenPoint); }
  // A touch where a world point shows through the main camera; false when it is off screen.
  bool TapWorld(Vec3 world);
  // A touch at the button's centre in the next frame, when that centre is on the screen and
  // that button is what the pointer would hit there (clickable and on top); otherwise nothing
  // is queued and false comes back.
  bool PressButton(ObjectRef buttonObject);
  void PressBack() { backend_->QueueBackKey(); }
  void Pause() { backend_->QueuePause(); }
  void Resume() { backend_->QueueResume(); }

  // Log helpers.
  bool LogContains(const std::string& line) const;  // a line equal to `line`
  std::size_t LogCount(const std::string& line) const;

 private:
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<App> app_;
};

}  // namespace pk
