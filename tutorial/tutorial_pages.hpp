#pragma once
// The tutorial's fourteen pages, one table: each page's texts in both languages, the layout its
// dice stand in (a board code), the demonstration that plays on it, step by step, and how long
// it plays before the page's cycle starts again.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid.hpp"

namespace pk {

inline constexpr int TUTORIAL_PAGE_MAX = 14;

// The board every page starts from: each column's dice show 5, 4, 1, 3 and 2, on both sides.
inline constexpr std::string_view TUTORIAL_OPENING = "b5b4b1b3b2/5/5/5/w5w4w1w3w2";

// One thing a demonstration does with one die, named by the cell it starts on in the opening.
// A page's steps all start together, as its demonstration starts, in the table's order.
struct DemoStep {
  enum Action {
    PlacingRoll,  // rolls in place as the match's opening does: a die showing 1 to 1, others 2..5
    Hop,          // picked up and put back on its own tile: it lifts and drops
    Move,         // picked up, its range marked, sent to `to` by `xyAction`
    Roll,         // picked up and rolled onto a random face
    ShowRange,    // its range marked
    Inspect,      // looked at as the other side's die: its range marked as such, and a hop
    Shrink,       // taken: shrinks away, then is hidden
  };
  Action action = Hop;
  GridPos die{};
  GridPos to{};             // Move: the tile it travels to
  int xyAction = 0;         // Move: 0 both axes together, 1 x then y, 2 y then x
  bool sideBySide = false;  // Hop: held up beside others, so it comes up less far
};

struct TutorialPage {
  const char* title_Ja;
  const char* title_En;
  const char* discription_Ja;
  const char* discription_En;
  std::string_view layout;  // a board code: where the dice stand as the cycle starts
  std::vector<DemoStep> demonstration;
  float wait = 0;  // seconds the demonstration plays; 0 for a page without one
};

extern const std::array<TutorialPage, TUTORIAL_PAGE_MAX> tutorialPages;

// The pages' texts by language, as the director picks them.
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_Ja;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_En;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_Ja;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_En;

// Where the opening's dice stand in a layout. A die is known by its side and face (each pair
// is one die of the opening); one the layout leaves out stands nowhere and is hidden.
struct DiePlaces {
  // By the cell the die starts on; empty for a cell without a die and for a die left out.
  std::array<std::array<std::optional<GridPos>, TILE_Y>, TILE_X> at{};
  // What is wrong with a layout that is no board code, or holds a die the opening has not
  // (or one twice); the dice then stay where they start.
  std::string error;
};
DiePlaces PlacesIn(std::string_view layout);

}  // namespace pk
