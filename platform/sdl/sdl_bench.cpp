// sdl-bench: what frames of the real renderer cost at 540 x 960 on SDL's offscreen driver (on
// a machine without a GPU, Mesa's llvmpipe).
//
//   BM_FullBoardFrame   a full board (25 tiles, ten dice in the four materials), a canvas of
//                       texts, buttons and marks, the banner, one die rolling in place
//   BM_TitleFrame       the title: name, five buttons, the banner and the spinning die
//   BM_StillFrame       the board with nothing moving: an unchanged picture is not drawn
//
// "cached:1" draws only what changed since the last frame (the game's way), "cached:0" every
// frame whole. The "process" runs count the CPU of every thread (llvmpipe rasterises on its
// own threads), the others the game thread's; real time includes Mesa finishing the frame.
// "pixels" is the share of the screen shaded per frame.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/face.hpp"
#include "platform/app.hpp"
#include "platform/render.hpp"
#include "platform/scene.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

void Widget(Scene& s, Object& parent, Vec2 anchor, Vec2 pos, Vec2 size, Sprite sprite, Colour c,
            const std::string& text, float fontSize) {
  Object& o = s.CreateWidget("w", parent);
  o.GetComponent<RectTransform>()->Set(anchor, pos, size);
  if (c.a > 0) {
    auto& img = o.AddComponent<Image>();
    img.sprite = sprite;
    img.colour = c;
  }
  if (!text.empty()) {
    Object& t = s.CreateWidget("Text", o);
    t.GetComponent<RectTransform>()->Fill();
    auto& tx = t.AddComponent<Text>();
    tx.text = text;
    tx.fontSize = fontSize;
  }
}

// The camera straight down on the board, and the light at these angles.
void CameraAndLight(Scene& s, Euler lightAngles) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 10, 0};
  cam.transform.localEuler = {90, 0, 0};
  cam.AddComponent<Camera>();
  Object& light = s.Create("Directional Light");
  light.transform.localEuler = lightAngles;
  light.AddComponent<Light>();
}

void BuildMatchLike(Scene& s) {
  CameraAndLight(s, {60, -25, 0});
  Object& bg = s.Create("BGCol");
  bg.transform.localPosition = {0, -1, 0};
  bg.transform.localScale = {40, 0.1f, 40};
  auto& bgr = bg.AddComponent<MeshRenderer>();
  bgr.mesh = MeshKind::Plane;
  bgr.material = Material::Background;
  bgr.colour = {0.106f, 0.133f, 0.2f, 1};
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) {
      Object& t = s.Create("Tile");
      t.transform.localPosition = {static_cast<float>(x - 2), 0, static_cast<float>(y - 2)};
      t.transform.localScale = {0.92f, 1.12f, 0.92f};
      auto& mr = t.AddComponent<MeshRenderer>();
      mr.material = Material::Tile;
      mr.colour = x == 1 && y > 0 && y < 4 ? Colour{0, 1, 1, 1} : Colour{0, 0, 0, 1};
    }
  constexpr Material mats[4] = {Material::DotDiceWhite, Material::DotDiceBlack,
                                Material::NumberDiceWhite, Material::NumberDiceBlack};
  for (int x = 0; x < 5; ++x)
    for (int side = 0; side < 2; ++side) {
      Object& d = s.Create("Dice");
      d.transform.localPosition = {static_cast<float>(x - 2), 0.95f, side == 0 ? -2.0f : 2.0f};
      d.transform.localEuler = FaceOrientation(1 + (x + side) % 6);
      d.transform.localScale = {0.78f, 0.78f, 0.78f};
      auto& mr = d.AddComponent<MeshRenderer>();
      mr.mesh = MeshKind::Die;
      mr.material = mats[(x % 2) * 2 + side];
    }
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  Object& vignette = s.CreateWidget("Vignette", canvas);
  vignette.GetComponent<RectTransform>()->Fill();
  vignette.AddComponent<Image>().sprite = Sprite::Vignette;
  const Colour teal{0.165f, 0.616f, 0.561f, 1}, none{0, 0, 0, 0};
  Widget(s, canvas, {0.5f, 1}, {0, -120}, {1000, 120}, Sprite::Rect, none, "TURN:01", 96);
  Widget(s, canvas, {0.5f, 1}, {0, -230}, {1000, 80}, Sprite::Rect, none,
         "サイコロを選んでください", 54);
  Widget(s, canvas, {0, 1}, {110, -110}, {160, 120}, Sprite::RoundedRect, teal, "TITLE", 40);
  Widget(s, canvas, {0.5f, 0.5f}, {0, 0}, {900, 220}, Sprite::Rect, none, "YOU WIN", 140);
  const char* labels[3] = {"RETRY", "NEXT LEVEL", "SHIFT TURN"};
  for (int i = 0; i < 3; ++i)
    Widget(s, canvas, {0.5f, 0.5f}, {static_cast<float>(i - 1) * 340, -200}, {320, 120},
           Sprite::RoundedRect, teal, labels[i], 44);
  constexpr Sprite marks[] = {Sprite::ArrowLeft, Sprite::Padlock, Sprite::Star, Sprite::Tick,
                              Sprite::ArrowRight};
  for (int i = 0; i < 5; ++i)
    Widget(s, canvas, {0.5f, 0}, {static_cast<float>(i - 2) * 150, 320}, {90, 90}, marks[i],
           {1, 1, 1, 1}, "", 0);
  Object& die = s.CreateWidget("animationDiceWhite", canvas);
  die.GetComponent<RectTransform>()->sizeDelta = {1, 1};
  die.transform.localScale = {120, 120, 120};
  die.transform.localEuler = {20, 35, 0};
  auto& dm = die.AddComponent<MeshRenderer>();
  dm.mesh = MeshKind::Die;
  dm.material = Material::DotDiceWhite;
}

