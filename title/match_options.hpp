#pragma once
// The match options that cross scenes, and their saved settings.

#include <array>
#include <optional>
#include <string>

namespace pk {

class App;
class Random;
class SaveStore;

// Class-level options; TitleSceneDirector derives from this, so TitleSceneDirector::vsCpuFlg
// names the same value everywhere. The label tables are per instance.
struct MatchOptions {
  static constexpr int LEVEL_MAX = 10;
  static constexpr std::array<int, LEVEL_MAX> DEFAULT_CLEAR_LEVELS{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Level states in clearLevelAry.
  static constexpr int LEVEL_LOCKED = 0, LEVEL_OPEN = 1, LEVEL_CLEARED = 2;

  static inline bool JapaneseFlg = false;
  static inline bool fromtitleFlg = false;
  static inline bool vsCpuFlg = false;
  static inline int vsCpuLv = 0;
  static inline int playerTurnNum = 0;  // 0 first, 1 second, 2 drawn at match start
  static inline float soundValue = 1.0f;
  static inline bool diceTypeFlg = false;  // true pips, false numerals
  static inline bool moveLineFlg = false;
  static inline std::array<int, LEVEL_MAX> clearLevelAry{};

  std::array<std::string, 3> turnStrAry{"FIRST", "SECOND", "RANDOM"};
  std::array<std::string, 2> dicetypeStrAry{"DOTS", "NUMBER"};
  std::array<std::string, 2> onOffStrAry{"ON", "OFF"};

  // Japanese exactly when the system language is "ja"; sets JapaneseFlg.
  static bool DecideLanguage(const std::string& systemLanguage);
  // The title start's load: progress, derived level (logged), volume (handed to the sound
  // service), face style, tile marking, side back to first. Returns the saved tutorial flag.
  // Saved values are brought into the game's own: each progress entry that is no level state
  // (LevelStateOf) reads as locked, costing no other level, a volume as its step (VolumeStep);
  // each change is logged. Also sets the store's merge rules (SetSaveRules) and, when the game
  // has nowhere to save, tells the player so once (ShowNoSaveNotice).
  static bool LoadMatchOptions(App& app);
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
  static void ShowNoSaveNotice(App& app);
  static constexpr const char* noSaveTitle_En = "SAVING IS OFF";
  static constexpr const char* noSaveTitle_Ja = "セーブできません";
  static constexpr const char* noSave_En = "Progress and settings are lost on exit.";
  static constexpr const char* noSave_Ja = "進み具合と設定は、終了すると消えます。";
  static constexpr float NO_SAVE_NOTICE_SECONDS = 6.0f;
  // The configuration panel's save: "SoundValue", "DiceTypeFlg", "MoveLineFlg".
  static void SaveMatchSettings(SaveStore& store);
  // The volume brought into 0..1: a value past an end is that end, one that is no number the
  // default 1.
  static float VolumeInRange(float value);
  // The step of a tenth nearest to the volume in range: 0, 0.1, ... 1.
  static float VolumeStep(float value);
  // Whether the value is one of those steps, give or take the hair that single-precision
  // steps of 0.1 drift by.
  static bool IsVolumeStep(float value);
  static bool IsLevelState(int v) { return v == LEVEL_LOCKED || v == LEVEL_OPEN || v == LEVEL_CLEARED; }
  // Leading cleared levels, at most 9: the level the title preselects.
  static int FirstUnclearedLevel(const std::array<int, LEVEL_MAX>& progress);
  // The side the user (or 1P) takes in the match that starts: 2 is drawn as 0 or 1.
  static int ResolvePlayerTurn(Random& random);
};

}  // namespace pk
