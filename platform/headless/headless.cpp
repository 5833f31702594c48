/*
 * Stands in for the device so that tests run the app without a window or sound. The harness moves
 * the virtual clock, which also drives the audio and wall time, and then runs one app frame that
 * polls the queued input and presents. Taps and keys are therefore only queued, and take effect at
 * the next step. Requests to the outside world, such as banners, logs and played clips, are kept
 * in lists for tests to read.
 */
#include "platform/headless/headless.hpp"

#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/frame_view.hpp"
#include "platform/widgets.hpp"

namespace pk {

// --- Audio ---

int HeadlessAudio::CreateVoice() {
  // A voice's number is its index. Slots are never removed or reused, so a number keeps its
  // meaning after other voices are released.
  voices_.push_back({});
  voices_.back().live = true;
  return static_cast<int>(voices_.size()) - 1;
}

void HeadlessAudio::ReleaseVoice(int voice) {
  if (voice >= 0 && voice < static_cast<int>(voices_.size()))
    voices_[static_cast<std::size_t>(voice)].live = false;
}

void HeadlessAudio::Play(int voice, AudioClip clip) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size()) || !clip) return;
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  v.clip = clip;
  // Playing is just an end time: a clip of 0.3 s started at 2.0 counts as playing while the clock
  // is below 2.3. Playing again on the same voice replaces the clip and its end.
  v.endsAt = now_ + ClipLength(clip);
  // Stores the volume at the start; a later SetVolume does not change the record.
  history_.push_back({voice, clip, v.volume, now_});
}

void HeadlessAudio::Stop(int voice) {
  // The clock starts at 0, so an end of -1 already lies in the past and IsPlaying turns false at
  // once.
  if (voice >= 0 && voice < static_cast<int>(voices_.size()))
    voices_[static_cast<std::size_t>(voice)].endsAt = -1;
}

bool HeadlessAudio::IsPlaying(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return false;
  const Voice& v = voices_[static_cast<std::size_t>(voice)];
  return v.live && now_ < v.endsAt;
}

void HeadlessAudio::SetVolume(int voice, float volume) {
  if (voice >= 0 && voice < static_cast<int>(voices_.size()))
    voices_[static_cast<std::size_t>(voice)].volume = volume;
}

void HeadlessAudio::SetClipLength(AudioClip clip, float seconds) {
  // Valid ids run from 1 to COUNT, which is why the array has one extra slot at index 0. Other ids
  // are ignored here and read back as 0.3 s.
  if (clip.id > 0 && clip.id <= clips::COUNT) lengths_[static_cast<std::size_t>(clip.id)] = seconds;
}

float HeadlessAudio::ClipLength(AudioClip clip) const {
  if (clip.id > 0 && clip.id <= clips::COUNT) return lengths_[static_cast<std::size_t>(clip.id)];
  return 0.3f;
}

float HeadlessAudio::Volume(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return 0;
  return voices_[static_cast<std::size_t>(voice)].volume;
}

std::vector<int> HeadlessAudio::Voices() const {
  std::vector<int> out;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].live) out.push_back(static_cast<int>(i));
  return out;
}

// --- Backend ---

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : options_(std::move(options)), wall_(options_.wallClock) {
  // A scratch folder is made only when no folder is named and saving is not turned off. It is held
  // as a member, so it lives as long as the backend.
  if (options_.saveFolder.empty() && !options_.noSaveFolder)
    ownFolder_ = std::make_unique<ScratchFolder>("pipkings-headless");
  // noSaveFolder wins over a named folder and yields an empty path.
  saveFolder_ = ownFolder_              ? ownFolder_->path()
                : options_.noSaveFolder ? std::filesystem::path()
                                        : options_.saveFolder;
}

HeadlessBackend::~HeadlessBackend() = default;

InputEvents HeadlessBackend::PollInput() {
  InputEvents ev = std::move(pending_);
  // Moving leaves plain flags such as backKey as they were, so without this reset one key press
  // would be delivered again every frame.
  pending_ = {};
  return ev;
}

void HeadlessBackend::Present(const App& app) {
  // Build what a renderer would read, so every headless frame walks the drawing path too.
  // Now and then build what a renderer would read, so director tests walk the drawing path
  // too; a view only reads the scenes, so how often cannot change a test's outcome.
  const int every = options_.frameViewEvery;
  // Testing for a positive interval first avoids a modulo by zero. The count starts at 0, so with
  // 8 the views are built on presented frames 0, 8, 16 and so on.
  if (every > 0 && presentedFrames % every == 0) {
    BuildFrameView(app, lastView);
    ++frameViewsBuilt;
  }
  ++presentedFrames;
}

