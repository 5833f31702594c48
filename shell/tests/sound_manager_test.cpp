#include "shell/sound_manager.hpp"

#include <gtest/gtest.h>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"

namespace pk {
namespace {

void BuildQuiet(Scene& s) { BuildSoundManager(s); }

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app().RegisterScene("A", BuildQuiet);
    h.app().RegisterScene("B", BuildQuiet);
    h.app().Boot("A");
    h.Step();
    ASSERT_NE(sm().seAudioSource1, nullptr);  // the scene's manager, not the silent one
  }
  SoundManager& sm() { return SoundManager::sm(h.app()); }
  HeadlessApp h;
};

TEST_F(SoundTest, TwoChannelsAndTheThirdRequestIsDropped) {
  sm().PlayPick();
  sm().PlayPut();
  sm().PlayRoll();  // both busy: dropped, not queued
  const auto& history = h.backend().audio().History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].clip, clips::Click);
  EXPECT_EQ(history[1].clip, clips::Thud);
  EXPECT_NE(history[0].voice, history[1].voice);

  h.StepSeconds(0.5f);  // both finished; the dropped roll never comes
  EXPECT_EQ(history.size(), 2u);
  sm().PlayBtn();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[2].clip, clips::Blip);
  EXPECT_EQ(history[2].voice, history[0].voice);  // channel 1 first

  sm().clips[SoundManager::END] = clips::None;
  sm().playEnd();  // an empty slot plays nothing
  EXPECT_EQ(history.size(), 3u);
}

TEST_F(SoundTest, VolumeIsATenthOfTheSetting) {
  float belowZero = 1.0f;
  for (int i = 0; i < 10; ++i) belowZero -= 0.1f;  // ten steps down from "100" end a hair below 0
  ASSERT_LT(belowZero, 0.0f);
  struct Case {
    float setting, volume;
  };
  for (const Case c :
       {Case{1.0f, 0.1f}, Case{0.5f, 0.05f}, Case{0.0f, 0.0f}, Case{belowZero, 0.0f}}) {
    sm().SeVolume(c.setting);
    EXPECT_FLOAT_EQ(sm().seAudioSource1->volume(), c.volume) << c.setting;
    EXPECT_FLOAT_EQ(sm().seAudioSource2->volume(), c.volume) << c.setting;
  }
  // Silent effects still take their channel.
  sm().PlayPick();
  EXPECT_TRUE(sm().seAudioSource1->IsPlaying());
}

TEST_F(SoundTest, SceneLoadKeepsExactlyOneManager) {
  const ObjectRef survivor = sm().ref();
  for (const char* scene : {"B", "A", "B"}) {
    h.app().LoadScene(scene);
    h.Step(2);
    EXPECT_EQ(h.app().FindAllWithTag(SoundManager::TAG).size(), 1u) << scene;
    EXPECT_EQ(sm().ref(), survivor) << scene;
  }
  EXPECT_TRUE(h.app().PersistentScene().IsPersistent());
  EXPECT_EQ(&survivor->scene(), &h.app().PersistentScene());
  sm().PlayRoll();
  EXPECT_EQ(h.backend().audio().History().back().clip, clips::Rattle);
}

// Before a manager has started, and once the survivor has gone, the service is a silent one:
// every request is taken and nothing plays.
TEST(SoundManagerLifetime, SilentUntilAManagerStartsAndAgainOnceItHasGone) {
  HeadlessApp h;
  const auto requestEverything = [&h] {
    SoundManager& sm = SoundManager::sm(h.app());
    sm.SeVolume(1.0f);
    sm.PlayPick();
    sm.PlayPut();
    sm.PlayRoll();
    sm.PlayBtn();
    sm.playEnd();
    return &sm;
  };
  const SoundManager* silent = requestEverything();
  EXPECT_EQ(silent->seAudioSource1, nullptr);
  EXPECT_TRUE(h.backend().audio().History().empty());

  h.app().RegisterScene("A", BuildQuiet);
  h.app().Boot("A");
  h.Step();
  Object* tagged = h.app().FindWithTag(SoundManager::TAG);
  ASSERT_NE(tagged, nullptr);
  EXPECT_EQ(requestEverything(), tagged->GetComponent<SoundManager>());
  EXPECT_EQ(h.backend().audio().History().size(), 2u);  // two channels

  h.app().Destroy(*tagged);
  h.Step();
  EXPECT_EQ(requestEverything(), silent);
  EXPECT_EQ(h.backend().audio().History().size(), 2u);
}

}  // namespace
}  // namespace pk
