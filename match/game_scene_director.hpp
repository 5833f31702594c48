#pragma once
// The match: one director that builds the board, runs the mode machine frame by frame on its
// timers, turns taps into choices for the match's rules (rules/match_state.hpp), animates what
// they apply, shows the turn and the result.
//
// The other side (`otherSide`, online/other_side.hpp) says how the match starts, whose taps
// choose and which step plays next: a second person on this screen, the CPU (match/
// other_sides.hpp), or a friend far away through an online room (FriendSide). The scene picks
// it as it is built (MakeOtherSide): a friend when the session holds an online room with its
// match (OnlineRoom, online/online_room.hpp), which the scene then owns; otherwise the match
// options' VS CPU or VS PLAYER. Online, a quiet line under the turn text (`textLink`) says
// when the friend is away or this player's link is down, the TITLE button's dialog gives the
// match up, and the result says how a match given up or left ended.
//
// The rules hold the match in `match`; the scene's dice are its picture. The grid `units`
// points at those live dice and follows each applied step at once: a die leaves it the moment
// it is captured (long before its object is destroyed), so `units`[x][y]->Pos == (x, y) holds
// after every step, and every cell holds the die of the same side as the rules' board.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/analysis.hpp"
#include "core/grid.hpp"
#include "core/movement.hpp"
#include "core/unit.hpp"
#include "match/last_move_mark.hpp"
#include "online/other_side.hpp"
#include "piece/board_stage.hpp"
#include "platform/math.hpp"
#include "platform/object.hpp"
#include "platform/render.hpp"
#include "rules/match_state.hpp"
#include "shell/bunner.hpp"

namespace pk {

struct MatchOptions;
struct OnlineText;
class UnitController;

class GameSceneDirector final : public Component {
 public:
  enum MODE { NONE = -1, NORMAL = 0, TURN_CHANGE = 1, SAVE = 2, RESULT = 3 };

  GameSceneDirector(MatchOptions& appOptions, std::unique_ptr<OtherSide> side)
      : options(appOptions), otherSide(std::move(side)) {}

  static constexpr int TILE_X = pk::TILE_X;
  static constexpr int TILE_Y = pk::TILE_Y;
  static constexpr int PLAYER_MAX = pk::PLAYER_MAX;

  // Range colours: an own die's reach, an inspected opposing die's reach, no highlight.
  static constexpr Colour OWN_RANGE = TILE_OWN_RANGE;
  static constexpr Colour ENEMY_RANGE = TILE_ENEMY_RANGE;
  static constexpr Colour NEUTRAL = TILE_NEUTRAL;

  // The 2P layout turns the turn text and the result text to face the far side of the device
  // and moves them this far down (canvas units).
  static constexpr float TEXT_PLAYER_2P_SHIFT = 150;
  static constexpr float TEXT_INFO_2P_SHIFT = 200;

  static constexpr const char* gameset_Ja = "GAME SET!";
  static constexpr const char* gameset_En = "GAME!";
  static constexpr const char* dialog_Ja = "ゲームを終了して、\nタイトルに戻りますか？";
  static constexpr const char* dialog_En = "Would you like to return to the title screen?";

  // --- Scene data, wired by the scene builder -------------------------------------------
  ObjectRef mainCamera;
  ObjectRef tilePrefab;  // "Tile"
  ObjectRef diceWhite;   // "DiceWhite"
  ObjectRef diceBlack;   // "DiceBlack"
  ObjectRef dialog;      // the confirm dialog template
  ObjectRef root;        // where a dialog is placed
  ObjectRef interfaceGroup;
  ObjectRef textPlayer;
  ObjectRef textInfo;
  ObjectRef resultBand;  // darkens the board behind the result texts
  ObjectRef textUnlock;
  ObjectRef textGameSet;
  ObjectRef imageGameset;
  ObjectRef buttonTitle;
  ObjectRef buttonRetry;
  ObjectRef buttonNextLevel;
  ObjectRef buttonShiftTurn;
  ObjectRef textLink;  // online only: the friend away, this player's link down
  Material materialDotDiceWhite = Material::DotDiceWhite;
  Material materialDotDiceBlack = Material::DotDiceBlack;
  Material materialNumberDiceWhite = Material::NumberDiceWhite;
  Material materialNumberDiceBlack = Material::NumberDiceBlack;
  LastMoveMark lastMoveMark;  // the other side's last move, for the one to move

  // --- Match state ------------------------------------------------------------------------
  // The app's: what this match is; the result buttons change the level and the side.
  MatchOptions& options;
  // Whose taps choose and what plays next (never null).
  std::unique_ptr<OtherSide> otherSide;
  // The rules' side of the match: board, records, sides, turn count. The game's names below
  // read it; only its own steps change it.
  MatchState match;
  const PudAry& pudAry = match.pudAry();
  const int& nowPlayer = match.nowPlayer();
  const int& nextPlayer = match.nextPlayer();
  const int& turnCount = match.turnCount();

