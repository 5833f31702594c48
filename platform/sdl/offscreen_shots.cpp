/*
 * Lets command line tools run the app without a window and save its frames as PNG files.
 * ParseScreensCommand reads the arguments and sets the language variables on the way, so it
 * belongs before RunOffscreen, which builds the backend and app and hands them to the tool's
 * function. That function can step frames and take pictures through a Shooter, which borrows the
 * backend and app and so must not outlive the run.
 */
#include "platform/sdl/offscreen_shots.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/app.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/sdl/png_writer.hpp"
#include "platform/sdl/sdl_backend.hpp"

namespace pk {

std::optional<ShotSize> ParseShotSize(const std::string& text) {
  ShotSize size;
  int end = 0;
  // sscanf leaves %n out of its count, and end shows where reading stopped: "540x960px" fails with
  // 7 of 9 characters read.
  if (std::sscanf(text.c_str(), "%dx%d%n", &size.width, &size.height, &end) != 2 ||
      static_cast<std::size_t>(end) != text.size() || size.width <= 0 || size.height <= 0)
    return std::nullopt;
  return size;
}

bool UseLanguage(const std::string& code) {
  if (code != "ja" && code != "en") return false;
  setenv("LANG", (code + ".UTF-8").c_str(), 1);
  setenv("LC_ALL", (code + ".UTF-8").c_str(), 1);
  setenv("LANGUAGE", code.c_str(), 1);
  return true;
}

std::optional<ScreensCommand> ParseScreensCommand(const char* tool, int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [--size WxH] [--lang ja|en]\n", tool);
    return std::nullopt;
  }
  ScreensCommand command{argv[1], {}};
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (const auto size = ParseShotSize(argv[++i])) {
        command.size = *size;
        continue;
      }
    } else if (a == "--lang" && i + 1 < argc) {
      if (UseLanguage(argv[++i])) continue;
    }
    // An option with a missing or bad value ends up here too, reported under the option's name.
    std::fprintf(stderr, "%s: unknown argument %s\n", tool, a.c_str());
    return std::nullopt;
  }
  return command;
}

int RunOffscreen(const char* tool, ShotSize size,
                 const std::function<int(SdlBackend&, App&)>& run) {
  // The last argument 0 leaves a value that is already set alone. Both must be in place before the
  // backend starts SDL.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  try {
    // Declared before the backend and app, so it is destroyed after both.
    const ScratchFolder saves(tool);  // the tool's own save folder, however the run ends
    SdlOptions options;
    options.width = size.width;
    options.height = size.height;
    options.pace = false;
    options.fitToDisplay = false;
    options.audio = false;
    options.saveFolder = saves.path();
    SdlBackend backend(options);
    App app(backend);
    return run(backend, app);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    return 1;
  }
}

Shooter::Shooter(const char* tool, SdlBackend& backend, App& app, std::filesystem::path dir)
    : backend_(backend), app_(app), tool_(tool), dir_(std::move(dir)) {
  if (!dir_.empty()) std::filesystem::create_directories(dir_);
}

void Shooter::Frames(int n) {
  for (int i = 0; i < n && app_.IsRunning(); ++i) app_.RunFrame(kFrame);
}

bool Shooter::Capture(const std::filesystem::path& file) {
  // If the app has quit, no frame runs and this count stands still, which keeps an older capture
  // from being saved as the new one.
  const int shown = backend_.presentedFrames;
  backend_.CaptureNextPresent();
  Frames(1);
  const auto size = backend_.ScreenSize();
  if (backend_.presentedFrames == shown ||
      !WritePng(file, static_cast<int>(size.x), static_cast<int>(size.y), backend_.LastCapture())) {
    std::fprintf(stderr, "%s: could not write %s\n", tool_, file.c_str());
    ++failures_;
    return false;
  }
  return true;
}

void Shooter::Shot(const std::string& name) {
  const auto file = dir_ / name;
  if (Capture(file)) std::printf("%s\n", file.c_str());
}

void PushClick(int x, int y) {
  // A click takes both events; SDL_PushEvent copies each into its queue, so a local one will do.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = 0;
    SDL_PushEvent(&e);
  }
}

}  // namespace pk
