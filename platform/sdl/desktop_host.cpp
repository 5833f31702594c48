/*
 * Supplies SdlBackend with what it needs from an ordinary desktop: a GL context, vsync, fonts, an
 * icon, links and logging. The host has no data members, so its methods pass nothing to each other
 * except through their arguments and the SDL window. A missing or too old GL context ends the
 * start with SdlStartError, while a missing font or a link that will not open is only logged. Font
 * search sits in a free function, FindFonts, which can be used without a host.
 */
#include "platform/sdl/desktop_host.hpp"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/gl_api.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/sdl/x11_present.hpp"

namespace pk {
namespace {

// The file fontconfig picks for a pattern, provided it has a glyph for `probe` (0: any).
std::string FindFont(const char* pattern, char32_t probe) {
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return file;
  // Adds the user's configuration and then the defaults to the pattern; FcFontMatch expects both
  // to be done beforehand.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* path = nullptr;
    FcCharSet* chars = nullptr;
    // fontconfig returns the nearest font, even one of another family, so a match alone does not
    // prove that the script is covered. The glyph test turns down a Latin font offered for
    // Japanese.
    const bool covers =
        probe == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                       FcCharSetHasChar(chars, static_cast<FcChar32>(probe)));
    // path points into match, so it is copied into the string before match is destroyed.
    if (covers && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

// alsa-lib prints its own complaints to standard error when a machine has no sound card; the
// game says it once, in its own words. Quieten alsa-lib if it is there (SDL loads it itself).
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// A desktop process's backend.
SdlBackend::SdlBackend(SdlOptions options)
    : SdlBackend(std::move(options), std::make_unique<DesktopHost>()) {}

// A plain context first. Multisampling is asked for only on a GPU: it costs a software
// rasteriser (Mesa's llvmpipe) about half its frame rate.
bool DesktopHost::OpenContext(const MakeWindow& make, const SdlOptions& options) {
  const char* const glName = options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
  bool made = make(0);
  bool software = false;
  if (made) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A null renderer string becomes empty, matches neither name and so counts as a GPU.
    const std::string name = renderer ? renderer : "";
    software =
        name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    // If no multisampled context can be had, this asks again for the plain one that worked before.
    if (!software && options.samples > 0) made = make(options.samples) || make(0);
  }
  if (!made)
    throw SdlStartError(std::string("no ") + glName + " context (" + SDL_GetError() +
                        "); install Mesa (libgl1-mesa-dri)");
  // epoxy_gl_version gives ten times the major version plus the minor, so 33 is 3.3. It asks the
  // current context, so one must have been made by now.
  if (epoxy_gl_version() < (options.gles ? 30 : 33))
    throw SdlStartError(std::string("the OpenGL driver offers less than ") + glName);
  return software;
}

bool DesktopHost::SetUpWindow(SDL_Window* window) {
  SDL_SetWindowMinimumSize(window, 180, 240);
  // SDL returns 0 on success; false tells the caller that vsync was refused.
  return SDL_GL_SetSwapInterval(1) == 0;
}

std::unique_ptr<X11Presenter> DesktopHost::Presenter(SDL_Window* window, const std::string& driver,
                                                     bool software, const Log& log) {
  if (driver != "x11") return nullptr;
  return X11Presenter::For(window, software, log);
}

// The window icon: the ivory five, painted like the dice, with rounded corners.
void DesktopHost::FirstFrameShown(SDL_Window* window) {
  constexpr int N = DIE_FACE_SIZE;
  // Dot faces are drawn without a font, so no text renderer is needed.
  const std::vector<std::uint8_t> face = PaintDieFace(Material::DotDiceWhite, 5, nullptr);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, N, N, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_LockSurface(icon);
  for (int y = 0; y < N; ++y) {
    // pitch is in bytes and may exceed N * 4, so rows are located by it.
    auto* row = static_cast<std::uint8_t*>(icon->pixels) + y * icon->pitch;
    const std::uint8_t* src =
        face.data() + static_cast<std::size_t>((N - 1 - y) * N) * 4;  // face rows run bottom-up
    for (int x = 0; x < N; ++x) {
      const float r = N * 0.18f;
      // dx and dy measure how far the pixel centre lies outside an inner square set r in from the
      // icon's edges. With N = 256, r is 46.08; at pixel (0, 0) both are 45.58, the distance is
      // about 64.5 and alpha clamps to 0. Halfway along an edge one of them is 0, the distance is
      // 45.58 and alpha is 1.
      const float dx =
          std::max(0.0f, std::abs(static_cast<float>(x) + 0.5f - N * 0.5f) - (N * 0.5f - r));
      const float dy =
          std::max(0.0f, std::abs(static_cast<float>(y) + 0.5f - N * 0.5f) - (N * 0.5f - r));
      const float alpha = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      std::copy(src + x * 4, src + x * 4 + 3, row + x * 4);
      row[x * 4 + 3] = static_cast<std::uint8_t>(alpha * 255.0f);
    }
  }
  SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window, icon);
  // SDL keeps its own copy of the icon, so the surface can be freed at once.
  SDL_FreeSurface(icon);
}

FontFiles FindFonts(const SdlHost::Log& log) {
  FontFiles fonts;
  fonts.latinBold = FindFont("DejaVu Sans:style=Bold", U'A');
  fonts.latin = FindFont("DejaVu Sans:style=Book", U'A');
  fonts.japanese = FindFont("IPAGothic:lang=ja", U'あ');
  if (fonts.japanese.empty()) fonts.japanese = FindFont("sans-serif:lang=ja", U'あ');
  if (fonts.latinBold.empty()) fonts.latinBold = FindFont("sans-serif:bold", U'A');
  // Has to follow the bold fallback above, so that the regular face borrows whichever bold font
  // was finally found.
  if (fonts.latin.empty()) fonts.latin = fonts.latinBold;
  if (log && fonts.latinBold.empty()) log("text: no Latin font found (install fonts-dejavu-core)");
  if (log && fonts.japanese.empty())
    log("text: no Japanese font found (install fonts-ipafont-gothic)");
  return fonts;
}

FontFiles DesktopHost::Fonts(const Log& log) { return FindFonts(log); }

void DesktopHost::BeforeAudio() {
  // The static handle is opened once and never closed, so the handler stays set in the library
  // that SDL uses later.
  static void* lib = dlopen("libasound.so.2", RTLD_LAZY);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  // Looking the function up by name lets the game start on machines without alsa-lib.
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
    set(&QuietAlsa);
}

void DesktopHost::OpenURL(const std::string& url, const Log& log) {
  // A failure is only logged; the caller is not told.
  if (SDL_OpenURL(url.c_str()) != 0)
    log("browser: cannot open " + url + " (" + SDL_GetError() + ")");
}

void DesktopHost::WriteLog(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace pk
