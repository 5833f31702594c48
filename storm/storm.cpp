/*
 * Drives the whole game without a window by random input and counts what goes wrong. A Storm boots
 * the app, then repeats events: each draws an input from the seeded generator and lets some frames
 * run, and CheckFrame looks at scene, dialog, options and board after a frame. The save folder
 * outlives the app, so when the game quits, Restart checks the file and boots a new game on it.
 * RunSharedStorms forks several storms onto one folder, reads their reports through pipes and
 * looks at the file once more at the end.
 */
#include "storm/storm.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "app/scenes.hpp"
#include "core/board_code.hpp"
#include "core/movement.hpp"
#include "core/random.hpp"
#include "match/game_scene_director.hpp"
#include "match/main_scene.hpp"
#include "piece/unit_controller.hpp"
#include "platform/headless/headless.hpp"
#include "platform/save_store.hpp"
#include "platform/scratch_folder.hpp"
#include "platform/widgets.hpp"
#include "shell/dialogue.hpp"
#include "shell/match_options.hpp"
#include "title/title_scene.hpp"

namespace pk {

namespace fs = std::filesystem;

namespace {

// Limits the stored lines only; the violation count goes on rising.
constexpr std::size_t VIOLATIONS_KEPT = 20;
constexpr const char* MATCH_SCENE_NAME = "MainScene";

// Our own draws, so a seed means the same storm with every standard library.
class StormRandom {
 public:
  explicit StormRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Next() { return engine_(); }
  // Uniform in [0, n); 0 when n is 0.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  // Needs hiInclusive >= lo, since the difference is cast to an unsigned type. Between(2, 10)
  // draws from 9 values.
  int Between(int lo, int hiInclusive) {
    return lo + static_cast<int>(Below(static_cast<std::size_t>(hiInclusive - lo + 1)));
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(static_cast<double>(Next() >> 11) * 0x1.0p-53); }
  bool Chance(float p) { return Unit() < p; }

 private:
  // The C++ standard fixes this engine's output but not that of its distributions, which is why
  // the draws above are worked out by hand.
  std::mt19937_64 engine_;
};

// "0 1 4" for the levels of a bit mask.
std::string LevelList(std::uint32_t levels) {
  std::string out;
  for (int level = 0; level < MatchOptions::LEVEL_MAX; ++level)
    if (levels & (1u << level)) out += (out.empty() ? "" : " ") + std::to_string(level);
  return out.empty() ? "none" : out;
}

Vec3 TileTop(GridPos c) {
  // The middle cell (2, 2) lies at the world's origin and the grid's y runs along the world's z:
  // cell (0, 4) gives (-2, 0.55, 2).
  return {static_cast<float>(c.x - 2), 0.55f, static_cast<float>(c.y - 2)};
}

struct ButtonSpot {
  Object* object;
  Vec2 centre;
};

// Every button the pointer could press now, with the centre of its picture.
std::vector<ButtonSpot> VisibleButtons(App& app) {
  std::vector<ButtonSpot> out;
  for (const ResolvedWidget& w : ResolveWidgets(app.Scenes(), app.ScreenSize())) {
    // A button that is hidden, fully transparent or switched off is left out, so a press counted
    // by the storm was aimed at something the player could see.
    if (!w.visible || w.alpha <= 0) continue;
    const auto* button = w.object->GetComponent<Button>();
    if (!button || !button->IsClickable()) continue;
    out.push_back({w.object, w.screenBounds.Centre()});
  }
  return out;
}

// One storm from boot to report. The app is replaced at each restart, while the draws, the report,
// the folder and the set of saved keys carry on, so a later game is held to what an earlier one
// saved.
class Storm {
 public:
  explicit Storm(const StormOptions& options) : options_(options), rng_(options.seed) {
    report_.seed = options.seed;
    folder_ = options.saveFolder;
    if (folder_.empty()) folder_ = ownFolder_.emplace("pk-storm").path();
    fs::create_directories(folder_);
  }

