#pragma once
// The tutorial's page titles and descriptions, in Japanese and in English.

#include <array>
#include <string>

namespace pk {

inline constexpr int TUTORIAL_PAGE_MAX = 14;

extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_Ja;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_En;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_Ja;
extern const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_En;

}  // namespace pk
