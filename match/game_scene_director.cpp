#include "match/game_scene_director.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/board_code.hpp"
#include "core/random.hpp"
#include "match/online_texts.hpp"
#include "piece/unit_controller.hpp"
#include "platform/app.hpp"
#include "platform/physics.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/match_options.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

namespace {

using kit::TextOf;

// The 2P layout turns the two texts to face the far side of the device.
constexpr Euler k2PAngles{180, 180, 0};

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

void SetShown(ObjectRef o, bool shown) {
  if (o) o->SetActive(shown);
}

UnitController* AsController(Unit* u) { return dynamic_cast<UnitController*>(u); }

// Whether the board stands as the opening lays it out: each side's dice on its home row, so
// the dice come in with the opening's rolls (a room's match may have had rolls already).
bool AsLaidOut(const Board& board) {
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const PlainUnit* d = board.At({x, y});
      const int home = y == 0 ? 0 : y == TILE_Y - 1 ? 1 : -1;
      if ((d ? d->Type : -1) != home) return false;
    }
  return true;
}

// How a match the rules did not end ended, in the line under the result.
const OnlineText* EndLine(wire::EndReason reason, bool won) {
  using wire::EndReason;
  switch (reason) {
    case EndReason::GaveUp:
      return won ? &online_text::friendGaveUp : &online_text::youGaveUp;
    case EndReason::Away:
      return won ? &online_text::friendStayedAway : &online_text::youStayedAway;
    case EndReason::Expired:
      return &online_text::nobodyJoined;
    case EndReason::None:
      return &online_text::roomGone;
    case EndReason::Rules:
      break;
  }
  return nullptr;
}

}  // namespace

// --- Start-up ---------------------------------------------------------------------------

void GameSceneDirector::Start() {
  // 1. The interface stays hidden until the first turn change fades it in.
  if (interfaceGroup)
    if (auto* g = interfaceGroup->GetComponent<CanvasGroup>()) g->alpha = 0;

  // 2. Every draw of this match comes from the one generator, seeded from the clock.
  app().random().Seed(static_cast<std::uint32_t>(app().Now().millisecond));

  // 3. The banner, a second from now.
  banner.Bunner();

  // 4.
  if (mainCamera)
    if (auto* cam = mainCamera->GetComponent<Camera>()) cam->fieldOfView = BOARD_FIELD_OF_VIEW;

  // 5. Two people wait a little less.
  if (!VsCpu()) rollTime -= dcriTime;

  // 6. Interface as the match starts.
  if (Text* t = TextOf(textPlayer)) t->text = "";
  if (Text* t = TextOf(textGameSet)) {
    t->text = options.JapaneseFlg ? gameset_Ja : gameset_En;
    t->colour.a = 0;
  }
  kit::Connect(buttonTitle, [this] { ClickTitle(); });
  kit::Connect(buttonRetry, [this] { ClickRetry(); });
  kit::Connect(buttonNextLevel, [this] { ClickNextLevel(); });
  kit::Connect(buttonShiftTurn, [this] { ClickShiftTurn(); });
  if (Text* t = TextOf(textInfo)) t->colour.a = 0;
  if (Text* t = TextOf(textUnlock)) t->colour.a = 0;
  SetShown(buttonRetry, false);
  SetShown(buttonNextLevel, false);
  SetShown(buttonShiftTurn, false);
  if (imageGameset)
    if (auto* img = imageGameset->GetComponent<Image>()) img->colour = {0, 0, 0, 0};

  // 7. Sides, and the match: RANDOM drawn first, then the opening's placing rolls (a friend's
  // match is the room's).
  MatchStart start = otherSide->Start(app().random());
  playerTurn = start.playerTurn;
  match = std::move(start.match);
  otherTurn = playerTurn == 0 ? 1 : 0;
  cpuLv = options.vsCpuLv;

  // 8. The board turns half a turn for whoever plays black.
  if (playerTurn != 0 && mainCamera) mainCamera->transform.localEuler.z += 180;

  // 9.
  BuildBoard();

  // 10. The match the board opened has counted no turn and has no side to move yet.
  waitTimer = rollTime;
  tapWaitTimer = 0.1f;
  nowMode = NONE;
  nextMode = TURN_CHANGE;
}