  StormReport Run() {
    Start();
    // About ten progress notes over the run. The lower bound of 1 keeps the remainder below from
    // dividing by zero when there are fewer than ten events.
    const std::uint64_t note = std::max<std::uint64_t>(1, options_.events / 10);
    for (std::uint64_t e = 0; e < options_.events; ++e) {
      event_ = e;
      OneEvent();
      ++report_.events;
      if (options_.progress && (e + 1) % note == 0)
        options_.progress("storm: " + std::to_string(e + 1) + " events, " +
                          std::to_string(report_.frames) + " frames, " +
                          std::to_string(report_.matchesFinished) + " matches, " +
                          std::to_string(report_.violations) + " violations");
    }
    // The app is gone after this call; the last check of the save needs only the folder.
    if (options_.backKeyAtEnd) BackKeyQuits();
    CheckSave("save file");
    return report_;
  }

 private:
  App& app() { return h_->app(); }

  void Start() {
    // Screen and language come from the storm's own fields, so a restarted game comes up with the
    // ones last set.
    HeadlessOptions o;
    o.saveFolder = folder_;
    o.screen = screen_;
    o.language = language_;
    o.noSaveFolder = options_.noSaveFolder;
    h_ = std::make_unique<HeadlessApp>(o);
    // Hooked up before Boot, so saves made while booting are seen too. The key goes into the set
    // first, so the check that follows already demands it from the file.
    app().Save().OnSaved([this](const fs::path&, const std::string& key) {
      ++report_.saves;
      savedKeys_.insert(key);
      CheckSave("save file after saving " + key);
    });
    RegisterScenes(app());
    // The game's seed is drawn from the storm's, so each restart plays differently while the whole
    // storm can still be repeated from one number.
    app().random().Seed(static_cast<std::uint32_t>(rng_.Next()));
    const std::string first = FirstScene(app());
    app().Boot(first);
    ++report_.sceneLoads[first];
    // These pointed into the old app. Left as they were, a new title at the same address would
    // look like the old one and its options would go unchecked.
    match_ = nullptr;
    title_ = nullptr;
    lastMode_ = GameSceneDirector::NONE;
    dialogOpen_ = false;
    cancelPending_ = false;
    // Taken before the first check, so the boot, already counted as a load above, is not taken for
    // a fade that just ended.
    lastPhase_ = app().Fader().phase();
    CheckFrame();
  }

  // The game quit (its EXIT button): the save must read back, then the game starts again.
  void Restart() {
    CheckSave("save file at restart");
    ++report_.restarts;
    // The old app must be gone before the new one is built. Assigning over it in Start would
    // construct the second game while the first still lived.
    h_.reset();
    Start();
  }

  // The file reads back, and every level it was once seen to hold cleared it holds cleared still
  // (whichever game saved it).
  void CheckSave(const std::string& when) {
    if (const std::string fault = CheckSaveFile(folder_, &savedKeys_, options_.sharedFolder);
        !fault.empty())
      Violation(when + ": " + fault);
    // Without a save folder there is no progress to compare between checks.
    if (options_.noSaveFolder) return;
    const std::uint32_t cleared = ClearedLevels(folder_);
    // Bits seen earlier and missing now. With levels 0 and 1 seen and only 0 in the file, 0b011 &
    // ~0b001 leaves 0b010, so level 1 is reported.
    if (const std::uint32_t lost = report_.clearedLevels & ~cleared)
      Violation(when + ": levels saved cleared read as not cleared (" + LevelList(lost) + ")");
    report_.clearedLevels |= cleared;
  }

  void Violation(const std::string& what) {
    ++report_.violations;
    if (report_.firstViolations.size() < VIOLATIONS_KEPT)
      report_.firstViolations.push_back("event " + std::to_string(event_) + ", frame " +
                                        std::to_string(report_.frames) + ": " + what);
  }

  float FrameTime() {
    // 70% of frames last 1/60 s, 8% 1/240 s, 8% 1/30 s and 4% 1/10 s; the remaining 10% fall
    // anywhere between the shortest and the longest of these.
    const float r = rng_.Unit();
    if (r < 0.70f) return 1.0f / 60.0f;
    if (r < 0.78f) return 1.0f / 240.0f;
    if (r < 0.86f) return 1.0f / 30.0f;
    if (r < 0.90f) return 1.0f / 10.0f;
    return 1.0f / 240.0f + rng_.Unit() * (1.0f / 10.0f - 1.0f / 240.0f);
  }

