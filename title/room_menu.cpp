/*
 * Runs the title's online screens: clicks and room events move a stage from idle through opening
 * or joining to starting, and the screens are redrawn from that stage and a few stored values. Ask
 * puts a new client into the app's session; Update polls it, passes its events to Take and changes
 * to the match scene once the friend is there. DropRoom leads back to idle, and its callers set
 * the status afterwards. The client stays in the session across the scene change, while a
 * cancelled one moves to closing_ until its end is heard or time runs out.
 */
#include "title/room_menu.hpp"

#include <type_traits>
#include <variant>

#include "online/room_client.hpp"
#include "platform/app.hpp"
#include "platform/scene.hpp"
#include "platform/widgets.hpp"
#include "shell/match_options.hpp"
#include "shell/scene_flow.hpp"
#include "shell/sound_manager.hpp"
#include "shell/widget_kit.hpp"
#include "title/room_link.hpp"
#include "title/title_scene_director.hpp"

namespace pk {

namespace rt = room_texts;

RoomMenu::~RoomMenu() = default;

RoomMenu* FindRoomMenu(const Scene& scene) {
  Object* o = scene.Find("RoomMenu");
  return o ? o->GetComponent<RoomMenu>() : nullptr;
}

// --- Start-up and frame ------------------------------------------------------------------

void RoomMenu::Start() {
  OnlineRoom& session = OnlineRoom::Of(app());
  // A title that starts has no match going on: a room left from the last one is done.
  session.room.reset();

  // Every visit to VS PLAYER starts on this screen.
  kit::Connect(title_.buttonPvp, [this] {
    online_ = false;
    ShowChoice();
  });
  kit::Connect(buttonVSPThisScreen, [this] { ClickThisScreen(); });
  kit::Connect(buttonVSPOnline, [this] { ClickOnline(); });
  kit::Connect(buttonOpenRoom, [this] { ClickOpenRoom(); });
  kit::Connect(buttonJoinRoom, [this] { ClickJoinRoom(); });
  kit::Connect(buttonRoomCancel, [this] { ClickRoomCancel(); });
  // i is captured by value, so each key keeps its own index into the alphabet.
  for (int i = 0; i < KEYS; ++i) kit::Connect(keys[i], [this, i] { ClickKey(i); });
  kit::Connect(keyDelete, [this] { ClickDelete(); });
  kit::Connect(keyJoin, [this] { ClickJoin(); });
  kit::Connect(buttonKeypadBack, [this] { ClickKeypadBack(); });
  ShowLanguage();
  // Also brings JOIN into its disabled state, as no code is typed yet.
  ShowTyped();

  // A page opened from a room's link joins that room, once a run: the title it comes back
  // to after the match is the plain one.
  if (session.linkFollowed) return;
  // Set before the address is read, so an address without a code uses up the one try as well.
  session.linkFollowed = true;
  typed_ = RoomCodeInAddress(app().backend().PageAddress());
  if (typed_.empty()) return;
  app().Log("room link: " + typed_);
  options_.vsCpuFlg = false;
  online_ = true;
  ShowChoice();
  ShowTyped();
  title_.FadeTween(TitleSceneDirector::PANEL_KEYPAD);
  // A shorter code stays on the keypad for the player to finish; a whole one is sent at once,
  // without a press of JOIN.
  if (static_cast<int>(typed_.size()) == CODE_LENGTH) Ask(false);
}

void RoomMenu::Update() {
  // Served ahead of the returns below, so a cancelled room is still closed when there is no
  // current room or a match is starting.
  if (closing_) {
    closing_->Update(app().Time());
    if (closing_->over() || closing_->link() == LinkState::Gone ||
        app().Time() - closingSince_ > CLOSING_SECONDS)
      closing_.reset();
  }
  // Once the match scene is on its way, the room's news waits for it.
  if (stage_ == Stage::Starting) return;
  OnlineRoom& session = OnlineRoom::Of(app());
  if (!session.room) return;
  for (const RoomEvent& event : session.room->Update(app().Time())) {
    Take(event);
    // Take may have dropped the room, and the client must not be touched after that.
    if (!session.room) return;  // given up on
  }
  const RoomClient& room = *session.room;
  // An opener gets here from Waiting, which RoomSeated sets, and a joiner straight from Joining.
  // Being seated is not enough: the match and the friend must be there too.
  if ((stage_ == Stage::Waiting || stage_ == Stage::Joining) && room.seated() && room.match() &&
      room.friendJoined())
    StartMatch();
}

void RoomMenu::Take(const RoomEvent& event) {
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, RoomSeated>) {
          // ShowRoom moves the stage to Waiting first, so the status below reads as waiting. A
          // joiner's stage stays Joining.
          if (e.opened) ShowRoom(e.room);
          StatusForStage();
        } else if constexpr (std::is_same_v<T, RoomRefused>) {
          // Refusals of other requests are passed over; dropping the room is the answer just to a
          // failed open or join.
          if (e.asked == RoomAsk::Open || e.asked == RoomAsk::Join) Refused(e.reason);
        } else if constexpr (std::is_same_v<T, LinkLost>) {
          SetStatus(&rt::UNREACHABLE);  // the client tries again by itself
        } else if constexpr (std::is_same_v<T, LinkBack>) {
          StatusForStage();
        } else if constexpr (std::is_same_v<T, MatchEnded>) {
          // Before the match: nobody joined within the ten minutes.
          DropRoom(false);
          SetStatus(e.reason == wire::EndReason::Expired ? &rt::NOBODY_CAME : &rt::ROOM_CLOSED);
        } else if constexpr (std::is_same_v<T, RoomGone>) {
          DropRoom(false);
          SetStatus(&rt::ROOM_CLOSED);
        }
      },
      event);
}

