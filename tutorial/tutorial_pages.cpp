/*
 * Holds the tutorial's pages as one constant table and works out where each die stands in a page's
 * layout. Small helpers build the demonstration steps that fill the table; they name a die by its
 * cell in the opening, even on a page whose layout has moved it. The texts are copied out of the
 * table by language, and PlacesIn matches a layout's dice to the opening's by side and face,
 * reporting faults as text.
 */
#include "tutorial/tutorial_pages.hpp"

#include <sstream>

#include "core/board_code.hpp"

namespace pk {

namespace {

// Page 7 needs this order: white's 5 goes from (0, 0) to (3, 2), and the white 4 at (1, 0) blocks
// the way if x comes first.
constexpr int Y_THEN_X = 2;  // PutUnit's order of the two legs

DemoStep Hop(GridPos die) { return {.action = DemoStep::Hop, .die = die}; }
DemoStep HopBeside(GridPos die) {
  return {.action = DemoStep::Hop, .die = die, .sideBySide = true};
}
// `die` is an opening cell, while `to` is the tile as the page shows it. The default of 0 suits a
// straight move such as (3, 0) to (3, 3), where only y changes; a move with a turn has to name the
// order of its legs.
DemoStep Move(GridPos die, GridPos to, int xyAction = 0) {
  return {.action = DemoStep::Move, .die = die, .to = to, .xyAction = xyAction};
}
DemoStep Roll(GridPos die) { return {.action = DemoStep::Roll, .die = die}; }
DemoStep ShowRange(GridPos die) { return {.action = DemoStep::ShowRange, .die = die}; }
DemoStep Inspect(GridPos die) { return {.action = DemoStep::Inspect, .die = die}; }
// `die` is the taken die's opening cell, not the tile it is taken on. Page 11 shrinks {2, 4},
// black's 1, although its layout has that die at (3, 3), where white's 3 lands.
DemoStep Shrink(GridPos die) { return {.action = DemoStep::Shrink, .die = die}; }

// The step for every die, in the order the dice were made: column by column, white first.
std::vector<DemoStep> EveryDie(DemoStep step) {
  std::vector<DemoStep> out;
  for (int x = 0; x < TILE_X; ++x)
    for (const int y : {0, TILE_Y - 1}) {
      // `step` is the function's own copy, so its cell can be overwritten for each die while the
      // action and flags carry over. The cells come out as (0, 0), (0, 4), (1, 0) and so on, ten
      // steps in all.
      step.die = {x, y};
      out.push_back(step);
    }
  return out;
}

// White's 4 takes black's 4 straight up the column.
const std::vector<DemoStep> TAKE_THE_FOUR{Move({1, 0}, {1, 4}), Shrink({1, 4})};

// The cell of the opening's die of the same side and face, if there is one.
std::optional<GridPos> StartOf(const Board& opening, const PlainUnit& die) {
  // The first match is the only one, since the opening holds each pair of side and face once.
  // Black's 1, for example, gives (2, 4).
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      if (const PlainUnit* own = opening.At({x, y});
          own && own->Type == die.Type && own->GetUnitValue() == die.GetUnitValue())
        return GridPos{x, y};
  return std::nullopt;
}

// Takes the text as a pointer to member, so the four arrays share one loop. Each text becomes a
// std::string, so a page has to set all four: a string must not be built from a null pointer.
template <class Field>
std::array<std::string, TUTORIAL_PAGE_MAX> Texts(Field field) {
  std::array<std::string, TUTORIAL_PAGE_MAX> out;
  for (std::size_t page = 0; page < out.size(); ++page) out[page] = tutorialPages[page].*field;
  return out;
}

}  // namespace

// Line breaks are part of the texts: each page's lines are set as they are meant to be read.
const std::array<TutorialPage, TUTORIAL_PAGE_MAX> tutorialPages{{
    // 0
    {.title_Ja = "ボードとダイス",
     .title_En = "Board and dice",
     .discription_Ja = "５×５のボード上で、\nプレイヤーごとに、\n５つのダイスを使います。",
     .discription_En = "On a 5x5 board, \neach player will use five dice.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {},
     .wait = 0},
    // 1
    // The placing roll: the middle dice to 1, the others to 2..5.
    {.title_Ja = "初期配置",
     .title_En = "Initial placement",
     .discription_Ja = "真ん中のダイスの目は、\n必ず1になります。",
     .discription_En = "The number on the middle dice \nmust always be 1.",
     .layout = TUTORIAL_OPENING,
     .demonstration = EveryDie({.action = DemoStep::PlacingRoll}),
     .wait = 3},
    // 2
    {.title_Ja = "先手後手",
     .title_En = "Turn order",
     .discription_Ja = "白が先手のダイスで、\n黒が後手のダイスです。",
     .discription_En = "White is the first player's dice and \nblack is the second player's dice.",
     .layout = TUTORIAL_OPENING,
     .demonstration = EveryDie({.action = DemoStep::Hop, .sideBySide = true}),
     .wait = 2},
    // 3
    {.title_Ja = "行動",
     .title_En = "Action",
     .discription_Ja = "できる行動は、\n・ダイスの移動\nダイスを振る\n",
     .discription_En = "Available actions\n'Dice movement'\n'Roll the dice'",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Move({3, 0}, {3, 3}), Roll({1, 0})},
     .wait = 3},
    // 4
    {.title_Ja = "自分のダイス選択",
     .title_En = "Select player's dice",
     .discription_Ja = "自分のダイスをタップ、\nダイスが選択されて、\n移動範囲が表示されます。",
     .discription_En =
         "Tap your dice\nThe dice will be selected and \nthe movement range will be displayed.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Hop({3, 0}), ShowRange({3, 0})},
     .wait = 2},
    // 5
    {.title_Ja = "相手のダイス選択",
     .title_En = "Select your opponent's dice",
     .discription_Ja = "相手のダイスをタップ、\n移動範囲が表示されます。",
     .discription_En = "Tap your opponent's dice\nThe dice movement range \nwill be displayed.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Inspect({1, 4})},
     .wait = 2},
    // 6
    {.title_Ja = "ダイスの移動",
     .title_En = "Dice movement",
     .discription_Ja = "自分のダイスを選択中、\n移動範囲をタップ、\nダイスを移動できます。",
     .discription_En =
         "When your dice is selected, \nyou can move the dice \nby tapping on the movement range.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Move({3, 0}, {3, 3})},
     .wait = 2},
    // 7
    // Two steps along y, then three along x: one turn of 90 degrees.
    {.title_Ja = "移動範囲",
     .title_En = "Movement range",
     .discription_Ja = "ダイスは目の分だけ移動でき、\n一度だけ直角に曲がれます。",
     .discription_En =
         "The dice can move by the amount indicated on its face,\nand can turn 90 degrees once.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Move({0, 0}, {3, 2}, Y_THEN_X)},
     .wait = 2},
    // 8
    // Blocked: the die only lifts and drops back, with no range to show.
    {.title_Ja = "移動不可",
     .title_En = "Cannot move",
     .discription_Ja = "ダイスの移動経路に、\n他のダイスがある場合、\n移動できません。",
     .discription_En = "The dice cannot move \nif there is another dice \non its movement path.",
     .layout = "1b4b1b3b2/5/b54/3w31/w5w4w11w2",
     .demonstration = {Hop({0, 0})},
     .wait = 2},
    // 9
    {.title_Ja = "ダイスを取る",
     .title_En = "Take the dice",
     .discription_Ja = "ダイスの移動先に、\n相手のダイスがある場合、\n相手のダイスを取れます。",
     .discription_En = "If an opponent's dice is located on the destination of your dice's move,\n "
                       "you can capture the opponent's dice.",
     .layout = TUTORIAL_OPENING,
     .demonstration = TAKE_THE_FOUR,
     .wait = 2},
    // 10
    {.title_Ja = "ダイスを振る",
     .title_En = "Roll the dice",
     .discription_Ja = "自分のダイスを選択中、\n選択中のダイスをタップ、\nダイスを振れます。",
     .discription_En =
         "If you tap the selected dice \nwhile you have a dice selected,\n you can roll the dice.",
     .layout = TUTORIAL_OPENING,
     .demonstration = {Roll({3, 0})},
     .wait = 2},
    // 11
    // Black's only 1, moved into the way, is taken.
    {.title_Ja = "勝敗条件1",
     .title_En = "Game end condition 1",
     .discription_Ja = "目が1のダイスが、\n全て取られる。",
     .discription_En = "All dice with a face value of 1 \nare captured.",
     .layout = "b5b41b3b2/3b11/5/5/w5w4w1w3w2",
     .demonstration = {Move({3, 0}, {3, 3}), Shrink({2, 4})},
     .wait = 2},
    // 12
    // As page 9, which leaves black its last die.
    {.title_Ja = "勝敗条件2",
     .title_En = "Game end condition 2",
     .discription_Ja = "ダイスを取られて、\n最後の1つになる。",
     .discription_En = "When one player's dice \nbecomes the final one left.",
     .layout = "1b4b12/5/5/5/w5w4w1w3w2",
     .demonstration = TAKE_THE_FOUR,
     .wait = 2},
    // 13
    // After 30 turns the side with more dice wins: white's three against black's two.
    {.title_Ja = "勝敗条件3",
     .title_En = "Game end condition 3",
     .discription_Ja =
         "30ターン経過時、\n・ダイス数の多い方が勝ち。\n・ダイス数が同じ時は後攻の勝ち。",
     .discription_En = "If 30 turns have passed.\n'The player with the most number of dice "
                       "wins.'\n'In the case of a tie, the player who is playing second wins.'",
     .layout = "1b4b12/5/5/5/1w4w1w31",
     .demonstration = {HopBeside({1, 0}), HopBeside({2, 0}), HopBeside({3, 0})},
     .wait = 2},
}};

