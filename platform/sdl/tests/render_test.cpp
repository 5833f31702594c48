/*
 * Builds small scenes in code, renders them offscreen and judges the result by the pixels read
 * back. A scene builder returns a function that fills a Scene; Run boots it and hands back a
 * Picture, and the tests then ask the app where a world point lands on the screen to know which
 * pixels to look at. Projection therefore comes after Run, against the same app_. A test that
 * needs pictures of several scenes puts a new App on the same backend before each further Run.
 * Others edit the scene or its FrameView in place and draw again, to check the text cache, the
 * fade and partial redraws.
 */
#include <epoxy/gl.h>

#include <array>
#include <queue>

#include "core/face.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/tests/render_fixture.hpp"
#include "platform/sdl/text_renderer.hpp"
#include "platform/widgets.hpp"

namespace pk::test {
namespace {

constexpr Colour NAVY{0.106f, 0.133f, 0.2f, 1};
constexpr float TILE_TOP = 0.56f;  // tiles as tall as the match builds them

// The colour tests compare channels with each other rather than with fixed values, so shading may
// darken a tile: (20, 180, 190) is cyan, while white fails because its channels do not differ.
bool IsCyan(Rgb c) { return c.g > c.r + 90 && c.b > c.r + 90; }
bool IsMagenta(Rgb c) { return c.r > c.g + 90 && c.b > c.g + 90; }
// The floor on the sum keeps out black, and also the -999 pixel that Picture gives for a point
// outside the frame. Blue is allowed to stray further from green than red is.
bool IsNeutral(Rgb c) {
  return std::abs(c.r - c.g) < 30 && std::abs(c.b - c.g) < 45 && c.Sum() > 60;
}

// A pitch of 90 points the camera straight down from `at`, and `roll` then turns the picture about
// the line of sight.
void AddCamera(Scene& s, Vec3 at, float roll) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = at;
  cam.transform.localEuler = {90, 0, roll};
  auto& c = cam.AddComponent<Camera>();
  c.fieldOfView = 60;
  c.background = NAVY;
  Object& light = s.Create("Directional Light");
  light.transform.localEuler = {60, -25, 0};
  light.AddComponent<Light>();
}

// The board as the match builds it, with (0, 0) cyan and (3, 1) magenta.
std::function<void(Scene&)> Board(float roll) {
  // The roll is captured by value because the builder runs later, at boot, when the call to Board
  // has already returned.
  return [roll](Scene& s) {
    AddCamera(s, {0, 10, 0}, roll);
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) {
        Object& t = s.Create("Tile");
        // Columns and rows 0 to 4 become x and z from -2 to 2, which puts the middle tile at the
        // origin, under the camera. TileOnScreen repeats this mapping, so the two must change
        // together.
        t.transform.localPosition = {static_cast<float>(x - 2), 0, static_cast<float>(y - 2)};
        // Centred on y = 0 and 1.12 high, the tile has its top at TILE_TOP, the height
        // TileOnScreen projects.
        t.transform.localScale = {0.92f, 2 * TILE_TOP, 0.92f};
        auto& mr = t.AddComponent<MeshRenderer>();
        mr.material = Material::Tile;
        mr.colour = x == 0 && y == 0   ? Colour{0, 1, 1, 1}
                    : x == 3 && y == 1 ? Colour{1, 0, 1, 1}
                                       : Colour{0, 0, 0, 1};
      }
  };
}

// Projects the centre of a tile's top. A point that does not project is recorded as a failure and
// becomes (0, 0), so the test goes on without reading an empty optional.
Vec2 TileOnScreen(const App& app, int x, int y) {
  auto p = app.WorldToScreen({static_cast<float>(x - 2), TILE_TOP, static_cast<float>(y - 2)});
  EXPECT_TRUE(p.has_value());
  return p.value_or(Vec2{});
}

TEST_F(RenderTest, DrawsThroughTheKindOfContextAskedFor) {
  // The GL query needs a current context, which the backend made in SetUp provides. TestOptions
  // reads the environment again and so gives the same choice of context that SetUp used.
  EXPECT_EQ(epoxy_is_desktop_gl() != 0, !TestOptions().gles) << glGetString(GL_VERSION);
}

