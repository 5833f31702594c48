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
    ASSERT_NE(SoundManager::sm, nullptr);
  }
  HeadlessApp h;
};

TEST_F(SoundTest, TwoChannelsAndTheThirdRequestIsDropped) {
  SoundManager& sm = *SoundManager::sm;
  sm.PlayPick();
  sm.PlayPut();
  sm.PlayRoll();  // both busy: dropped, not queued
  const auto& history = h.backend().audio().History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].clip, clips::Click);
  EXPECT_EQ(history[1].clip, clips::Thud);
  EXPECT_NE(history[0].voice, history[1].voice);

  h.StepSeconds(0.5f);  // both finished; the dropped roll never comes
  EXPECT_EQ(history.size(), 2u);
  sm.PlayBtn();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[2].clip, clips::Blip);
  EXPECT_EQ(history[2].voice, history[0].voice);  // channel 1 first

  sm.clips[SoundManager::END] = clips::None;
  sm.playEnd();  // an empty slot plays nothing
  EXPECT_EQ(history.size(), 3u);
}

TEST_F(SoundTest, VolumeIsATenthOfTheSetting) {
  float belowZero = 1.0f;
  for (int i = 0; i < 10; ++i) belowZero -= 0.1f;  // ten steps down from "100" end a hair below 0
  ASSERT_LT(belowZero, 0.0f);
  struct Case {
    float setting, volume;
  };
  for (const Case c : {Case{1.0f, 0.1f}, Case{0.5f, 0.05f}, Case{0.0f, 0.0f}, Case{belowZero, 0.0f}}) {
    SoundManager::sm->SeVolume(c.setting);
    EXPECT_FLOAT_EQ(SoundManager::sm->seAudioSource1->volume(), c.volume) << c.setting;
    EXPECT_FLOAT_EQ(SoundManager::sm->seAudioSource2->volume(), c.volume) << c.setting;
  }
  // Silent effects still take their channel.
  SoundManager::sm->PlayPick();
  EXPECT_TRUE(SoundManager::sm->seAudioSource1->IsPlaying());
}

TEST_F(SoundTest, SceneLoadKeepsExactlyOneManager) {
  const ObjectRef survivor = SoundManager::sm->ref();
  for (const char* scene : {"B", "A", "B"}) {
    h.app().LoadScene(scene);
    h.Step(2);
    EXPECT_EQ(h.app().FindAllWithTag(SoundManager::TAG).size(), 1u) << scene;
    ASSERT_NE(SoundManager::sm, nullptr);
    EXPECT_EQ(SoundManager::sm->ref(), survivor) << scene;
  }
  EXPECT_TRUE(h.app().PersistentScene().IsPersistent());
  EXPECT_EQ(&survivor->scene(), &h.app().PersistentScene());
  SoundManager::sm->PlayRoll();
  EXPECT_EQ(h.backend().audio().History().back().clip, clips::Rattle);
}

TEST(SoundManagerLifetime, ForgottenWhenTheProcessSceneGoes) {
  {
    HeadlessApp h;
    h.app().RegisterScene("A", BuildQuiet);
    h.app().Boot("A");
    h.Step();
    EXPECT_NE(SoundManager::sm, nullptr);
  }
  EXPECT_EQ(SoundManager::sm, nullptr);
}

}  // namespace
}  // namespace pk
