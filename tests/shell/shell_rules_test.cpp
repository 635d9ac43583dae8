// The shell's tables and arithmetic: command line, instance numbers, keys, menu and tray maps,
// volume, balance, playlist index and the play-mode word.
#include <gtest/gtest.h>

#include "command_line.h"
#include "design/design_records.h"
#include "instances.h"
#include "key_map.h"
#include "playback_rules.h"
#include "shell.h"

// Pins the shell's decision functions, mostly with tables of inputs and expected results. They
// cover the command line, instance numbers, key, menu and tray maps, level arithmetic, playlist
// steps, play options and priorities. The functions take and return plain values, so the tests
// share no state and need neither a window nor an engine. In these results -1 or an empty optional
// means that there is no match or nowhere to go, and callers have to check for it before using the
// value.
TEST(CommandLineTest, TakesTheSpecialPathsAndTheFile) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Kind kind;
    std::string source, file;
  };
  const Case cases[] = {
      {{}, CommandLine::Kind::kNormal, "", ""},
      {{"/music/Song.MOD"}, CommandLine::Kind::kNormal, "", "/music/Song.MOD"},
      {{"  /music/My Song.xm  "}, CommandLine::Kind::kNormal, "", "/music/My Song.xm"},
      {{" a.x"}, CommandLine::Kind::kNormal, "", ""},  // under 4 characters after trimming
      {{"abcd"}, CommandLine::Kind::kNormal, "", "abcd"},
      {{"/designs/My Design.QXD"}, CommandLine::Kind::kCompileDesign, "/designs/My Design.QXD", ""},
      {{"--x", "skin.qxd"}, CommandLine::Kind::kCompileDesign, "skin.qxd", ""},
      {{"/uninstall"}, CommandLine::Kind::kUninstall, "", ""},
      {{"/UNINSTALL"}, CommandLine::Kind::kUninstall, "", ""},
      {{"song.qxd.mod"}, CommandLine::Kind::kNormal, "", "song.qxd.mod"},
  };
  for (const Case& c : cases) {
    CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.kind, c.kind) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(line.designSource, c.source);
    EXPECT_EQ(line.commandFile, c.file);
  }
  EXPECT_TRUE(EndsWithNoCase("LIST.QXP", ".qxp"));
  EXPECT_FALSE(EndsWithNoCase("qxp", ".qxp"));
}

TEST(InstancesTest, NumbersTheLowestFreeAndKnowsOnlyItsOwnClass) {
  EXPECT_EQ(InstanceClassName(0), "ZelkoWindowClass(0)");
  EXPECT_EQ(InstanceNumberOf("ZelkoWindowClass(7)"), 7);
  // The opening bracket is part of the match: with an X in its place the name is foreign, even
  // though a digit and a closing bracket follow.
  EXPECT_EQ(InstanceNumberOf("ZelkoWindowClassX7)"), -1);
  EXPECT_EQ(InstanceNumberOf("OtherWindowClass(1)"), -1);
  EXPECT_EQ(LowestFreeInstance({}), 0);
  // Numbers 0 and 2 are taken and "Foo" is ignored, so the gap at 1 is filled before 3 is
  // considered.
  EXPECT_EQ(LowestFreeInstance({"ZelkoWindowClass(0)", "ZelkoWindowClass(2)", "Foo"}), 1);
  std::vector<std::string> all;
  for (int i = 0; i < 10; ++i) all.push_back(InstanceClassName(i));
  // Only 0 to 9 are handed out; with all ten in use the result is -1, not 10.
  EXPECT_EQ(LowestFreeInstance(all), -1);
}