TEST_F(RenderTest, HighlightedTilesShowTheirRangeColourWhereTheyProject) {
  const Picture pic = Run(Board(0));
  const Rgb cyan = pic.At(TileOnScreen(*app_, 0, 0));
  const Rgb magenta = pic.At(TileOnScreen(*app_, 3, 1));
  const Rgb plain = pic.At(TileOnScreen(*app_, 4, 4));
  EXPECT_TRUE(IsCyan(cyan)) << cyan.r << "," << cyan.g << "," << cyan.b << " "
                            << pic.Save("tile_cyan");
  EXPECT_TRUE(IsMagenta(magenta)) << magenta.r << "," << magenta.g << "," << magenta.b;
  EXPECT_TRUE(IsNeutral(plain)) << plain.r << "," << plain.g << "," << plain.b;
  // White's home row is at the bottom, and column 0 on the left.
  const Vec2 p = TileOnScreen(*app_, 0, 0);
  EXPECT_LT(p.x, pic.Mid().x);
  EXPECT_LT(p.y, pic.Mid().y);
}

TEST_F(RenderTest, CameraRolledHalfATurnShowsTheBoardTurned) {
  const Picture upright = Run(Board(0));
  const Vec2 before = TileOnScreen(*app_, 0, 0);
  // Run registers its scene under the same name each time, so the second board gets an App of its
  // own. The new App is built before the assignment destroys the old one.
  app_ = std::make_unique<App>(*backend_);
  const Picture turned = Run(Board(180));
  const Vec2 after = TileOnScreen(*app_, 0, 0);

  // Half a turn about the middle sends x to width - x: on a 540 pixel wide frame, a tile at 100
  // must turn up at 440, give or take 2.
  EXPECT_NEAR(after.x, turned.Size().x - before.x, 2.0f);
  EXPECT_NEAR(after.y, turned.Size().y - before.y, 2.0f);
  EXPECT_TRUE(IsCyan(turned.At(after))) << turned.Save("tile_turned");
  // The old place now shows the opposite corner, tile (4, 4), which is black.
  EXPECT_FALSE(IsCyan(turned.At(before)));

  // The whole picture is the upright one turned by half a turn.
  int same = 0, total = 0;
  // Samples one pixel in each 16 by 16 block. A 540 by 960 frame gives 34 * 60 = 2040 samples, of
  // which more than 1978 must agree; the slack is for edges that do not land on the same pixels
  // after the turn.
  for (int y = 8; y < upright.height; y += 16)
    for (int x = 8; x < upright.width; x += 16) {
      ++total;
      if (Distance(upright.Pixel(x, y),
                   turned.Pixel(upright.width - 1 - x, upright.height - 1 - y)) <= 12)
        ++same;
    }
  EXPECT_GT(same, total * 97 / 100)
      << upright.Save("board_upright") << " " << turned.Save("board_turned");
}

// A die alone under a close camera, lying with `value` up.
std::function<void(Scene&)> OneDie(Material material, int value) {
  // FaceOrientation supplies the angles that bring `value` to the top, so the tests using this
  // builder also depend on that function being right.
  return [material, value](Scene& s) {
    AddCamera(s, {0, 5, 0}, 0);
    Object& d = s.Create("Dice");
    d.transform.localPosition = {0, 0.95f, 0};
    d.transform.localEuler = FaceOrientation(value);
    auto& mr = d.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Die;
    mr.material = material;
  };
}

// OneDie puts the centre at 0.95, and half a unit edge adds 0.5. This holds only for a die at
// scale 1.
constexpr float DIE_TOP = 1.45f;

