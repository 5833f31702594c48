#pragma once
// The match options that cross scenes, and their saved settings.
//
// One set per app (MatchOptions::Of): the title fills it at every start and its menus change
// it, the match and the tutorial read it, the match's result buttons change the level and the
// side. A new app starts from the values below, as a new run of the game does.

#include <array>
#include <optional>
#include <string>

namespace pk {

class App;
class Random;
class SaveStore;
struct MatchChoices;

struct MatchOptions {
  static constexpr int LEVEL_MAX = 10;
  static constexpr std::array<int, LEVEL_MAX> DEFAULT_CLEAR_LEVELS{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Level states in clearLevelAry.
  static constexpr int LEVEL_LOCKED = 0, LEVEL_OPEN = 1, LEVEL_CLEARED = 2;

  // Until the title's first start has loaded them.
  bool JapaneseFlg = false;
  bool fromtitleFlg = false;
  bool vsCpuFlg = false;
  int vsCpuLv = 0;
  int playerTurnNum = 0;  // 0 first, 1 second, 2 drawn at match start
  float soundValue = 1.0f;
  bool diceTypeFlg = false;  // true pips, false numerals
  bool moveLineFlg = false;
  std::array<int, LEVEL_MAX> clearLevelAry{};

  // The app's options.
  static MatchOptions& Of(App& app);

  friend bool operator==(const MatchOptions&, const MatchOptions&) = default;

  // Japanese exactly when the system language is "ja"; sets JapaneseFlg.
  bool DecideLanguage(const std::string& systemLanguage);
  // The title start's load: progress, derived level (logged), volume (handed to the sound
  // service), face style, tile marking, side back to first. Returns the saved tutorial flag.
  // Saved values are brought into the game's own: each progress entry that is no level state
  // (LevelStateOf) reads as locked, costing no other level, a volume as its step (VolumeStep);
  // each change is logged. Also sets the store's merge rules (SetSaveRules) and, when the game
  // has nowhere to save, tells the player so once (ShowNoSaveNotice).
  bool LoadMatchOptions(App& app);
  // The configuration panel's save: "SoundValue", "DiceTypeFlg", "MoveLineFlg".
  void SaveMatchSettings(SaveStore& store) const;
  // The side the user (or 1P) takes in the match that starts: 2 is drawn as 0 or 1.
  int ResolvePlayerTurn(Random& random) const;
  // What a scene started without the title sees (tests, pictures): see MatchChoices.
  void Choose(const MatchChoices& choices);

  // How a save meets what another game on the same folder saved meanwhile: progress only goes
  // up, entry by entry (a cleared level stays cleared, an open one open), and a tutorial once
  // seen stays seen. The settings take the newest change, as every other key of the store.
  static void SetSaveRules(SaveStore& store);
  // A saved progress entry as the game reads it: a level state as it is, anything else
  // (no whole number, or no state) locked.
  static int LevelStateOf(std::optional<int> entry) {
    return entry && IsLevelState(*entry) ? *entry : LEVEL_LOCKED;
  }
  // A notice over every scene for a few seconds: the game plays on, but keeps nothing.
  // In Japanese when JapaneseFlg is set.
  void ShowNoSaveNotice(App& app) const;
  static constexpr const char* noSaveTitle_En = "SAVING IS OFF";
  static constexpr const char* noSaveTitle_Ja = "セーブできません";
  static constexpr const char* noSave_En = "Progress and settings are lost on exit.";
  static constexpr const char* noSave_Ja = "進み具合と設定は、終了すると消えます。";
  static constexpr float NO_SAVE_NOTICE_SECONDS = 6.0f;
  // The volume brought into 0..1: a value past an end is that end, one that is no number the
  // default 1.
  static float VolumeInRange(float value);
  // The step of a tenth nearest to the volume in range: 0, 0.1, ... 1.
  static float VolumeStep(float value);
  // Whether the value is one of those steps, give or take the hair that single-precision
  // steps of 0.1 drift by.
  static bool IsVolumeStep(float value);
  static bool IsLevelState(int v) {
    return v == LEVEL_LOCKED || v == LEVEL_OPEN || v == LEVEL_CLEARED;
  }
  // Leading cleared levels, at most 9: the level the title preselects.
  static int FirstUnclearedLevel(const std::array<int, LEVEL_MAX>& progress);
};

// The options of a scene started without the title, as a test or a picture starts one: what
// the title's first start on an empty save leaves (English, from the title, level 0 open and
// chosen, full volume, pips, marked tiles, the first side), with the choices its menus would
// have made. The names are the options' own, so a set-up reads as those choices:
//   MatchOptions::Of(app).Choose({.vsCpuFlg = true, .vsCpuLv = 5, .playerTurnNum = 1});
struct MatchChoices {
  bool JapaneseFlg = false;
  bool fromtitleFlg = true;
  bool vsCpuFlg = false;
  int vsCpuLv = 0;
  int playerTurnNum = 0;
  float soundValue = 1.0f;
  bool diceTypeFlg = true;
  bool moveLineFlg = true;
  std::array<int, MatchOptions::LEVEL_MAX> clearLevelAry = MatchOptions::DEFAULT_CLEAR_LEVELS;
};

}  // namespace pk
