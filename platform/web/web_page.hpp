#pragma once
// The page's side of the browser build: the save folder kept in the browser's storage, and
// where things show for the page's scripts.

namespace pk {
class App;
class SaveStore;
}  // namespace pk

namespace pk::web {

// The save folder in a page: emscripten's file system, kept in IndexedDB.
inline constexpr const char* SAVE_FOLDER = "/pipkings";

// Mounts SAVE_FOLDER on IndexedDB and fills it from what the browser kept, then calls `ready`
// (from the browser's event loop). Storage the browser refuses is said in the console, and the
// game plays on with saves that last until the page is closed.
void LoadSaveFolder(void (*ready)());

// Merges the saves since the last flush into the save file IndexedDB holds (another tab of the
// game may have saved since this one read it) and stores the result, with the file it replaces
// as its last good copy. One flush at a time: a request during a flush brings one more after
// it. A write the browser refuses (storage full or denied) is said in the console; its saves
// wait for the next request.
void FlushSaveFolder();

// Makes `store` the page's: each finished save is flushed, and merged into the stored file.
void ShareSaves(SaveStore& store);

// Gives the page Module.pkWhere(what): where a widget (by its object's name) or a world point
// ("x,y,z") shows, as "x,y" in CSS pixels from the canvas's top-left corner, or "" when it
// does not show. A widget also answers "" while a scene fade covers the screen and a button
// when a press would not reach it: what it answers, a tap there reaches. For the browser test
// and other automation. Module.pkText(name) gives what the shown widget of that name says ("" when
// none shows).
void ExposeLayout(const App& app);

}  // namespace pk::web
