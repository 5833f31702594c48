#pragma once
// The title's online screens: the VS PLAYER panel's choice between this screen (the match on
// one screen, as it always was) and online; the room panel (opening a room, its code shown big
// with its link, the wait for the friend, cancel); the keypad (the 22 characters of a room
// code, delete and join). A room lives in the app's session (OnlineRoom), so the match scene
// plays on in it once the friend has come; the title only opens or joins it.
//
// A page opened from a room's link (`?room=CODE`, Backend::PageAddress) goes straight to the
// keypad with the code typed and joins, once per run of the game.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "online/online_room.hpp"
#include "online/room_client.hpp"
#include "platform/object.hpp"
#include "shell/match_options.hpp"
#include "title/room_texts.hpp"
#include "wire/messages.hpp"

namespace pk {

class App;
class TitleSceneDirector;

class RoomMenu final : public Component {
 public:
  RoomMenu(TitleSceneDirector& title, MatchOptions& options) : title_(title), options_(options) {}
  ~RoomMenu() override;

  static constexpr int CODE_LENGTH = static_cast<int>(wire::ROOM_CODE_LENGTH);
  static constexpr int KEYS = static_cast<int>(wire::ROOM_CODE_ALPHABET.size());
  // How long a cancelled room is given to hear its end before its link closes.
  static constexpr float CLOSING_SECONDS = 3;

  // --- Scene data, wired by the scene builder -------------------------------------------
  // VS PLAYER: the choice, and what each side of it shows.
  ObjectRef buttonVSPThisScreen;
  ObjectRef buttonVSPOnline;
  ObjectRef textVSPCaption;  // "1P TURN", or online the opener's side
  ObjectRef textVSPHint;
  ObjectRef buttonVSPStart;  // the title's START (this screen only)
  ObjectRef buttonOpenRoom;
  ObjectRef buttonJoinRoom;
  // The room panel.
  ObjectRef textRoomHeader;
  std::array<ObjectRef, CODE_LENGTH> roomCode{};  // one character each
  ObjectRef textRoomLink;
  ObjectRef textRoomStatus;
  ObjectRef textRoomHint;
  ObjectRef buttonRoomCancel;
  // The keypad panel.
  ObjectRef textKeypadHeader;
  std::array<ObjectRef, CODE_LENGTH> keypadCode{};
  ObjectRef textKeypadStatus;
  std::array<ObjectRef, KEYS> keys{};  // in the alphabet's order
  ObjectRef keyDelete;
  ObjectRef keyJoin;
  ObjectRef buttonKeypadBack;

  // --- Engine hooks -----------------------------------------------------------------------
  void Start() override;
  void Update() override;

  // --- Controls ---------------------------------------------------------------------------
  void ClickThisScreen();
  void ClickOnline();
  void ClickOpenRoom();
  void ClickJoinRoom();  // to the keypad
  void ClickRoomCancel();
  void ClickKey(int key);
  void ClickDelete();
  void ClickJoin();
  void ClickKeypadBack();

  // Every text of the screens in the language JapaneseFlg names (the title's start decides it).
  void ShowLanguage();
  // Both panels as a room and a status would leave them, with no server: for the checks of
  // the layout and the pictures; the game never calls it.
  void ShowForTest(const std::string& code, const std::string& link, const OnlineText* status);

  // What the screens show.
  bool online() const { return online_; }
  const std::string& typed() const { return typed_; }
  const std::string& roomLink() const { return link_; }
  const char* status() const { return status_ ? status_->In(options_.JapaneseFlg) : ""; }

 private:
  enum class Stage {
    Idle,      // no room asked for
    Opening,   // a room asked for, its code not come
    Waiting,   // the code shown, the friend not come
    Joining,   // a code sent from the keypad
    Starting,  // the friend is here: the match scene is on its way
  };

  void ShowChoice();
  void SetTexts();
  void SetStatus(const OnlineText* text);
  void ShowTyped();
  void UpdateJoinKey();
  void Ask(bool open);
  void Take(const RoomEvent& event);
  void ShowRoom(const std::string& code);
  void ShowRoomCode(const std::string& code, const std::string& link);
  static void ShowCode(const std::array<ObjectRef, CODE_LENGTH>& slots, const std::string& code);
  static constexpr std::size_t LINK_LINE = 40;  // characters of the link on one line
  void Refused(wire::RefusalReason reason);
  void StatusForStage();
  void StartMatch();
  void DropRoom(bool endIt);
  void PlayPress(ObjectRef button);

  TitleSceneDirector& title_;
  MatchOptions& options_;
  bool online_ = false;
  Stage stage_ = Stage::Idle;
  std::string typed_;
  std::string code_, link_;  // the room's, once opened
  const OnlineText* status_ = nullptr;
  // A cancelled room, told that it is given up, until it hears its end.
  std::unique_ptr<RoomClient> closing_;
  double closingSince_ = 0;
};

// The room menu of a built "TitleScene", or null.
RoomMenu* FindRoomMenu(const Scene& scene);

}  // namespace pk