UnitController* GameSceneDirector::MakePlayer(int i, int j, int type, Vec3 pos) {
  // The face style goes onto the templates, so every die made afterwards shows it.
  const bool dots = options.diceTypeFlg;
  SetDieTemplateMaterial(diceWhite, dots ? materialDotDiceWhite : materialNumberDiceWhite);
  SetDieTemplateMaterial(diceBlack, dots ? materialDotDiceBlack : materialNumberDiceBlack);

  const ObjectRef& prefab = type == 0 ? diceWhite : diceBlack;
  UnitController* uc = PlaceDie(scene(), *prefab, type, {i, j}, pos);
  uc->soundFlg = true;
  // Two players face each other across the device: each reads the numerals on their own dice.
  SetReadFromFarSide(*uc, SameScreen() && type != playerTurn);
  return uc;
}

void GameSceneDirector::BuildBoard() {
  tiles = {};
  units = {};
  // The rules drew the placing rolls (the middle dice to 1, the others to 2..5); every scene
  // die opens with its roll to the face they drew. A room's match further on lies still.
  const bool opening = AsLaidOut(match.board());
  LayOutBoard(scene(), tilePrefab.get(), tiles, units,
              [this, opening](GridPos cell, int type, Vec3 pos) {
                if (!opening) return static_cast<UnitController*>(nullptr);
                UnitController* die = MakePlayer(cell.x, cell.y, type, pos);
                if (const PlainUnit* placed = match.board().At(cell); die && placed)
                  die->RollUnitTo(placed->Orientation());
                return die;
              });
  if (!opening) LayDiceStill();
}

bool GameSceneDirector::LayoutBoardForTest(std::string_view code) {
  BoardParse parsed = ParseBoardCode(code);
  if (!parsed.board) return false;
  match = MatchState(*parsed.board);
  LayDiceStill();
  return true;
}

void GameSceneDirector::LayDiceStill() {
  for (auto& column : units)
    for (Unit*& u : column) {
      if (auto* uc = AsController(u)) app().Destroy(uc->object());
      u = nullptr;
    }
  selectUnit = nullptr;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const PlainUnit* d = match.board().At({x, y});
      if (!d) continue;
      const Vec3 pos = CellPosition({x, y});
      UnitController* uc = MakePlayer(x, y, d->Type, pos);
      uc->object().transform.localEuler = d->Orientation();
      uc->object().SetPosition({pos.x, UnitController::PUT_HEIGHT, pos.z});
      units[x][y] = uc;
    }
}

// --- Frame loop -------------------------------------------------------------------------

void GameSceneDirector::Update() {
  // The back key leaves the game at once, from every mode and over an open dialog.
  if (app().Input().backKeyDown) {
    app().Quit();
    return;
  }
  // Online, the room is heard in every mode, waits and dialogs included.
  TakeNotices();
  if (isWait()) return;
  // An open confirm dialog holds the match; the wait above has still run down.
  if (app().FindWithTag(Dialogue::TAG)) return;
  if (onlineEnd && (nowMode == NORMAL || nowMode == TURN_CHANGE)) {
    ShowGameSet();
    nextMode = SAVE;
  }

  switch (nowMode) {
    case SAVE:
      saveMode();
      break;
    case TURN_CHANGE:
      turnChangeMode();
      break;
    case NORMAL:
      normalMode();
      break;
    case NONE:
    case RESULT:
      break;
  }
  if (nextMode != NONE) {
    nowMode = nextMode;
    nextMode = NONE;
  }
}

bool GameSceneDirector::isWait() {
  if (waitTimer > 0) {
    waitTimer -= app().DeltaTime();
    return true;
  }
  return false;
}

