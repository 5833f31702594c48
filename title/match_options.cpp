/*
 * Loads and saves the match options, which are static and so shared across scenes. Loading fills
 * them from the app's save store, derives the preselected level from the progress and hands the
 * volume to the sound service. Saving writes back the three panel settings and leaves the progress
 * alone.
 */
#include "title/match_options.hpp"

#include <algorithm>
#include <vector>

#include "core/random.hpp"
#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "shell/sound_manager.hpp"

namespace pk {

bool MatchOptions::DecideLanguage(const std::string& systemLanguage) {
  JapaneseFlg = systemLanguage == "ja";
  return JapaneseFlg;
}

int MatchOptions::FirstUnclearedLevel(const std::array<int, LEVEL_MAX>& progress) {
  int count = 0;
  while (count < LEVEL_MAX && progress[count] == LEVEL_CLEARED) ++count;
  // With [2, 2, 1, 0, ...] the count stops at 2, the index of the third level; with all ten
  // cleared it is 10 and is cut to 9, the last index.
  return std::min(count, LEVEL_MAX - 1);
}

bool MatchOptions::LoadMatchOptions(App& app) {
  SaveStore& store = app.Save();
  const bool tutorialFlg = store.LoadBool("TutorialFlg", true);
  fromtitleFlg = true;

  // The store hands back exactly ten entries or the default, so every level has its entry.
  const std::vector<int> def(DEFAULT_CLEAR_LEVELS.begin(), DEFAULT_CLEAR_LEVELS.end());
  const std::vector<int> loaded = store.LoadIntArray("ClearLevelAry", def, LEVEL_MAX);
  if (loaded.size() == clearLevelAry.size())
    std::copy(loaded.begin(), loaded.end(), clearLevelAry.begin());
  else
    clearLevelAry = DEFAULT_CLEAR_LEVELS;

  vsCpuLv = FirstUnclearedLevel(clearLevelAry);
  app.Log(std::to_string(vsCpuLv));

  soundValue = store.LoadFloat("SoundValue", 1.0f);
  diceTypeFlg = store.LoadBool("DiceTypeFlg", true);
  moveLineFlg = store.LoadBool("MoveLineFlg", true);
  // Without a sound service the volume just stays in soundValue.
  if (SoundManager::sm) SoundManager::sm->SeVolume(soundValue);
  playerTurnNum = 0;
  return tutorialFlg;
}

void MatchOptions::SaveMatchSettings(SaveStore& store) {
  store.SaveFloat("SoundValue", soundValue);
  store.SaveBool("DiceTypeFlg", diceTypeFlg);
  store.SaveBool("MoveLineFlg", moveLineFlg);
}

int MatchOptions::ResolvePlayerTurn(Random& random) {
  return playerTurnNum == 2 ? random.Range(0, 2) : playerTurnNum;
}

}  // namespace pk
