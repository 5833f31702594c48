#pragma once
// The faces of the four dice materials, painted by our own code at start: pips or numerals, on
// ivory (white side) or charcoal (black side). The 1 is crimson on every die, so kings read at
// a glance.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render.hpp"

namespace pk {

class TextRenderer;

constexpr int DIE_FACE_SIZE = 256;  // pixels per face side

struct DieLook {
  std::array<float, 3> body, mark, king;  // face colour, pips or numerals, the 1
};
// The colours of a dice material (the white look for materials that are not dice).
DieLook DieLookOf(Material material);
bool IsDieMaterial(Material material);
// 0..3 for the four dice materials in declaration order.
int DieMaterialIndex(Material material);

// One face (value 1..6), RGBA, DIE_FACE_SIZE square, bottom row first (texture t = 0 at the
// face's lower edge, as the meshes map it). Numerals need `text`; without it (or without a
// font) the numeral materials show pips.
std::vector<std::uint8_t> PaintDieFace(Material material, int value, TextRenderer* text);

// The next smaller level of a square RGBA picture `size` pixels wide (size even): each pixel
// the mean of the four it covers, as a texture's mipmap levels are made.
std::vector<std::uint8_t> HalveRgba(const std::vector<std::uint8_t>& rgba, int size);

// Pip centres of a value on a face, in -1..1 face units.
std::vector<std::array<float, 2>> PipLayout(int value);

}  // namespace pk
