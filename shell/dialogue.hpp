#pragma once
// The modal OK / Cancel confirm dialog.

#include <functional>

#include "platform/object.hpp"

namespace pk {

class Scene;
class SoundManager;
class Text;

enum class DialogResult : int { OK = 0, Cancel = 1 };

class Dialogue : public Component {
 public:
  static constexpr const char* TAG = "Dialog";

  // Runs on OK; may be empty.
  std::function<void(DialogResult)> FixDialog;
  Text* textDialog = nullptr;  // the question, part of the dialog's own tree
  // The sound service: the manager tagged "SoundManager" that survives scene loads, asked for
  // at each press, so a click in the dialog's first frame finds it too.
  SoundManager& soundManager() const;

  void OnOk();      // button sound, FixDialog(OK), close
  void OnCancel();  // button sound, close
};

// The prepared dialog: a dim full-screen backdrop that takes every click, a rounded panel with
// the question ("textDialog"), and the OK ("buttonOK") and Cancel ("buttonCancel") buttons.
// Its root fills its parent, so a copy placed under the canvas root with its local layout kept
// covers the screen.
Object& CreateDialogTemplate(Scene& scene);

}  // namespace pk