TEST(KeyMapTest, MapsOnlyTheListedKeysCaseSensitively) {
  struct Case {
    int character;
    unsigned modifiers;
    std::optional<int> command;
  };
  // An empty command means the key is not the shell's. The same letter can differ by modifier: 'x'
  // plays, while Alt+x exits.
  const Case cases[] = {
      {'x', 0, PC_PLAY},
      {'z', 0, PC_STOP},
      {'c', 0, PC_PAUSE},
      {'b', 0, PC_NEXT},
      {'v', 0, PC_PREV},
      {'l', 0, PC_OPEN},
      {'p', 0, PC_OPENPL},
      {'Z', 0, std::nullopt},
      {'X', 0, std::nullopt},
      {0x1A, kKeyCtrl, PC_ZEROMAXCH},  // Ctrl+Z as the control character
      {'z', kKeyCtrl, PC_ZEROMAXCH},
      {'x', kKeyAlt, PC_EXIT},
      {'t', kKeyAlt, PC_ONTOP},
      {'s', kKeyAlt, PC_SETUP},
      {'d', kKeyAlt, kDevicesSetupCommand},
      {'m', kKeyAlt, PC_REPEATM},
      {'p', kKeyAlt, PC_REPEATP},
      {'e', kKeyAlt, PC_EPLAYLIST},
      {'q', kKeyAlt, std::nullopt},
      {'q', 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandForKey(KeyCode(c.character, c.modifiers)), c.command)
        << c.character << " " << c.modifiers;
  // Ctrl+Z may arrive as 0x1A or as 'z'. Adding 0x60 to the control character gives 0x7A, which is
  // 'z', so both forms share one code with the modifier in the high bits.
  EXPECT_EQ(KeyCode(0x1A, kKeyCtrl), 0x1000007Au);
}

TEST(KeyMapTest, MenuAndTrayMaps) {
  EXPECT_EQ(CommandForMenu(MENU_ABOUT), PC_ABOUT);
  EXPECT_EQ(CommandForMenu(MENU_DEVICES), kDevicesSetupCommand);
  EXPECT_EQ(CommandForMenu(MENU_EXIT), PC_EXIT);
  EXPECT_EQ(CommandForMenu(209), std::nullopt);
  EXPECT_EQ(CommandForMenu(2000), std::nullopt);
  EXPECT_EQ(CommandForTray(TRAY_MAIN, TrayMouse::kLeftDoubleClick), PC_RESTORE);
  EXPECT_EQ(CommandForTray(TRAY_MAIN, TrayMouse::kRightDown), PC_MENU);
  // The left button restores from the main icon only on a double click, so the first press has to
  // map to nothing.
  EXPECT_EQ(CommandForTray(TRAY_MAIN, TrayMouse::kLeftDown), std::nullopt);
  EXPECT_EQ(CommandForTray(TRAY_PLAY, TrayMouse::kRightDown), PC_OPEN);
  EXPECT_EQ(CommandForTray(TRAY_STOP, TrayMouse::kRightUp), PC_RESTORE);
  EXPECT_EQ(CommandForTray(TRAY_STOP, TrayMouse::kLeftDown), PC_STOP);
}

TEST(PlaybackRulesTest, VolumeAndBalanceSteps) {
  // A step is 2621: 62915 + 2621 = 65536 is one too many and stops at 0xFFFF, while 62913 + 2621 =
  // 65534 still fits. Downwards, 2622 leaves 1 and 2620 stops at 0. In 16 bits without the clamp
  // these would wrap to the other end.
  EXPECT_EQ(StepLevel(62915, +1), 0xFFFF);
  EXPECT_EQ(StepLevel(62913, +1), 65534);
  EXPECT_EQ(StepLevel(0xFFFF, +1), 0xFFFF);
  EXPECT_EQ(StepLevel(2620, -1), 0);
  EXPECT_EQ(StepLevel(2621, -1), 0);
  EXPECT_EQ(StepLevel(2622, -1), 1);
  // The full level has to reach 64 exactly; a plain shift by 10 bits would give 63. For balance,
  // 0x8000 is the centre and has to give exactly 0.
  EXPECT_EQ(LibraryVolume(0xFFFF), 64);
  EXPECT_EQ(LibraryVolume(0), 0);
  EXPECT_EQ(LibraryBalance(0xFFFF), 64);
  EXPECT_EQ(LibraryBalance(0), -64);
  EXPECT_EQ(LibraryBalance(0x8000), 0);
  EXPECT_EQ(SliderMove(1000, 1100, 200), 1100);  // closer than a step: the target
  // Moves by one step of 200 towards the target, in either direction. When less than a step
  // remains it lands on the target, so the slider cannot swing around it.
  EXPECT_EQ(SliderMove(1000, 5000, 200), 1200);
  EXPECT_EQ(SliderMove(5000, 1000, 200), 4800);
  // In integers, 65535 / 24 = 2730 and 2730 / 4 = 682. With false the step is the whole range, so
  // the slider arrives in one move and the zero is never divided by.
  EXPECT_EQ(SliderStep(24, true), 0xFFFF / 24 / 4);
  EXPECT_EQ(SliderStep(0, false), 0xFFFF);
}

TEST(PlaybackRulesTest, PlaylistIndexOfNextAndPrevious) {
  struct Case {
    int index, count;
    bool repeat;
    int next, prev, everNext, everPrev;
  };
  // The plain functions stop at the ends unless repeat is on, while the "ever" pair always wraps.
  // At index 2 of 3 without repeat, next is -1 but everNext is 0. A single entry wraps to itself.
  const Case cases[] = {
      {-1, 5, true, -1, -1, -1, -1},  // no playlist: nothing at all
      {0, 3, false, 1, -1, 1, 2},
      {2, 3, false, -1, 1, 0, 1},  // the last entry without repeat
                                   // ends the playlist
      {2, 3, true, 0, 1, 0, 1},
      {0, 3, true, 1, 2, 1, 2},
      {0, 1, false, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextPlaylistIndex(c.index, c.count, c.repeat), c.next) << c.index << "/" << c.count;
    EXPECT_EQ(PrevPlaylistIndex(c.index, c.count, c.repeat), c.prev) << c.index << "/" << c.count;
    EXPECT_EQ(EverNextPlaylistIndex(c.index, c.count), c.everNext);
    EXPECT_EQ(EverPrevPlaylistIndex(c.index, c.count), c.everPrev);
  }
}

TEST(PlaybackRulesTest, PlayModeWordRepeatsTheSongOnlyOutsideAPlaylistOrOnItsLastEntry) {
  EXPECT_EQ(PlayOptionsHigh(false, false, -1, 0, 0), 0u);
  EXPECT_EQ(PlayOptionsHigh(true, false, -1, 0, 0), kRepeatSongBit);
  // Index 1 of 3 has an entry after it, and repeating the song there would keep the list from
  // moving on. Index 2 is the last, so the song may repeat.
  EXPECT_EQ(PlayOptionsHigh(true, false, 1, 3, 0), 0u);
  EXPECT_EQ(PlayOptionsHigh(true, false, 2, 3, 0), kRepeatSongBit);
  EXPECT_EQ(PlayOptionsHigh(true, true, 2, 3, 0), 0u);  // the playlist goes round instead
  EXPECT_EQ(PlayOptionsHigh(false, false, -1, 0, 1), kTimeRemainingBit);
}

TEST(PlaybackRulesTest, PrioritiesAsNiceness) {
  EXPECT_EQ(ProcessNiceness(0), 19);
  EXPECT_EQ(ProcessNiceness(1), 0);
  EXPECT_EQ(ProcessNiceness(2), -10);
  EXPECT_EQ(ProcessNiceness(3), -20);
  // Classes past the table get the highest priority, -20, instead of reading beyond its end.
  EXPECT_EQ(ProcessNiceness(200), -20);
  EXPECT_EQ(MonitorThreadNiceness(1, 3), 0);
  // Level 3 keeps the process's niceness, and level 4 goes 5 below it. Results stay within the -20
  // to 19 that the system accepts.
  EXPECT_EQ(MonitorThreadNiceness(1, 4), -5);
  EXPECT_EQ(MonitorThreadNiceness(0, 3), 19);
  EXPECT_EQ(MonitorThreadNiceness(1, 0), 19);
  EXPECT_EQ(MonitorThreadNiceness(1, 6), -20);
}