bool GameSceneDirector::isTapWait() {
  if (tapWaitTimer > 0) {
    tapWaitTimer -= app().DeltaTime();
    return true;
  }
  return false;
}

void GameSceneDirector::OnPause() { banner.OnPause(); }
void GameSceneDirector::OnResume() { banner.OnResume(); }
void GameSceneDirector::OnQuit() { banner.OnQuit(); }

// --- A turn -----------------------------------------------------------------------------

void GameSceneDirector::normalMode() {
  if (isTapWait()) return;

  Object* tileHit = nullptr;
  Object* dieHit = nullptr;
  Object* bgHit = nullptr;
  const InputState& in = app().Input();
  if (in.touchDown) {
    waitTimer = 0.1f;
    for (const RayHit& hit : app().RaycastAll(in.touchPosition)) {
      ResetMovableTiles();
      Object* o = hit.object.get();
      if (!o) continue;
      if (Contains(hit.name, "Tile")) {
        tileHit = o;
        break;
      }
      if (Contains(hit.name, "DiceWhite") || Contains(hit.name, "DiceBlack")) {
        // The die held up shows bigger than its tile, over the tiles around it: a hit on it
        // is a tap on its own tile, whatever lies behind.
        if (Object* own = HeldDieTile(*o)) {
          tileHit = own;
          break;
        }
        dieHit = o;
      }
      if (Contains(hit.name, "BGCol")) bgHit = o;
    }
  }

  // The computer's turn, or the friend's (or this player's step on its way to the server).
  if (!otherSide->TapsChoose(match)) {
    PlayNext();
    return;
  }

  if (tileHit) {
    tapTile(*tileHit);
  } else if (dieHit) {
    dieTap(*dieHit);
  } else if (bgHit) {
    backgroundTap();
  }
}

Object* GameSceneDirector::HeldDieTile(const Object& die) const {
  if (!selectUnit || selectUnit->Type != nowPlayer || &selectUnit->object() != &die ||
      !OnBoard(selectUnit->Pos))
    return nullptr;
  return tiles[selectUnit->Pos.x][selectUnit->Pos.y].get();
}

void GameSceneDirector::tapTile(Object& tile) {
  const Vec3 p = tile.Position();
  const int x = static_cast<int>(p.x) + 2;  // truncation toward zero, as the tiles stand
  const int y = static_cast<int>(p.z) + 2;
  if (!OnBoard({x, y})) return;
  UnitController* target = AsController(units[x][y]);

  if (target && target->Type == nowPlayer && target != selectUnit) {
    // Choose.
    app().Log("choose");
    DropSelection();
    selectUnit = target;
    selectUnit->SelectUnit(true);
    MarkMovableTiles(getMovableTiles(*target), OWN_RANGE);
  } else if (target && target == selectUnit && target->Type == nowPlayer) {
    // Roll in place; a refused roll (the side's only king) puts the die down.
    if (!rollSelected()) DropSelection();
  } else if (selectUnit && selectUnit->Type == nowPlayer) {
    moveSelected({x, y});
  } else if (target && target->Type != nowPlayer && target != selectUnit) {
    // Show an opposing die's reach.
    app().Log("choose enemy");
    DropSelection();
    selectUnit = target;
    selectUnit->SelectEnemyUnit();
    MarkMovableTiles(getMovableTiles(*target), ENEMY_RANGE);
  } else if (selectUnit && selectUnit->Type != nowPlayer) {
    app().Log("cancel enemy");
    selectUnit = nullptr;
  }
}

void GameSceneDirector::DropSelection() {
  if (!selectUnit) return;
  selectUnit->SelectUnit(false);
  selectUnit = nullptr;
}

bool GameSceneDirector::rollSelected() {
  const GridPos at = selectUnit->Pos;
  if (match.Check({at, at}) != StepRefusal::None) return false;
  Choose({at, at});
  return true;
}

void GameSceneDirector::moveSelected(GridPos to) {
  const GridPos from = selectUnit->Pos;
  if (match.Check({from, to}) != StepRefusal::None) {
    app().Log("move");
    DropSelection();
    return;
  }
  Choose({from, to});
}

