#pragma once
// The screen layout of a scene with the board (the match, the tutorial): the widgets arranged
// portrait or landscape (in one of the scene's variants of each), whichever leaves the board
// largest, and the board camera fitted into the room the widgets leave.

#include <functional>
#include <vector>

#include "piece/board_stage.hpp"
#include "shell/screen_layout.hpp"

namespace pk {

class BoardLayout final : public ScreenLayout {
 public:
  ObjectRef camera;                  // the board camera, placed by the fit
  std::vector<KeepClear> keepClear;  // the texts and buttons the board stays clear of
  float margin = 24;                 // canvas units between the board's picture and them
  // The board keeps as clear of each widget's mirror image across the window's middle as of
  // the widget, where that costs it little: texts on one side leave the board in the middle
  // of the window.
  bool balanced = false;
  // How many arrangements `arrange` knows each way round (ScreenShape::variant): each is tried.
  int portraitVariants = 1, landscapeVariants = 1;
  // Runs once the camera stands, with the board's rectangle on the screen (pixels): for the
  // widgets that follow the board, such as the result over its centre.
  std::function<void(const ScreenShape&, Rect board)> follow;

  // ScreenLayout's look at the screen, then the camera placed again: a camera the director
  // turned for black stands mirrored.
  void Update() override;

  const BoardCameraFit& Fit() const { return fit_; }
  // Where the board may show (pixels): the safe area less the widgets and the banner strip.
  Rect Room() const { return room_; }

 protected:
  void Arrange(ScreenShape& shape) override;

 private:
  // The board's room: inside the safe area, clear of the widgets (where the game shifts them
  // too) and the banner strip by `margin`.
  Rect RoomFor(const ScreenShape& shape, bool mirrored) const;
  // Where a held die may show: inside the safe area above the banner, clear of the widgets as
  // they stand by half the margin; it may reach over the rest of the margin, and over the place
  // the 2P turn text moves down to.
  Rect HeldRoomFor(const ScreenShape& shape, bool mirrored) const;
  BoardCameraFit fit_;
  Rect room_{};
};

// The board's rectangle on the screen through the main camera (pixels), tile tops.
Rect BoardOnScreen(const App& app);

}  // namespace pk
