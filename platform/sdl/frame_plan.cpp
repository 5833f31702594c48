/*
 * Turns a FrameView into a flat list of items, each with cautious pixel bounds and a signature,
 * for the renderer to draw and FrameDamage to compare. Plan builds a Planner over the plan's own
 * vectors, and its steps append to them: scene, widgets, banner, then fade. That is the painting
 * order, and folding a vignette depends on it too, as it looks at the last item listed. A change
 * in pixels must show in some item's signature or bounds, or the old picture would stay on screen.
 */
#include "platform/sdl/frame_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numeric>
#include <optional>

#include "platform/backend.hpp"
#include "platform/sdl/die_faces.hpp"
#include "platform/sdl/text_renderer.hpp"

namespace pk {
namespace {

constexpr Colour NAVY{0x1B / 255.0f, 0x22 / 255.0f, 0x33 / 255.0f, 1};

// make_mat4 reads sixteen floats column by column, so m.m must be stored that way; PlanScene takes
// a position from column 3.
glm::mat4 ToGlm(const Mat4& m) { return glm::make_mat4(m.m); }

// A die's soft shadow on the tiles: its centre and half size.
struct Caster {
  // World centre in xyz, half the edge length in w.
  glm::vec4 shadow;
  // Counted from the scene's first item, to index `bounds` in PlanScene.
  std::size_t item;
};

// The shadow's reach on a surface at height `y` (as the tile shader fades it out).
float ShadowReach(const glm::vec4& s, float y) {
  // Height of the die's underside above the surface, never below zero. A die centred at 1.0 with
  // half size 0.5 over y = 0 gives h = 0.5 and a reach of 0.4 + 0.12 + 0.175 = 0.695.
  const float h = std::max(s.y - s.w - y, 0.0f);
  return s.w * 0.8f + 0.12f + 0.35f * h;
}

// Names the image in the texture cache and stands for it in the signature, so a style value that
// alters the image must be in it. Spacing counts in hundredths: 1.2 gives 120, and 1.004 shares a
// key with 1.
std::string TextKey(const std::string& s, const TextStyle& style) {
  std::string key = s;
  key += '\x1f';
  key += std::to_string(static_cast<int>(style.face)) + ',' + (style.bold ? "b" : "r") + ',' +
         std::to_string(style.pixelSize) + ',' + std::to_string(style.wrapWidth) + ',' +
         std::to_string(static_cast<int>(style.align)) + ',' +
         std::to_string(static_cast<int>(std::lround(style.lineSpacing * 100)));
  return key;
}

// One frame's planning, at its screen size: fills the plan's items and shadows.
struct Planner {
  FramePlan& plan;
  std::vector<FrameItem>& items;
  std::vector<glm::vec4>& shadows;
  TextTextures& texts;
  Vec2 size;

  PixelRect Bounds(const BoundsBuilder& b) const {
    return b.Finish(static_cast<int>(size.x), static_cast<int>(size.y));
  }
  PixelRect Screen() const { return {0, 0, static_cast<int>(size.x), static_cast<int>(size.y)}; }

  static void AddWholeScreen(BoundsBuilder& b) {
    // Two points far off screen: the clip in Finish leaves just the screen, and further points
    // cannot shrink it.
    b.Add(-1e9f, -1e9f);
    b.Add(1e9f, 1e9f);
  }

  // Where a point in clip space lands in screen pixels; nothing when it is behind the camera.
  std::optional<glm::vec2> ToPixels(const glm::vec4& c) const {
    // In a perspective view w is zero at the eye and negative behind it, where the division would
    // mirror the point.
    if (c.w < 1e-4f) return std::nullopt;
    // From -1..1 to 0..size: x / w = 0.5 on a screen 540 wide is 0.75 * 540 = 405.
    return glm::vec2((c.x / c.w * 0.5f + 0.5f) * size.x, (c.y / c.w * 0.5f + 0.5f) * size.y);
  }

  // The point in clip space `c`, or the whole screen when it is behind the camera.
  void AddClipPoint(BoundsBuilder& b, const glm::vec4& c) const {
    // One corner behind the camera claims the whole screen: bounds too large cost shading, bounds
    // too small leave stale pixels.
    if (const std::optional<glm::vec2> p = ToPixels(c))
      b.Add(p->x, p->y);
    else
      AddWholeScreen(b);
  }

