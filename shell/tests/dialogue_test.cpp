/*
 * Checks the dialog's cover, its two buttons, its sound and its callback. SetUp boots a scene with
 * a sound manager and a button under `root`, clones the dialog template over that button and hooks
 * a callback that records results. The tests press buttons through the headless app; those that
 * close the dialog step once before checking that it has gone.
 */
#include "shell/dialogue.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"

namespace pk {
namespace {

void BuildDialogScene(Scene& s) {
  BuildSoundManager(s);
  Object& canvas = s.Create("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>().Fill();
  Object& root = s.CreateWidget("root", canvas);
  root.GetComponent<RectTransform>()->Fill();
  // A button the dialog must cover.
  Object& behind = s.CreateWidget("buttonBehind", root);
  behind.AddComponent<Image>();
  behind.AddComponent<Button>();
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.app().RegisterScene("D", BuildDialogScene);
    h.app().Boot("D");
    h.Step();
    Scene& s = h.app().ActiveScene();
    // As the match's ShowDialog does: a copy under `root`, keeping its own layout.
    const Object& tmpl = CreateDialogTemplate(s);
    Object& d = s.Instantiate(tmpl, s.Find("root"), false);
    // Kept as a ref and not a pointer, because the tests ask it whether the object still exists
    // after closing.
    dialog = d.ref();
    auto* dlg = d.GetComponent<Dialogue>();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->textDialog, nullptr);
    dlg->textDialog->text = "Return to title?";
    // Records into the fixture, so a second call would show up as a second entry.
    dlg->FixDialog = [this](DialogResult r) { results.push_back(r); };
    h.Step();
    // Its sound is the survivor's, the manager tagged "SoundManager".
    EXPECT_EQ(&dlg->soundManager(),
              h.app().FindWithTag(SoundManager::TAG)->GetComponent<SoundManager>());
  }
  std::size_t Blips() {
    std::size_t n = 0;
    // Blip is the clip BuildSoundManager puts in the BTN slot, so this counts button sounds; each
    // match adds 1.
    for (const auto& p : h.backend().audio().History()) n += p.clip == clips::Blip;
    return n;
  }

  HeadlessApp h;
  ObjectRef dialog;
  std::vector<DialogResult> results;
};

TEST_F(DialogTest, TaggedAndCoversWhatIsBehind) {
  EXPECT_EQ(h.app().FindWithTag(Dialogue::TAG), dialog.get());
  // The press is refused while the dialog lies on top; the cancel test presses the same button
  // successfully once it is gone.
  EXPECT_FALSE(h.PressButton(h.app().ActiveScene().Find("buttonBehind")->ref()));
}

TEST_F(DialogTest, OkSoundsCallsBackOnceAndCloses) {
  ASSERT_TRUE(h.PressButton(dialog->FindDescendant("buttonOK")->ref()));
  h.Step();
  EXPECT_EQ(results, std::vector<DialogResult>{DialogResult::OK});
  EXPECT_EQ(Blips(), 1u);
  EXPECT_FALSE(dialog);
  EXPECT_EQ(h.app().FindWithTag(Dialogue::TAG), nullptr);
}

TEST_F(DialogTest, CancelSoundsAndClosesWithoutCallback) {
  ASSERT_TRUE(h.PressButton(dialog->FindDescendant("buttonCancel")->ref()));
  h.Step();
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(Blips(), 1u);
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(h.PressButton(h.app().ActiveScene().Find("buttonBehind")->ref()));
}

TEST_F(DialogTest, OkWithoutCallbackJustCloses) {
  dialog->GetComponent<Dialogue>()->FixDialog = nullptr;
  ASSERT_TRUE(h.PressButton(dialog->FindDescendant("buttonOK")->ref()));
  h.Step();
  EXPECT_FALSE(dialog);
}

}  // namespace
}  // namespace pk
