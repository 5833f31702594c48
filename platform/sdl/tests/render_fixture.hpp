#pragma once
// Real frames on SDL's offscreen video driver (Mesa's llvmpipe is enough), read back as pixels.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/sdl/png_writer.hpp"
#include "platform/sdl/sdl_backend.hpp"

namespace pk::test {

struct Rgb {
  int r = 0, g = 0, b = 0;
  int Sum() const { return r + g + b; }
};
inline int Distance(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A picture read back from the framebuffer: RGBA, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> px;

  Vec2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
  Vec2 Mid() const { return Size() * 0.5f; }

  // A pixel by picture row and column (top-left origin).
  Rgb Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-999, -999, -999};
    const auto* p = px.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                    4;
    return {p[0], p[1], p[2]};
  }
  // A pixel at a screen point (lower-left origin, as the game's points are).
  Rgb At(Vec2 screen) const {
    return Pixel(static_cast<int>(screen.x), height - 1 - static_cast<int>(screen.y));
  }
  // Saved next to the test run, to look at when a check fails.
  std::string Save(const std::string& name) const {
    const auto file = std::filesystem::path(::testing::TempDir()) / (name + ".png");
    WritePng(file, width, height, px);
    return file.string();
  }
};

// Mesa unloads its driver at exit, which leaves its leftover allocations without a name; keep
// the GL libraries mapped so the leak checker can attribute them (see lsan.supp).
inline void KeepGlDriversLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        for (const char* part : {"dri", "EGL", "GL", "LLVM", "gallium", "glapi", "gbm"})
          if (name.find(part) != std::string::npos) {
            dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        return 0;
      },
      nullptr);
}

inline SdlOptions TestOptions() {
  SdlOptions o;
  o.width = 540;
  o.height = 960;
  o.pace = false;
  o.audio = false;
  o.fitToDisplay = false;
  o.saveFolder = std::filesystem::path(::testing::TempDir()) / "pipkings-sdl-tests";
  // PIPKINGS_TEST_GL=es: an OpenGL ES 3.0 context, whose shaders are built as in a page.
  const char* gl = std::getenv("PIPKINGS_TEST_GL");
  o.gles = gl && std::string(gl) == "es";
  return o;
}

// One window and app for a test; scenes are registered by the test.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    backend_ = std::make_unique<SdlBackend>(TestOptions());
    KeepGlDriversLoaded();
    app_ = std::make_unique<App>(*backend_);
  }
  void TearDown() override {
    app_.reset();
    backend_.reset();
  }

  // Boots a scene built by `build` and renders `frames` frames; returns the last one.
  Picture Run(const std::function<void(Scene&)>& build, int frames = 1) {
    app_->RegisterScene("Test", build);
    app_->Boot("Test");
    return Frames(frames);
  }
  Picture Frames(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      if (i == frames - 1) backend_->CaptureNextPresent();
      app_->RunFrame(1.0f / 60.0f);
    }
    return Capture(backend_->LastCapture());
  }
  // Draws a frame description directly (no present) and reads it back.
  Picture DrawView(const FrameView& view) {
    backend_->Draw(view);
    return Capture(backend_->ReadPixels());
  }
  FrameView CurrentView() const {
    FrameView v;
    BuildFrameView(*app_, v);
    return v;
  }
  Picture Capture(std::vector<std::uint8_t> px) const {
    Picture p;
    p.width = static_cast<int>(backend_->ScreenSize().x);
    p.height = static_cast<int>(backend_->ScreenSize().y);
    p.px = std::move(px);
    return p;
  }

  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<App> app_;
};

}  // namespace pk::test