// This array and the three after it read tutorialPages as they are initialised, so they must stay
// below it: objects in one source file are initialised in the order they are written.
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_Ja =
    Texts(&TutorialPage::title_Ja);
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialTitleAry_En =
    Texts(&TutorialPage::title_En);
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_Ja =
    Texts(&TutorialPage::discription_Ja);
const std::array<std::string, TUTORIAL_PAGE_MAX> tutorialDiscriptionAry_En =
    Texts(&TutorialPage::discription_En);

// Fills, for each opening cell, the tile its die now stands on. On page 8 black's 5 is read at (0,
// 2) and StartOf gives (0, 4), so at[0][4] becomes (0, 2). Page 12 leaves that die out, so there
// at[0][4] stays empty.
DiePlaces PlacesIn(std::string_view layout) {
  const Board opening = *ParseBoardCode(TUTORIAL_OPENING).board;
  // The fallback, with each die on its own cell. It is returned with the error text when a layout
  // cannot be used, so the caller still gets a place for every die.
  DiePlaces home;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y)
      if (opening.At({x, y})) home.at[x][y] = GridPos{x, y};

  const BoardParse parsed = ParseBoardCode(layout);
  if (!parsed.board) {
    home.error = parsed.error;
    return home;
  }
  // Each die of the layout is the opening's die of its side and face.
  DiePlaces placed;
  // Faults gather here and the scan goes on after each, so one message lists them all.
  std::ostringstream fault;
  for (int x = 0; x < TILE_X; ++x)
    for (int y = 0; y < TILE_Y; ++y) {
      const PlainUnit* die = parsed.board->At({x, y});
      if (!die) continue;
      const std::string name = (die->Type == 0 ? "w" : "b") + std::to_string(die->GetUnitValue());
      const std::optional<GridPos> start = StartOf(opening, *die);
      if (!start) {
        fault << name << " at (" << x << ", " << y << ") is no die of the opening; ";
      } else if (const std::optional<GridPos> first = placed.at[start->x][start->y]) {
        // A repeated die keeps the first place found, scanning column by column from y = 0.
        // White's 5 at (0, 0) and again at (1, 1) adds "w5 stands twice, at (0, 0) and (1, 1); ".
        fault << name << " stands twice, at (" << first->x << ", " << first->y << ") and (" << x
              << ", " << y << "); ";
      } else {
        placed.at[start->x][start->y] = GridPos{x, y};
      }
    }
  // Written text moves the position past zero. The partly filled `placed` is then dropped for
  // `home`, so a single bad die puts the whole opening back.
  if (fault.tellp() > 0) {
    home.error = fault.str();
    return home;
  }
  return placed;
}

}  // namespace pk
