#pragma once
// The tutorial: fourteen pages, each a title, a description and a short demonstration on the
// board that plays over and over. Leaving the last page records that the tutorial was seen and
// goes on to the title, or straight into the match when it was put in front of one.
//
// The board is built like the match's and never changes: every demonstration moves dice on the
// screen only, so each range shown is computed on the initial placement with the match's own
// movement rules. Ranges are always coloured here, whatever the move-line option says.

#include <array>
#include <string>
#include <vector>

#include "core/grid.hpp"
#include "core/movement.hpp"
#include "core/unit.hpp"
#include "piece/board_stage.hpp"
#include "piece/unit_controller.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"
#include "shell/scene_flow.hpp"
#include "tutorial/tutorial_pages.hpp"

namespace pk {

struct MatchOptions;
class UnitController;

class TutorialSceneDirector final : public Component {
 public:
  explicit TutorialSceneDirector(const MatchOptions& appOptions) : options(appOptions) {}

  static constexpr int tutorialPageMax = TUTORIAL_PAGE_MAX;
  static constexpr int TILE_X = pk::TILE_X;
  static constexpr int TILE_Y = pk::TILE_Y;
  static constexpr const char* TAP_TO_NEXT = "TAP TO NEXT";
  static constexpr const char* TAP_TO_TITLE = "TAP TO TITLE";
  static constexpr const char* TAP_TO_GAME = "TAP TO GAME";

  static constexpr Colour OWN_RANGE = TILE_OWN_RANGE;
  static constexpr Colour ENEMY_RANGE = TILE_ENEMY_RANGE;
  static constexpr Colour NEUTRAL = TILE_NEUTRAL;
  static constexpr float DICE_SCALE = 0.45f;  // the dice's scale once popped in
  static constexpr float POP_TIME = 0.25f;
  static constexpr float SHRINK_TIME = 0.5f;
  // Dice held up side by side come only this share of the way to the camera, so that each
  // still shows apart from its neighbours (a die held up alone comes LIFT_SHARE).
  static constexpr float SIDE_BY_SIDE_LIFT_SHARE = 0.12f;

  // Orientation of each column's dice: 5, 4, 1, 3 and 2 up.
  static constexpr std::array<Euler, TILE_X> COLUMN_ANGLES{Euler{0, 0, 0}, Euler{180, 0, 270},
                                                           Euler{270, 180, 0}, Euler{180, 0, 90},
                                                           Euler{180, 270, 0}};

  // --- Scene data, wired by the scene builder -------------------------------------------
  ObjectRef tilePrefab;  // "Tile"
  ObjectRef diceWhite;   // "DiceWhite"
  ObjectRef diceBlack;   // "DiceBlack"
  ObjectRef textDiscriptionTitle;
  ObjectRef textDiscription;
  ObjectRef textTap;
  ObjectRef buttonTutorialL;
  ObjectRef buttonTutorialR;
  ObjectRef buttonPanel;
  ObjectRef buttonTutorialBack;
  Material materialDotDiceWhite = Material::DotDiceWhite;
  Material materialDotDiceBlack = Material::DotDiceBlack;
  Material materialNumberDiceWhite = Material::NumberDiceWhite;
  Material materialNumberDiceBlack = Material::NumberDiceBlack;

  // --- State ------------------------------------------------------------------------------
  const MatchOptions& options;  // the app's: the language, the face style, where it leads
  int tutorialPageCount = 0;
  bool pageFlg = true;
  bool endFlg = false;
  float waitTimer = 0;
  float animationWaitTimer = 1;

  const std::array<std::string, TUTORIAL_PAGE_MAX>* tutorialTitleAry = &tutorialTitleAry_En;
  const std::array<std::string, TUTORIAL_PAGE_MAX>* tutorialDiscriptionAry =
      &tutorialDiscriptionAry_En;

  // All ten dice in creation order: (0, 0), (0, 4), (1, 0), (1, 4), ... (4, 4).
  std::vector<ObjectRef> allUnits;
  TileGrid tiles{};
  Units units{};  // the initial placement, for the whole scene
  // Where the dice stand on each page as its cycle starts, read from the pages' layouts.
  std::array<DiePlaces, TUTORIAL_PAGE_MAX> pageLayouts{};

  // --- Engine hooks -----------------------------------------------------------------------
  void Start() override;
  void Update() override;

  // --- Pages ------------------------------------------------------------------------------
  void Discription();
  bool isWait();
  bool isAnimationWait();
  void EndAnimation();
  void ClickTutorialL();
  void ClickTutorialR();
  void ClickTutorialBack();
  void TutorialPanelInit();

  // --- Board ------------------------------------------------------------------------------
  void InitTilesAndUnits();
  UnitController* MakePlayer(int i, int j, int type, Vec3 pos);
  void SetUnitsDefault(int num);
  TileList getMovableTiles(const Unit& unit) const { return pk::getMovableTiles(units, unit); }
  TileList getMovableTiles(GridPos pos, int unitValue, int unitType) const {
    return pk::getMovableTiles(units, pos, unitValue, unitType);
  }
  void MarkMovableTiles(const TileList& ts, Colour c);
  void ResetMovableTiles();

  // The die that started on a cell (every cell of rows 0 and 4 has one).
  UnitController* UnitAt(int x, int y) const;

 private:
  void RunDemonstration(int page);
  void RunStep(const DemoStep& step);
  void Shrink(UnitController& die);
  void PopIn();
};

// The director of a built "TutorialScene", or null.
TutorialSceneDirector* FindTutorialSceneDirector(const Scene& scene);

}  // namespace pk