void GameSceneDirector::Choose(MatchChoice choice) {
  otherSide->Chose(match, choice);
  PlayNext();
}

void GameSceneDirector::PlayNext() {
  if (std::optional<SidePlay> play = otherSide->NextPlay(match, app().random())) PlayStep(*play);
}

void GameSceneDirector::PlayStep(const SidePlay& play) {
  const GridPos from = play.choice.from;
  if (!OnBoard(from) || !OnBoard(play.choice.to)) return;
  auto* die = AsController(units[from.x][from.y]);
  if (!die) return;
  // The computer's die, and the friend's, is held up first, as a person's is by the tap.
  if (die != selectUnit) {
    DropSelection();
    selectUnit = die;
    selectUnit->SelectUnit(true);
  }
  if (play.choice.IsRoll()) {
    ShowRoll(play);
  } else {
    ShowMove(play);
  }
}

void GameSceneDirector::ShowRoll(const SidePlay& play) {
  const GridPos at = play.choice.from;
  const StepResult rolled = play.rolledTo ? match.Apply(play.choice, *play.rolledTo)
                                          : match.Apply(play.choice, app().random());
  if (!rolled) return;
  app().Log("roll");
  lastMoveMark.MoveStarts(at, at);
  selectUnit->RollUnitTo(rolled.step->orientation);
  waitTimer = rollTime;
  selectUnit = nullptr;
  nextMode = TURN_CHANGE;
}

void GameSceneDirector::ShowMove(const SidePlay& play) {
  app().Log("move");
  const GridPos from = play.choice.from, to = play.choice.to;
  UnitController* target = AsController(units[to.x][to.y]);
  const StepResult moved = match.Apply(play.choice, app().random());
  if (!moved) {
    DropSelection();
    return;
  }
  const MatchStep& step = *moved.step;
  lastMoveMark.MoveStarts(from, to);

  if (step.capture && target) {
    app().Log("Attack");
    App& a = app();
    const ObjectRef captured = target->object();
    Tweens().Scale(captured, 0.0f, 0.5f).SetLink(object()).OnComplete([&a, captured] {
      a.Destroy(captured);
    });
  }

  selectUnit->PutUnit(*tiles[to.x][to.y], step.xyAction, std::abs(from.x - to.x),
                      std::abs(from.y - to.y));

  waitTimer = static_cast<float>(step.value) * 0.1f + 0.5f;
  if (!VsCpu()) waitTimer -= dcriTime;

  // The picture follows at once; a captured die is off the grid while it still shrinks.
  MoveUnit(units, from, to);
  app().Log("movexy:" + std::to_string(to.x) + "-" + std::to_string(to.y));

  selectUnit = nullptr;
  nextMode = TURN_CHANGE;
}

void GameSceneDirector::dieTap(Object& die) {
  app().Log("dice");
  auto* hit = die.GetComponent<UnitController>();
  if (!hit) return;
  app().Log(std::to_string(hit->Pos.x) + " " + std::to_string(hit->Pos.y));
  if (!OnBoard(hit->Pos)) return;
  UnitController* target = AsController(units[hit->Pos.x][hit->Pos.y]);
  if (!target || target != selectUnit || target->Type != nowPlayer) return;
  // A refused roll (the side's only king) ignores the tap: the die stays selected.
  rollSelected();
}

void GameSceneDirector::backgroundTap() {
  app().Log("bgcol");
  DropSelection();
}

void GameSceneDirector::MarkMovableTiles(const TileList& ts, Colour c) {
  if (options.moveLineFlg) PaintTiles(tiles, ts, c);
}

void GameSceneDirector::ResetMovableTiles() {
  if (options.moveLineFlg) ClearTiles(tiles);
}

// --- Turn change and the end ------------------------------------------------------------

std::string GameSceneDirector::TurnNumber() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", turnCount);
  return buf;
}