WallTime HeadlessBackend::Now() {
  WallTime t = wall_;
  // Adds the advanced seconds to the base time as whole milliseconds, then carries upwards unit by
  // unit. From 12:00:00, an offset of 90.5 s gives 90500 ms, so 90 s and 500 ms, and ends at
  // 12:01:30.5.
  long long ms = t.millisecond + static_cast<long long>(std::llround(wallOffset_ * 1000.0));
  long long s = t.second + ms / 1000;
  t.millisecond = static_cast<int>(ms % 1000);
  long long m = t.minute + s / 60;
  t.second = static_cast<int>(s % 60);
  long long h = t.hour + m / 60;
  t.minute = static_cast<int>(m % 60);
  t.day += static_cast<int>(h / 24);
  t.hour = static_cast<int>(h % 24);
  return t;
}

Rect HeadlessBackend::SafeArea() const {
  return options_.safeArea ? *options_.safeArea : Rect{0, 0, options_.screen.x, options_.screen.y};
}

void HeadlessBackend::ShowBanner(BannerPosition position) {
  bannerShown_ = true;
  bannerEvents.push_back({true, position, clock_});
}

void HeadlessBackend::DestroyBanner() {
  bannerShown_ = false;
  // The position only fills the field here; a destroy event has no place of its own.
  bannerEvents.push_back({false, BannerPosition::Bottom, clock_});
}

void HeadlessBackend::WriteLog(const std::string& line) {
  logLines.push_back(line);
  if (echoLog) std::fprintf(stderr, "[log] %s\n", line.c_str());
}

std::unique_ptr<WebSocket> HeadlessBackend::OpenWebSocket(const std::string& url) {
  if (!sockets_) sockets_ = std::make_unique<BeastWebSockets>();
  return sockets_->Open(url);
}

bool HeadlessBackend::WaitForNetwork(std::chrono::milliseconds within) {
  if (sockets_) return sockets_->WaitForEvent(within);
  // Without a socket it still sleeps the full time, so StepUntilNetwork keeps to the pace of real
  // time.
  std::this_thread::sleep_for(within);
  return false;
}

void HeadlessBackend::AdvanceClock(double seconds) {
  clock_ += seconds;
  wallOffset_ += seconds;
  // Audio keeps its own copy of the time, so it has to be moved along or clips would never end.
  audio_.SetTime(clock_);
}

// --- Harness ---

HeadlessApp::HeadlessApp(HeadlessOptions options)
    : backend_(std::make_unique<HeadlessBackend>(std::move(options))),
      app_(std::make_unique<App>(*backend_)) {}

// The app was built on a reference to the backend, so it must be destroyed while the backend still
// exists.
HeadlessApp::~HeadlessApp() { app_.reset(); }

void HeadlessApp::Step(int frames) {
  for (int i = 0; i < frames && app_->IsRunning(); ++i) {
    // The clock moves before the frame runs, so the frame already sees its new time. A stopped app
    // ends the loop early.
    backend_->AdvanceClock(frameTime());
    app_->RunFrame(frameTime());
  }
}

void HeadlessApp::StepSeconds(float seconds) {
  // A hair of slack so 0.5 s at 1/60 s is 30 frames, not 31.
  const int frames = static_cast<int>(std::ceil(seconds / frameTime() - 1e-4f));
  Step(frames);
}

bool HeadlessApp::StepUntil(const std::function<bool()>& done, float maxSeconds) {
  const int frames = static_cast<int>(std::ceil(maxSeconds / frameTime()));
  // The loop checks once more than it steps, so the outcome of the last frame counts, and a limit
  // of 0 still tests the condition once.
  for (int i = 0; i <= frames; ++i) {
    if (done()) return true;
    if (i == frames || !app_->IsRunning()) break;
    Step();
  }
  return false;
}

bool HeadlessApp::StepUntilNetwork(const std::function<bool()>& done, float maxRealSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<float>(maxRealSeconds);
  // The cast drops the fraction: a frame of 1/60 s waits at most 16 ms.
  const auto frame = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<float>(frameTime()));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end || !app_->IsRunning()) return false;
    Step();
    // Checked again after the step so that success returns without waiting for another event.
    if (!done()) backend_->WaitForNetwork(frame);
  }
  return true;
}

bool HeadlessApp::TapWorld(Vec3 world) {
  const auto p = app_->WorldToScreen(world);
  // No point comes back when the projection fails, and a point outside the screen is refused too;
  // in both cases nothing is queued.
  if (!p || !OnScreen(app_->ScreenSize(), *p)) return false;
  Tap(*p);
  return true;
}

bool HeadlessApp::PressButton(ObjectRef buttonObject) {
  Object* o = buttonObject.get();
  if (!o) return false;
  // A press point for a button means the button takes the press (clickable, uncovered, no fade).
  if (!o->GetComponent<Button>()) return false;
  const auto point = app_->PressPoint(*o);
  if (!point) return false;
  Tap(*point);
  return true;
}

bool HeadlessApp::LogContains(const std::string& line) const { return LogCount(line) > 0; }

std::size_t HeadlessApp::LogCount(const std::string& line) const {
  std::size_t n = 0;
  // Compares whole lines, so a fragment of a logged line does not count.
  for (const auto& l : app_->LogLines())
    if (l == line) ++n;
  return n;
}

}  // namespace pk