void RoomMenu::ShowRoom(const std::string& code) {
  stage_ = Stage::Waiting;
  app().Log("room opened: " + code);
  ShowRoomCode(code,
               RoomLink(app().backend().PageAddress(), app().backend().PlayServerUrl(), code));
}

void RoomMenu::ShowRoomCode(const std::string& code, const std::string& link) {
  code_ = code;
  link_ = link;
  ShowCode(roomCode, code_);
  kit::SetText(textRoomLink, LinkLines(link_, LINK_LINE));
  // Nothing to send until there is a code.
  kit::SetText(textRoomHint, code_.empty() ? "" : rt::SEND_CODE.In(options_.JapaneseFlg));
}

// --- What the screens show ---------------------------------------------------------------

void RoomMenu::SetTexts() {
  const bool ja = options_.JapaneseFlg;
  kit::SetText(buttonVSPThisScreen, rt::THIS_SCREEN.In(ja));
  kit::SetText(buttonVSPOnline, rt::ONLINE.In(ja));
  kit::SetText(buttonOpenRoom, rt::OPEN_ROOM.In(ja));
  kit::SetText(buttonJoinRoom, rt::JOIN_ROOM.In(ja));
  kit::SetText(textRoomHeader, rt::ROOM_CODE.In(ja));
  kit::SetText(buttonRoomCancel, rt::CANCEL.In(ja));
  kit::SetText(textKeypadHeader, rt::JOIN_ROOM.In(ja));
  kit::SetText(keyDelete, rt::KEY_DELETE.In(ja));
  kit::SetText(keyJoin, rt::KEY_JOIN.In(ja));
  kit::SetText(buttonKeypadBack, rt::BACK.In(ja));
}

// Fixed captions are set first, then the parts that depend on state are drawn again from online_,
// code_, link_ and status_, so a change of language loses nothing on screen.
void RoomMenu::ShowLanguage() {
  SetTexts();
  ShowChoice();
  ShowRoomCode(code_, link_);
  SetStatus(status_);
}

void RoomMenu::ShowChoice() {
  const auto paint = [](ObjectRef button, bool chosen) {
    if (Object* b = button.get())
      if (auto* image = b->GetComponent<Image>()) image->colour = chosen ? kit::TEAL : kit::SLATE;
  };
  // The panel as it always was unless online is chosen: its caption, hint and START.
  paint(buttonVSPThisScreen, !online_);
  paint(buttonVSPOnline, online_);
  kit::SetText(textVSPCaption,
               online_ ? rt::YOUR_TURN.In(options_.JapaneseFlg) : TitleSceneDirector::VSP_CAPTION);
  kit::SetText(textVSPHint,
               online_ ? rt::ONLINE_HINT.In(options_.JapaneseFlg) : TitleSceneDirector::VSP_HINT);
  for (const ObjectRef& b : {buttonOpenRoom, buttonJoinRoom})
    if (b) b->SetActive(online_);
  if (buttonVSPStart) buttonVSPStart->SetActive(!online_);
}