void GameSceneDirector::Set2PLayout() {
  if (Object* t = textPlayer.get()) {
    t->transform.localEuler = k2PAngles;
    t->GetComponent<RectTransform>()->anchoredPosition.y -= TEXT_PLAYER_2P_SHIFT;
  }
  if (Object* t = textInfo.get()) {
    t->transform.localEuler = k2PAngles;
    t->GetComponent<RectTransform>()->anchoredPosition.y -= TEXT_INFO_2P_SHIFT;
  }
}

void GameSceneDirector::Set1PLayout() {
  if (Object* t = textPlayer.get()) {
    t->transform.localEuler = {};
    t->GetComponent<RectTransform>()->anchoredPosition.y += TEXT_PLAYER_2P_SHIFT;
  }
  if (Object* t = textInfo.get()) {
    t->transform.localEuler = {};
    t->GetComponent<RectTransform>()->anchoredPosition.y += TEXT_INFO_2P_SHIFT;
  }
}

void GameSceneDirector::turnChangeMode() {
  // The first turn change (a room's match may have counted its first turn already).
  if (!interfaceShownFlg && interfaceGroup)
    Tweens().Fade(interfaceGroup, 1, 0.3f).SetLink(object());
  interfaceShownFlg = true;
  if (match.TurnChange()) {
    // A person to move sees what the other side just did; the computer needs no reminder.
    if (SameScreen() || nowPlayer == playerTurn) lastMoveMark.Show();
    Text* turnText = TextOf(textPlayer);
    if (VsCpu()) {
      if (turnText) turnText->text = "[Lv." + std::to_string(cpuLv) + "] TURN:" + TurnNumber();
    } else if (Online()) {
      const OnlineText& whose =
          nowPlayer == playerTurn ? online_text::you : online_text::friendTurn;
      if (turnText) turnText->text = "TURN:" + TurnNumber() + "   " + whose.In(options.JapaneseFlg);
    } else {
      // The texts face whoever is to move.
      if (nowPlayer != playerTurn) {
        Set2PLayout();
      } else if (turnCount != 1) {
        Set1PLayout();
      }
      if (turnText)
        turnText->text = "TURN:" + TurnNumber() + (nowPlayer == playerTurn ? "   1P" : "   2P");
    }
    nextMode = NORMAL;
    return;
  }
  ShowGameSet();
  nextMode = SAVE;
}

void GameSceneDirector::ShowGameSet() {
  TweenScheduler& tw = Tweens();
  const ObjectRef self = object();
  if (imageGameset) {
    const ObjectRef img = imageGameset;
    tw.ColourTo(img, {1, 1, 1, 0.6666667f}, 1.5f).SetLink(self).OnComplete([img, self] {
      img->Tweens().ColourTo(img, {0, 0, 0, 0}, 1.5f).SetLink(self);
    });
  }
  if (textGameSet) {
    const ObjectRef txt = textGameSet;
    tw.ColourTo(txt, {0, 0, 0, 0.92156863f}, 1.5f).SetLink(self).OnComplete([txt, self] {
      txt->Tweens().ColourTo(txt, {0, 0, 0, 0}, 1.5f).SetLink(self);
    });
  }
  SoundManager::sm(app()).playEnd();
  if (mainCamera) tw.FieldOfView(mainCamera, 80, 1).SetLink(self);

  ShowResult();

  // A rematch online is a new room.
  if (!Online()) SetShown(buttonRetry, true);
  if (Text* t = TextOf(textInfo)) t->colour.a = 0;
  if (textInfo) tw.Fade(textInfo, 1, 2).SetLink(self);
  if (resultBand) tw.Fade(resultBand, 0.8f, 1).SetLink(self);  // dark before the flash peaks
}

