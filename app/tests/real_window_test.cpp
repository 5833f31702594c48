// The game in a real X11 window (an Xvfb of the test's own, Mesa's llvmpipe, the presenter that
// copies changed rectangles), resized from outside as a window manager or a player would: grown,
// shrunk, portrait, landscape and square, on the title and in a match reached by real clicks.
// After each resize the game still runs, lays out as a fresh start at that size does, and the
// window shows the picture a fresh start at that size draws (offscreen, the same frame apart from
// what moves by itself, such as the spinning title die).

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scenes.hpp"
#include "app/tests/offscreen_game.hpp"
#include "app/tests/x_client.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "piece/unit_controller.hpp"
#include "platform/app.hpp"
#include "platform/pages.hpp"
#include "platform/scene.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/sdl/frame_damage.hpp"
#include "platform/sdl/offscreen_shots.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/sdl/x11_present.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "title/room_menu.hpp"
#include "title/title_scene.hpp"
#include "title/title_scene_director.hpp"
#include "wire/messages.hpp"

extern char** environ;

namespace pk::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float DT = 1.0f / 30;  // game time per frame: the animations run on it, not on the clock
constexpr auto PATIENCE = std::chrono::seconds(30);  // for the X server, however loaded the machine
constexpr const char* BOARD = "b2b4b1b3b5/5/5/5/w5w4w1w3w2";

struct Size {
  int width, height;
  friend bool operator==(Size, Size) = default;
};
std::string Name(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// A program run to its end, with the test's environment; its exit status, -1 when it could not
// be started or took longer than PATIENCE (it is killed then).
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  for (const auto until = Clock::now() + PATIENCE; Clock::now() < until;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    SDL_Delay(5);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// An X server of the test's own, on a display number it picks itself (so that runs side by side
// never meet), large enough for every window shape.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd",   fd,          "-screen",
                                  "0",    "2560x1600x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // It writes the display's number once it takes connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = Clock::now() + PATIENCE;
    while (pid_ && Clock::now() < until && poll(&p, 1, 100) >= 0) {
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }  // empty when it did not start

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// What a player would see, or where a fresh start puts things.
struct Places {
  std::vector<std::pair<std::string, Rect>> widgets;
  std::vector<std::pair<std::string, Vec2>> dice;  // each die's centre on screen
};

Places PlacesOf(const App& app) {
  Places p;
  const Scene& scene = app.ActiveScene();
  const auto widget = [&](const char* name, const ObjectRef& o) {
    p.widgets.emplace_back(name,
                           WidgetScreenRect(app.Scenes(), app.ScreenSize(), *o).value_or(Rect{}));
  };
  if (const TitleSceneDirector* t = FindTitleSceneDirector(scene)) {
    widget("VS CPU", t->buttonPve);
    widget("VS PLAYER", t->buttonPvp);
    widget("TUTORIAL", t->buttonTutorial);
    widget("CONFIG", t->buttonConfig);
    widget("EXIT", t->buttonExit);
  }
  if (const GameSceneDirector* d = FindGameSceneDirector(scene)) {
    widget("TITLE", d->buttonTitle);
    widget("turn text", d->textPlayer);
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y)
        if (const auto* die = static_cast<const UnitController*>(d->units[x][y]))
          p.dice.emplace_back(std::to_string(x) + "," + std::to_string(y),
                              app.WorldToScreen(die->object().Position()).value_or(Vec2{-1, -1}));
  }
  return p;
}

void ExpectSamePlaces(const Places& seen, const Places& fresh) {
  ASSERT_EQ(seen.widgets.size(), fresh.widgets.size());
  ASSERT_EQ(seen.dice.size(), fresh.dice.size());
  for (std::size_t i = 0; i < seen.widgets.size(); ++i) {
    const Rect a = seen.widgets[i].second, b = fresh.widgets[i].second;
    EXPECT_TRUE(std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1 &&
                std::abs(a.width - b.width) < 1 && std::abs(a.height - b.height) < 1)
        << seen.widgets[i].first << " at " << a.x << "," << a.y << " " << a.width << "x" << a.height
        << ", a fresh start has it at " << b.x << "," << b.y << " " << b.width << "x" << b.height;
  }
  for (std::size_t i = 0; i < seen.dice.size(); ++i) {
    const Vec2 a = seen.dice[i].second, b = fresh.dice[i].second;
    EXPECT_TRUE(std::abs(a.x - b.x) < 1 && std::abs(a.y - b.y) < 1)
        << "the die on " << seen.dice[i].first << " at " << a.x << "," << a.y
        << ", a fresh start has it at " << b.x << "," << b.y;
  }
}

// --- Pictures -------------------------------------------------------------------------------

// Where a run's pictures change by themselves (the spinning die, a pulsing arrow): every pixel
// in which one of them differs from the first, grown by `margin` pixels.
std::vector<bool> Moving(const std::vector<Picture>& frames, int margin) {
  const Picture& first = frames.front();
  const int w = first.width, h = first.height;
  std::vector<bool> moved(static_cast<std::size_t>(w * h), false);
  for (const Picture& f : frames)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Distance(f.Pixel(x, y), first.Pixel(x, y)) > 24)
          moved[static_cast<std::size_t>(y * w + x)] = true;
  std::vector<bool> grown(moved.size(), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!moved[static_cast<std::size_t>(y * w + x)]) continue;
      for (int yy = std::max(0, y - margin); yy <= std::min(h - 1, y + margin); ++yy)
        for (int xx = std::max(0, x - margin); xx <= std::min(w - 1, x + margin); ++xx)
          grown[static_cast<std::size_t>(yy * w + xx)] = true;
    }
  return grown;
}