// Keeps the pointer, not the words, so that ShowLanguage can show the same status in the other
// language; the text must therefore outlive its use here. Null blanks the room panel's status and
// brings back the keypad's prompt to enter a code.
void RoomMenu::SetStatus(const OnlineText* text) {
  status_ = text;
  const char* shown = status();
  kit::SetText(textRoomStatus, shown);
  kit::SetText(textKeypadStatus, text ? shown : rt::ENTER_CODE.In(options_.JapaneseFlg));
}

void RoomMenu::StatusForStage() {
  switch (stage_) {
    case Stage::Opening:
      return SetStatus(&rt::OPENING);
    case Stage::Waiting:
      return SetStatus(&rt::WAITING);
    case Stage::Joining:
      return SetStatus(&rt::JOINING);
    case Stage::Starting:
      return SetStatus(&rt::FRIEND_HERE);
    case Stage::Idle:
      // Idle leaves the status alone, so a message such as ROOM_CLOSED stays readable after the
      // room is dropped.
      return;
  }
}

void RoomMenu::ShowCode(const std::array<ObjectRef, CODE_LENGTH>& slots, const std::string& code) {
  // Slots past the end are blanked, so a shorter code leaves nothing of a longer one: two
  // characters fill two tiles and clear the rest.
  for (std::size_t i = 0; i < slots.size(); ++i)
    kit::SetText(slots[i], i < code.size() ? code.substr(i, 1) : "");
}

void RoomMenu::ShowTyped() {
  ShowCode(keypadCode, typed_);
  // The tile the next key fills stands out.
  for (std::size_t i = 0; i < keypadCode.size(); ++i)
    if (Object* tile = keypadCode[i].get())
      tile->GetComponent<Image>()->colour = i == typed_.size() ? kit::SLATE : kit::SLATE_DARK;
  UpdateJoinKey();
}

// Reads typed_ and stage_, so it has to run again after a change to either that can affect JOIN;
// ShowTyped, Ask and DropRoom do this.
void RoomMenu::UpdateJoinKey() {
  // JOIN answers once the code is whole and no join is under way.
  const bool ready = static_cast<int>(typed_.size()) == CODE_LENGTH && stage_ != Stage::Joining;
  if (Object* k = keyJoin.get()) {
    k->GetComponent<Button>()->interactable = ready;
    k->GetComponent<Image>()->colour = ready ? kit::TEAL : kit::SLATE_DARK;
    if (Text* t = kit::TextOf(keyJoin)) t->colour = ready ? kit::WHITE : kit::MUTED;
  }
}

void RoomMenu::PlayPress(ObjectRef button) {
  kit::PressShake(button);
  SoundManager::sm(app()).PlayBtn();
}

void RoomMenu::ShowForTest(const std::string& code, const std::string& link,
                           const OnlineText* status) {
  ShowRoomCode(code, link);
  typed_ = code;
  ShowTyped();
  SetStatus(status);
}

// --- VS PLAYER ---------------------------------------------------------------------------

void RoomMenu::ClickThisScreen() {
  PlayPress(buttonVSPThisScreen);
  online_ = false;
  ShowChoice();
}

void RoomMenu::ClickOnline() {
  PlayPress(buttonVSPOnline);
  online_ = true;
  ShowChoice();
}

void RoomMenu::ClickOpenRoom() {
  PlayPress(buttonOpenRoom);
  // Clears the last room's code and link, which would otherwise show until the new code comes.
  ShowRoomCode("", "");
  Ask(true);
  title_.FadeTween(TitleSceneDirector::PANEL_ROOM);
}

void RoomMenu::ClickJoinRoom() {
  PlayPress(buttonJoinRoom);
  SetStatus(nullptr);
  // typed_ is kept between visits, so a code begun earlier is still there.
  ShowTyped();
  title_.FadeTween(TitleSceneDirector::PANEL_KEYPAD);
}

// --- The room ----------------------------------------------------------------------------

void RoomMenu::Ask(bool open) {
  App& a = app();
  OnlineRoom& session = OnlineRoom::Of(a);
  // Assigning the new client destroys one still held by the session.
  session.room = std::make_unique<RoomClient>(a.backend(), a.backend().PlayServerUrl());
  // Indexed by playerTurnNum, so the order must stay 0 first, 1 second, 2 random, and the option
  // must lie in 0..2.
  static constexpr wire::FirstMove FIRST_MOVES[] = {wire::FirstMove::First, wire::FirstMove::Second,
                                                    wire::FirstMove::Random};
  if (open) {
    session.room->Open(FIRST_MOVES[options_.playerTurnNum]);
    stage_ = Stage::Opening;
  } else {
    session.room->Join(typed_);
    stage_ = Stage::Joining;
    // Comes after the stage is Joining, which is what switches JOIN off until the answer is in.
    UpdateJoinKey();
  }
  StatusForStage();
}