// Counts the separate marks (pips) on the die's top face: pixels far from the face colour,
// grouped by 4-neighbourhood, ignoring specks.
int CountMarks(const App& app, const Picture& pic) {
  // The corners stop at 0.4 while the face reaches 0.5, which keeps the die's rim and its
  // surroundings out of the count.
  const Vec2 a = *app.WorldToScreen({-0.4f, DIE_TOP, -0.4f});
  const Vec2 b = *app.WorldToScreen({0.4f, DIE_TOP, 0.4f});
  const int x0 = static_cast<int>(std::min(a.x, b.x)), x1 = static_cast<int>(std::max(a.x, b.x));
  // Screen points count upwards and picture rows downwards, so the larger screen y gives the first
  // row.
  const int y0 = pic.height - 1 - static_cast<int>(std::max(a.y, b.y));
  const int y1 = pic.height - 1 - static_cast<int>(std::min(a.y, b.y));
  // Every other pixel is measured against this one, so it must fall on bare face. It is taken
  // close to the edge, half way along it; on a pip, ink and body would change places.
  const Rgb body = pic.At(*app.WorldToScreen({0.38f, DIE_TOP, 0.0f}));
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // 0 is bare face, 1 is ink not yet visited, and 2 is ink already given to a mark.
  std::vector<int> ink(static_cast<std::size_t>(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ink[static_cast<std::size_t>(y * w + x)] =
          Distance(pic.Pixel(x0 + x, y0 + y), body) > 150 ? 1 : 0;
  int marks = 0;
  // Each unvisited ink pixel starts a flood fill that consumes its whole mark, so a mark is met
  // once however many pixels it has.
  for (int start = 0; start < w * h; ++start) {
    if (ink[static_cast<std::size_t>(start)] != 1) continue;
    int size = 0;
    std::queue<int> q;
    q.push(start);
    // Pixels are marked when queued, not when taken out. Otherwise one reached from two neighbours
    // would be queued twice and inflate the size.
    ink[static_cast<std::size_t>(start)] = 2;
    while (!q.empty()) {
      const int i = q.front();
      q.pop();
      ++size;
      const int x = i % w, y = i / w;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        // Checked before the index is formed, since a column of w would wrap round to the start of
        // the next row and join marks at opposite edges.
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        auto& v = ink[static_cast<std::size_t>(n[1] * w + n[0])];
        if (v == 1) {
          v = 2;
          q.push(n[1] * w + n[0]);
        }
      }
    }
    // A group of 29 pixels or fewer is a speck and does not count as a pip.
    if (size >= 30) ++marks;
  }
  return marks;
}

class DieFaceTest : public RenderTest,
                    public ::testing::WithParamInterface<std::tuple<Material, int>> {};

TEST_P(DieFaceTest, TheFaceReadAsUpIsTheOneOnTop) {
  const auto [material, value] = GetParam();
  // FaceOrientation and FaceValue must agree first; if they did not, a wrong pip count would say
  // nothing about the drawing, so the test stops here.
  ASSERT_EQ(FaceValue(FaceOrientation(value)), value);
  const Picture pic = Run(OneDie(material, value));
  EXPECT_EQ(CountMarks(*app_, pic), value) << pic.Save(
      "die_" + std::to_string(static_cast<int>(material)) + "_" + std::to_string(value));
}

// The end of Range is exclusive, so values 1 to 6 with two materials make 12 cases, with names
// such as White3.
INSTANTIATE_TEST_SUITE_P(
    BothSides, DieFaceTest,
    ::testing::Combine(::testing::Values(Material::DotDiceWhite, Material::DotDiceBlack),
                       ::testing::Range(1, 7)),
    [](const auto& tp) {
      return std::string(std::get<0>(tp.param) == Material::DotDiceWhite ? "White" : "Black") +
             std::to_string(std::get<1>(tp.param));
    });

bool IsCrimson(Rgb c) { return c.r > c.g + 80 && c.r > c.b + 60; }

TEST_F(RenderTest, NumeralDiceMarkOnlyTheKingInCrimson) {
  for (Material m : {Material::NumberDiceWhite, Material::NumberDiceBlack})
    for (int value = 1; value <= 6; ++value) {
      app_ = std::make_unique<App>(*backend_);
      const Picture pic = Run(OneDie(m, value));
      // Looks at 31 * 31 = 961 points, two pixels apart, around the middle of the top face. More
      // than 10 crimson ones mean a crimson numeral, which leaves room for a few stray matches on
      // the other values.
      int crimson = 0;
      for (int y = -30; y <= 30; y += 2)
        for (int x = -30; x <= 30; x += 2) {
          const Vec2 c = *app_->WorldToScreen({0, DIE_TOP, 0});
          if (IsCrimson(pic.At({c.x + static_cast<float>(x), c.y + static_cast<float>(y)})))
            ++crimson;
        }
      EXPECT_EQ(crimson > 10, value == 1)
          << "value " << value << " " << pic.Save("numeral_" + std::to_string(value));
    }
}

// A numeral die lying in `orientation` under a camera rolled by `roll`, read from the screen's
// side or from the far side.
struct NumeralCase {
  Euler orientation;
  // Use 0 or 180: the test treats every value other than 0 as half a turn when it works out the
  // screen's directions.
  float roll;
  bool farSide;
};

class NumeralTest : public RenderTest, public ::testing::WithParamInterface<NumeralCase> {};

// The top face as seen, against the painted numeral turned by each quarter turn and mirrored:
// the numeral reads upright for its reader (upside down on the screen for the far side), and
// never mirrored, however the die came to lie.
TEST_P(NumeralTest, TheNumeralOnTopReadsUprightForItsReader) {
  const NumeralCase c = GetParam();
  // The expected numeral is derived from the orientation, so a case cannot name a value that
  // contradicts how its die lies.
  const int value = FaceValue(c.orientation);
  const Picture pic = Run([c](Scene& s) {
    AddCamera(s, {0, 5, 0}, c.roll);
    Object& d = s.Create("Dice");
    d.transform.localPosition = {0, 0.95f, 0};
    d.transform.localEuler = c.orientation;
    auto& mr = d.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Die;
    mr.material = Material::NumberDiceWhite;
    mr.readFromFarSide = c.farSide;
  });
  // The reference is painted afresh through the backend's own text renderer, so it has the same
  // glyphs as the die without passing through the camera.
  const auto face = PaintDieFace(Material::NumberDiceWhite, value, &backend_->text());
  auto inkOnFace = [&](float u, float v) {  // u, v in -1..1 across the picture; bottom row first
    // At u = 1 the formula gives DIE_FACE_SIZE, one past the last column; the clamp brings it back
    // inside.
    const int i =
        std::clamp(static_cast<int>((u + 1) * 0.5f * DIE_FACE_SIZE), 0, DIE_FACE_SIZE - 1);
    const int j =
        std::clamp(static_cast<int>((v + 1) * 0.5f * DIE_FACE_SIZE), 0, DIE_FACE_SIZE - 1);
    // Four bytes to a pixel, and the first alone decides: below 128 is ink, which works because
    // this material has dark numerals on a light face.
    return face[static_cast<std::size_t>((j * DIE_FACE_SIZE + i) * 4)] < 128;
  };
  // The screen's right and up in the scene, and the reader's.
  const float turn = c.roll == 0 ? 1.0f : -1.0f;
  // With the camera rolled by 180, the screen's right is the scene's -x and its up is -z, so both
  // axes change sign together.
  const Vec3 right{turn, 0, 0}, up{0, 0, turn};
  const float reader = c.farSide ? -1.0f : 1.0f;
  int upright = 0, best = 0;
  // Each pass counts how many samples of the rendered face agree with one version of the
  // reference, bare spots as well as ink. Pass 0 is the reading wanted; `best` keeps the strongest
  // of the wrong ones.
  for (int k = 0; k < 5; ++k) {  // four quarter turns, then the mirror image
    int matches = 0;
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 40; ++i) {
        const float u = -0.8f + 1.6f * static_cast<float>(i) / 39,
                    v = -0.8f + 1.6f * static_cast<float>(j) / 39;
        // u and v run to 1 at the face's edge, which lies 0.5 from the centre. The outermost
        // sample, 0.8, is therefore 0.4 out, clear of the rim.
        const Vec3 at = right * (u * 0.5f) + up * (v * 0.5f);
        const bool seen = pic.At(*app_->WorldToScreen({at.x, DIE_TOP, at.z})).Sum() < 300;
        const float ru = u * reader, rv = v * reader;  // the reader's view of the face
        // Turns the sample point instead of the picture. For the point (1, 0), pass 1 looks up (0,
        // -1), pass 2 (-1, 0) and pass 3 (0, 1); pass 4 flips only u, which is the mirror image.
        const float tu = k == 1 ? rv : k == 2 ? -ru : k == 3 ? -rv : k == 4 ? -ru : ru;
        const float tv = k == 1 ? -ru : k == 2 ? -rv : k == 3 ? ru : rv;
        matches += seen == inkOnFace(tu, tv);
      }
    if (k == 0)
      upright = matches;
    else
      best = std::max(best, matches);
  }
  const std::string name = "numeral_" + std::to_string(value) + "_" +
                           std::to_string(static_cast<int>(c.roll)) + (c.farSide ? "_far" : "");
  // Of 40 * 40 = 1600 samples, fewer than 100 may disagree. The lead of more than 80 over the best
  // wrong version then shows that the match is not owed to bare face or to a numeral that looks
  // alike when turned.
  EXPECT_GT(upright, 1500) << pic.Save(name);
  EXPECT_GT(upright, best + 80) << pic.Save(name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayUp, NumeralTest,
    ::testing::Values(NumeralCase{{0, 0, 0}, 0, false},       // 5, unturned
                      NumeralCase{{180, 0, 90}, 0, false},    // 3
                      NumeralCase{{0, 0, 270}, 0, false},     // 3 the other way round
                      NumeralCase{{0, 0, 90}, 0, false},      // 4
                      NumeralCase{{180, 0, 270}, 0, false},   // 4 (the tutorial's second column)
                      NumeralCase{{90, 0, 90}, 0, false},     // 6 lying sideways
                      NumeralCase{{180, 270, 0}, 0, false},   // 2 (the tutorial's last column)
                      NumeralCase{{180, 0, 90}, 180, false},  // black's turned view
                      NumeralCase{{0, 0, 90}, 0, true},       // the second player's die
                      NumeralCase{{90, 0, 180}, 180, true}),
    [](const auto& tp) {
      // The index keeps names apart where cases share a value, as Shows3_1 and Shows3_2 do;
      // googletest requires the names within a suite to be unique.
      const NumeralCase& c = tp.param;
      return "Shows" + std::to_string(FaceValue(c.orientation)) + (c.roll != 0 ? "Turned" : "") +
             (c.farSide ? "FarSide" : "") + "_" + std::to_string(tp.index);
    });

// One text widget in the middle of the canvas.
std::function<void(Scene&)> OneText(std::string text, float size) {
  return [text, size](Scene& s) {
    AddCamera(s, {0, 10, 0}, 0);
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Fill();
    Object& t = s.CreateWidget("text", canvas);
    // At two canvas units to the pixel on a 540 window, this is 500 by 150 pixels, which fits in
    // the 160 rows that InkPixels compares.
    t.GetComponent<RectTransform>()->sizeDelta = {1000, 300};
    auto& tx = t.AddComponent<Text>();
    tx.text = text;
    tx.fontSize = size;
  };
}

// Pixels of the middle band that differ from the empty frame.
int InkPixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = a.height / 2 - 80; y < a.height / 2 + 80; ++y)
    for (int x = 0; x < a.width; ++x)
      if (Distance(a.Pixel(x, y), b.Pixel(x, y)) > 60) ++n;
  return n;
}