// Rolls a die in place over and over, as a roll in the match does.
void Roll(Scene& s, Object& die) {
  Sequence roll = s.Tweens().NewSequence();
  const Vec3 at = die.transform.localPosition;
  roll.Append(s.Tweens().Jump(die.ref(), at, 1.2f, 1, 0.8f))
      .Join(s.Tweens().Rotate(die.ref(), {360, 180, 90}, 0.8f));
  roll.SetLoops(-1, LoopType::Incremental).SetLink(die.ref());
}

void BuildRollingBoard(Scene& s) {
  BuildMatchLike(s);
  if (Object* die = s.Find("Dice")) Roll(s, *die);
}

void BuildTitleLike(Scene& s) {
  CameraAndLight(s, {35, -30, 0});
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  Object& vignette = s.CreateWidget("Vignette", canvas);
  vignette.GetComponent<RectTransform>()->Fill();
  vignette.GetComponent<RectTransform>()->sizeDelta = {6000, 0};
  auto& vi = vignette.AddComponent<Image>();
  vi.sprite = Sprite::Vignette;
  vi.colour = {0, 0, 0, 0.55f};
  const Colour teal{0.165f, 0.616f, 0.561f, 1}, none{0, 0, 0, 0};
  Widget(s, canvas, {0.5f, 1}, {0, -310}, {1040, 200}, Sprite::Rect, none, "PIPKINGS", 156);
  Widget(s, canvas, {0.5f, 1}, {0, -440}, {1000, 70}, Sprite::Rect, none, "DICE ON A 5x5 BOARD",
         44);
  const char* labels[5] = {"VS CPU", "VS PLAYER", "TUTORIAL", "CONFIG", "EXIT"};
  for (int i = 0; i < 5; ++i)
    Widget(s, canvas, {0.5f, 0.5f}, {0, -40.0f - 160.0f * static_cast<float>(i)}, {660, 140},
           Sprite::RoundedRect, teal, labels[i], 64);
  Object& die = s.CreateWidget("animationDiceWhite", canvas);
  die.GetComponent<RectTransform>()->anchoredPosition = {0, 270};
  die.GetComponent<RectTransform>()->sizeDelta = {1, 1};
  die.transform.localScale = {210, 210, 210};
  auto& dm = die.AddComponent<MeshRenderer>();
  dm.mesh = MeshKind::Die;
  dm.material = Material::DotDiceWhite;
  s.Tweens()
      .Rotate(die.ref(), {45, 405, 45}, 3)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Incremental);
}

struct Rig {
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<App> app;
  Rig(void (*build)(Scene&), bool cached) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlOptions o;
    o.pace = false;
    o.audio = false;
    o.fitToDisplay = false;
    o.saveFolder = std::filesystem::temp_directory_path() / "pipkings-sdl-bench";
    backend = std::make_unique<SdlBackend>(o);
    backend->renderer().SetRedraw(cached ? Renderer::Redraw::Changes : Renderer::Redraw::Whole);
    app = std::make_unique<App>(*backend);
    app->RegisterScene("Bench", build);
    app->Boot("Bench");
    backend->ShowBanner(BannerPosition::Bottom);
    for (int i = 0; i < 5; ++i) app->RunFrame(1.0f / 60.0f);  // text textures and programs made
  }
};

void Frames(benchmark::State& state, void (*build)(Scene&)) {
  Rig rig(build, state.range(0) != 0);
  double pixels = 0;
  for (auto _ : state) {
    rig.app->RunFrame(1.0f / 60.0f);
    glFinish();
    pixels += static_cast<double>(rig.backend->renderer().LastDrawnPixels());
  }
  const Vec2 screen = rig.backend->ScreenSize();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels"] = pixels / std::max<double>(1, static_cast<double>(state.iterations())) /
                             static_cast<double>(screen.x * screen.y);
}

void BM_FullBoardFrame(benchmark::State& state) { Frames(state, BuildRollingBoard); }
void BM_TitleFrame(benchmark::State& state) { Frames(state, BuildTitleLike); }
void BM_StillFrame(benchmark::State& state) { Frames(state, BuildMatchLike); }

// Each as the game draws (cached:1) and drawn whole every frame (cached:0).
void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)
      ->ArgName("cached")
      ->Arg(1)
      ->Arg(0)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark((std::string(name) + "/process").c_str(), fn)
      ->ArgName("cached")
      ->Arg(1)
      ->Arg(0)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

}  // namespace
}  // namespace pk

int main(int argc, char** argv) {
  pk::Register("BM_FullBoardFrame", pk::BM_FullBoardFrame);
  pk::Register("BM_TitleFrame", pk::BM_TitleFrame);
  pk::Register("BM_StillFrame", pk::BM_StillFrame);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
