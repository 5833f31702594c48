#pragma once
// The input storm: the whole game from the title on the headless backend under a seeded
// stream of random touches, button presses, pauses and frame times, with the board grid
// checked after every frame of a match and the save file read back at every restart and at
// the end.
//
//   StormOptions o;
//   o.events = 200000;
//   o.seed = 7;
//   StormReport r = RunStorm(o);
//   std::cout << FormatReport(r);   // same seed, same report
//   return r.violations == 0 ? 0 : 1;

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pk {

class App;
class GameSceneDirector;
struct MatchOptions;

struct StormOptions {
  std::uint64_t events = 2000;
  std::uint64_t seed = 1;
  // Where the game keeps its save file; empty: a fresh temporary folder, removed afterwards.
  std::filesystem::path saveFolder;
  // The game as it runs when it has nowhere private to save: every save fails.
  bool noSaveFolder = false;
  // Other games save in the same folder meanwhile (RunSharedStorms): their temporary files are
  // theirs, and the file holds their keys and levels too.
  bool sharedFolder = false;
  // After the last event, press the back key once and check that the game quits.
  bool backKeyAtEnd = true;
  // Called now and then with a one-line progress note (the long runs); may be empty.
  std::function<void(const std::string&)> progress;
};

struct StormReport {
  std::uint64_t seed = 0;
  std::uint64_t events = 0;
  std::uint64_t frames = 0;
  double virtualSeconds = 0;
  // What the events were.
  std::uint64_t buttonPresses = 0;
  std::uint64_t screenTaps = 0;
  std::uint64_t tileTaps = 0;
  std::uint64_t dieTaps = 0;
  std::uint64_t moveAttempts = 0;  // a die of the side to move, then one of its tiles
  std::uint64_t tapsDuringFade = 0;
  std::uint64_t tapsDuringAnimation = 0;  // in a match while a wait timer runs
  std::uint64_t pauses = 0;
  std::uint64_t screenChanges = 0;
  std::uint64_t languageChanges = 0;
  // What the game did.
  std::map<std::string, std::uint64_t> sceneLoads;  // by scene name, the first boot included
  std::uint64_t matchesFinished = 0;
  std::uint64_t dialogsOpened = 0;
  std::uint64_t dialogsCancelled = 0;
  std::uint64_t restarts = 0;  // the game quit by its EXIT button and was started again
  std::uint64_t saves = 0;     // saves that reached the disk
  std::uint32_t clearedLevels =
      0;  // levels the save file was ever seen to hold cleared, one bit each
  std::uint64_t gridChecks = 0;
  bool backKeyPressed = false;
  bool quitByBackKey = false;
  // Faults: every broken rule, counted; the first few described.
  std::uint64_t violations = 0;
  std::vector<std::string> firstViolations;
};

// Throws std::filesystem::filesystem_error when the save folder cannot be made.
StormReport RunStorm(const StormOptions& options);
std::string FormatReport(const StormReport& report);

// `processes` storms at once on one save folder, each in a process of its own (seeds seed,
// seed + 1, ...; options.saveFolder must be given and exist), as two windows of the game or a
// window and a tool share one. Each storm checks the file after each of its saves; once all
// have ended the file is read once more: it reads without a fault, and every level any of
// them saw cleared is still cleared.
struct SharedStormReport {
  std::vector<std::string> reports;  // each storm's FormatReport, or why it gave none
  std::uint64_t violations = 0;      // the storms' own and those of the last look
  std::uint32_t clearedLevels = 0;   // what the storms saw cleared, together
  std::string lastLook;              // what is wrong with the file at the end; empty when nothing
};
SharedStormReport RunSharedStorms(const StormOptions& options, int processes);
std::string FormatReport(const SharedStormReport& report);

// The levels the save file in `folder` holds cleared, one bit each, read as the title reads it.
std::uint32_t ClearedLevels(const std::filesystem::path& folder);

// The board grid's rules, as the storm checks them after each frame of a match: every die on
// the grid names its own cell, no die is in two cells, at most five dice a side, the chosen
// die is on the grid, and the grid is the picture of the rules' board (the same side on every
// cell; the same faces while the side to move listens). Empty when they hold, else what is
// broken.
std::string CheckMatchGrid(const GameSceneDirector& match);

// Reads the save file in `folder` back as the title start does. Empty when no temporary file of
// a save is left (with `shared`, none of this process's), and the file reads without a fault
// and holds each key of `keys` (every key it holds when null) in the game's own terms: its
// type, "SoundValue" a volume step 0..10, "ClearLevelAry" ten level states in a shape that
// levels opened one by one can reach. Else what is wrong. The storm passes the keys the game
// has saved, since whatever else the folder held when the storm began is not the game's doing.
std::string CheckSaveFile(const std::filesystem::path& folder,
                          const std::set<std::string>* keys = nullptr, bool shared = false);

// The match options as a title start leaves them: a volume step and ten level states. Empty
// when they are, else what is wrong.
std::string CheckLoadedOptions(const MatchOptions& options);

}  // namespace pk
