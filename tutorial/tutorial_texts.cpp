/*
 * Holds the words of the tutorial, one title table and one description table per language, indexed
 * by page from 0. The director picks a language's pair in Start and reads both with the current
 * page number, so entry n of each table has to speak of the same page as entry n of the page data.
 */
#include "tutorial/tutorial_texts.hpp"

namespace pk {

// Line breaks are part of the texts: each page's lines are set as they are meant to be read.
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_Ja{
    "ボードとダイス",
    "初期配置",
    "先手後手",
    "行動",
    "自分のダイス選択",
    "相手のダイス選択",
    "ダイスの移動",
    "移動範囲",
    "移動不可",
    "ダイスを取る",
    "ダイスを振る",
    "勝敗条件1",
    "勝敗条件2",
    "勝敗条件3",
};

// Order matters more than count here: too many entries do not compile, but a missing one does,
// moving the later titles up a page and leaving the last one empty.
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_En{
    "Board and dice",
    "Initial placement",
    "Turn order",
    "Action",
    "Select player's dice",
    "Select your opponent's dice",
    "Dice movement",
    "Movement range",
    "Cannot move",
    "Take the dice",
    "Roll the dice",
    "Game end condition 1",
    "Game end condition 2",
    "Game end condition 3",
};

// Figures such as the board size, the five dice and the 30 turns are plain text, so a change to
// the rules has to be made here and in the English table by hand.
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_Ja{
    "５×５のボード上で、\nプレイヤーごとに、\n５つのダイスを使います。",
    "真ん中のダイスの目は、\n必ず1になります。",
    "白が先手のダイスで、\n黒が後手のダイスです。",
    "できる行動は、\n・ダイスの移動\nダイスを振る\n",
    "自分のダイスをタップ、\nダイスが選択されて、\n移動範囲が表示されます。",
    "相手のダイスをタップ、\n移動範囲が表示されます。",
    "自分のダイスを選択中、\n移動範囲をタップ、\nダイスを移動できます。",
    "ダイスは目の分だけ移動でき、\n一度だけ直角に曲がれます。",
    "ダイスの移動経路に、\n他のダイスがある場合、\n移動できません。",
    "ダイスの移動先に、\n相手のダイスがある場合、\n相手のダイスを取れます。",
    "自分のダイスを選択中、\n選択中のダイスをタップ、\nダイスを振れます。",
    "目が1のダイスが、\n全て取られる。",
    "ダイスを取られて、\n最後の1つになる。",
    "30ターン経過時、\n・ダイス数の多い方が勝ち。\n・ダイス数が同じ時は後攻の勝ち。",
};

// The director shows these at font size 50 and the titles at 60, which is what the line lengths
// have to suit.
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_En{
    "On a 5x5 board, \neach player will use five dice.",
    "The number on the middle dice \nmust always be 1.",
    "White is the first player's dice and \nblack is the second player's dice.",
    "Available actions\n'Dice movement'\n'Roll the dice'",
    "Tap your dice\nThe dice will be selected and \nthe movement range will be displayed.",
    "Tap your opponent's dice\nThe dice movement range \nwill be displayed.",
    "When your dice is selected, \nyou can move the dice \nby tapping on the movement range.",
    "The dice can move by the amount indicated on its face,\nand can turn 90 degrees once.",
    "The dice cannot move \nif there is another dice \non its movement path.",
    "If an opponent's dice is located on the destination of your dice's move,\n you can capture the opponent's dice.",
    "If you tap the selected dice \nwhile you have a dice selected,\n you can roll the dice.",
    "All dice with a face value of 1 \nare captured.",
    "When one player's dice \nbecomes the final one left.",
    "If 30 turns have passed.\n'The player with the most number of dice wins.'\n'In the case of a tie, the player who is playing second wins.'",
};

}  // namespace pk
