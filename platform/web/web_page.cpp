#include "platform/web/web_page.hpp"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/widgets.hpp"

namespace {

void (*g_ready)() = nullptr;
const pk::App* g_app = nullptr;
pk::SaveStore* g_save = nullptr;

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

extern "C" EMSCRIPTEN_KEEPALIVE const char* pk_web_where(const char* what, float cssWidth) {
  static std::string answer;
  answer.clear();
  if (!g_app || !what) return answer.c_str();
  const pk::Vec2 screen = g_app->ScreenSize();
  if (auto p = ScreenPoint(*g_app, what); p && cssWidth > 0 && screen.x > 0) {
    const float css = cssWidth / screen.x;  // drawable pixels to CSS pixels
    answer = std::to_string(p->x * css) + "," + std::to_string((screen.y - p->y) * css);
  }
  return answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* pk_web_text(const char* what) {
  static std::string answer;
  answer.clear();
  if (!g_app || !what) return answer.c_str();
  for (const auto& w : pk::ResolveWidgets(g_app->Scenes(), g_app->ScreenSize()))
    if (w.visible && w.object->name() == what)
      if (const auto* text = w.object->GetComponentInChildren<pk::Text>()) {
        answer = text->text;
        break;
      }
  return answer.c_str();
}

// Called from the page once the save folder has been read.
extern "C" EMSCRIPTEN_KEEPALIVE void pk_web_save_folder_loaded() {
  if (auto ready = std::exchange(g_ready, nullptr)) ready();
}

// Called from the page's flush with the file and its copy as the browser's storage holds them
// now (length -1: none): the file to store in their place, or null when there is none to
// store; *storedGood set when the stored file read as good.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pk_web_merge_stored(const char* stored,
                                                                int storedLength, const char* copy,
                                                                int copyLength, int* storedGood) {
  static std::string answer;
  *storedGood = 0;
  if (!g_save) return nullptr;
  const auto text = [](const char* bytes, int length) {
    return length >= 0
               ? std::optional<std::string>(std::in_place, bytes, static_cast<std::size_t>(length))
               : std::nullopt;
  };
  const std::optional<std::string> file = text(stored, storedLength), last = text(copy, copyLength);
  bool good = false;
  std::optional<std::string> merged =
      g_save->MergeShared(file ? &*file : nullptr, last ? &*last : nullptr, good);
  *storedGood = good ? 1 : 0;
  if (!merged) return nullptr;
  answer = std::move(*merged);
  return answer.c_str();
}

// Called from the page once the file the last merge gave is in the browser's storage.
extern "C" EMSCRIPTEN_KEEPALIVE void pk_web_shared_saved() {
  if (g_save) g_save->SharedSaved();
}

// The tabs of the game share one browser storage, and each keeps a copy of the save folder of
// its own: a tab's flush reads the stored file back and merges its saves into it inside one
// IndexedDB transaction (the browser runs one such transaction of a store at a time), rather
// than writing its whole copy over another tab's. Only the file and its last good copy are
// stored; the startup reads them as the storage's own folder sync wrote them, as earlier
// versions did. A failure is said once, until a save goes through again.
// JavaScript, which the C++ style would break.
// clang-format off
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
  const file = dir + "/save.json", copy = file + ".bak";
  // The game's answer to what is stored: the file to store (or null) and whether the stored
  // one was good, so it becomes the copy.
  const merge = (stored, storedCopy) => {
    const pass = (entry) => {
      const bytes = entry && entry.contents ? entry.contents : null;
      if (!bytes) return [0, -1];
      const at = _malloc(bytes.length + 1);
      HEAPU8.set(bytes, at);
      return [at, bytes.length];
    };
    const [fileAt, fileLength] = pass(stored), [copyAt, copyLength] = pass(storedCopy);
    const good = _malloc(4);
    const text = _pk_web_merge_stored(fileAt, fileLength, copyAt, copyLength, good);
    const answer = {good: HEAP32[good >> 2] !== 0, contents: null};
    if (text) {
      let end = text;
      while (HEAPU8[end]) ++end;
      answer.contents = HEAPU8.slice(text, end);
    }
    for (const at of [fileAt, copyAt, good]) if (at) _free(at);
    return answer;
  };
  state.flush = () => {
    if (state.off) return;
    if (state.busy) { state.again = true; return; }
    state.busy = true;
    let wrote = false;
    try {
      const tx = IDBFS.dbs[dir].transaction([IDBFS.DB_STORE_NAME], "readwrite");
      const store = tx.objectStore(IDBFS.DB_STORE_NAME);
      tx.oncomplete = () => {
        if (wrote) _pk_web_shared_saved();
        state.finish(null);
      };
      tx.onabort = () => state.finish(tx.error || "the write was aborted");
      store.get(file).onsuccess = (got) => {
        const stored = got.target.result;
        store.get(copy).onsuccess = (gotCopy) => {
          const answer = merge(stored, gotCopy.target.result);
          if (!answer.contents) return;
          const now = new Date();
          store.put({timestamp: now, mode: FS.stat(file).mode, contents: answer.contents}, file);
          if (answer.good) store.put({timestamp: now, mode: stored.mode, contents: stored.contents}, copy);
          wrote = true;
        };
      };
    } catch (e) {
      state.finish(e);
    }
  };
  const loaded = (err) => {
    if (err) {
      state.off = true;
      console.log("save: the browser's storage cannot be used (" + why(err) + "); settings and progress last until the page is closed");
    }
    _pk_web_save_folder_loaded();
  };
  try {
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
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
  Module.pkText = (what) => {
    const size = lengthBytesUTF8(what) + 1;
    const text = _malloc(size);
    stringToUTF8(what, text, size);
    const answer = UTF8ToString(_pk_web_text(text));
    _free(text);
    return answer;
  };
});

EM_JS(void, pk_web_flush_save_folder, (), {
  if (Module.pkSave) Module.pkSave.flush();
});

// clang-format on

namespace pk::web {

void LoadSaveFolder(void (*ready)()) {
  g_ready = ready;
  pk_web_load_save_folder(SAVE_FOLDER);
}

void FlushSaveFolder() { pk_web_flush_save_folder(); }

void ShareSaves(SaveStore& store) {
  g_save = &store;
  store.HoldForSharing();
  store.OnSaved([](const auto&, const auto&) { FlushSaveFolder(); });
}

void ExposeLayout(const App& app) {
  g_app = &app;
  pk_web_expose_layout();
}

}  // namespace pk::web