// The 8 x 8 blocks (picture pixels, top-left origin) in which `seen` and `fresh` differ, apart
// from pixels that move by themselves. A block differs when a tenth of its pixels do.
std::vector<PixelRect> DifferentBlocks(const Picture& seen, const Picture& fresh,
                                       const std::vector<bool>& moving) {
  constexpr int B = 8;
  std::vector<PixelRect> out;
  for (int by = 0; by < fresh.height; by += B)
    for (int bx = 0; bx < fresh.width; bx += B) {
      int differing = 0, counted = 0;
      for (int y = by; y < std::min(by + B, fresh.height); ++y)
        for (int x = bx; x < std::min(bx + B, fresh.width); ++x) {
          if (moving[static_cast<std::size_t>(y * fresh.width + x)]) continue;
          ++counted;
          if (Distance(seen.Pixel(x, y), fresh.Pixel(x, y)) > 48) ++differing;
        }
      if (counted > 0 && differing * 10 > B * B) out.push_back({bx, by, bx + B, by + B});
    }
  return out;
}

// --- The fresh start ------------------------------------------------------------------------

bool InMatch(const App& app) { return FindGameSceneDirector(app.ActiveScene()) != nullptr; }

void Frames(App& app, int n) {
  for (int i = 0; i < n && app.IsRunning(); ++i) app.RunFrame(DT);
}

// The match as both runs look at it: a known board (its dice rolled at random otherwise), the
// opening roll over, white to move.
void SetUpMatch(App& app) {
  GameSceneDirector* d = FindGameSceneDirector(app.ActiveScene());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->LayoutBoardForTest(BOARD));
  d->waitTimer = 0;
  for (int i = 0; i < 200 && !d->WaitingForTap(); ++i) Frames(app, 1);
  ASSERT_TRUE(d->WaitingForTap());
}

struct Fresh {
  Picture still;
  std::vector<bool> moving;
  Places places;
};