  // A corner of the unit cube (or of the unit plane, at y = 0) the meshes are built in.
  static glm::vec4 UnitCorner(MeshKind kind, int i) {
    // Bits 0, 1 and 2 of i choose the side in x, y and z: 5 is (0.5, -0.5, 0.5). A plane ignores
    // bit 1, so eight steps visit its four corners twice.
    const float y = kind == MeshKind::Plane ? 0.0f : (i & 2 ? 0.5f : -0.5f);
    return {i & 1 ? 0.5f : -0.5f, y, i & 4 ? 0.5f : -0.5f, 1};
  }

  // Whether a backdrop plane fills the whole screen, so nothing need be drawn under it.
  bool CoversScreen(const glm::mat4& clip) const {
    std::array<glm::vec2, 4> q;
    // Listed round the rim, so that neighbours in q share an edge.
    constexpr float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
      const std::optional<glm::vec2> p =
          ToPixels(clip * glm::vec4(corner[i][0], 0, corner[i][1], 1));
      // The cautious answer: at worst a backdrop is drawn that was not needed.
      if (!p) return false;
      q[static_cast<std::size_t>(i)] = *p;
    }
    // Every screen corner on the inner side of every edge, with a pixel to spare.
    float turn = 0;
    for (int i = 0; i < 4; ++i) {
      const glm::vec2 a = q[static_cast<std::size_t>(i)],
                      b = q[static_cast<std::size_t>((i + 1) % 4)];
      for (const glm::vec2 p : {glm::vec2(-1, -1), glm::vec2(size.x + 1, -1),
                                glm::vec2(-1, size.y + 1), glm::vec2(size.x + 1, size.y + 1)}) {
        const float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // The first side found sets the sign the rest must share, so either winding works. A plane
        // seen edge-on gives zero and fails.
        if (turn == 0) turn = side > 0 ? 1.0f : -1.0f;
        if (side * turn <= 0) return false;
      }
    }
    return true;
  }

  // Kind and bounds are hashed here, so the bounds must be final and the caller must have added
  // the rest first.
  void AddItem(FrameItem it, Signature& sig) {
    it.signature = sig.Add(it.kind).Add(it.bounds).Value();
    items.push_back(std::move(it));
  }

  // A backdrop or the fade: one colour over the whole screen.
  void AddScreenItem(FrameItem::Kind kind, Colour colour) {
    FrameItem it{kind};
    it.colour = colour;
    it.bounds = Screen();
    Signature sig;
    AddItem(std::move(it), sig.Add(colour));
  }

  // A vignette image straight over the backdrop and over the whole screen is shaded in the
  // backdrop's pass: one pass over the screen instead of two, the second one blended.
  bool FoldIntoBackdrop(const glm::mat4& toScreen, const Rect& r, Colour c) {
    // Anything listed after the backdrop would lie under the vignette, so the backdrop must still
    // be last. With scene meshes it never is, and a second vignette becomes a plain quad.
    if (items.empty() || items.back().kind != FrameItem::Kind::Backdrop ||
        items.back().vignette.a > 0)
      return false;
    // Pixel to local, then the rectangle's centre to the origin. With an identity toScreen and a
    // 540 x 960 rectangle at 0, pixel centre (0.5, 0.5) becomes (-269.5, -479.5), inside 270 and
    // 480.
    const glm::mat4 fromScreen =
        glm::translate(glm::mat4(1.0f),
                       glm::vec3(-r.x - r.width * 0.5f, -r.y - r.height * 0.5f, 0)) *
        glm::inverse(toScreen);
    // Centres of the four corner pixels; a rectangle is convex, so when it holds these it holds
    // every pixel between them.
    for (const glm::vec2 corner :
         {glm::vec2(0.5f, 0.5f), glm::vec2(size.x - 0.5f, 0.5f), glm::vec2(0.5f, size.y - 0.5f),
          glm::vec2(size.x - 0.5f, size.y - 0.5f)}) {
      const glm::vec4 p = fromScreen * glm::vec4(corner, 0, 1);
      if (std::abs(p.x) > r.width * 0.5f || std::abs(p.y) > r.height * 0.5f) return false;
    }
    FrameItem& backdrop = items.back();
    backdrop.vignette = c;
    backdrop.matrix = fromScreen;
    backdrop.rect = r;
    Signature sig;
    // AddItem has already closed the backdrop's signature, so the old value is hashed again with
    // the vignette's.
    backdrop.signature = sig.Add(backdrop.signature).Add(fromScreen).Add(r).Add(c).Value();
    return true;
  }

