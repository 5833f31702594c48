#include "platform/sdl/frame_plan.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/text_renderer.hpp"

namespace pk::test {
namespace {

constexpr float W = 540, H = 960;
const PixelRect SCREEN{0, 0, 540, 960};

// Straight down on the board from 10 above it, the scene's +z at the top of the screen, as
// the match camera looks.
CameraView LookingDown() {
  CameraView c;
  c.valid = true;
  Mat4 inverse;
  (Mat4::Translation({0, 10, 0}) * Mat4::Rotation({90, 0, 0})).Inverse(inverse);
  c.view = Mat4::Scaling({1, 1, -1}) * inverse;
  c.projection = Mat4::Perspective(60, W / H, 0.1f, 200);
  c.position = {0, 10, 0};
  return c;
}

MeshDraw Tile(float x, float z) {
  return {Mat4::Trs({x, 0, z}, {}, {0.95f, 0.2f, 0.95f}),
          MeshKind::Box,
          Material::Tile,
          {0, 0, 0, 1},
          nullptr};
}
MeshDraw Die(Vec3 at) {
  return {Mat4::Trs(at, {}, {0.8f, 0.8f, 0.8f}),
          MeshKind::Die,
          Material::DotDiceWhite,
          {1, 1, 1, 1},
          nullptr};
}
// The background plane under the board, `size` scene units a side.
MeshDraw Backdrop(float size) {
  return {Mat4::Trs({0, -1, 0}, {}, {size, 1, size}),
          MeshKind::Plane,
          Material::Background,
          {0.1f, 0.1f, 0.2f, 1},
          nullptr};
}

// An image or a text `w` x `h` pixels with its lower-left corner at (x, y), at canvas scale 1.
WidgetDraw Image(float x, float y, float w, float h, Sprite sprite = Sprite::RoundedRect,
                 float alpha = 1) {
  WidgetDraw d;
  d.kind = WidgetKind::Image;
  d.local = {-w / 2, -h / 2, w, h};
  d.toScreen = Mat4::Translation({x + w / 2, y + h / 2, 0});
  d.sprite = sprite;
  d.colour = {1, 1, 1, alpha};
  return d;
}
WidgetDraw Label(float x, float y, const std::string& text) {
  WidgetDraw d = Image(x, y, 400, 100);
  d.kind = WidgetKind::Text;
  d.text = text;
  d.fontSize = 40;
  d.alignment = TextAlign::LowerLeft;
  return d;
}

// Every text's image is 10 pixels a character wide and its size tall.
class FixedTexts final : public TextTextures {
 public:
  TextTexture Get(std::string, const std::string& text, const TextStyle& style) override {
    return {7, static_cast<int>(text.size()) * 10, style.pixelSize};
  }
};

FramePlan PlanOf(const FrameView& frame, const BannerStrip& banner = {}) {
  FixedTexts texts;
  FramePlan plan;
  plan.Plan(frame, banner, texts);
  return plan;
}

// An item as the cases name it: "die 0,3,0" for a scene mesh where it stands.
std::string Describe(const FrameItem& it) {
  std::ostringstream s;
  switch (it.kind) {
    case FrameItem::Kind::Backdrop:
      s << (it.vignette.a > 0 ? "backdrop+vignette" : "backdrop");
      break;
    case FrameItem::Kind::Fade:
      s << "fade";
      break;
    case FrameItem::Kind::Quad:
      s << (it.sprite == TEXT_SPRITE ? "text" : "quad");
      break;
    case FrameItem::Kind::CanvasMesh:
      s << "canvas mesh";
      break;
    case FrameItem::Kind::Scene:
      s << (it.material == Material::Tile         ? "tile "
            : it.material == Material::Background ? "plane "
                                                  : "die ")
        << it.matrix[3].x << ',' << it.matrix[3].y << ',' << it.matrix[3].z;
      break;
  }
  return s.str();
}

std::vector<std::string> Describe(const FramePlan& plan) {
  std::vector<std::string> out;
  for (const FrameItem& it : plan.items) out.push_back(Describe(it));
  return out;
}

struct PlanCase {
  std::string name;
  FrameView frame;
  BannerStrip banner;
  std::vector<std::string> expected;
};
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

FrameView Frame(bool camera, std::vector<MeshDraw> meshes, std::vector<WidgetDraw> widgets,
                float fade = 0) {
  FrameView f;
  f.screen = {W, H};
  if (camera) f.camera = LookingDown();
  f.meshes = std::move(meshes);
  f.widgets = std::move(widgets);
  f.fade = {0, 0, 0, fade};
  return f;
}

BannerStrip Shown() {
  BannerStrip b;
  b.shown = true;
  return b;
}

class FramePlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FramePlanTest, ListsWhatTheFrameDrawsInDrawingOrder) {
  const PlanCase& c = GetParam();
  EXPECT_EQ(Describe(PlanOf(c.frame, c.banner)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FramePlanTest,
    ::testing::Values(
        PlanCase{"Empty", Frame(false, {}, {}), {}, {"backdrop"}},
        // Given far to near; drawn near to far, so the depth test spares what lies behind.
        PlanCase{"OpaqueMeshesNearestFirst",
                 Frame(true, {Tile(0, 0), Die({0, 0.95f, 0}), Die({1, 3, 0})}, {}),
                 {},
                 {"backdrop", "die 1,3,0", "die 0,0.95,0", "tile 0,0,0"}},
        PlanCase{"APlaneFillingTheScreenTakesTheBackdropsPlace",
                 Frame(true, {Backdrop(100), Tile(0, 0)}, {}),
                 {},
                 {"tile 0,0,0", "plane 0,-1,0"}},
        PlanCase{"APlaneShortOfAnEdgeKeepsTheBackdrop",
                 Frame(true, {Backdrop(6), Tile(0, 0)}, {}),
                 {},
                 {"backdrop", "tile 0,0,0", "plane 0,-1,0"}},
        PlanCase{"AVignetteOverTheWholeScreenIsShadedWithTheBackdrop",
                 Frame(false, {}, {Image(0, 0, W, H, Sprite::Vignette), Image(10, 10, 50, 50)}),
                 {},
                 {"backdrop+vignette", "quad"}},
        PlanCase{"ASmallVignetteIsAQuadOfItsOwn",
                 Frame(false, {}, {Image(0, 0, W, H / 2, Sprite::Vignette)}),
                 {},
                 {"backdrop", "quad"}},
        PlanCase{"ClearWidgetsAndEmptyTextsAreLeftOut",
                 Frame(false, {}, {Image(10, 10, 50, 50, Sprite::Rect, 0), Label(10, 10, "")}),
                 {},
                 {"backdrop"}},
        // The strip, its edge, the house die and its pip, then the two lines of copy.
        PlanCase{"TheBannerGoesOverTheWidgetsAndUnderTheFade",
                 Frame(false, {}, {Label(10, 500, "VS CPU")}, 0.5f),
                 Shown(),
                 {"backdrop", "text", "quad", "quad", "quad", "quad", "text", "text", "fade"}},
        PlanCase{"AFadeThatCoversTheScreenIsDrawnAlone",
                 Frame(true, {Tile(0, 0)}, {Label(10, 500, "VS CPU")}, 1),
                 Shown(),
                 {"fade"}}),
    [](const auto& tp) { return tp.param.name; });

const FrameItem& Find(const FramePlan& plan, const std::string& what) {
  for (const FrameItem& it : plan.items)
    if (Describe(it) == what) return it;
  ADD_FAILURE() << "no " << what;
  return plan.items.front();
}

bool Holds(PixelRect outer, PixelRect inner) { return Intersection(outer, inner) == inner; }

// A die hops one tile over: what the next frame shades again is where it was and where it is,
// its shadow on the tiles included, and nothing else of the board.
TEST(FramePlan, AMovedDieDamagesOnlyWhereItWasAndWhereItIs) {
  std::vector<MeshDraw> board{Backdrop(100)};
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z)
      board.push_back(Tile(static_cast<float>(x), static_cast<float>(z)));
  FrameView before = Frame(true, board, {});
  before.meshes.push_back(Die({-1, 0.95f, 0}));
  before.meshes.push_back(Die({2, 0.95f, 2}));
  FrameView after = before;
  after.meshes[after.meshes.size() - 2] = Die({0, 0.95f, 0});

  const FramePlan a = PlanOf(before), b = PlanOf(after);
  const PixelRect was = Find(a, "die -1,0.95,0").bounds, is = Find(b, "die 0,0.95,0").bounds;
  FrameDamage damage;
  for (const FrameItem& it : a.items) damage.Add(it.signature, it.bounds);
  damage.Finish(540, 960, true);
  for (const FrameItem& it : b.items) damage.Add(it.signature, it.bounds);
  const std::vector<PixelRect> rects = damage.Finish(540, 960, false);
  ASSERT_FALSE(rects.empty());
  long long area = 0;
  for (const PixelRect& r : rects) {
    EXPECT_TRUE(Holds(Union(was, is), r)) << "damage past the die at " << r.x0 << ',' << r.y0;
    area += r.Area();
  }
  bool wasCovered = false, isCovered = false;
  for (const PixelRect& r : rects) wasCovered |= Holds(r, was), isCovered |= Holds(r, is);
  EXPECT_TRUE(wasCovered && isCovered);
  EXPECT_LE(area, Union(was, is).Area());
}

// The tile shader takes only the shadows that reach a tile; the die's own pixels hold its
// shadow, so that moving it shades again the tiles it darkened.
TEST(FramePlan, EachTileTakesTheShadowsThatReachItAndTheDieItsShadowsPixels) {
  const MeshDraw between = Die({0.5f, 0.95f, 0});  // over the gap between two tiles
  const FramePlan alone = PlanOf(Frame(true, {between}, {}));
  const FramePlan plan = PlanOf(Frame(true, {Tile(0, 0), Tile(1, 0), Tile(3, 3), between}, {}));
  for (const char* tile : {"tile 0,0,0", "tile 1,0,0"}) {
    const FrameItem& under = Find(plan, tile);
    ASSERT_EQ(under.shadowCount, 1u) << tile;
    const glm::vec4 shadow = plan.shadows[under.shadowFirst];  // the die's centre and half size
    EXPECT_EQ(glm::vec3(shadow), (glm::vec3{0.5f, 0.95f, 0}));
    EXPECT_NEAR(shadow.w, 0.4f, 1e-6);
  }
  EXPECT_EQ(Find(plan, "tile 3,0,3").shadowCount, 0u);
  const PixelRect withShadow = Find(plan, "die 0.5,0.95,0").bounds,
                  own = Find(alone, "die 0.5,0.95,0").bounds;
  EXPECT_TRUE(Holds(withShadow, own));
  EXPECT_GT(withShadow.Area(), own.Area());
}

// What the camera does not see touches no pixels: it is never shaded, and its coming and going
// damages nothing.
TEST(FramePlan, AMeshOutOfViewHasNoPixels) {
  const FramePlan plan = PlanOf(Frame(true, {Tile(0, 0), Die({40, 0.95f, 0})}, {}));
  EXPECT_TRUE(Find(plan, "die 40,0.95,0").bounds.Empty());
  EXPECT_EQ(Find(plan, "backdrop").bounds, SCREEN);
  FrameDamage damage;
  for (const FrameItem& it : PlanOf(Frame(true, {Tile(0, 0)}, {})).items)
    damage.Add(it.signature, it.bounds);
  damage.Finish(540, 960, true);
  for (const FrameItem& it : plan.items) damage.Add(it.signature, it.bounds);
  EXPECT_TRUE(damage.Finish(540, 960, false).empty());
}

// Text is placed by its image's size, and an upright one on whole pixels so it stays crisp.
TEST(FramePlan, ATextIsPlacedByItsImageOnWholePixels) {
  const FramePlan plan = PlanOf(Frame(false, {}, {Label(10.3f, 500.6f, "VS CPU")}));
  const FrameItem& text = plan.items.back();
  ASSERT_EQ(Describe(text), "text");
  EXPECT_EQ(text.texture, 7u);
  EXPECT_EQ(text.rect.width, 60);
  EXPECT_EQ(text.rect.height, 40);
  const glm::vec4 corner = text.matrix * glm::vec4(text.rect.x, text.rect.y, 0, 1);
  EXPECT_NEAR(corner.x, 10, 1e-3);
  EXPECT_NEAR(corner.y, 501, 1e-3);
  EXPECT_NE(text.signature,
            PlanOf(Frame(false, {}, {Label(10.3f, 500.6f, "VS PLAYER")})).items.back().signature);
}

// A new screen size, camera or light redraws the whole frame; what moves in it does not.
TEST(FramePlan, TheViewSignatureFollowsTheScreenCameraAndLightOnly) {
  const FrameView f = Frame(true, {Tile(0, 0), Die({0, 0.95f, 0})}, {Label(10, 10, "GAME!")});
  const std::uint64_t view = ViewSignature(f);
  FrameView moved = f;
  moved.meshes[1] = Die({1, 0.95f, 0});
  moved.widgets.clear();
  EXPECT_EQ(ViewSignature(moved), view);
  FrameView resized = f, turned = f, dimmed = f;
  resized.screen = {960, 540};
  turned.camera.position.x = 1;
  dimmed.light.intensity = 0.5f;
  for (const FrameView& other : {resized, turned, dimmed}) EXPECT_NE(ViewSignature(other), view);
}

}  // namespace
}  // namespace pk::test