TEST_F(RenderTest, JapaneseTextDrawsRealGlyphs) {
  const std::string text = "ゲームセット";
  EXPECT_TRUE(backend_->text().Covers(FontFace::Japanese, text));
  // Auto has to choose the Japanese face from the text alone, since OneText sets no font.
  EXPECT_EQ(backend_->text().Resolve(FontFace::Auto, text), FontFace::Japanese);

  const Picture empty = Run(OneText("", 100));
  app_ = std::make_unique<App>(*backend_);
  const Picture ja = Run(OneText(text, 100));
  EXPECT_GT(InkPixels(ja, empty), 1500) << ja.Save("text_japanese");

  // Missing glyphs would all draw the same box: two different kana must differ.
  app_ = std::make_unique<App>(*backend_);
  const Picture a = Run(OneText("あ", 200));
  app_ = std::make_unique<App>(*backend_);
  const Picture i = Run(OneText("い", 200));
  EXPECT_GT(InkPixels(a, i), 400) << a.Save("text_a") << " " << i.Save("text_i");
}

// A text that changes every frame (a counter, a name being typed) makes a new texture each
// frame; the cache must keep to its byte budget rather than hold seconds of them.
TEST_F(RenderTest, TextCacheKeepsToItsBudgetWhenTextsChangeEveryFrame) {
  Run(OneText("0", 240));
  FrameView view = CurrentView();
  // Points into view.widgets, so the view must keep its widget list unchanged while the loop
  // rewrites the text through it.
  WidgetDraw* text = nullptr;
  for (WidgetDraw& w : view.widgets)
    if (w.kind == WidgetKind::Text) text = &w;
  ASSERT_NE(text, nullptr);
  Renderer& renderer = backend_->renderer();
  std::size_t most = 0;
  for (int i = 0; i < 240; ++i) {
    text->text = std::to_string(i) + "\n" + std::to_string(i * 7) + "\n" + std::to_string(i * 13);
    backend_->Draw(view);
    // Drawing directly skips the present, so the test itself tells the renderer that the frame is
    // over.
    renderer.FrameSubmitted();
    most = std::max(most, renderer.CachedTextBytes());
  }
  EXPECT_GT(most, Renderer::TextCacheBudget() / 2);  // the strings were big enough to matter
  EXPECT_LE(most, Renderer::TextCacheBudget());
  // 240 different strings were drawn, so holding fewer than that shows that old ones were dropped.
  EXPECT_LT(renderer.CachedTexts(), 240u);
}