  void Frame() {
    const float dt = FrameTime();
    h_->backend().AdvanceClock(dt);
    app().RunFrame(dt);
    ++report_.frames;
    report_.virtualSeconds += dt;
    if (!app().IsRunning()) {
      // Start has already run CheckFrame on the new game, so this frame returns without a second
      // check.
      Restart();
      return;
    }
    CheckFrame();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // How long the storm lets the game run after an event: mostly a frame or two, now and then
  // long enough for a roll, a CPU turn or a whole fade.
  int PauseFrames() {
    // Half the time one frame, 30% 2 to 10, 15% 10 to 60 and 5% 60 to 240; 240 frames at 1/60 s
    // are 4 s of game time.
    const float r = rng_.Unit();
    if (r < 0.50f) return 1;
    if (r < 0.80f) return rng_.Between(2, 10);
    if (r < 0.95f) return rng_.Between(10, 60);
    return rng_.Between(60, 240);
  }

  // After each frame: scene loads, dialogs, finished matches and the board grid.
  void CheckFrame() {
    // What is counted here is a change from the frame before, kept in the last... and ...Open_
    // fields. A state that lasts many frames therefore counts once.
    const SceneFader::Phase phase = app().Fader().phase();
    if (lastPhase_ == SceneFader::Phase::Covering && phase != SceneFader::Phase::Covering &&
        !app().Fader().History().empty()) {
      // The fade has just left its covering phase, so the scene it was started for must now be the
      // active one.
      const std::string& wanted = app().Fader().History().back().scene;
      ++report_.sceneLoads[wanted];
      if (app().ActiveScene().name() != wanted)
        Violation("the fade to " + wanted + " ended in " + app().ActiveScene().name());
      // A dialog that went away with its scene was not cancelled, so the pending cancel is dropped
      // before the dialog test below can count it.
      cancelPending_ = false;
    }
    lastPhase_ = phase;

    const bool dialog = app().FindWithTag(Dialogue::TAG) != nullptr;
    if (dialog && !dialogOpen_) ++report_.dialogsOpened;
    // A press on the cancel button counts only once the dialog is really gone, which may be some
    // frames after the tap.
    if (!dialog && cancelPending_) {
      ++report_.dialogsCancelled;
      cancelPending_ = false;
    }
    dialogOpen_ = dialog;

    // Whatever the save folder held, a title start leaves options of the game's own.
    TitleSceneDirector* title = FindTitleSceneDirector(app().ActiveScene());
    // A new pointer means a new title scene, so the options are checked once per title start and
    // not on each frame.
    if (title && title != title_)
      if (const std::string fault = CheckLoadedOptions(MatchOptions::Of(app())); !fault.empty())
        Violation("title start: " + fault);
    title_ = title;

    GameSceneDirector* m = app().ActiveScene().name() == MATCH_SCENE_NAME
                               ? FindGameSceneDirector(app().ActiveScene())
                               : nullptr;
    // A new match starts without a previous mode; otherwise one that followed a result screen
    // could be missed when it reached its own.
    if (m != match_) lastMode_ = GameSceneDirector::NONE;
    match_ = m;
    if (!m) return;
    if (m->nowMode == GameSceneDirector::RESULT && lastMode_ != GameSceneDirector::RESULT)
      ++report_.matchesFinished;
    lastMode_ = m->nowMode;
    ++report_.gridChecks;
    // Runs in the middle of animations as well, so the grid has to hold on each frame and not only
    // between turns.
    if (const std::string fault = CheckMatchGrid(*m); !fault.empty()) Violation(fault);
  }

  void NoteTap() {
    if (app().Fader().IsFading()) ++report_.tapsDuringFade;
    if (match_ && (match_->waitTimer > 0 || match_->tapWaitTimer > 0))
      ++report_.tapsDuringAnimation;
  }

  void TapAt(Vec2 p) {
    // Noted before the tap is sent, so the counters describe the state the tap met.
    NoteTap();
    h_->Tap(p);
  }

  bool TapWorld(Vec3 world) {
    // The projection may give no point, and a point may lie off the screen. In both cases no tap
    // is sent and the caller can choose another input.
    const auto p = app().WorldToScreen(world);
    if (!p || !OnScreen(app().ScreenSize(), *p)) return false;
    TapAt(*p);
    return true;
  }

  void RandomScreenTap() {
    const Vec2 s = app().ScreenSize();
    TapAt({rng_.Unit() * s.x, rng_.Unit() * s.y});
    ++report_.screenTaps;
  }

  void PressRandomButton() {
    std::vector<ButtonSpot> buttons = VisibleButtons(app());
    if (buttons.empty()) return RandomScreenTap();
    // EXIT is kept with a chance of 5%, else one more draw is made, which may hit EXIT again. With
    // four buttons, EXIT is pressed in about 7% of cases: 1/4 x (0.05 + 0.95 x 1/4). When it is
    // the only button, it is pressed each time.
    const ButtonSpot* pick = &buttons[rng_.Below(buttons.size())];
    // EXIT ends the process: keep restarts rare enough for the game to get somewhere.
    if (pick->object->name() == "buttonExit" && !rng_.Chance(0.05f))
      pick = &buttons[rng_.Below(buttons.size())];
    // Only remembered here; CheckFrame counts the cancel when the dialog has closed.
    if (pick->object->name() == "buttonCancel" && dialogOpen_) cancelPending_ = true;
    TapAt(pick->centre);
    ++report_.buttonPresses;
  }

  void RandomTileTap() {
    if (TapWorld(TileTop({rng_.Between(0, TILE_X - 1), rng_.Between(0, TILE_Y - 1)})))
      ++report_.tileTaps;
    else
      RandomScreenTap();
  }

  // Side -1 means both sides. The pointers belong to the match, so they must not be kept across a
  // frame, which may end it.
  std::vector<Unit*> Dice(int side) const {
    std::vector<Unit*> out;
    if (!match_) return out;
    for (int x = 0; x < TILE_X; ++x)
      for (int y = 0; y < TILE_Y; ++y)
        if (Unit* u = match_->units[x][y]; u && (side < 0 || u->Type == side)) out.push_back(u);
    return out;
  }

  void RandomDieTap() {
    const std::vector<Unit*> dice = Dice(-1);
    if (dice.empty()) return RandomTileTap();
    auto* die = dynamic_cast<UnitController*>(dice[rng_.Below(dice.size())]);
    if (!die) return RandomTileTap();
    const Vec3 at = die->object().Position();
    // Up to 0.3 off the die's centre on each axis, so taps also land near its edges or just beside
    // it.
    const Vec3 jitter{(rng_.Unit() - 0.5f) * 0.6f, (rng_.Unit() - 0.5f) * 0.6f,
                      (rng_.Unit() - 0.5f) * 0.6f};
    if (TapWorld({at.x + jitter.x, at.y + jitter.y, at.z + jitter.z}))
      ++report_.dieTaps;
    else
      RandomScreenTap();
  }

  bool Listening() const {
    // Against the computer, waiting for a tap is not enough: the side to move must also be the
    // player's.
    return match_ && match_->WaitingForTap() &&
           (!MatchOptions::Of(h_->app()).vsCpuFlg || match_->nowPlayer == match_->playerTurn);
  }

  // A die of the side to move, then one of its tiles (or its own tile: a roll), with the game
  // running in between. Sometimes the second tap comes before the game listens again.
  void MoveAttempt() {
    if (!match_ || match_->nowPlayer < 0) return RandomTileTap();
    const std::vector<Unit*> mine = Dice(match_->nowPlayer);
    if (mine.empty()) return RandomTileTap();
    const Unit* die = mine[rng_.Below(mine.size())];
    // The cell is copied because the die itself may be gone after the frames below; later steps
    // use the cell and look up what stands there.
    const GridPos from = die->Pos;
    ++report_.moveAttempts;
    if (!TapWorld(TileTop(from))) return;
    const bool patient = rng_.Chance(0.8f);
    // Waits up to 120 frames for the game to listen again. One time in five it goes on after a
    // single frame, so the second tap can land in an animation.
    for (int i = 0; i < 120; ++i) {
      Frame();
      // A frame can leave the match or restart the game, and CheckFrame then clears match_, so it
      // is tested after each one.
      if (!match_) return;
      if (!patient || Listening()) break;
    }
    // The grid may have changed while the game ran: pick from what is there now.
    const Unit* now = match_->units[from.x][from.y];
    // Tapping the die's own cell is the fallback: it is used in 15% of tries, when the cell is now
    // empty and when the die has no tile to move to.
    GridPos to = from;
    if (now && !rng_.Chance(0.15f)) {
      const TileList tiles = pk::getMovableTiles(match_->units, *now);
      if (tiles.size() > 0) to = tiles[rng_.Below(tiles.size())];
    }
    TapWorld(TileTop(to));
  }

  void PauseAndResume() {
    ++report_.pauses;
    h_->Pause();
    // The game is given frames while paused, so whatever still runs in that state goes through the
    // same checks.
    Frames(rng_.Between(1, 30));
    h_->Resume();
  }

  void ChangeScreen() {
    static constexpr Vec2 SCREENS[] = {
        {1080, 1920}, {540, 960}, {1920, 1080}, {800, 600}, {720, 1600}};
    // Remembered as well as applied, because Start passes it on to the next app. The draw may pick
    // the current size again and still counts as a change.
    screen_ = SCREENS[rng_.Below(std::size(SCREENS))];
    h_->backend().SetScreen(screen_);
    ++report_.screenChanges;
  }

  void ChangeLanguage() {
    language_ = language_ == "en" ? "ja" : "en";
    h_->backend().SetLanguage(language_);
    ++report_.languageChanges;
  }

  void OneEvent() {
    // In a match under way most input goes to the board, so that matches get played out;
    // elsewhere (and on the result screen) buttons lead on.
    const bool playing = match_ && match_->nowMode != GameSceneDirector::RESULT;
    // One draw decides the event. In a running match a value below 0.55 is a move attempt, so the
    // button and screen-tap branches are reached only outside one; with the later branch, 77% of
    // match events are move attempts. Elsewhere the shares are buttons 30%, screen taps 15%, tiles
    // 18%, dice 12%, moves 22%, pauses 2%, and screen and language 0.5% each.
    const float r = rng_.Unit();
    if (playing && r < 0.55f) return MoveAttempt(), Frames(PauseFrames());
    if (r < 0.30f)
      PressRandomButton();
    else if (r < 0.45f)
      RandomScreenTap();
    else if (r < 0.63f)
      RandomTileTap();
    else if (r < 0.75f)
      RandomDieTap();
    else if (r < 0.97f)
      MoveAttempt();
    else if (r < 0.99f)
      PauseAndResume();
    else if (r < 0.995f)
      ChangeScreen();
    else
      ChangeLanguage();
    Frames(PauseFrames());
  }

  void BackKeyQuits() {
    h_->PressBack();
    // The frame is run by hand, since Frame would answer the quit by starting the game again. The
    // game has this one frame to stop.
    h_->backend().AdvanceClock(1.0f / 60.0f);
    app().RunFrame(1.0f / 60.0f);
    ++report_.frames;
    report_.backKeyPressed = true;
    report_.quitByBackKey = !app().IsRunning();
    if (!report_.quitByBackKey)
      Violation("the back key did not quit the game from " + app().ActiveScene().name());
    h_.reset();
  }

  StormOptions options_;
  StormRandom rng_;
  StormReport report_;
  fs::path folder_;
  std::optional<ScratchFolder> ownFolder_;  // when the options name no folder; outlives the game
  Vec2 screen_{1080, 1920};
  std::string language_ = "en";
  std::unique_ptr<HeadlessApp> h_;
  std::uint64_t event_ = 0;
  // This and title_ belong to the active scene and are looked up afresh by CheckFrame; null while
  // that scene is not showing.
  GameSceneDirector* match_ = nullptr;
  TitleSceneDirector* title_ = nullptr;
  std::set<std::string> savedKeys_;  // what the game has written into the folder
  GameSceneDirector::MODE lastMode_ = GameSceneDirector::NONE;
  SceneFader::Phase lastPhase_ = SceneFader::Phase::Idle;
  bool dialogOpen_ = false;
  bool cancelPending_ = false;
};

}  // namespace

// Gathers the faults of one moment into a single text, empty when there are none. It tests the
// scene's grid by itself first, then cell by cell against the rules' board.
std::string CheckMatchGrid(const GameSceneDirector& match) {
  std::vector<const Unit*> seen;
  int perSide[PLAYER_MAX] = {0, 0};
  std::ostringstream fault;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* u = match.units[x][y];
      if (!u) continue;
      if (!(u->Pos == GridPos{x, y}))
        fault << "units[" << x << "][" << y << "] holds the die of (" << u->Pos.x << ", "
              << u->Pos.y << "); ";
      if (std::find(seen.begin(), seen.end(), u) != seen.end())
        fault << "the die on (" << x << ", " << y << ") stands in another cell too; ";
      seen.push_back(u);
      if (u->Type < 0 || u->Type >= PLAYER_MAX)
        fault << "the die on (" << x << ", " << y << ") has side " << u->Type << "; ";
      else
        ++perSide[u->Type];
    }
  for (int side = 0; side < PLAYER_MAX; ++side)
    if (perSide[side] > 5) fault << "side " << side << " has " << perSide[side] << " dice; ";
  // Compared by address only, so a chosen die that has already left the grid is reported without
  // being read.
  if (match.selectUnit && std::find(seen.begin(), seen.end(), match.selectUnit) == seen.end())
    fault << "the chosen die is not on the grid; ";
  // The scene's dice are the picture of the rules' board: the same side on every cell, and,
  // while the side to move listens (no die rolls or travels), the same faces.
  const bool still = match.WaitingForTap();
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const Unit* shown = match.units[x][y];
      const Unit* rules = match.match.board().At({x, y});
      const auto side = [](const Unit* u) {
        return u ? std::to_string(u->Type) : std::string("none");
      };
      // Equal sides mean that both cells are empty or both hold a die, so the face test may read
      // `rules` once `shown` is known to be set.
      if (side(shown) != side(rules))
        fault << "the scene shows side " << side(shown) << " on (" << x << ", " << y
              << "), the rules side " << side(rules) << "; ";
      else if (still && shown && shown->GetUnitValue() != rules->GetUnitValue())
        fault << "the die on (" << x << ", " << y << ") shows " << shown->GetUnitValue()
              << ", the rules " << rules->GetUnitValue() << "; ";
    }
  std::string out = fault.str();
  // Both boards are added so that the position can be set up again. They are written out only for
  // a fault, because this runs on each frame of a match.
  if (!out.empty())
    out += "board " + FormatBoardCode(match.units) + ", rules " + FormatMatchState(match.match);
  return out;
}

