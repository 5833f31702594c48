#include "platform/web/page_host.hpp"

#include <SDL2/SDL.h>
#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/web/browser_websocket.hpp"

// JavaScript, which the C++ style would break.
// clang-format off
EM_JS(void, pk_web_open_url, (const char* address), {
  const url = UTF8ToString(address);
  const open = () => { window.open(url, "_blank", "noopener"); };
  if (!navigator.userActivation || navigator.userActivation.isActive) return open();
  const gestures = ["touchend", "click", "keydown"];
  const later = () => {
    for (const type of gestures) document.removeEventListener(type, later, true);
    open();
  };
  for (const type of gestures) document.addEventListener(type, later, true);
});

// Malloc'd; the caller frees it.
EM_JS(char*, pk_web_pages_base, (), {
  const base = new URL(".", document.baseURI).href;
  const size = lengthBytesUTF8(base) + 1;
  const text = _malloc(size);
  stringToUTF8(base, text, size);
  return text;
});

// Top, right, bottom, left insets and the canvas width, in CSS pixels.
EM_JS(void, pk_web_insets, (float* out), {
  const probe = document.getElementById("safe-area");
  const canvas = document.getElementById("canvas");
  const style = probe ? getComputedStyle(probe) : null;
  const sides = ["paddingTop", "paddingRight", "paddingBottom", "paddingLeft"];
  for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = style ? parseFloat(style[sides[i]]) || 0 : 0;
  HEAPF32[(out >> 2) + 4] = canvas ? canvas.clientWidth : 0;
});

EM_JS(char*, pk_web_page_address, (), {
  const size = lengthBytesUTF8(location.href) + 1;
  const text = _malloc(size);
  stringToUTF8(location.href, text, size);
  return text;
});
// clang-format on

namespace pk::web {

bool PageHost::OpenContext(const MakeWindow& make, const SdlOptions& options) {
  if (!make(options.samples))
    throw SdlStartError(std::string("no WebGL2 context (") + SDL_GetError() +
                        "); the browser does not offer WebGL2");
  return false;
}

// The files web.cmake puts under /fonts, the Japanese one reduced to the characters of the
// game's texts.
FontFiles PageHost::Fonts(const Log&) {
  return {"/fonts/DejaVuSans-Bold.ttf", "/fonts/DejaVuSans.ttf", "/fonts/ipag.ttf"};
}

// The part of the canvas clear of notches and rounded corners, from the page's
// env(safe-area-inset-*).
Rect PageHost::SafeArea(Vec2 drawable) const {
  std::array<float, 5> v{};
  pk_web_insets(v.data());
  const auto [top, right, bottom, left, cssWidth] = v;
  const float scale = cssWidth > 0 ? drawable.x / cssWidth : 1.0f;
  const float w = std::max(0.0f, drawable.x - (left + right) * scale);
  const float h = std::max(0.0f, drawable.y - (top + bottom) * scale);
  return {left * scale, bottom * scale, w, h};
}

// A touch acts as its finger goes down, but a browser lets a page open a tab only in answer
// to a gesture (a finger lifting, a click, a key): without one going on, the tab opens as the
// finger lifts.
void PageHost::OpenURL(const std::string& url, const Log&) { pk_web_open_url(url.c_str()); }

std::string PageHost::PagesBase(const Log&) {
  char* text = pk_web_pages_base();
  std::string base = text;
  std::free(text);
  return base;
}

void PageHost::WriteLog(const std::string& line) { emscripten_console_log(line.c_str()); }

std::unique_ptr<WebSocket> PageHost::OpenWebSocket(const std::string& url) {
  return OpenBrowserWebSocket(url);
}

std::string PageHost::DefaultPlayServer() const { return PagePlayServerUrl(); }

std::string PageHost::PageAddress() const {
  char* text = pk_web_page_address();
  std::string address = text;
  std::free(text);
  return address;
}

}  // namespace pk::web