TEST_F(RenderTest, FadeCoversTheWholeScreen) {
  Run([](Scene& s) {
    Board(0)(s);
    OneText("RETRY", 80)(s);
  });
  FrameView view = CurrentView();
  view.fade = {0, 0, 0, 1};
  const Picture covered = DrawView(view);
  int uncovered = 0;
  // A sum of up to 3 still passes as black, which allows a rounding step of one in each channel.
  for (int y = 0; y < covered.height; y += 3)
    for (int x = 0; x < covered.width; x += 3)
      if (covered.Pixel(x, y).Sum() > 3) ++uncovered;
  EXPECT_EQ(uncovered, 0) << covered.Save("fade_black");

  view.fade = {1, 1, 1, 0.5f};
  const Picture half = DrawView(view);
  // The same view without its fade is the reference, so the fade is the one difference between the
  // two pictures. Where green is 41 here, half white over it must give (41 + 255) / 2 = 148,
  // within 3.
  view.fade = {0, 0, 0, 0};
  const Picture clear = DrawView(view);
  for (Vec2 p : {Vec2{10, 10}, Vec2{270, 480}, TileOnScreen(*app_, 0, 0)}) {
    const Rgb c = clear.At(p), h = half.At(p);
    EXPECT_NEAR(h.g, (c.g + 255) / 2, 3);
  }
}

