/*
 * Works out the geometry for drawing: the die's face axes, the turns of its numerals, the camera's
 * matrices and the light's direction. NumeralTurns measures its quarter turns from the axes that
 * DieFaces lists. Camera and Light read their object's placement at each call and store no result,
 * so a moved object needs no update here.
 */
#include "platform/render.hpp"

#include <cmath>

namespace pk {

const std::array<DieFace, 6>& DieFaces() {
  static const std::array<DieFace, 6> faces{{
      {1, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {2, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {3, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {4, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {5, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {6, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  }};
  return faces;
}

std::uint32_t NumeralTurns(const Mat4& world, Vec3 readUp) {
  constexpr Vec3 SKY{0, 1, 0};
  const Vec3 across = Normalized(Vec3{readUp.x, 0, readUp.z});
  std::uint32_t turns = 0;
  for (const DieFace& f : DieFaces()) {
    const Vec3 normal = Normalized(world.TransformDirection(f.normal));
    const Vec3 up = Normalized(world.TransformDirection(f.up));
    const Vec3 right = Normalized(world.TransformDirection(f.right));
    // A face turned more up than sideways is read from above; the others from the side.
    const Vec3 want = std::abs(normal.y) > 0.7071f ? across : SKY;
    const Vec3 tops[4] = {up, -right, -up, right};
    std::uint32_t best = 0;
    // The 1e-4 margin leaves a near tie with the lower k, so rounding alone does not flip a
    // numeral.
    for (std::uint32_t k = 1; k < 4; ++k)
      if (Dot(tops[k], want) > Dot(tops[best], want) + 1e-4f) best = k;
    // An unturned die with readUp (0, 0, -1) has k = 2 on faces 2 and 5 and 0 elsewhere: (2 << 2)
    // + (2 << 8) = 520.
    turns |= best << (2 * (f.value - 1));
  }
  return turns;
}

Mat4 Camera::ViewMatrix() const {
  // The camera looks along its own +z; OpenGL's view space looks along -z, so the view mirrors
  // z after undoing the camera's placement. Scale is ignored.
  const Transform& t = object().transform;
  Mat4 placement = Mat4::Translation(object().Position()) * Mat4::Rotation(t.localEuler);
  if (const Object* p = object().Parent()) {
    Mat4 parentRot = p->WorldMatrix();
    // Position() is already in world space; with its translation left in, the parent's matrix
    // would add the parent's offset a second time.
    parentRot(0, 3) = parentRot(1, 3) = parentRot(2, 3) = 0;
    placement = Mat4::Translation(object().Position()) * parentRot * Mat4::Rotation(t.localEuler);
  }
  Mat4 inv;
  if (!placement.Inverse(inv)) inv = Mat4::Identity();
  return Mat4::Scaling({1, 1, -1}) * inv;
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  // An aspect of zero or less falls back to a square picture.
  return Mat4::Perspective(fieldOfView, aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

void Camera::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Camera*>(&other)) {
    fieldOfView = o->fieldOfView;
    nearClip = o->nearClip;
    farClip = o->farClip;
    background = o->background;
    isMain = o->isMain;
  }
}

Vec3 Light::Direction() const {
  // The world matrix lets parents turn the light too; normalizing takes out their scale.
  return Normalized(object().WorldMatrix().TransformDirection({0, 0, 1}));
}

void Light::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const Light*>(&other)) {
    colour = o->colour;
    intensity = o->intensity;
    ambient = o->ambient;
  }
}

void MeshRenderer::CopyStateFrom(const Component& other) {
  if (auto* o = dynamic_cast<const MeshRenderer*>(&other)) {
    mesh = o->mesh;
    material = o->material;
    colour = o->colour;
    readFromFarSide = o->readFromFarSide;
  }
}

}  // namespace pk