namespace {

// Single-precision steps of 0.1 drift a hair from the tenths, past the ends too (ten steps down
// from 1 give about -7e-8); the game reads the value by its step, 0 to 10.
void CheckVolume(float volume, std::ostringstream& fault) {
  if (!MatchOptions::IsVolumeStep(volume))
    fault << "SoundValue " << volume << " is no volume step 0..10; ";
}

}  // namespace

// A null `keys` has each known key checked; otherwise only the ones listed, which must all be in
// the file. `shared` says that other processes save into the folder at the same time.
std::string CheckSaveFile(const fs::path& folder, const std::set<std::string>* keys, bool shared) {
  std::ostringstream fault;
  // Before the first load, which would clear them away.
  const std::string own = ".tmp-" + std::to_string(::getpid()) + "-";
  for (const fs::path& tmp : SaveStore::LeftTemps(folder))
    if (!shared || tmp.filename().string().find(own) != std::string::npos)
      fault << "a temporary save file was left behind (" << tmp.filename().string() << "); ";
  // Nothing has been saved yet, so nothing can be asked of the file, not even that it exists.
  if (keys && keys->empty()) return fault.str();

  std::vector<std::string> log;
  // Lines the store logs while loading are collected and reported as faults further down.
  SaveStore store(folder, [&log](const std::string& line) { log.push_back(line); });
  const auto wanted = [keys](const char* key) { return !keys || keys->contains(key); };
  // A key once saved never leaves the file: saves merge, they never drop another's keys.
  if (keys)
    for (const std::string& key : *keys)
      if (!store.HasKey(key)) fault << key << " was saved and is gone from the file; ";
  // The values are not used; the loads are made for the lines they may log.
  for (const char* key : {"TutorialFlg", "DiceTypeFlg", "MoveLineFlg"})
    if (wanted(key)) store.LoadBool(key, true);
  const float volume = wanted("SoundValue") ? store.LoadFloat("SoundValue", 1.0f) : 1.0f;
  const std::vector<int> def(MatchOptions::DEFAULT_CLEAR_LEVELS.begin(),
                             MatchOptions::DEFAULT_CLEAR_LEVELS.end());
  const std::vector<int> levels =
      wanted("ClearLevelAry") ? store.LoadIntArray("ClearLevelAry", def, MatchOptions::LEVEL_MAX)
                              : def;
  for (const std::string& line : log) fault << line << "; ";
  if (wanted("SoundValue")) CheckVolume(volume, fault);
  // Cleared levels from 0 on, then at most one open level, then locked ones.
  std::size_t i = 0;
  while (i < levels.size() && levels[i] == MatchOptions::LEVEL_CLEARED) ++i;
  if (i < levels.size() && levels[i] == MatchOptions::LEVEL_OPEN) ++i;
  while (i < levels.size() && levels[i] == MatchOptions::LEVEL_LOCKED) ++i;
  // The scan passed over cleared levels, one open level and locked ones, and must have reached the
  // end. Cleared, cleared, open, locked passes; cleared, locked, open stops at index 2 and is a
  // fault.
  if (i != levels.size()) {
    fault << "ClearLevelAry";
    for (int v : levels) fault << ' ' << v;
    fault << " is no progress levels opened one by one can reach; ";
  }
  return fault.str();
}