void GameSceneDirector::ShowResult() {
  const int winner = onlineEnd ? onlineEnd->winner : match.Winner();
  playerWinFlg = winner == playerTurn;
  if (Online()) return ShowOnlineResult(winner);

  Text* info = TextOf(textInfo);
  if (VsCpu()) {
    Text* unlock = TextOf(textUnlock);
    std::string infoText, unlockText;
    if (playerWinFlg) {
      app().Log("cpuLv:" + std::to_string(cpuLv));
      infoText = "WIN!";
      if (cpuLv >= 9) {
        unlockText = "GAME CLEAR!";
      } else {
        const bool firstWin = options.clearLevelAry[cpuLv] != MatchOptions::LEVEL_CLEARED;
        unlockText = (firstWin ? "UNLOCK Lv." : "NEXT Lv.") + std::to_string(cpuLv + 1);
        SetShown(buttonNextLevel, true);
      }
    } else {
      infoText = "LOSE";
      unlockText = "CPU Lv." + std::to_string(cpuLv);
    }
    if (info) info->text = infoText;
    if (unlock) {
      unlock->text = unlockText;
      unlock->colour.a = 0;
      Tweens().Fade(textUnlock, 1, 2).SetLink(object());
    }
    return;
  }

  // Two players: the result faces the winner.
  if (Text* t = TextOf(textPlayer)) t->colour.a = 0;
  if (playerWinFlg) {
    if (nowPlayer != playerTurn) Set1PLayout();
    if (info) info->text = "1P WIN!";
  } else {
    if (nowPlayer == playerTurn) Set2PLayout();
    if (info) info->text = "2P WIN!";
  }
  SetShown(buttonShiftTurn, true);
}

void GameSceneDirector::ShowOnlineResult(int winner) {
  friendAwaitedFlg = friendAwayFlg = false;
  linkDown = nullptr;
  linkWordTimer = 0;
  ShowLinkNotice();
  const bool japanese = options.JapaneseFlg;
  if (Text* info = TextOf(textInfo))
    info->text = winner < 0 ? online_text::noGame.In(japanese) : playerWinFlg ? "WIN!" : "LOSE";
  const OnlineText* line = onlineEnd ? EndLine(onlineEnd->reason, playerWinFlg) : nullptr;
  if (Text* unlock = TextOf(textUnlock)) {
    unlock->text = line ? line->In(japanese) : "";
    unlock->colour.a = 0;
    Tweens().Fade(textUnlock, 1, 2).SetLink(object());
  }
}

void GameSceneDirector::saveMode() {
  auto& levels = options.clearLevelAry;
  if (VsCpu() && playerWinFlg && cpuLv >= 0 && cpuLv < MatchOptions::LEVEL_MAX &&
      levels[cpuLv] != MatchOptions::LEVEL_CLEARED) {
    levels[cpuLv] = MatchOptions::LEVEL_CLEARED;
    if (cpuLv <= 8) levels[cpuLv + 1] = MatchOptions::LEVEL_OPEN;
    app().Save().SaveIntArray("ClearLevelAry", std::vector<int>(levels.begin(), levels.end()));
  }
  nextMode = RESULT;
}

// --- Buttons ----------------------------------------------------------------------------

void GameSceneDirector::ClickRetry() {
  SoundManager::sm(app()).PlayBtn();
  ChangeScene(app(), MAIN_SCENE);
  kit::PressShake(buttonRetry);
}

void GameSceneDirector::ClickNextLevel() {
  SoundManager::sm(app()).PlayBtn();
  options.vsCpuLv += 1;
  kit::PressShake(buttonNextLevel);
  ChangeScene(app(), MAIN_SCENE);
}

void GameSceneDirector::ClickShiftTurn() {
  SoundManager::sm(app()).PlayBtn();
  options.playerTurnNum = playerTurn == 0 ? 1 : 0;
  kit::PressShake(buttonShiftTurn);
  ChangeScene(app(), MAIN_SCENE);
}

void GameSceneDirector::ClickTitle() {
  SoundManager::sm(app()).PlayBtn();
  kit::PressShake(buttonTitle);
  ShowDialog();
}

