#pragma once
// The texts of the online screens (the VS PLAYER panel's choice, the room, the keypad), each
// in English and Japanese, chosen by JapaneseFlg.

namespace pk {

struct RoomText {
  const char* en;
  const char* ja;
  const char* In(bool japanese) const { return japanese ? ja : en; }
};

namespace room_texts {

// VS PLAYER: where the friend plays.
inline constexpr RoomText THIS_SCREEN{"THIS SCREEN", "この画面で"};
inline constexpr RoomText ONLINE{"ONLINE", "オンライン"};
inline constexpr RoomText YOUR_TURN{"YOUR TURN", "あなたの手番"};
inline constexpr RoomText ONLINE_HINT{"TWO PLAYERS, TWO DEVICES", "ふたりで、別々の端末で"};
inline constexpr RoomText OPEN_ROOM{"OPEN A ROOM", "ルームを作る"};
inline constexpr RoomText JOIN_ROOM{"JOIN A ROOM", "ルームに入る"};

// The room: its code, its link, the wait.
inline constexpr RoomText ROOM_CODE{"ROOM CODE", "ルームコード"};
inline constexpr RoomText OPENING{"OPENING A ROOM...", "ルームを作っています..."};
inline constexpr RoomText WAITING{"WAITING FOR YOUR FRIEND", "友だちを待っています"};
inline constexpr RoomText SEND_CODE{"SEND YOUR FRIEND THE CODE OR THE LINK",
                                    "コードかリンクを友だちに送ってください"};
inline constexpr RoomText FRIEND_HERE{"YOUR FRIEND IS HERE", "友だちが来ました"};
inline constexpr RoomText NOBODY_CAME{"NOBODY CAME: THE ROOM HAS CLOSED",
                                      "だれも来なかったので、ルームを閉じました"};
inline constexpr RoomText CANCEL{"CANCEL", "やめる"};

// The keypad.
inline constexpr RoomText ENTER_CODE{"ENTER YOUR FRIEND'S CODE", "友だちのルームコードを入力"};
inline constexpr RoomText JOINING{"JOINING...", "入室しています..."};
inline constexpr RoomText KEY_DELETE{"DEL", "消す"};
inline constexpr RoomText KEY_JOIN{"JOIN", "入る"};
inline constexpr RoomText BACK{"BACK", "戻る"};

// What went wrong, plainly.
inline constexpr RoomText NO_ROOM{"NO SUCH ROOM: CHECK THE CODE",
                                  "そのルームはありません。コードを確かめてください"};
inline constexpr RoomText ROOM_FULL{"THAT ROOM IS FULL", "そのルームは満員です"};
inline constexpr RoomText UNREACHABLE{"SERVER UNREACHABLE: RETRYING",
                                      "サーバーにつながりません。再接続中"};
inline constexpr RoomText TOO_MANY{"TOO MANY TRIES: WAIT A MINUTE",
                                   "試行が多すぎます。少し待ってください"};
inline constexpr RoomText BUSY{"THE SERVER IS BUSY: TRY AGAIN",
                               "サーバーが混み合っています。もう一度どうぞ"};
inline constexpr RoomText ROOM_CLOSED{"THE ROOM HAS CLOSED", "ルームは閉じられました"};

// What the room's and the keypad's status lines may say.
inline constexpr std::array<const RoomText*, 12> STATUSES{
    &OPENING, &WAITING, &FRIEND_HERE, &NOBODY_CAME, &ROOM_CLOSED, &ENTER_CODE,
    &JOINING, &NO_ROOM, &ROOM_FULL,   &UNREACHABLE, &TOO_MANY,    &BUSY};
// Every one, for the checks of how they are set.
inline constexpr std::array<const RoomText*, 24> ALL{
    &THIS_SCREEN, &ONLINE,     &YOUR_TURN,   &ONLINE_HINT, &OPEN_ROOM,   &JOIN_ROOM,
    &ROOM_CODE,   &OPENING,    &WAITING,     &SEND_CODE,   &FRIEND_HERE, &NOBODY_CAME,
    &CANCEL,      &ENTER_CODE, &JOINING,     &KEY_DELETE,  &KEY_JOIN,    &BACK,
    &NO_ROOM,     &ROOM_FULL,  &UNREACHABLE, &TOO_MANY,    &BUSY,        &ROOM_CLOSED};

}  // namespace room_texts
}  // namespace pk
