#include "platform/render.hpp"

namespace pk {

Mat4 Camera::ViewMatrix() const {
  // The camera looks along its own +z; OpenGL's view space looks along -z, so the view mirrors
  // z after undoing the camera's placement. Scale is ignored.
  const Transform& t = object().transform;
  Mat4 placement = Mat4::Translation(object().Position()) * Mat4::Rotation(t.localEuler);
  if (const Object* p = object().Parent()) {
    Mat4 parentRot = p->WorldMatrix();
    parentRot(0, 3) = parentRot(1, 3) = parentRot(2, 3) = 0;
    placement = Mat4::Translation(object().Position()) * parentRot * Mat4::Rotation(t.localEuler);
  }
  Mat4 inv;
  if (!placement.Inverse(inv)) inv = Mat4::Identity();
  return Mat4::Scaling({1, 1, -1}) * inv;
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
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
  }
}

}  // namespace pk
