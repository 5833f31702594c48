#pragma once
// A text of online play (the title's room screens, the match against a friend far away) in
// Japanese and English, chosen by JapaneseFlg.

namespace pk {

struct OnlineText {
  const char* text_Ja;
  const char* text_En;
  const char* In(bool JapaneseFlg) const { return JapaneseFlg ? text_Ja : text_En; }
};

}  // namespace pk