void RoomMenu::Refused(wire::RefusalReason reason) {
  using R = wire::RefusalReason;
  app().Log(std::string("room refused: ") + wire::RefusalReasonName(reason));
  // BUSY stands for each reason not picked out below.
  const OnlineText* text = &rt::BUSY;
  if (reason == R::NoRoom) text = &rt::NO_ROOM;
  if (reason == R::RoomFull) text = &rt::ROOM_FULL;
  if (reason == R::TooManyRooms || reason == R::TooManyJoins) text = &rt::TOO_MANY;
  // Back in Idle, JOIN answers again, and typed_ is untouched, so the player can correct the code
  // or retry it.
  DropRoom(false);
  SetStatus(text);
}

void RoomMenu::StartMatch() {
  // Set before the scene change: from here Update leaves the room's events unread, for the match
  // scene to take from the session's client.
  stage_ = Stage::Starting;
  StatusForStage();
  app().Log("room: the friend is here");
  // A match against the CPU may have left this set, and choosing online does not clear it.
  options_.vsCpuFlg = false;
  ChangeScene(app(), MAIN_SCENE);
}

void RoomMenu::DropRoom(bool endIt) {
  // A reference to the session's own pointer, so moving or resetting it below empties the session.
  std::unique_ptr<RoomClient>& room = OnlineRoom::Of(app()).room;
  // The stage changes even when there is no room, and before UpdateJoinKey, which reads it.
  stage_ = Stage::Idle;
  UpdateJoinKey();
  if (!room) return;
  // A room given up ends for the server at once, so that nobody joins it after the opener
  // has gone; the link stays open for the few moments that takes.
  if (endIt && room->GiveUp()) {
    // Replaces a room still closing from an earlier cancel. Update ends this one when it is over,
    // its link is gone or CLOSING_SECONDS have passed.
    closing_ = std::move(room);
    closingSince_ = app().Time();
  } else {
    room->Leave();
  }
  // Destroys the client that has just left; after the move above the pointer is already null and
  // this does nothing.
  room.reset();
}

void RoomMenu::ClickRoomCancel() {
  PlayPress(buttonRoomCancel);
  // An opened room may have its code out with a friend, so it is given up explicitly and not
  // merely left.
  DropRoom(true);
  SetStatus(nullptr);
  title_.FadeTween(TitleSceneDirector::PANEL_VSPLAYER);
}

// --- The keypad --------------------------------------------------------------------------

void RoomMenu::ClickKey(int key) {
  if (key < 0 || key >= KEYS || static_cast<int>(typed_.size()) == CODE_LENGTH) return;
  // The typed code is frozen while a join is under way, so the tiles keep showing the code that
  // was sent.
  if (stage_ == Stage::Joining) return;
  SoundManager::sm(app()).PlayBtn();
  typed_ += wire::ROOM_CODE_ALPHABET[static_cast<std::size_t>(key)];
  // An old refusal no longer fits the changed code, so the prompt returns.
  SetStatus(nullptr);
  ShowTyped();
}

void RoomMenu::ClickDelete() {
  if (typed_.empty() || stage_ == Stage::Joining) return;
  SoundManager::sm(app()).PlayBtn();
  typed_.pop_back();
  SetStatus(nullptr);
  ShowTyped();
}

void RoomMenu::ClickJoin() {
  // The same rule as in UpdateJoinKey, held here too, so that a direct call sends neither a
  // partial code nor a second join.
  if (static_cast<int>(typed_.size()) != CODE_LENGTH || stage_ == Stage::Joining) return;
  PlayPress(keyJoin);
  Ask(false);
}

void RoomMenu::ClickKeypadBack() {
  PlayPress(buttonKeypadBack);
  // Leaves without giving the room up, so no client goes to closing_; a join still under way is
  // dropped with it.
  DropRoom(false);
  SetStatus(nullptr);
  title_.FadeTween(TitleSceneDirector::PANEL_VSPLAYER);
}

}  // namespace pk