  // Works in passes: gather the meshes with their bounds, let tiles widen the dice's bounds by
  // their shadows, then sort and sign. Signing must come last because it hashes the bounds.
  void PlanScene(const FrameView& f) {
    const glm::mat4 viewProj = plan.viewProj = ToGlm(f.camera.projection) * ToGlm(f.camera.view);
    const std::size_t first = items.size();
    std::vector<Caster> casters;
    std::vector<BoundsBuilder> bounds;
    std::vector<float> depth;
    bool backdropCovered = false;
    plan.sceneDrawn = !f.meshes.empty();
    for (const MeshDraw& m : f.meshes) {
      FrameItem it{FrameItem::Kind::Scene};
      it.matrix = ToGlm(m.world);
      it.mesh = m.mesh;
      it.material = m.material;
      it.colour = {m.colour.r, m.colour.g, m.colour.b, 1};  // the board and dice are opaque
      it.faceTurns = m.faceTurns;
      const glm::mat4 clip = viewProj * it.matrix;
      BoundsBuilder b;
      for (int k = 0; k < 8; ++k) AddClipPoint(b, clip * UnitCorner(m.mesh, k));
      if (m.material == Material::Background && m.mesh == MeshKind::Plane && CoversScreen(clip))
        backdropCovered = true;
      // The half size comes from the x axis alone, so a die must be scaled evenly. The index is
      // taken before the push below and so is this mesh's own.
      if (m.mesh == MeshKind::Die || IsDieMaterial(m.material))
        casters.push_back({{glm::vec3(it.matrix[3]), 0.5f * glm::length(glm::vec3(it.matrix[0]))},
                           items.size() - first});
      // The centre's w grows with distance in a perspective view, which makes it the sort key.
      depth.push_back((clip * glm::vec4(0, 0, 0, 1)).w);
      bounds.push_back(b);
      items.push_back(std::move(it));
    }
    // Each tile takes the shadows that reach its top; each die's pixels include its shadow's.
    for (std::size_t i = first; i < items.size(); ++i) {
      FrameItem& tile = items[i];
      if (tile.material != Material::Tile) continue;
      float x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f, top = -1e30f;
      for (int k = 0; k < 4; ++k) {
        const glm::vec4 c =
            tile.matrix * glm::vec4(k & 1 ? 0.5f : -0.5f, 0.5f, k & 2 ? 0.5f : -0.5f, 1);
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), z0 = std::min(z0, c.z),
        z1 = std::max(z1, c.z);
        top = std::max(top, c.y);
      }
      // A tile's shadows lie side by side, hence tiles outside and casters inside; a die over two
      // tiles is listed twice.
      tile.shadowFirst = shadows.size();
      for (const Caster& c : casters) {
        const float reach = ShadowReach(c.shadow, top);
        const float fx0 = std::max(x0, c.shadow.x - reach), fx1 = std::min(x1, c.shadow.x + reach);
        const float fz0 = std::max(z0, c.shadow.z - reach), fz1 = std::min(z1, c.shadow.z + reach);
        // Merely touching is no overlap. For a tile from x = 0 to 1 and a reach of 0.695, a die at
        // 1.5 overlaps from 0.805 to 1, while one at 1.7 starts at 1.005 and is skipped. Casters
        // beyond MAX_SHADOWS are dropped for this tile.
        if (fx0 >= fx1 || fz0 >= fz1 || shadows.size() - tile.shadowFirst == MAX_SHADOWS) continue;
        shadows.push_back(c.shadow);
        // When the die moves, its old and new bounds then damage the shadowed part of the tile as
        // well.
        BoundsBuilder& b = bounds[c.item];
        for (int k = 0; k < 4; ++k)
          AddClipPoint(b, viewProj * glm::vec4(k & 1 ? fx1 : fx0, top, k & 2 ? fz1 : fz0, 1));
      }
      tile.shadowCount = shadows.size() - tile.shadowFirst;
    }
    // Nearest first, so the depth test spares the shading of what lies behind.
    std::vector<std::size_t> order(items.size() - first);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties keep the FrameView's order, since pieces that pass each other count as damage.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
    std::vector<FrameItem> scene(
        std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(first)),
        std::make_move_iterator(items.end()));
    // The meshes step out so that the backdrop can go in ahead of them, then return in sorted
    // order.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    if (!backdropCovered) AddScreenItem(FrameItem::Kind::Backdrop, f.camera.background);
    for (std::size_t k : order) {
      FrameItem& it = scene[k];
      it.bounds = Bounds(bounds[k]);
      Signature sig;
      // The tile's shadow range stays out, as its offset shifts with other tiles; the dice's
      // bounds carry shadow changes.
      sig.Add(it.matrix).Add(it.mesh).Add(it.material).Add(it.colour).Add(it.faceTurns);
      AddItem(std::move(it), sig);
    }
  }

  // `sig` may arrive with content already hashed, as PlanText does with its key; the quad's own
  // values follow it.
  void PlanQuad(const glm::mat4& toScreen, const Rect& r, int sprite, Colour c, float pad,
                Signature sig = {}) {
    FrameItem it{FrameItem::Kind::Quad};
    it.matrix = toScreen;
    it.rect = r;
    it.sprite = sprite < 0 || sprite >= SPRITE_COUNT ? TEXT_SPRITE : sprite;
    it.colour = c;
    it.pad = pad;
    BoundsBuilder b;
    for (int k = 0; k < 4; ++k) {
      // The pad is in local units and so scales with the matrix; a turned quad gets the upright
      // box round its corners.
      const glm::vec4 p = toScreen * glm::vec4(k & 1 ? r.x + r.width + pad : r.x - pad,
                                               k & 2 ? r.y + r.height + pad : r.y - pad, 0, 1);
      b.Add(p.x, p.y);
    }
    it.bounds = Bounds(b);
    sig.Add(it.matrix).Add(it.rect).Add(it.sprite).Add(it.colour).Add(it.pad);
    AddItem(std::move(it), sig);
  }

  void PlanText(const glm::mat4& toScreen, const Rect& local, float scale, const std::string& s,
                float fontSize, TextAlign alignment, bool bold, FontFace face, float lineSpacing,
                Colour c) {
    if (s.empty() || c.a <= 0 || scale <= 0) return;
    // Needs TextAlign numbered row by row from the top, three to a row: 5 is column 2, row 1,
    // right and middle.
    const int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    const TextStyle style =
        WidgetTextStyle(fontSize, local.width, scale, alignment, bold, face, lineSpacing);
    if (style.pixelSize < 2) return;
    std::string key = TextKey(s, style);
    Signature sig;
    // Hashed before the key is moved away into Get.
    sig.Bytes(key.data(), key.size());
    const TextTexture e = texts.Get(std::move(key), s, style);
    if (!e.id) return;

    // The image is sized in screen pixels and toScreen scales it up again: 300 pixels at scale 1.5
    // are 200 local units.
    const float tw = static_cast<float>(e.width) / scale, th = static_cast<float>(e.height) / scale;
    Rect r{0, 0, tw, th};
    // Text wider than its box spills over evenly when centred: 140 in a box of 100 starts 20 to
    // the left.
    r.x = col == 0   ? local.x
          : col == 1 ? local.x + (local.width - tw) * 0.5f
                     : local.x + local.width - tw;
    r.y = row == 0   ? local.y + local.height - th
          : row == 1 ? local.y + (local.height - th) * 0.5f
                     : local.y;

    // Unturned, unscaled text lands on whole pixels, so it stays crisp.
    glm::mat4 m = toScreen;
    const bool upright = std::abs(m[0][1]) < 1e-4f && std::abs(m[1][0]) < 1e-4f &&
                         std::abs(m[0][0] - scale) < 1e-3f * scale &&
                         std::abs(m[1][1] - scale) < 1e-3f * scale;
    if (upright) {
      const glm::vec4 o = m * glm::vec4(r.x, r.y, 0, 1);
      // Moves by half a pixel at most, 10.3 to 10, and before PlanQuad, so bounds and signature
      // follow the final place.
      m[3][0] += std::round(o.x) - o.x;
      m[3][1] += std::round(o.y) - o.y;
    }
    PlanQuad(m, r, -1, c, 0, sig);
    // The texture id is not in the signature; the key hashed above stands for it.
    items.back().texture = e.id;
  }

  void PlanWidgets(const FrameView& f) {
    for (const WidgetDraw& w : f.widgets) {
      if (w.colour.a <= 0.0f) continue;
      const glm::mat4 m = ToGlm(w.toScreen);
      switch (w.kind) {
        case WidgetKind::Image: {
          if (w.sprite == Sprite::Vignette && FoldIntoBackdrop(m, w.local, w.colour)) break;
          // Widens the drawn quad and its bounds alike: under a toScreen scale of 0.5 it adds 12
          // pixels a side.
          const float pad = w.sprite == Sprite::RoundedRect ? 24.0f : 0.0f;
          PlanQuad(m, w.local, static_cast<int>(w.sprite), w.colour, pad);
          break;
        }
        case WidgetKind::Text:
          PlanText(m, w.local, w.canvasScale, w.text, w.fontSize, w.alignment, w.bold, w.face,
                   w.lineSpacing, w.colour);
          break;
        case WidgetKind::Mesh: {
          FrameItem it{FrameItem::Kind::CanvasMesh};
          it.matrix = m;
          it.mesh = w.mesh;
          it.material = w.material;
          it.colour = w.colour;
          BoundsBuilder b;
          for (int k = 0; k < 8; ++k) {
            // The widget's matrix leads straight to pixels, so there is no division by w.
            const glm::vec4 p = m * UnitCorner(w.mesh, k);
            b.Add(p.x, p.y);
          }
          it.bounds = Bounds(b);
          Signature sig;
          sig.Add(it.matrix).Add(it.mesh).Add(it.material).Add(it.colour);
          AddItem(std::move(it), sig);
          break;
        }
      }
    }
  }

  void PlanBanner(const BannerStrip& b) {
    const float h = BannerHeight(size);
    // Laid out as a bottom strip; a top strip is the same moved up, its teal edge below it.
    const glm::mat4 px = glm::translate(glm::mat4(1.0f), glm::vec3(0, b.top ? size.y - h : 0, 0));
    PlanQuad(px, {0, 0, size.x, h}, static_cast<int>(Sprite::Rect), {0.059f, 0.078f, 0.125f, 0.97f},
             0);
    PlanQuad(px, {0, b.top ? 0 : h - 2, size.x, 2}, static_cast<int>(Sprite::Rect),
             {0.165f, 0.616f, 0.561f, 1}, 0);
    // A small die as the house mark, then the two lines of copy.
    const float icon = std::round(h * 0.5f);
    // The leftover 2.4 icons, less 1.3 for icon and gap, halve into equal margins: with h = 80 on
    // 540 pixels the icon is 40, `left` 22, and the copy runs from 74 to 518.
    const float textWidth = size.x - icon * 2.4f;
    const float left = std::round((size.x - textWidth - icon * 1.3f) * 0.5f);
    PlanQuad(px, {left, std::round((h - icon) * 0.5f), icon, icon},
             static_cast<int>(Sprite::RoundedRect), {0.953f, 0.929f, 0.871f, 1}, 0);
    PlanQuad(px,
             {left + icon * 0.5f - icon * 0.11f, std::round(h * 0.5f) - icon * 0.11f, icon * 0.22f,
              icon * 0.22f},
             static_cast<int>(Sprite::Circle), {0.784f, 0.157f, 0.216f, 1}, 0);
    const Rect copy{left + icon * 1.3f, 0, textWidth, h};
    // The headline sits at the bottom of the upper box and the tagline at the top of the lower
    // one, so the two lines meet near the middle.
    PlanText(px, {copy.x, h * 0.5f, copy.width, h * 0.42f}, 1, b.headline, h * 0.3f,
             TextAlign::LowerLeft, true, FontFace::Latin, 1, {0.50f, 0.86f, 0.81f, 1});
    PlanText(px, {copy.x, h * 0.12f, copy.width, h * 0.36f}, 1, b.tagline, h * 0.2f,
             TextAlign::UpperLeft, false, FontFace::Auto, 1, {0.79f, 0.82f, 0.88f, 1});
  }
};

}  // namespace

