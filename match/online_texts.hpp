#pragma once
// The texts of a match against a friend far away, each in Japanese and English, chosen by
// JapaneseFlg.

#include "shell/online_text.hpp"

namespace pk {

namespace online_text {

// The turn text's last word: whose turn it is.
inline constexpr OnlineText you{"あなた", "YOU"};
inline constexpr OnlineText friendTurn{"相手", "FRIEND"};

// The quiet line under the turn text.
inline constexpr OnlineText friendAwaited{"相手を待っています", "WAITING FOR FRIEND"};
inline constexpr OnlineText friendJoined{"相手が来ました", "FRIEND JOINED"};
inline constexpr OnlineText friendAway{"相手の接続が切れました", "FRIEND AWAY"};
inline constexpr OnlineText friendBack{"相手が戻りました", "FRIEND BACK"};
inline constexpr OnlineText linkLost{"接続が切れました", "CONNECTION LOST"};
inline constexpr OnlineText linkRetrying{"再接続しています", "RECONNECTING"};
inline constexpr OnlineText linkBack{"接続しました", "CONNECTED"};

// The TITLE button's question while the match goes on.
inline constexpr OnlineText giveUpDialog{"投了して、\nタイトルに戻りますか？",
                                         "Give up the match and return to the title screen?"};

// The result: a match nobody won, and the line under the result saying how it ended.
inline constexpr OnlineText noGame{"試合なし", "NO GAME"};
inline constexpr OnlineText friendGaveUp{"相手が投了しました", "FRIEND GAVE UP"};
inline constexpr OnlineText youGaveUp{"投了しました", "YOU GAVE UP"};
inline constexpr OnlineText friendStayedAway{"相手が戻りませんでした", "FRIEND LEFT"};
inline constexpr OnlineText youStayedAway{"接続が戻りませんでした", "YOU WERE AWAY"};
inline constexpr OnlineText nobodyJoined{"相手が来ませんでした", "NOBODY JOINED"};
inline constexpr OnlineText roomGone{"ルームが閉じられました", "ROOM CLOSED"};

}  // namespace online_text

}  // namespace pk
