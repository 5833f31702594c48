/*
 * Connects the program to the browser page around it: EM_JS functions carry calls out to
 * JavaScript, and exported C functions take calls back in. Loading the save folder is
 * asynchronous, so the caller's function waits in g_ready until the page reports the folder read
 * or unusable. The load also creates Module.pkSave, the state through which later flushes go; it
 * runs one sync at a time and folds requests made meanwhile into one more. Layout queries from the
 * page are answered from g_app, which is null until ExposeLayout.
 */
#include "platform/sdl/web_page.hpp"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/app.hpp"
#include "platform/widgets.hpp"

namespace {

void (*g_ready)() = nullptr;
// Not owned: the App given to ExposeLayout has to outlive the page's queries.
const pk::App* g_app = nullptr;

// Three numbers such as "1,0,2" are tried first and read as a world point; other text is taken as
// a widget's name. Empty when the point is off screen or no visible widget has the name.
std::optional<pk::Vec2> ScreenPoint(const pk::App& app, const std::string& what) {
  float x = 0, y = 0, z = 0;
  if (std::sscanf(what.c_str(), "%f,%f,%f", &x, &y, &z) == 3) {
    const auto p = app.WorldToScreen({x, y, z});
    if (!p || !pk::OnScreen(app.ScreenSize(), *p)) return std::nullopt;
    return p;
  }
  for (const auto& w : pk::ResolveWidgets(app.Scenes(), app.ScreenSize()))
    if (w.visible && w.object->name() == what) return app.PressPoint(*w.object);
  return std::nullopt;
}

}  // namespace

// The answer lives in a static string that the next call overwrites, so the caller must copy it at
// once, as pkWhere does. It is "" when there is nothing to point at.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pk_web_where(const char* what, float cssWidth) {
  static std::string answer;
  answer.clear();
  if (!g_app || !what) return answer.c_str();
  const pk::Vec2 screen = g_app->ScreenSize();
  if (auto p = ScreenPoint(*g_app, what); p && cssWidth > 0 && screen.x > 0) {
    const float css = cssWidth / screen.x;  // drawable pixels to CSS pixels
    // Screen y counts up from the bottom, CSS y down from the top. With a 1600x1200 drawable shown
    // 800 CSS pixels wide, (400, 900) becomes 200 and (1200 - 900) * 0.5 = 150.
    answer = std::to_string(p->x * css) + "," + std::to_string((screen.y - p->y) * css);
  }
  return answer.c_str();
}

// Called from the page once the save folder has been read.
extern "C" EMSCRIPTEN_KEEPALIVE void pk_web_save_folder_loaded() {
  // Emptied before the call, so that one load runs the function at most once.
  if (auto ready = std::exchange(g_ready, nullptr)) ready();
}

// IDBFS lets a refused IndexedDB transaction (quota, permission) go without calling back, and
// without counting its sync as done; the abort event reaches the database, so it is watched
// there. A failure is said once, until a save goes through again.
EM_JS(void, pk_web_load_save_folder, (const char* folder), {
  const dir = UTF8ToString(folder);
  const state = Module.pkSave = {dir: dir, busy: false, again: false, off: false, failed: ""};
  const why = (e) => !e ? "no reason given" : e.name ? e.name + (e.message ? ": " + e.message : "") : String(e);
  state.finish = (err) => {
    if (!state.busy) return;
    state.busy = false;
    const failed = err ? why(err) : "";
    if (failed && failed !== state.failed)
      console.log("save: the browser's storage did not take the save (" + failed + "); it lasts until the page is closed");
    state.failed = failed;
    if (state.again) { state.again = false; state.flush(); }
  };
  state.flush = () => {
    if (state.off) return;
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    try {
      FS.syncfs(false, state.finish);
    } catch (e) {
      // A throw may skip the callback; without this, busy would stay set and later flushes would
      // only queue.
      state.finish(e);
    }
  };
  const loaded = (err) => {
    if (err) {
      // Makes every later flush return at once; the program still starts, with its files in memory
      // only.
      state.off = true;
      console.log("save: the browser's storage cannot be used (" + why(err) + "); settings and progress last until the page is closed");
    } else {
      const db = IDBFS.dbs[dir];
      if (db) db.onabort = (e) => {
        if (!state.busy) return;
        FS.syncFSRequests = Math.max(0, FS.syncFSRequests - 1);
        state.finish(e.target.error || "the write was aborted");
      };
    }
    _pk_web_save_folder_loaded();
  };
  try {
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
    // True reads the stored files into the mounted folder; the flush passes false to write them
    // out.
    FS.syncfs(true, loaded);
  } catch (e) {
    loaded(e);
  }
});

EM_JS(void, pk_web_expose_layout, (), {
  Module.pkWhere = (what) => {
    const size = lengthBytesUTF8(what) + 1;
    const text = _malloc(size);
    stringToUTF8(what, text, size);
    const answer = UTF8ToString(_pk_web_where(text, document.getElementById("canvas").clientWidth));
    _free(text);
    return answer;
  };
});

// Browsers block windows opened outside a user gesture. Without a current one the opening waits
// for the next touch, click or key, and the first to come removes all three listeners so that it
// happens once.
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

EM_JS(void, pk_web_flush_save_folder, (), {
  if (Module.pkSave) Module.pkSave.flush();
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

namespace pk::web {

void LoadSaveFolder(void (*ready)()) {
  // Set before the call into the page, since a throw while mounting calls back immediately.
  g_ready = ready;
  pk_web_load_save_folder(SAVE_FOLDER);
}

void FlushSaveFolder() { pk_web_flush_save_folder(); }

// Turns the CSS insets into drawable pixels, with the origin at the bottom left. For a 1200x2400
// drawable 400 CSS pixels wide the scale is 3, so insets of 40 above and 20 below give y = 60 and
// a height of 2220.
Rect SafeArea(Vec2 drawable) {
  std::array<float, 5> v{};
  pk_web_insets(v.data());
  // The names must follow the order in which pk_web_insets fills the array.
  const auto [top, right, bottom, left, cssWidth] = v;
  const float scale = cssWidth > 0 ? drawable.x / cssWidth : 1.0f;
  const float w = std::max(0.0f, drawable.x - (left + right) * scale);
  const float h = std::max(0.0f, drawable.y - (top + bottom) * scale);
  return {left * scale, bottom * scale, w, h};
}

void OpenURL(const std::string& url) { pk_web_open_url(url.c_str()); }

void ConsoleLog(const std::string& line) { emscripten_console_log(line.c_str()); }

void ExposeLayout(const App& app) {
  g_app = &app;
  pk_web_expose_layout();
}

}  // namespace pk::web
