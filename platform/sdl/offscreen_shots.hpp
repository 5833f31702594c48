#pragma once
// What the offscreen picture tools share (pipkings-shot, pipkings-match-screens,
// pipkings-title-screens): the --size argument, a run of the real backend on SDL's offscreen
// driver from a fresh save folder, and a Shooter that steps frames and saves what they show.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pk {

class App;
class SdlBackend;

struct ShotSize {
  int width = 540;  // pixels, portrait as the game opens
  int height = 960;
};

// "WxH" with both positive; nothing else.
std::optional<ShotSize> ParseShotSize(const std::string& text);

// Makes "ja" or "en" the system language the game reads (SDL takes it from LANG first);
// false for any other code.
bool UseLanguage(const std::string& code);

// The command line of a tool that saves its pictures into a folder:
// OUT_DIR [--size WxH] [--lang ja|en], --lang setting the system language (UseLanguage).
struct ScreensCommand {
  std::filesystem::path dir;
  ShotSize size;
};
// Nothing after saying what is wrong (usage, or the argument it does not know) on standard error.
std::optional<ScreensCommand> ParseScreensCommand(const char* tool, int argc, char** argv);

// Runs `run` with a backend and app of this size: offscreen and silent unless SDL_VIDEODRIVER /
// SDL_AUDIODRIVER already name drivers, frames unpaced, audio closed, and a fresh save folder
// that goes again afterwards, so every run starts from a new install. Returns what `run`
// returns, or 1 when the backend cannot start (said on standard error after "tool: ").
int RunOffscreen(const char* tool, ShotSize size, const std::function<int(SdlBackend&, App&)>& run);

// Steps the app by whole 1/60 s frames and saves the next one shown as PNG.
class Shooter {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // Pictures named by Shot go into `dir` (made if missing).
  Shooter(const char* tool, SdlBackend& backend, App& app, std::filesystem::path dir = {});

  void Frames(int n);  // stops early once the app has quit
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  // Runs one frame and writes what it showed to `file`. False, said on standard error and
  // counted in failures(), when the app has quit or the file cannot be written.
  bool Capture(const std::filesystem::path& file);
  // Capture into the folder, naming the file on standard output.
  void Shot(const std::string& name);

  int failures() const { return failures_; }

 protected:
  SdlBackend& backend_;
  App& app_;

 private:
  const char* tool_;
  std::filesystem::path dir_;
  int failures_ = 0;
};

// A left click at a picture pixel (top-left origin), seen by the next frame's input.
void PushClick(int x, int y);

}  // namespace pk
