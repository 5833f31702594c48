#pragma once
// Everything a renderer draws in one frame, read from the scenes in one pass. The backend
// calls BuildFrameView from Present and draws: clear to the camera's background, the meshes
// with the camera and light, then the widgets in order (orthographic, screen pixels), then the
// fade overlay over the whole window. The banner strip is the backend's own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/render.hpp"
#include "platform/widgets.hpp"

namespace pk {

class App;

// view mirrors z (the camera looks along its own +z): seen from outside, the meshes'
// triangles wind anticlockwise on screen through it.
struct CameraView {
  bool valid = false;  // no main camera: draw no meshes
  Mat4 view;
  Mat4 projection;  // for the frame's aspect
  Vec3 position;
  Vec3 up{0, 0, 1};  // the top of the screen, as a direction in the scene
  Colour background{0, 0, 0, 1};
};

struct LightView {
  Vec3 direction{0, -1, 0};  // where the light travels
  Colour colour{1, 1, 1, 1};
  float intensity = 1;
  float ambient = 0.35f;
};

struct MeshDraw {
  Mat4 world;  // unit mesh to world
  MeshKind mesh;
  Material material;
  Colour colour;
  const Object* object;
  // Numeral dice: the quarter turn of each face's picture (NumeralTurns); 0 for all others.
  std::uint32_t faceTurns = 0;
};

enum class WidgetKind { Image, Text, Mesh };

// One widget to draw. Its rectangle `local` is in canvas units around its pivot; `toScreen`
// takes local points to screen pixels (lower-left origin; z scaled like x and y, for meshes).
// The colour's alpha already includes the group opacity.
struct WidgetDraw {
  WidgetKind kind = WidgetKind::Image;
  Rect local;
  Mat4 toScreen;
  Rect screenBounds;
  float canvasScale = 1;  // canvas units to pixels: font size in pixels = fontSize * this
  Colour colour;
  // Image
  Sprite sprite = Sprite::Rect;
  // Text
  std::string text;
  float fontSize = 0;
  TextAlign alignment = TextAlign::MiddleCenter;
  bool bold = false;
  FontFace face = FontFace::Latin;
  float lineSpacing = 1;
  // Mesh under a canvas (the title's die): unit mesh to screen pixels
  MeshKind mesh = MeshKind::Die;
  Material material = Material::Plain;
  const Object* object = nullptr;
};

struct FrameView {
  Vec2 screen;
  CameraView camera;
  LightView light;
  std::vector<MeshDraw> meshes;
  std::vector<WidgetDraw> widgets;
  Colour fade{0, 0, 0, 0};  // drawn over everything when alpha > 0
};

// Active objects of the active scene and the process-wide scene, templates excluded.
void BuildFrameView(const App& app, FrameView& out);

}  // namespace pk
