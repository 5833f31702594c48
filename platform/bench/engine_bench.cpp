// Engine cost per frame on the headless backend: a full board with ten dice in motion and a
// canvas of widgets, the size of the match scene. Reports, never gates.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/headless/headless.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"

namespace pk {
namespace {

// Builds the scene both benchmarks run on. The parts are a camera nine units up pitched 90 degrees
// to look straight down, a light, a wide ground collider, 25 tiles, ten dice and a canvas of
// widgets.
void BuildMatchSized(Scene& s) {
  Object& cam = s.Create("Main Camera");
  cam.transform.localPosition = {0, 9, 0};
  cam.transform.localEuler = {90, 0, 0};
  cam.AddComponent<Camera>();
  s.Create("Light").AddComponent<Light>();
  Object& bg = s.Create("BGCol");
  bg.transform.localScale = {100, 0.1f, 100};
  bg.AddComponent<BoxCollider>();
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) {
      Object& t = s.Create("Tile");
      // The indices 0 to 4 shift to -2 to 2, so the board is centred on the origin with one unit
      // between tile centres.
      t.transform.localPosition = {static_cast<float>(x - 2), 0, static_cast<float>(y - 2)};
      t.transform.localScale = {0.95f, 0.1f, 0.95f};
      t.AddComponent<MeshRenderer>().material = Material::Tile;
      t.AddComponent<BoxCollider>();
    }
  for (int i = 0; i < 10; ++i) {
    Object& d = s.Create(i < 5 ? "DiceWhite" : "DiceBlack");
    // i % 5 - 2 spreads each colour over the five columns: die 7 lands at x = 0, z = 2.
    d.transform.localPosition = {static_cast<float>(i % 5 - 2), 0.95f, i < 5 ? -2.0f : 2.0f};
    d.AddComponent<MeshRenderer>().mesh = MeshKind::Die;
    d.AddComponent<BoxCollider>();
    d.AddComponent<RigidBody>();
    // Endless incremental loops keep the dice turning however many iterations the benchmark
    // library runs, so late frames cost the same kind of work as early ones.
    s.Tweens().Rotate(d, {450, 0, 630}, 1.5f).SetLoops(-1, LoopType::Incremental);
  }
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  // Eight panels of eight buttons, each with a label below it, give 8 * (1 + 16) = 136 widgets
  // under the canvas.
  for (int p = 0; p < 8; ++p) {
    Object& panel = s.CreateWidget("panel", canvas);
    panel.GetComponent<RectTransform>()->Fill();
    panel.AddComponent<CanvasGroup>();
    for (int w = 0; w < 8; ++w) {
      Object& b = s.CreateWidget("button", panel);
      b.AddComponent<Image>().sprite = Sprite::RoundedRect;
      b.AddComponent<Button>();
      s.CreateWidget("label", b).AddComponent<Text>().text = "BUTTON " + std::to_string(w);
    }
  }
}

void BM_HeadlessFrame(benchmark::State& state) {
  HeadlessOptions o;
  // The argument is the view interval: 0 measures frames without any view built, 1 builds one
  // every frame, 8 every eighth.
  o.frameViewEvery = static_cast<int>(state.range(0));
  HeadlessApp h(o);
  h.app().RegisterScene("MainScene", BuildMatchSized);
  h.app().Boot("MainScene");
  for (auto _ : state) h.Step();
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(1)->Arg(8);

void BM_RaycastAll(benchmark::State& state) {
  HeadlessApp h;
  h.app().RegisterScene("MainScene", BuildMatchSized);
  h.app().Boot("MainScene");
  // Needs the booted scene's main camera, as the result is dereferenced unchecked. The point lies
  // over the tile at (0, 0, -2), in the column of the third white die.
  const Vec2 p = *h.app().WorldToScreen({0, 0.05f, -2});
  for (auto _ : state) benchmark::DoNotOptimize(h.app().RaycastAll(p));
}
BENCHMARK(BM_RaycastAll);

}  // namespace
}  // namespace pk
