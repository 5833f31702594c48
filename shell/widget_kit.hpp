#pragma once
// The interface look every scene shares: palette, a few widget makers and the press shake.
// Sizes and positions are canvas units: the 1080 x 1920 portrait reference, turned to
// 1920 x 1080 on a window wider than tall (shell/screen_layout.hpp), which the canvas holds on
// every window and expands beyond (see platform/widgets.hpp).

#include <functional>
#include <string>

#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/widgets.hpp"

namespace pk {

class Scene;

namespace kit {

inline constexpr Colour NAVY{0.106f, 0.133f, 0.2f, 1};  // #1B2233
inline constexpr Colour IVORY{0.96f, 0.94f, 0.88f, 1};
inline constexpr Colour GOLD{1.0f, 0.83f, 0.36f, 1};
inline constexpr Colour TEAL{0.165f, 0.616f, 0.561f, 1};     // #2A9D8F
inline constexpr Colour SLATE{0.23f, 0.26f, 0.34f, 1};       // quiet buttons
inline constexpr Colour SLATE_DARK{0.16f, 0.19f, 0.26f, 1};  // rows and cards
inline constexpr Colour MUTED{0.62f, 0.66f, 0.74f, 1};       // captions
inline constexpr Colour VIGNETTE{0, 0, 0, 0.55f};
inline constexpr Colour WHITE{1, 1, 1, 1};

RectTransform& Rt(Object& o);

// A widget placed by one anchor point (min = max), at `pos` from it, of `size`.
Object& Place(Scene& s, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size);

// A full-parent layer (panels, groups).
Object& Layer(Scene& s, Object& parent, const std::string& name);

// The scene's "Canvas", covering the screen.
Object& MakeCanvas(Scene& s);

// A full-parent layer whose edges keep to the screen's safe area on all four sides.
Object& SafeLayer(Scene& s, Object& parent, const std::string& name);

Object& MakeText(Scene& s, Object& parent, const std::string& name, const std::string& text,
                 Vec2 anchor, Vec2 pos, Vec2 size, float fontSize, Colour colour = IVORY);

Object& MakeImage(Scene& s, Object& parent, const std::string& name, Sprite sprite, Vec2 anchor,
                  Vec2 pos, Vec2 size, Colour colour);

// A rounded button with its caption as its first child ("Text").
Object& MakeButton(Scene& s, Object& parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 pos, Vec2 size, float fontSize = 64, Colour colour = TEAL);

// An arrow button: the arrow shape is the button's own image, so switching the button off
// with its image hides it.
Object& MakeArrow(Scene& s, Object& parent, const std::string& name, bool right, Vec2 anchor,
                  Vec2 pos, float size = 140, Colour colour = TEAL);

// The soft dark edge around the whole window; lets every click through.
Object& MakeVignette(Scene& s, Object& parent);

// Runs `handler` on every click of the button; nothing when `button` is not one.
void Connect(ObjectRef button, std::function<void()> handler);

// Switches a button on or off together with its image (an arrow with nothing to do hides).
void SetArrow(ObjectRef arrow, bool on);

// The arrows' endless breathing: up to 1.1 and back, half a second each way.
void Breathe(ObjectRef arrow);

// The little shake a pressed button gives (its scale, 0.3 s, fading out).
void PressShake(ObjectRef button);

// The Text of a widget object (its own, else its first descendant's); null when it has none.
Text* TextOf(ObjectRef o);
void SetText(ObjectRef o, const std::string& text);
std::string GetText(ObjectRef o);

}  // namespace kit
}  // namespace pk
