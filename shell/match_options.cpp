/*
 * Loads, corrects, saves and merges the options that the scenes share through the app's session.
 * LoadMatchOptions installs the merge rules, reads the store, brings odd values into range with
 * the static helpers, and derives the preselected level from the progress. DecideLanguage has to
 * come before it, as the no-save notice picks its language from JapaneseFlg. SaveMatchSettings
 * writes just the volume, dice and line settings; progress and the tutorial flag are not written
 * here.
 */
#include "shell/match_options.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "core/random.hpp"
#include "platform/app.hpp"
#include "platform/save_store.hpp"
#include "platform/scene.hpp"
#include "platform/tween.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"

namespace pk {

MatchOptions& MatchOptions::Of(App& app) { return app.Session<MatchOptions>(); }

// Copies field by field, so an option added to both structs needs a line here too.
void MatchOptions::Choose(const MatchChoices& choices) {
  JapaneseFlg = choices.JapaneseFlg;
  fromtitleFlg = choices.fromtitleFlg;
  vsCpuFlg = choices.vsCpuFlg;
  vsCpuLv = choices.vsCpuLv;
  playerTurnNum = choices.playerTurnNum;
  soundValue = choices.soundValue;
  diceTypeFlg = choices.diceTypeFlg;
  moveLineFlg = choices.moveLineFlg;
  clearLevelAry = choices.clearLevelAry;
}

bool MatchOptions::DecideLanguage(const std::string& systemLanguage) {
  JapaneseFlg = systemLanguage == "ja";
  return JapaneseFlg;
}

float MatchOptions::VolumeInRange(float value) {
  // NaN compares false with both ends and would slip through the clamp.
  if (std::isnan(value)) return 1.0f;
  return std::clamp(value, 0.0f, 1.0f);
}

float MatchOptions::VolumeStep(float value) {
  // 0.27 becomes 2.7, then 3, then 0.3. A tie goes to the even step in the default rounding mode:
  // 0.25 gives 0.2.
  return std::nearbyint(VolumeInRange(value) * 10.0f) / 10.0f;
}

// NaN fails the comparison and counts as no step; 1.5 fails too, being 0.5 away from its step 1.
bool MatchOptions::IsVolumeStep(float value) {
  return std::fabs(value - VolumeStep(value)) <= 1e-4f;
}

// {2, 2, 1, 0, ...} gives 2; with all ten cleared the count of 10 is cut to 9, the last valid
// index.
int MatchOptions::FirstUnclearedLevel(const std::array<int, LEVEL_MAX>& progress) {
  int count = 0;
  while (count < LEVEL_MAX && progress[count] == LEVEL_CLEARED) ++count;
  return std::min(count, LEVEL_MAX - 1);
}

bool MatchOptions::LoadMatchOptions(App& app) {
  SaveStore& store = app.Save();
  SetSaveRules(store);
  if (store.SayCannotSaveOnce()) ShowNoSaveNotice(app);
  const bool tutorialFlg = store.LoadBool("TutorialFlg", true);
  fromtitleFlg = true;

  // Exactly ten entries or the default, so every level has its entry; one that is no whole
  // number reads as locked.
  const std::vector<int> def(DEFAULT_CLEAR_LEVELS.begin(), DEFAULT_CLEAR_LEVELS.end());
  const std::vector<int> loaded =
      store.LoadIntEntries("ClearLevelAry", def, LEVEL_MAX, LEVEL_LOCKED);
  std::copy(loaded.begin(), loaded.end(), clearLevelAry.begin());
  std::ostringstream unknown;
  for (int level = 0; level < LEVEL_MAX; ++level) {
    int& state = clearLevelAry[static_cast<std::size_t>(level)];
    if (IsLevelState(state)) continue;
    // Noted before the next line overwrites it: a 7 at index 3 is logged as "3 (7)" and becomes 0.
    unknown << (unknown.tellp() > 0 ? ", " : "") << level << " (" << state << ')';
    state = LevelStateOf(state);
  }
  if (unknown.tellp() > 0)
    app.Log("save: ClearLevelAry holds no level state for levels " + unknown.str() +
            "; read as locked");

  vsCpuLv = FirstUnclearedLevel(clearLevelAry);
  app.Log(std::to_string(vsCpuLv));

  const float savedVolume = store.LoadFloat("SoundValue", 1.0f);
  soundValue = VolumeStep(savedVolume);
  if (!IsVolumeStep(savedVolume)) {
    std::ostringstream line;
    line << "save: SoundValue " << savedVolume << " is no volume step; using " << soundValue;
    app.Log(line.str());
  }
  diceTypeFlg = store.LoadBool("DiceTypeFlg", true);
  moveLineFlg = store.LoadBool("MoveLineFlg", true);
  SoundManager::sm(app).SeVolume(soundValue);
  playerTurnNum = 0;
  return tutorialFlg;
}

void MatchOptions::SaveMatchSettings(SaveStore& store) const {
  store.SaveFloat("SoundValue", soundValue);
  store.SaveBool("DiceTypeFlg", diceTypeFlg);
  store.SaveBool("MoveLineFlg", moveLineFlg);
}

void MatchOptions::SetSaveRules(SaveStore& store) {
  store.SetMerge("ClearLevelAry", [](const nlohmann::json* stored, const nlohmann::json& mine) {
    const auto own = SaveStore::IntEntries(mine);
    // Without ten own entries there is nothing to merge level by level, so the value goes through
    // as it is.
    if (!own || own->size() != LEVEL_MAX) return mine;
    // Read as the title reads it: another length is no progress, an odd entry a locked level.
    auto saved = stored ? SaveStore::IntEntries(*stored) : std::nullopt;
    if (saved && saved->size() != LEVEL_MAX) saved.reset();
    nlohmann::json out = nlohmann::json::array();
    // The maximum works because the states rise from locked 0 to cleared 2: own {2, 1, 0, ...} and
    // stored {1, 2, 0, ...} merge to {2, 2, 0, ...}.
    for (std::size_t level = 0; level < LEVEL_MAX; ++level)
      out.push_back(std::max(LevelStateOf((*own)[level]),
                             saved ? LevelStateOf((*saved)[level]) : LEVEL_LOCKED));
    return out;
  });
  store.SetMerge("TutorialFlg", [](const nlohmann::json* stored, const nlohmann::json& mine) {
    // Just a stored false outranks the new value; a missing entry, a non-boolean or true gives way
    // to it.
    return stored && stored->is_boolean() && !stored->get<bool>() ? *stored : mine;
  });
}

void MatchOptions::ShowNoSaveNotice(App& app) const {
  app.Log("save: told the player that nothing is saved");
  // Over every scene and under the fades, for the first few seconds wherever the player goes.
  Scene& s = app.PersistentScene();
  Object& canvas = s.Create("SaveNoticeCanvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  auto& group = canvas.AddComponent<CanvasGroup>();
  Object& area = kit::SafeLayer(s, canvas, "SaveNoticeArea");
  // A band above the game's name, the size of a caption: it tells, it does not stop play.
  Object& card = kit::MakeImage(s, area, "SaveNotice", Sprite::RoundedRect, {0.5f, 1}, {0, -125},
                                {980, 210}, kit::SLATE_DARK);
  card.GetComponent<Image>()->raycastTarget = false;  // every press goes through to the game
  kit::MakeText(s, card, "SaveNoticeTitle", JapaneseFlg ? noSaveTitle_Ja : noSaveTitle_En,
                {0.5f, 1}, {0, -55}, {920, 70}, 50, kit::GOLD);
  kit::MakeText(s, card, "SaveNoticeText", JapaneseFlg ? noSave_Ja : noSave_En, {0.5f, 0}, {0, 60},
                {940, 70}, 38, kit::IVORY);
  group.alpha = 0;
  const ObjectRef notice = canvas;
  // Fades in for 0.3 seconds, stays for 6, fades out for 0.5, and removes the canvas after 6.8 in
  // all.
  canvas.Tweens()
      .NewSequence()
      .Append(canvas.Tweens().Fade(notice, 1, 0.3f))
      .AppendInterval(NO_SAVE_NOTICE_SECONDS)
      .Append(canvas.Tweens().Fade(notice, 0, 0.5f))
      .AppendCallback([&app, notice] { app.Destroy(notice); })
      .SetLink(notice);
}

int MatchOptions::ResolvePlayerTurn(Random& random) const {
  // playerTurnNum itself keeps its 2, so the next call draws anew.
  return playerTurnNum == 2 ? random.Range(0, 2) : playerTurnNum;
}

}  // namespace pk