// Starts afresh on each call, though viewProj keeps its last value when no scene is planned.
void FramePlan::Plan(const FrameView& f, const BannerStrip& banner, TextTextures& texts) {
  items.clear();
  shadows.clear();
  sceneDrawn = false;
  Planner p{*this, items, shadows, texts, f.screen};
  if (f.fade.a < 1) {
    if (f.camera.valid)
      p.PlanScene(f);
    else
      p.AddScreenItem(FrameItem::Kind::Backdrop, NAVY);
    p.PlanWidgets(f);
    if (banner.shown) p.PlanBanner(banner);
  }
  // The fade goes over everything; alone once it covers the screen.
  if (f.fade.a > 0) p.AddScreenItem(FrameItem::Kind::Fade, f.fade);
}

// An invalid camera's matrices are left out, so changes in them do not force a whole redraw. The
// background colour is left to the backdrop item's own signature.
std::uint64_t ViewSignature(const FrameView& f) {
  Signature sig;
  sig.Add(f.screen).Add(f.camera.valid);
  if (f.camera.valid) sig.Add(f.camera.view).Add(f.camera.projection).Add(f.camera.position);
  return sig.Add(f.light.direction)
      .Add(f.light.colour)
      .Add(f.light.intensity)
      .Add(f.light.ambient)
      .Value();
}

}  // namespace pk