// A fresh start of the title or of a two-player match at this size, offscreen: its picture once
// settled (the banner shown), what moves in it over the title die's whole turn, and where it
// puts things.
Fresh FreshStart(Size size, bool match) {
  OffscreenGame game(size.width, size.height);
  App& app = *game.app;
  if (match) {
    MatchOptions::Of(app).Choose({});  // two players, 1P first
    app.Boot(MAIN_SCENE);
    SetUpMatch(app);
  } else {
    app.Boot(FirstScene(app));
  }
  Frames(app, 60);
  Fresh fresh;
  std::vector<Picture> run;
  for (int i = 0; i < 12; ++i) {
    Frames(app, 8);
    run.push_back(game.Shown(DT));
  }
  fresh.moving = Moving(run, 6);
  fresh.still = run.front();
  fresh.places = PlacesOf(app);
  return fresh;
}

// --- The real window ------------------------------------------------------------------------

struct Seen {
  Size size;
  bool match;
  Picture picture;
  Places places;
};

class RealWindow {
 public:
  explicit RealWindow(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    backend_ = std::make_unique<SdlBackend>(TestOptions());
    KeepGlDriversLoaded();
    app_ = std::make_unique<App>(*backend_);
    RegisterScenes(*app_);
    outside_ = std::make_unique<XClient>(display, backend_->window());
  }
  ~RealWindow() {
    outside_.reset();
    app_.reset();
    backend_.reset();
  }
  RealWindow(const RealWindow&) = delete;
  RealWindow& operator=(const RealWindow&) = delete;

  bool Ready() const { return outside_->Ready(); }
  SdlBackend& backend() { return *backend_; }
  App& app() { return *app_; }

  Size ScreenSize() const {
    const Vec2 s = backend_->ScreenSize();
    return {static_cast<int>(s.x), static_cast<int>(s.y)};
  }

  // Runs frames until `done` holds; false when it still does not after PATIENCE.
  template <class Done>
  bool FramesUntil(Done done) {
    for (const auto until = Clock::now() + PATIENCE; !done();) {
      if (Clock::now() > until || !app_->IsRunning()) return false;
      app_->RunFrame(DT);
      SDL_Delay(1);  // the X server's answers come in between
    }
    return true;
  }

  // Resized from outside, in the screen's top-left corner, then frames until the game has seen
  // the new size, and a few more.
  bool Resize(Size s) {
    outside_->MoveResize(0, 0, s.width, s.height);
    if (!FramesUntil([&] { return ScreenSize() == s; })) return false;
    Frames(*app_, 10);
    return true;
  }

  // A left click at a screen point of the game's (lower-left origin), by the X server's own
  // pointer (xdotool, through XTEST).
  bool Click(Vec2 at) {
    const int x = static_cast<int>(at.x), y = ScreenSize().height - 1 - static_cast<int>(at.y);
    return RunProgram(
               {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}) == 0;
  }

  // A click on a button, once it can be pressed.
  bool Press(const ObjectRef& button) {
    std::optional<Vec2> at;
    if (!FramesUntil([&] { return (at = app_->PressPoint(*button)).has_value(); })) return false;
    return Click(*at);
  }

  Seen Look() {
    const Size s = ScreenSize();
    Picture p;
    p.width = s.width;
    p.height = s.height;
    p.px = outside_->Shown(s.width, s.height);
    return {s, InMatch(*app_), std::move(p), PlacesOf(*app_)};
  }

 private:
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<App> app_;
  std::unique_ptr<XClient> outside_;
};

void ExpectFreshPicture(const Seen& seen, const Fresh& fresh, const std::string& name) {
  ASSERT_EQ(seen.picture.px.size(), fresh.still.px.size())
      << name << ": no picture read from the window";
  const std::vector<PixelRect> blocks = DifferentBlocks(seen.picture, fresh.still, fresh.moving);
  if (!blocks.empty()) {
    const PixelRect b = blocks.front();
    ADD_FAILURE() << name << ": the window's picture differs from a fresh start's in "
                  << blocks.size() << " blocks of 8 x 8, the first at " << b.x0 << "," << b.y0
                  << "; window " << seen.picture.Save(name + "-window") << ", fresh start "
                  << fresh.still.Save(name + "-fresh");
  }
}

