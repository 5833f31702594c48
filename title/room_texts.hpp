#pragma once
// The texts of the online screens (the VS PLAYER panel's choice, the room, the keypad), each
// in Japanese and English, chosen by JapaneseFlg.

#include <array>

#include "shell/online_text.hpp"

namespace pk {

namespace room_texts {

// VS PLAYER: where the friend plays.
inline constexpr OnlineText THIS_SCREEN{"この画面で", "THIS SCREEN"};
inline constexpr OnlineText ONLINE{"オンライン", "ONLINE"};
inline constexpr OnlineText YOUR_TURN{"あなたの手番", "YOUR TURN"};
inline constexpr OnlineText ONLINE_HINT{"ふたりで、別々の端末で", "TWO PLAYERS, TWO DEVICES"};
inline constexpr OnlineText OPEN_ROOM{"ルームを作る", "OPEN A ROOM"};
inline constexpr OnlineText JOIN_ROOM{"ルームに入る", "JOIN A ROOM"};

// The room: its code, its link, the wait.
inline constexpr OnlineText ROOM_CODE{"ルームコード", "ROOM CODE"};
inline constexpr OnlineText OPENING{"ルームを作っています...", "OPENING A ROOM..."};
inline constexpr OnlineText WAITING{"友だちを待っています", "WAITING FOR YOUR FRIEND"};
inline constexpr OnlineText SEND_CODE{"コードかリンクを友だちに送ってください",
                                      "SEND YOUR FRIEND THE CODE OR THE LINK"};
inline constexpr OnlineText FRIEND_HERE{"友だちが来ました", "YOUR FRIEND IS HERE"};
inline constexpr OnlineText NOBODY_CAME{"だれも来なかったので、ルームを閉じました",
                                        "NOBODY CAME: THE ROOM HAS CLOSED"};
inline constexpr OnlineText CANCEL{"やめる", "CANCEL"};

// The keypad.
inline constexpr OnlineText ENTER_CODE{"友だちのルームコードを入力", "ENTER YOUR FRIEND'S CODE"};
inline constexpr OnlineText JOINING{"入室しています...", "JOINING..."};
inline constexpr OnlineText KEY_DELETE{"消す", "DEL"};
inline constexpr OnlineText KEY_JOIN{"入る", "JOIN"};
inline constexpr OnlineText BACK{"戻る", "BACK"};

// What went wrong, plainly.
inline constexpr OnlineText NO_ROOM{"そのルームはありません。コードを確かめてください",
                                    "NO SUCH ROOM: CHECK THE CODE"};
inline constexpr OnlineText ROOM_FULL{"そのルームは満員です", "THAT ROOM IS FULL"};
inline constexpr OnlineText UNREACHABLE{"サーバーにつながりません。再接続中",
                                        "SERVER UNREACHABLE: RETRYING"};
inline constexpr OnlineText TOO_MANY{"試行が多すぎます。少し待ってください",
                                     "TOO MANY TRIES: WAIT A MINUTE"};
inline constexpr OnlineText BUSY{"サーバーが混み合っています。もう一度どうぞ",
                                 "THE SERVER IS BUSY: TRY AGAIN"};
inline constexpr OnlineText ROOM_CLOSED{"ルームは閉じられました", "THE ROOM HAS CLOSED"};

// What the room's and the keypad's status lines may say.
inline constexpr std::array<const OnlineText*, 12> STATUSES{
    &OPENING, &WAITING, &FRIEND_HERE, &NOBODY_CAME, &ROOM_CLOSED, &ENTER_CODE,
    &JOINING, &NO_ROOM, &ROOM_FULL,   &UNREACHABLE, &TOO_MANY,    &BUSY};
// Every one, for the checks of how they are set.
inline constexpr std::array<const OnlineText*, 24> ALL{
    &THIS_SCREEN, &ONLINE,     &YOUR_TURN,   &ONLINE_HINT, &OPEN_ROOM,   &JOIN_ROOM,
    &ROOM_CODE,   &OPENING,    &WAITING,     &SEND_CODE,   &FRIEND_HERE, &NOBODY_CAME,
    &CANCEL,      &ENTER_CODE, &JOINING,     &KEY_DELETE,  &KEY_JOIN,    &BACK,
    &NO_ROOM,     &ROOM_FULL,  &UNREACHABLE, &TOO_MANY,    &BUSY,        &ROOM_CLOSED};

}  // namespace room_texts
}  // namespace pk
