/*
 * Pushes hand-made SDL events into the queue and checks what PollInput makes of them: taps in
 * pixels from the lower left, the back key, pause, resume and quit. The tests that read its result
 * poll once before they push, so that earlier events do not count as theirs. Others read the
 * screen size and the language, or run scenes through the app, so that a click reaches a button
 * and a resized window is drawn. The tests outside the fixture check the point conversion, a start
 * without a video driver, and frame pacing.
 */
#include <SDL2/SDL.h>

#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/widgets.hpp"

namespace pk::test {
namespace {

// Builds events by hand; each starts zeroed, so a field not set here reads as 0.
class InputTest : public RenderTest {
 protected:
  // Window events need the id SDL gave the window at run time, so it is filled in here. A failed
  // push ends only this helper, and the test goes on with the failure recorded.
  void Push(SDL_Event e) {
    if (e.type == SDL_WINDOWEVENT) e.window.windowID = SDL_GetWindowID(backend_->window());
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A which of SDL_TOUCH_MOUSEID marks a click that SDL made from a touch.
  static SDL_Event Mouse(Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }
  static SDL_Event Key(SDL_Keycode sym, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  }
  // SDL gives finger positions as fractions of the window from its upper-left corner.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x = 0.5f, float y = 0.5f) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }
};

TEST_F(InputTest, ClicksAndTouchesArriveInPixelsFromTheLowerLeft) {
  backend_->PollInput();  // drop the window's own start-up events
  Push(Mouse(SDL_BUTTON_LEFT, 10, 20));
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  Push(finger);
  const InputEvents in = backend_->PollInput();
  ASSERT_EQ(in.pointerDowns.size(), 2u);
  // The click counts at the middle of its pixel, hence the half: row 20 from the top is 960 - 20.5
  // = 939.5 from the bottom.
  EXPECT_FLOAT_EQ(in.pointerDowns[0].x, 10.5f);
  EXPECT_FLOAT_EQ(in.pointerDowns[0].y, 960 - 20.5f);
  EXPECT_FLOAT_EQ(in.pointerDowns[1].x, 540 * 0.25f);
  // 0.75 down the window is 0.25 up from its bottom.
  EXPECT_FLOAT_EQ(in.pointerDowns[1].y, 960 * 0.25f);
}

// A high-DPI display has more drawable pixels than window points: a click lands on the pixel
// under the pointer at every display scale.
TEST(WindowPoints, BecomePixelsFromTheLowerLeftAtEveryDisplayScale) {
  struct Case {
    Vec2 point, window, drawable, pixels;
  };
  // The half is added before scaling: at scale 2, (10 + 0.5) * 2 = 21, and the far corner's row
  // gives 1688 - 843.5 * 2 = 1.
  const Case cases[] = {
      {{10, 20}, {540, 960}, {540, 960}, {10.5f, 960 - 20.5f}},
      {{10, 20}, {390, 844}, {780, 1688}, {21, 1688 - 41}},        // display scale 2
      {{0, 0}, {1280, 720}, {1920, 1080}, {0.75f, 1080 - 0.75f}},  // 1.5
      {{389, 843}, {390, 844}, {780, 1688}, {779, 1}},             // the far corner
  };
  for (const Case& c : cases) {
    const Vec2 p = WindowPointToPixels(c.point, c.window, c.drawable);
    EXPECT_FLOAT_EQ(p.x, c.pixels.x) << c.window.x << " -> " << c.drawable.x;
    EXPECT_FLOAT_EQ(p.y, c.pixels.y) << c.window.x << " -> " << c.drawable.x;
  }
}

TEST_F(InputTest, OtherButtonsAndTouchMadeMouseClicksAreNotTouches) {
  backend_->PollInput();
  Push(Mouse(SDL_BUTTON_RIGHT, 10, 20));
  Push(Mouse(SDL_BUTTON_MIDDLE, 10, 20));
  Push(Mouse(SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID));  // the finger already counted
  EXPECT_TRUE(backend_->PollInput().pointerDowns.empty());
}

TEST_F(InputTest, OneFingerPlaysAnotherPutDownWhileOneIsDownDoesNot) {
  backend_->PollInput();
  Push(Finger(SDL_FINGERDOWN, 1, 0.25f));
  Push(Finger(SDL_FINGERDOWN, 2, 0.75f));
  InputEvents in = backend_->PollInput();
  ASSERT_EQ(in.pointerDowns.size(), 1u);
  EXPECT_FLOAT_EQ(in.pointerDowns[0].x, 540 * 0.25f);
  // The first finger lifts while the second stays: a third is still not a tap.
  Push(Finger(SDL_FINGERUP, 1));
  Push(Finger(SDL_FINGERDOWN, 3));
  EXPECT_TRUE(backend_->PollInput().pointerDowns.empty());
  // Both lift and the fourth lands within one poll, so events must be taken in queue order for it
  // to count.
  Push(Finger(SDL_FINGERUP, 2));
  Push(Finger(SDL_FINGERUP, 3));
  Push(Finger(SDL_FINGERDOWN, 4, 0.5f));
  in = backend_->PollInput();
  ASSERT_EQ(in.pointerDowns.size(), 1u);
  EXPECT_FLOAT_EQ(in.pointerDowns[0].x, 540 * 0.5f);
}

TEST_F(InputTest, EscapeAndTheBackKeyAreTheBackKey) {
  backend_->PollInput();
  struct Case {
    SDL_Event event;
    bool back;
  };
  const Case cases[] = {
      {Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), true},
      {Key(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK), true},
      {Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1), false},  // held down: once is enough
      {Key(SDLK_SPACE, SDL_SCANCODE_SPACE), false},
  };
  for (const Case& c : cases) {
    // One poll for each case: the repeated Escape after a real back also shows that the flag does
    // not carry over.
    Push(c.event);
    EXPECT_EQ(backend_->PollInput().backKey, c.back) << c.event.key.keysym.sym;
  }
}

TEST_F(InputTest, ClosingTheWindowQuitsAndFocusPausesAndResumes) {
  backend_->PollInput();
  Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  InputEvents in = backend_->PollInput();
  EXPECT_TRUE(in.paused);
  EXPECT_FALSE(in.resumed);
  Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  in = backend_->PollInput();
  EXPECT_TRUE(in.resumed);
  EXPECT_FALSE(in.paused);
  // The window's close event and SDL_QUIT are each enough to ask for the end.
  Push(Window(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(backend_->PollInput().quitRequested);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_TRUE(backend_->PollInput().quitRequested);
}

TEST_F(InputTest, TheScreenIsTheWindowInPixels) {
  EXPECT_EQ(backend_->ScreenSize(), (Vec2{540, 960}));
  EXPECT_EQ(backend_->SafeArea(), (Rect{0, 0, 540, 960}));
  EXPECT_EQ(app_->ScreenSize(), backend_->ScreenSize());
}

TEST_F(InputTest, LanguageIsTheFirstPreferredLanguageCode) {
  struct Case {
    const char* lang;
    const char* language;
    const char* code;
  };
  // The language is the part before the underscore or the dot; with none left to try, the answer
  // is en.
  const Case cases[] = {
      {"ja_JP.UTF-8", "", "ja"}, {"en_GB.UTF-8", "", "en"},
      {"C", "ja_JP", "ja"},  // "C" is no language: the next one counts
      {"C", "", "en"},           {"C.UTF-8", "", "en"},
  };
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    // LC_ALL outranks LANG in a locale lookup, so both are set and the machine's own value cannot
    // decide.
    setenv("LC_ALL", c.lang, 1);
    setenv("LANGUAGE", c.language, 1);
    EXPECT_EQ(backend_->SystemLanguage(), c.code) << c.lang << " / " << c.language;
  }
}

TEST_F(InputTest, AClickInTheWindowPressesTheButtonUnderIt) {
  int pressed = 0;
  Run([&pressed](Scene& s) {
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Fill();
    Object& b = s.CreateWidget("buttonRetry", canvas);
    b.GetComponent<RectTransform>()->Set({0.5f, 0}, {0, 200},
                                         {540, 140});  // bottom centre: 540 x 140 canvas units
    b.AddComponent<Image>().sprite = Sprite::RoundedRect;
    b.AddComponent<Button>().AddListener([&pressed] { ++pressed; });
  });
  // The button's centre is 200 canvas units (100 pixels) above the bottom of the window;
  // SDL counts window rows from the top.
  Push(Mouse(SDL_BUTTON_LEFT, 270, 960 - 100));
  Frames();
  EXPECT_EQ(pressed, 1);
  // 200 pixels up is 400 canvas units, past the button's upper edge at 200 + 70 = 270.
  Push(Mouse(SDL_BUTTON_LEFT, 270, 960 - 200));  // above it
  Frames();
  EXPECT_EQ(pressed, 1);
}

TEST_F(InputTest, AResizedWindowDrawsAtItsNewSize) {
  SDL_SetWindowSize(backend_->window(), 800, 600);
  backend_->PollInput();
  EXPECT_EQ(backend_->ScreenSize(), (Vec2{800, 600}));
  const Picture pic = Run([](Scene& s) {
    Object& cam = s.Create("Main Camera");
    cam.transform.localPosition = {0, 10, 0};
    cam.transform.localEuler = {90, 0, 0};
    cam.AddComponent<Camera>();
    Object& t = s.Create("Tile");
    auto& mr = t.AddComponent<MeshRenderer>();
    mr.material = Material::Tile;
    mr.colour = {0, 1, 1, 1};
  });
  ASSERT_EQ(pic.width, 800);
  ASSERT_EQ(pic.height, 600);
  // The sample point comes from the app's own projection, so it follows the new size; the
  // dereference needs the point to be in view.
  const Rgb c = pic.At(*app_->WorldToScreen({0, 0.5f, 0}));
  // The tile is cyan, so green and blue must stand clear of red; comparing channels leaves room
  // for shading.
  EXPECT_TRUE(c.g > c.r + 90 && c.b > c.r + 90) << pic.Save("resized");
}

TEST(SdlStart, NoVideoDeviceIsAnErrorThatSaysWhatIsMissing) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  try {
    SdlBackend backend(TestOptions());
    // Reached only when the constructor throws nothing.
    ADD_FAILURE() << "a window opened without a video driver";
  } catch (const SdlStartError& e) {
    EXPECT_NE(std::string(e.what()).find("display"), std::string::npos) << e.what();
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace
}  // namespace pk::test

namespace pk::test {
namespace {

TEST(SdlPacing, PresentKeepsToTheFrameRateTarget) {
  // The last 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  SdlOptions options = TestOptions();
  options.pace = true;
  SdlBackend backend(options);
  KeepGlDriversLoaded();
  App app(backend);
  app.RegisterScene("Empty", [](Scene&) {});
  app.Boot("Empty");
  backend.SetTargetFrameRate(60);
  // One frame goes before the clock starts, so that first-frame work is not timed.
  app.RunFrame(1.0f / 60.0f);
  const double start = backend.MonotonicSeconds();
  // Twenty frames have to last at least 19 intervals, about 0.317 s, since the first may be shown
  // at once.
  for (int i = 0; i < 20; ++i) app.RunFrame(1.0f / 60.0f);
  // Never faster than the target (slower is the machine's business, not the game's).
  EXPECT_GE(backend.MonotonicSeconds() - start, 19.0 / 60.0);
}

}  // namespace
}  // namespace pk::test