TEST(RealWindowTest, EveryResizeShowsWhatAFreshStartAtThatSizeShows) {
  UseLanguage("en");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start (scripts/deps.sh --test installs it)";

  std::vector<Seen> seen;
  {
    RealWindow w(xvfb.display());
    ASSERT_TRUE(w.Ready());
    X11Presenter* presenter = w.backend().x11();
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(presenter->CopiesRects()) << "not the presenter that copies changed rectangles";
    w.app().Boot(FirstScene(w.app()));
    ASSERT_TRUE(w.Resize({540, 960}));
    Frames(w.app(), 60);

    // The title: grown, shrunk, grown past the first size, square, a phone sideways, portrait.
    for (const Size s : {Size{1600, 900}, Size{360, 640}, Size{2000, 1200}, Size{800, 800},
                         Size{844, 390}, Size{600, 1000}, Size{1280, 720}}) {
      ASSERT_TRUE(w.Resize(s)) << "the game did not see the window become " << Name(s);
      seen.push_back(w.Look());
    }
    // Into a match by real clicks, where the last size put the buttons.
    const TitleSceneDirector* title = FindTitleSceneDirector(w.app().ActiveScene());
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(w.Press(title->buttonPvp))
        << "no click through xdotool (scripts/deps.sh --test installs it)";
    ASSERT_TRUE(w.FramesUntil([&] { return title->panelVSPlayer->ActiveInHierarchy(); }))
        << "VS PLAYER was not taken";
    ASSERT_TRUE(w.Press(title->buttonVSPStart));
    ASSERT_TRUE(w.FramesUntil([&] { return InMatch(w.app()); })) << "START was not taken";
    SetUpMatch(w.app());
    Frames(w.app(), 60);

    // The match: a phone, ultra-wide, a tablet sideways, square, 16:9 and back to the first size.
    for (const Size s : {Size{390, 844}, Size{2560, 1080}, Size{1024, 768}, Size{800, 800},
                         Size{1920, 1080}, Size{540, 960}}) {
      ASSERT_TRUE(w.Resize(s)) << "the game did not see the window become " << Name(s);
      seen.push_back(w.Look());
    }
    EXPECT_EQ(presenter->Errors(), 0);

    // A copy past the back buffer's edge is what used to end the game: now one logged X error,
    // the frame swapped whole instead, and the game plays on.
    EXPECT_FALSE(presenter->Show({{0, 0, 5000, 5000}}));
    EXPECT_EQ(presenter->Errors(), 1);
    Frames(w.app(), 10);
    seen.push_back(w.Look());
    EXPECT_TRUE(w.app().IsRunning());
  }

  for (const Seen& s : seen) {
    const std::string name = std::string(s.match ? "match-" : "title-") + Name(s.size);
    SCOPED_TRACE(name);
    const Fresh fresh = FreshStart(s.size, s.match);
    ExpectSamePlaces(s.places, fresh.places);
    ExpectFreshPicture(s, fresh, name);
  }
}