TEST_F(RenderTest, BannerStripShowsAlongTheBottomUntilDestroyed) {
  const Picture before = Run(Board(0));
  backend_->ShowBanner(BannerPosition::Bottom);
  EXPECT_TRUE(backend_->BannerShown());
  const Picture shown = Frames();
  backend_->DestroyBanner();
  const Picture gone = Frames();
  // The strip's teal top edge, across the whole width; nothing changes above it.
  const int strip = static_cast<int>(BannerHeight(backend_->ScreenSize()));
  const int edge = shown.height - strip, above = shown.height - strip - 20;
  for (int x : {2, shown.width / 2, shown.width - 3}) {
    const Rgb c = shown.Pixel(x, edge);
    EXPECT_TRUE(c.g > c.r + 60 && c.b > c.r + 50)
        << c.r << "," << c.g << "," << c.b << " " << shown.Save("banner");
    EXPECT_LE(Distance(shown.Pixel(x, above), before.Pixel(x, above)), 2);
    EXPECT_LE(Distance(gone.Pixel(x, edge), before.Pixel(x, edge)), 2);
  }
}

// Every sprite: inked where its shape is, clear where it is not.
struct SpriteCase {
  Sprite sprite;
  bool centre;  // the middle is inked
  bool corner;  // the top-right corner of its rectangle is inked
};

std::string SpriteName(Sprite s) {
  // Indexed by the enum's value, so the order must follow Sprite, and a new sprite needs a name
  // here or the index runs past the end.
  constexpr const char* names[] = {"Rect",      "RoundedRect", "Circle",  "Ring",
                                   "ArrowLeft", "ArrowRight",  "Padlock", "Star",
                                   "Tick",      "Vignette",    "Band"};
  return names[static_cast<int>(s)];
}

class SpriteTest : public RenderTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteTest, DrawsItsShape) {
  const SpriteCase c = GetParam();
  const Picture pic = Run([c](Scene& s) {
    AddCamera(s, {0, 10, 0}, 0);
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Fill();
    Object& w = s.CreateWidget("image", canvas);
    w.GetComponent<RectTransform>()->sizeDelta = {600, 600};  // 300 pixels on a 540 window
    auto& img = w.AddComponent<Image>();
    img.sprite = c.sprite;
    img.colour = {1, 1, 1, 1};
  });
  const Vec2 mid = pic.Mid();
  const bool centre = pic.At(mid).Sum() > 500;
  // The sprite reaches 150 pixels from the middle, so 146 is just inside its corner and 170 is
  // well outside it.
  const bool corner = pic.At({mid.x + 146, mid.y + 146}).Sum() > 500;
  const bool outside = pic.At({mid.x + 170, mid.y + 170}).Sum() > 300;
  const std::string name = "sprite_" + std::to_string(static_cast<int>(c.sprite));
  EXPECT_EQ(centre, c.centre) << pic.Save(name);
  EXPECT_EQ(corner, c.corner) << pic.Save(name);
  EXPECT_FALSE(outside) << pic.Save(name);
}

INSTANTIATE_TEST_SUITE_P(AllSprites, SpriteTest,
                         ::testing::Values(SpriteCase{Sprite::Rect, true, true},
                                           SpriteCase{Sprite::RoundedRect, true, false},
                                           SpriteCase{Sprite::Circle, true, false},
                                           SpriteCase{Sprite::Ring, false, false},
                                           SpriteCase{Sprite::ArrowLeft, true, false},
                                           SpriteCase{Sprite::ArrowRight, true, false},
                                           SpriteCase{Sprite::Padlock, true, false},
                                           SpriteCase{Sprite::Star, true, false},
                                           SpriteCase{Sprite::Tick, false, false},
                                           SpriteCase{Sprite::Vignette, false, true},
                                           SpriteCase{Sprite::Band, true, false}),
                         [](const auto& tp) { return SpriteName(tp.param.sprite); });