std::uint32_t ClearedLevels(const fs::path& folder) {
  // The log is dropped here, since CheckSaveFile already reports what the store says about this
  // key.
  SaveStore store(folder, [](const std::string&) {});
  const std::vector<int> def(MatchOptions::DEFAULT_CLEAR_LEVELS.begin(),
                             MatchOptions::DEFAULT_CLEAR_LEVELS.end());
  const std::vector<int> levels = store.LoadIntEntries(
      "ClearLevelAry", def, MatchOptions::LEVEL_MAX, MatchOptions::LEVEL_LOCKED);
  // Bit n stands for level n, so levels 0 and 2 cleared give 5.
  std::uint32_t out = 0;
  for (std::size_t level = 0; level < levels.size(); ++level)
    if (levels[level] == MatchOptions::LEVEL_CLEARED) out |= 1u << level;
  return out;
}

std::string CheckLoadedOptions(const MatchOptions& options) {
  std::ostringstream fault;
  CheckVolume(options.soundValue, fault);
  // Looser than CheckSaveFile: each entry must be a known state, but the order of states across
  // levels is not tested.
  for (int v : options.clearLevelAry)
    if (!MatchOptions::IsLevelState(v)) fault << "level state " << v << " in clearLevelAry; ";
  return fault.str();
}