// The configuration's links, clicked in the real window, hand the desktop's browser the file:
// addresses of the pages this build tree carries, the privacy page in the system's language.
// A stand-in xdg-open (what SDL runs for a web address) writes down what it is given.
TEST(RealWindowTest, TheLinksOpenTheBuildTreesPagesInTheDesktopsBrowser) {
  UseLanguage("ja");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ScratchFolder bin("pipkings-xdg-open");
  const std::filesystem::path opened = bin.path() / "opened";
  {
    std::ofstream script(bin.path() / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
  }
  std::filesystem::permissions(bin.path() / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  const auto openedLines = [&] {
    std::vector<std::string> lines;
    std::ifstream in(opened);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };

  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start (scripts/deps.sh --test installs it)";
  {
    RealWindow w(xvfb.display());
    ASSERT_TRUE(w.Ready());
    w.app().Boot(FirstScene(w.app()));
    ASSERT_TRUE(w.Resize({540, 960}));
    Frames(w.app(), 60);
    const TitleSceneDirector* title = FindTitleSceneDirector(w.app().ActiveScene());
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(w.Press(title->buttonConfig));
    ASSERT_TRUE(w.FramesUntil([&] { return title->panelConfig->ActiveInHierarchy(); }))
        << "CONFIG was not taken";
    ASSERT_TRUE(w.Press(title->buttonPPolicy));
    ASSERT_TRUE(w.FramesUntil([&] { return openedLines().size() == 1; })) << "xdg-open was not run";
    ASSERT_TRUE(w.Press(title->buttonSupport));
    ASSERT_TRUE(w.FramesUntil([&] { return openedLines().size() == 2; }))
        << "xdg-open was not run again";
    EXPECT_TRUE(title->panelConfig->ActiveInHierarchy());
  }
  setenv("PATH", path.c_str(), 1);
  UseLanguage("en");

  const std::filesystem::path pages = PK_SOURCE_PAGES;
  const std::string base = FolderURL(pages);
  EXPECT_EQ(openedLines(), (std::vector<std::string>{base + "Quorvel/quorvel_privacypolicy_ja.html",
                                                     base + "contact/index.html"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(pages / "Quorvel/quorvel_privacypolicy_ja.html"));
  EXPECT_TRUE(std::filesystem::is_regular_file(pages / "contact/index.html"));
}

// The online screens by real clicks: VS PLAYER, ONLINE, JOIN A ROOM, then the keypad's keys
// as the window turns under them (upright, sideways, a desktop's), each press the key drawn
// where the X server's pointer went.
TEST(RealWindowTest, TheKeypadTypesByRealClicksAsTheWindowTurns) {
  UseLanguage("en");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start (scripts/deps.sh --test installs it)";
  RealWindow w(xvfb.display());
  ASSERT_TRUE(w.Ready());
  w.app().Boot(FirstScene(w.app()));
  ASSERT_TRUE(w.Resize({390, 844}));
  const TitleSceneDirector* title = FindTitleSceneDirector(w.app().ActiveScene());
  const RoomMenu* room = FindRoomMenu(w.app().ActiveScene());
  ASSERT_NE(title, nullptr);
  ASSERT_NE(room, nullptr);
  const auto press = [&](const ObjectRef& button) {
    std::optional<Vec2> at;
    if (!w.FramesUntil([&] { return (at = w.app().PressPoint(*button)).has_value(); }))
      return false;
    return w.Click(*at);
  };
  ASSERT_TRUE(press(title->buttonPvp));
  ASSERT_TRUE(press(room->buttonVSPOnline));
  ASSERT_TRUE(w.FramesUntil([&] { return room->online(); })) << "ONLINE was not taken";
  ASSERT_TRUE(press(room->buttonJoinRoom));
  ASSERT_TRUE(w.FramesUntil([&] { return title->panelKeypad->ActiveInHierarchy(); }));
  const std::string code = "C4FK7M";
  const Size shapes[] = {{390, 844}, {844, 390}, {1280, 720}};
  for (std::size_t i = 0; i < code.size(); ++i) {
    ASSERT_TRUE(w.Resize(shapes[i % 3]));
    ASSERT_TRUE(press(room->keys[wire::ROOM_CODE_ALPHABET.find(code[i])]));
    ASSERT_TRUE(w.FramesUntil([&] { return room->typed().size() == i + 1; }))
        << "key " << code[i] << " at " << Name(shapes[i % 3]) << ": typed \"" << room->typed()
        << "\"";
  }
  EXPECT_EQ(room->typed(), code);
  ASSERT_TRUE(press(room->keyDelete));
  ASSERT_TRUE(w.FramesUntil([&] { return room->typed() == "C4FK7"; }));
}

}  // namespace
}  // namespace pk::test