void GameSceneDirector::ShowDialog() {
  if (!dialog || !root) return;
  Object& d = scene().Instantiate(*dialog, root.get(), false);
  auto* dialogue = d.GetComponent<Dialogue>();
  if (!dialogue) return;
  // Online, leaving a match that goes on gives it up.
  const bool givesUp = Online() && nowMode != SAVE && nowMode != RESULT;
  if (dialogue->textDialog)
    dialogue->textDialog->text = givesUp ? online_text::giveUpDialog.In(options.JapaneseFlg)
                                 : options.JapaneseFlg ? dialog_Ja
                                                       : dialog_En;
  App& a = app();
  OtherSide& side = *otherSide;
  dialogue->FixDialog = [&a, &side](DialogResult) {
    side.Leave();
    ChangeScene(a, TITLE_SCENE);
  };
}

// --- Online -----------------------------------------------------------------------------

void GameSceneDirector::TakeNotices() {
  using Kind = SideNotice::Kind;
  if (linkWordTimer > 0) {
    linkWordTimer -= app().DeltaTime();
    if (linkWordTimer <= 0) ShowLinkNotice();
  }
  for (SideNotice& n : otherSide->Update(app().Time())) {
    if (nowMode == SAVE || nowMode == RESULT) continue;  // the result says it all
    const char* word = nullptr;
    switch (n.kind) {
      case Kind::FriendAwaited:
        friendAwaitedFlg = true;
        break;
      case Kind::FriendJoined:
        friendAwaitedFlg = friendAwayFlg = false;
        word = online_text::friendJoined.In(options.JapaneseFlg);
        break;
      case Kind::FriendAway:
        friendAwayFlg = true;
        break;
      case Kind::FriendBack:
        friendAwayFlg = false;
        word = online_text::friendBack.In(options.JapaneseFlg);
        break;
      case Kind::LinkLost:
        app().Log("online: link lost (" + n.text + ")");
        linkDown = &online_text::linkLost;
        break;
      case Kind::LinkRetrying:
        linkDown = &online_text::linkRetrying;
        break;
      case Kind::LinkBack:
        app().Log("online: linked again");
        linkDown = nullptr;
        word = online_text::linkBack.In(options.JapaneseFlg);
        break;
      case Kind::MatchReplaced:
        FollowServer(*n.match);
        break;
      case Kind::Refused:
        // The held die goes down: the player chooses again.
        app().Log("online: refused (" + n.text + ")");
        DropSelection();
        break;
      case Kind::Ended:
        // One the rules made, the turn change finds on the match itself.
        if (n.reason != wire::EndReason::Rules && !onlineEnd) onlineEnd = std::move(n);
        break;
      case Kind::RoomGone:
        app().Log("online: the room is gone (" + n.text + ")");
        if (!onlineEnd) onlineEnd = SideNotice::Of(Kind::RoomGone);
        break;
    }
    if (word) {
      linkWord = word;
      linkWordTimer = LINK_NOTICE_SECONDS;
    }
    ShowLinkNotice();
  }
}

void GameSceneDirector::ShowLinkNotice() {
  Text* t = TextOf(textLink);
  if (!t) return;
  const bool japanese = options.JapaneseFlg;
  const char* line = linkDown            ? linkDown->In(japanese)
                     : friendAwayFlg     ? online_text::friendAway.In(japanese)
                     : friendAwaitedFlg  ? online_text::friendAwaited.In(japanese)
                     : linkWordTimer > 0 ? linkWord
                                         : "";
  t->text = line ? line : "";
}

void GameSceneDirector::FollowServer(const MatchState& server) {
  if (nowMode == SAVE || nowMode == RESULT) return;
  // The match as it stands once the step being shown has had its turn change.
  MatchState mine = match;
  if (mine.phase() == MatchPhase::TurnChange) mine.TurnChange();
  if (FormatMatchState(mine) == FormatMatchState(server)) return;
  app().Log("online: the board follows the server's");
  match = server;
  ResetMovableTiles();
  LayDiceStill();
  nextMode = TURN_CHANGE;
}

}  // namespace pk