StormReport RunStorm(const StormOptions& options) { return Storm(options).Run(); }

// Needs options.saveFolder to be set: with an empty one each storm would make a folder of its own
// and nothing would be shared. The processes run side by side, and their reports are read in the
// order they were started.
SharedStormReport RunSharedStorms(const StormOptions& options, int processes) {
  SharedStormReport out;
  // A storm that could not start or report counts as one violation and leaves a line in its place.
  const auto fail = [&out](const std::string& why) {
    out.reports.push_back(why + "\n");
    ++out.violations;
  };
  struct Child {
    int number;
    pid_t pid;
    int from;
  };
  std::vector<Child> children;
  for (int i = 0; i < processes; ++i) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
      fail("storm " + std::to_string(i) + ": no pipe (" + std::strerror(errno) + ")");
      continue;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipeEnds[0]);
      StormOptions o = options;
      // Each storm gets the next seed, so they differ from one another and each can be run again
      // by its number.
      o.seed = options.seed + static_cast<std::uint64_t>(i);
      o.sharedFolder = true;
      if (options.progress)
        o.progress = [i, note = options.progress](const std::string& line) {
          note("[" + std::to_string(i) + "] " + line);
        };
      // Its violations and levels, then its report.
      std::string text;
      // An exception is turned into a report of the usual shape, one violation and no cleared
      // levels, so the parent shows its message instead of a missing report.
      try {
        const StormReport r = RunStorm(o);
        text = std::to_string(r.violations) + " " + std::to_string(r.clearedLevels) + "\n" +
               FormatReport(r);
      } catch (const std::exception& e) {
        text = "1 0\nstorm seed " + std::to_string(o.seed) + ": " + e.what() + "\n";
      }
      // A pipe may take only part of the text at a time, and a signal may interrupt the call, so
      // it writes on from where it stopped.
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(pipeEnds[1], text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(pipeEnds[1]);
      // The child must end here; returning would send it on through the loop to fork storms of its
      // own.
      std::exit(0);
    }
    ::close(pipeEnds[1]);
    if (pid < 0) {
      ::close(pipeEnds[0]);
      fail("storm " + std::to_string(i) + ": no process (" + std::strerror(errno) + ")");
      continue;
    }
    children.push_back({i, pid, pipeEnds[0]});
  }
  // Reading comes before waiting: a child with more text than the pipe holds blocks in write until
  // it is read, so waiting first could hang both. The read ends when the last write end closes;
  // the parent closed its copy before the next fork, so no later child holds one open.
  for (const Child& c : children) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(c.from, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(c.from);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::istringstream head(text);
    std::uint64_t violations = 0;
    std::uint32_t cleared = 0;
    // The first line holds the violations and the level mask: "3 5" means three violations and
    // levels 0 and 2 cleared. A report counts only if the process also ended normally with status
    // 0.
    if (!(head >> violations >> cleared) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fail("storm " + std::to_string(c.number) + " ended without its report (status " +
           std::to_string(status) + ")");
      continue;
    }
    out.violations += violations;
    out.clearedLevels |= cleared;
    out.reports.push_back(text.substr(text.find('\n') + 1));
  }
  // The children that were started have been waited for, so none of them is still writing when the
  // file is read.
  out.lastLook = CheckSaveFile(options.saveFolder);
  // A level seen cleared by one storm must have survived the saves of the others, so the union of
  // their masks is compared with the file.
  if (const std::uint32_t lost = out.clearedLevels & ~ClearedLevels(options.saveFolder))
    out.lastLook += "levels saved cleared read as not cleared (" + LevelList(lost) + "); ";
  // The last look adds one violation, however many faults its text lists.
  if (!out.lastLook.empty()) ++out.violations;
  return out;
}

