/*
 * Builds the confirm dialog as a template and answers its two buttons. The template's lambda makes
 * the backdrop, panel, question and buttons, adds the Dialogue to the root, and then ties each
 * click to OnOk or OnCancel, which play the button sound and destroy the dialog's own object. The
 * choice reaches the caller through FixDialog, which has to be set before OK is pressed.
 */
#include "shell/dialogue.hpp"

#include "platform/app.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"
#include "shell/sound_manager.hpp"

namespace pk {

SoundManager& Dialogue::soundManager() const { return SoundManager::sm(app()); }

void Dialogue::OnOk() {
  soundManager().PlayBtn();
  // Runs before Destroy, while the dialog still stands; an empty std::function would throw when
  // called, hence the test.
  if (FixDialog) FixDialog(DialogResult::OK);
  app().Destroy(ref());
}

// FixDialog is not called, so a caller gets no word of a cancel.
void Dialogue::OnCancel() {
  soundManager().PlayBtn();
  app().Destroy(ref());
}

namespace {

constexpr Colour kBackdrop{0, 0, 0, 0.6f};
constexpr Colour kPanel{0.16f, 0.2f, 0.29f, 1};
constexpr Colour kButton{0.165f, 0.616f, 0.561f, 1};  // teal
constexpr Colour kCancel{0.35f, 0.39f, 0.47f, 1};

Object& MakeButton(Object& panel, const char* name, const char* label, Colour colour, float x) {
  Object& b = panel.scene().CreateWidget(name, panel);
  b.GetComponent<RectTransform>()->Set({0.5f, 0}, {x, 130}, {340, 140});
  auto& img = b.AddComponent<Image>();
  img.sprite = Sprite::RoundedRect;
  img.colour = colour;
  b.AddComponent<Button>();
  Object& t = panel.scene().CreateWidget("Text", b);
  t.GetComponent<RectTransform>()->Fill();
  auto& text = t.AddComponent<Text>();
  text.text = label;
  text.fontSize = 64;
  return b;
}

}  // namespace

Object& CreateDialogTemplate(Scene& scene) {
  return scene.CreateTemplate("Dialog", [](Object& root) {
    Scene& s = root.scene();
    root.SetTag(Dialogue::TAG);
    root.AddComponent<RectTransform>().Fill();
    // The backdrop takes every click that misses the buttons, so nothing behind reacts.
    auto& backdrop = root.AddComponent<Image>();
    backdrop.colour = kBackdrop;

    Object& panel = s.CreateWidget("Panel", root);
    auto& pr = *panel.GetComponent<RectTransform>();
    pr.sizeDelta = {900, 600};
    auto& pi = panel.AddComponent<Image>();
    pi.sprite = Sprite::RoundedRect;
    pi.colour = kPanel;

    Object& question = s.CreateWidget("textDialog", panel);
    auto& qr = *question.GetComponent<RectTransform>();
    qr.anchorMin = {0, 0.4f};
    qr.anchorMax = {1, 1};
    qr.sizeDelta = {-80, -60};
    auto& text = question.AddComponent<Text>();
    text.fontSize = 60;

    // Centres 420 apart with widths of 340 leave a gap of 80 between the buttons.
    Object& ok = MakeButton(panel, "buttonOK", "OK", kButton, -210);
    Object& cancel = MakeButton(panel, "buttonCancel", "CANCEL", kCancel, 210);

    auto& dialogue = root.AddComponent<Dialogue>();
    dialogue.textDialog = &text;
    // The listeners hold a reference to the Dialogue, which sits on the root above both buttons.
    ok.GetComponent<Button>()->AddListener([&dialogue] { dialogue.OnOk(); });
    cancel.GetComponent<Button>()->AddListener([&dialogue] { dialogue.OnCancel(); });
  });
}

}  // namespace pk