  TileGrid tiles{};
  Units units{};                         // the scene's dice, the picture of match.board()
  UnitController* selectUnit = nullptr;  // always a die on the grid, or none

  MODE nowMode = NONE;
  MODE nextMode = NONE;
  int playerTurn = 0;
  int otherTurn = 1;
  int cpuLv = 0;
  float waitTimer = 0;
  float tapWaitTimer = 0;
  float rollTime = 1.8f;
  float dcriTime = 0.3f;
  // The decision of the last turn change that ended the match: playerTurn (the user, or 1P)
  // won. saveMode reads it.
  bool playerWinFlg = false;
  bool interfaceShownFlg = false;  // the first turn change has faded the interface in

  // Online: how the link and the friend stand, for `textLink`; a short word ("FRIEND BACK")
  // shows for LINK_NOTICE_SECONDS.
  bool friendAwaitedFlg = false;
  bool friendAwayFlg = false;
  const OnlineText* linkDown = nullptr;  // this player's link: lost, or retrying
  const char* linkWord = nullptr;        // the short word while linkWordTimer runs
  float linkWordTimer = 0;
  static constexpr float LINK_NOTICE_SECONDS = 2.5f;
  // An end the rules did not make (given up, away too long, nobody joined, the room gone),
  // shown as soon as no wait runs.
  std::optional<SideNotice> onlineEnd;

  // The banner at the bottom: shown a second after the match starts, removed while the game
  // is in the background.
  BannerRoutine banner{*this};

  // --- Engine hooks -----------------------------------------------------------------------
  void Start() override;
  void Update() override;
  void OnPause() override;
  void OnResume() override;
  void OnQuit() override;

  // --- Frame loop pieces ------------------------------------------------------------------
  bool isWait();
  bool isTapWait();
  void normalMode();
  void turnChangeMode();
  void saveMode();
  void resultMode() {}

  // A tap on one of `tiles`: choose, roll, move (capturing), show or cancel an opposing range.
  void tapTile(Object& tile);
  // The side to move reads the next frame's touch: its turn is under way and no wait runs.
  bool WaitingForTap() const {
    return nowMode == NORMAL && nextMode == NONE && waitTimer <= 0 && tapWaitTimer <= 0;
  }

  // --- Buttons and the dialog -------------------------------------------------------------
  void ClickRetry();
  void ClickNextLevel();
  void ClickShiftTurn();
  void ClickTitle();
  void ShowDialog();

  // --- Board ------------------------------------------------------------------------------
  // A die of `type` on cell (i, j) above the tile at `pos`; the caller writes `units`.
  UnitController* MakePlayer(int i, int j, int type, Vec3 pos);
  void MarkMovableTiles(const TileList& ts, Colour c);
  void ResetMovableTiles();

  // The tiles a die may move to, on the rules' board (its range, as the person is shown it).
  TileList getMovableTiles(const Unit& unit) const {
    return pk::getMovableTiles(match.units(), unit);
  }

  // Which side this is.
  bool VsCpu() const { return otherSide->kind() == OtherSideKind::Cpu; }
  bool SameScreen() const { return otherSide->kind() == OtherSideKind::SameScreen; }
  bool Online() const { return otherSide->kind() == OtherSideKind::Friend; }

  // Tests only: replaces the dice with the position of a board code, lying still on their
  // tiles, and the match with one about to open on it. Meant for the start-up wait, before the
  // first turn change. False (board unchanged) for a malformed code.
  bool LayoutBoardForTest(std::string_view code);

 private:
  void BuildBoard();
  // The tile of the die the side to move holds up, when `die` is that die; else null.
  Object* HeldDieTile(const Object& die) const;
  void dieTap(Object& die);
  void backgroundTap();
  bool rollSelected();
  void moveSelected(GridPos to);
  // A choice the rules allow: to the other side, whose play (at once, for a local side) shows.
  void Choose(MatchChoice choice);
  // The other side's next play, if it has one: the computer's, the friend's, or this
  // player's own as the server applied it; shown by PlayStep, the die held up first as the
  // computer's always was.
  void PlayNext();
  void PlayStep(const SidePlay& play);
  void ShowRoll(const SidePlay& play);
  void ShowMove(const SidePlay& play);
  void DropSelection();
  // The dice of `match` lying still on their tiles, in place of those on the grid.
  void LayDiceStill();
  void TakeNotices();
  void FollowServer(const MatchState& server);
  void ShowLinkNotice();
  void ShowGameSet();
  void ShowResult();
  void ShowOnlineResult(int winner);
  void Set2PLayout();
  void Set1PLayout();
  std::string TurnNumber() const;
};

}  // namespace pk