std::string FormatReport(const SharedStormReport& report) {
  std::ostringstream out;
  for (const std::string& r : report.reports) out << r;
  // The number of storms includes those that failed, because `fail` adds a report for each.
  out << "shared folder, " << report.reports.size() << " storms: levels seen cleared "
      << LevelList(report.clearedLevels) << "; at the end "
      << (report.lastLook.empty() ? "the file reads and holds them all" : report.lastLook) << "\n";
  out << "  violations " << report.violations << "\n";
  return out.str();
}

std::string FormatReport(const StormReport& r) {
  std::ostringstream out;
  out << "storm seed " << r.seed << ": " << r.events << " events, " << r.frames << " frames ("
      << static_cast<long long>(std::llround(r.virtualSeconds)) << " s of game time)\n";
  out << "  input: " << r.buttonPresses << " button presses, " << r.screenTaps << " screen taps, "
      << r.tileTaps << " tile taps, " << r.dieTaps << " die taps, " << r.moveAttempts
      << " move attempts, " << r.pauses << " pauses, " << r.screenChanges << " screen changes, "
      << r.languageChanges << " language changes\n";
  out << "  taps during fades " << r.tapsDuringFade << ", during match animations "
      << r.tapsDuringAnimation << "\n";
  out << "  scenes visited:";
  for (const auto& [name, count] : r.sceneLoads) out << ' ' << name << ' ' << count;
  out << "\n";
  out << "  matches finished " << r.matchesFinished << ", dialogs opened " << r.dialogsOpened
      << " (cancelled " << r.dialogsCancelled << "), restarts " << r.restarts << ", saves "
      << r.saves << ", grid checks " << r.gridChecks << "\n";
  out << "  levels seen cleared in the save file: " << LevelList(r.clearedLevels) << "\n";
  if (r.backKeyPressed)
    out << "  back key at the end: " << (r.quitByBackKey ? "quit" : "did not quit") << "\n";
  out << "  violations " << r.violations << "\n";
  // Only the first lines were kept, so there can be fewer here than the count above them says.
  for (const std::string& v : r.firstViolations) out << "    " << v << "\n";
  return out.str();
}

}  // namespace pk