std::function<void(Scene&)> CanvasDie(float alpha) {
  return [alpha](Scene& s) {
    AddCamera(s, {0, 10, 0}, 0);
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Fill();
    // The alpha is set on the canvas, not on the die, so the die has to take it from its parent.
    canvas.AddComponent<CanvasGroup>().alpha = alpha;
    Object& d = s.CreateWidget("animationDiceWhite", canvas);
    d.GetComponent<RectTransform>()->sizeDelta = {1, 1};
    // The rectangle is only 1 by 1; the die gets its size on the screen from this scale.
    d.transform.localScale = {400, 400, 400};
    d.transform.localEuler = {20, 35, 0};
    auto& mr = d.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Die;
    mr.material = Material::DotDiceWhite;
  };
}

TEST_F(RenderTest, ADieUnderAFadingPanelFadesAsOneSurface) {
  const Picture solid = Run(CanvasDie(1));
  app_ = std::make_unique<App>(*backend_);
  const Picture half = Run(CanvasDie(0.5f));
  app_ = std::make_unique<App>(*backend_);
  const Picture none = Run(CanvasDie(0));
  // Half way between the die and the backdrop, all over the die: no far face shows through.
  int off = 0, total = 0;
  // The grid stays close to the middle so that it lies on the die. A sample on the backdrop would
  // pass without testing anything, as all three pictures agree there.
  for (int y = -80; y <= 80; y += 8)
    for (int x = -80; x <= 80; x += 8) {
      const Vec2 p{solid.Mid().x + static_cast<float>(x), solid.Mid().y + static_cast<float>(y)};
      const Rgb a = solid.At(p), b = none.At(p), h = half.At(p);
      ++total;
      // With green at 200 on the die and 40 behind it, the half faded picture must show 120,
      // within 6. A far face blended in as well would shift that value.
      if (std::abs(h.g - (a.g + b.g) / 2) > 6) ++off;
    }
  EXPECT_EQ(off, 0) << half.Save("canvas_die_half") << " of " << total;
}

TEST_F(RenderTest, DieUnderACanvasDrawsAsASolidCube) {
  const Picture pic = Run([](Scene& s) {
    AddCamera(s, {0, 10, 0}, 0);
    Object& canvas = s.Create("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>().Fill();
    Object& d = s.CreateWidget("animationDiceWhite", canvas);
    d.GetComponent<RectTransform>()->sizeDelta = {1, 1};
    d.transform.localScale = {400, 400, 400};
    d.transform.localEuler = {20, 35, 0};
    auto& mr = d.AddComponent<MeshRenderer>();
    mr.mesh = MeshKind::Die;
    mr.material = Material::DotDiceWhite;
  });
  // Ivory body in the middle of the screen, three faces in three different shades.
  const Vec2 mid = pic.Mid();
  // 31 * 31 = 961 points are looked at, and more than 400 must be bright; the rest is left for
  // pips and for the faces turned from the light.
  int bright = 0;
  for (int y = -90; y <= 90; y += 6)
    for (int x = -90; x <= 90; x += 6)
      if (pic.At({mid.x + static_cast<float>(x), mid.y + static_cast<float>(y)}).Sum() > 400)
        ++bright;
  EXPECT_GT(bright, 400) << pic.Save("canvas_die");
  EXPECT_LT(pic.At({mid.x + 230, mid.y + 230}).Sum(), 200);  // nothing beyond the die
}

// The board with a die on it, and over it a canvas: a text, a button and a die of its own.
void BoardUnderACanvas(Scene& s) {
  // The names given to the objects here matter: FramesDrawnInPartAreThePicturesDrawnWhole finds
  // what it changes by them.
  Board(0)(s);
  Object& d = s.Create("Dice");
  d.transform.localPosition = {0, 0.95f, 0};
  // At this scale the die reaches 0.39 below its centre, and 0.95 - 0.39 = 0.56, so it rests
  // exactly on TILE_TOP.
  d.transform.localScale = {0.78f, 0.78f, 0.78f};
  auto& dm = d.AddComponent<MeshRenderer>();
  dm.mesh = MeshKind::Die;
  dm.material = Material::DotDiceBlack;
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  Object& t = s.CreateWidget("text", canvas);
  t.GetComponent<RectTransform>()->anchoredPosition = {0, 700};
  t.GetComponent<RectTransform>()->sizeDelta = {1000, 160};
  t.AddComponent<Text>().text = "TURN:01";
  Object& b = s.CreateWidget("button", canvas);
  b.GetComponent<RectTransform>()->anchoredPosition = {0, -700};
  b.GetComponent<RectTransform>()->sizeDelta = {500, 140};
  b.AddComponent<Image>().sprite = Sprite::RoundedRect;
  Object& cd = s.CreateWidget("canvasDie", canvas);
  cd.GetComponent<RectTransform>()->anchoredPosition = {300, 500};
  cd.GetComponent<RectTransform>()->sizeDelta = {1, 1};
  cd.transform.localScale = {200, 200, 200};
  auto& cm = cd.AddComponent<MeshRenderer>();
  cm.mesh = MeshKind::Die;
  cm.material = Material::DotDiceWhite;
}

// Any difference counts, even one step in one channel, unlike the tolerant comparisons above.
int DifferentPixels(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (Distance(a.Pixel(x, y), b.Pixel(x, y)) != 0) ++n;
  return n;
}

// Only what changed is drawn again, and the picture is the one a whole redraw makes, to the bit:
// a die moving and lifting (its shadow with it), a tile lit, a text, a fading button, a die
// turning under the canvas, the fade.
TEST_F(RenderTest, FramesDrawnInPartAreThePicturesDrawnWhole) {
  Run(BoardUnderACanvas);
  Scene& scene = app_->ActiveScene();
  Renderer& renderer = backend_->renderer();
  // Draws the changed scene over the picture the renderer remembers, then makes it forget that
  // picture and draws the same view again to compare. The pixel count is read before the second
  // draw replaces it. Each call leaves the picture of the current state behind, so the next change
  // is measured from there.
  const auto drawnInPart = [&](const std::string& change, Colour fade = {0, 0, 0, 0}) {
    // Builds the view straight from the scene without running a frame, so edits to the objects
    // show up and nothing else moves on.
    FrameView view = CurrentView();
    view.fade = fade;
    backend_->Draw(view);
    const long long shaded = renderer.LastDrawnPixels();
    const Picture part = Capture(backend_->ReadPixels());
    renderer.ForgetPicture();
    backend_->Draw(view);
    const Picture whole = Capture(backend_->ReadPixels());
    EXPECT_EQ(DifferentPixels(part, whole), 0)
        << change << ": " << part.Save("part_" + change) << " " << whole.Save("whole_" + change);
    return shaded;
  };
  const long long screen =
      static_cast<long long>(backend_->ScreenSize().x * backend_->ScreenSize().y);
  Object& die = *scene.Find("Dice");
  die.transform.localPosition = {1, 0.95f, 0};
  // An eighth of a 540 by 960 screen is 64800 pixels; the old and new places of the die and its
  // shadow must fit within that.
  EXPECT_LT(drawnInPart("die_moved"), screen / 8);
  die.transform.localPosition = {1, 2.2f, 1};
  die.transform.localEuler = {30, 20, 0};
  EXPECT_LT(drawnInPart("die_lifted"), screen / 8);
  for (Object* o : scene.Roots())
    if (o->name() == "Tile" && o->transform.localPosition.x == 2)
      o->GetComponent<MeshRenderer>()->colour = {0, 1, 1, 1};
  drawnInPart("tiles_lit");
  scene.Find("text")->GetComponent<Text>()->text = "TURN:02";
  EXPECT_LT(drawnInPart("text"), screen / 8);
  scene.Find("button")->GetComponent<Image>()->colour = {0.2f, 0.6f, 0.5f, 0.5f};
  EXPECT_LT(drawnInPart("button_fading"), screen / 8);
  scene.Find("canvasDie")->transform.localEuler = {20, 35, 10};
  EXPECT_LT(drawnInPart("canvas_die_turned"), screen / 8);
  // A fade touches every pixel, so here the count must be the whole screen.
  EXPECT_EQ(drawnInPart("half_faded", {0, 0, 0, 0.5f}), screen);
  // The default fade is clear, so this step takes the half fade away again; leftovers of it would
  // show up as differing pixels.
  drawnInPart("fade_gone");
}

TEST_F(RenderTest, AnUnchangedPictureIsNotDrawnOrShownAgain) {
  const Picture first = Run(Board(0));
  const int drawn = backend_->drawnFrames;
  const Picture again = Frames(3);
  EXPECT_EQ(backend_->drawnFrames, drawn);
  // Run has rendered a single frame, so both counters start level. Three more frames raise
  // presentedFrames by three while drawnFrames stands still.
  EXPECT_EQ(backend_->presentedFrames, drawn + 3);
  EXPECT_EQ(DifferentPixels(first, again), 0) << again.Save("unchanged");
  // One changed tile must cause exactly one more draw, which shows that the renderer was not
  // simply stuck on the old picture.
  app_->ActiveScene().Find("Tile")->GetComponent<MeshRenderer>()->colour = {1, 0, 1, 1};
  Frames();
  EXPECT_EQ(backend_->drawnFrames, drawn + 1);
}

}  // namespace
}  // namespace pk::test
