// The desktop's media controls in the player's commands: what each action does in each state.
#include "media_controls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "design/design_records.h"

namespace {

// Checks the translation between the desktop's media controls and the player: actions to commands,
// repeat flags to loop names and back, and volume fractions to 16-bit levels. State() builds the
// inputs of the action table and leaves the repeat flags at their defaults, which the loop test
// sets itself. The functions under test take plain values, so no shell, engine or platform is
// created.
ShellMediaState State(bool playing, bool paused, bool playlist) {
  ShellMediaState s;
  s.playing = playing;
  s.paused = paused;
  s.playlist = playlist;
  return s;
}

TEST(MediaControls, EachActionInEachState) {
  // A paused player still counts as playing, so paused sets both flags. A mapping that looked at
  // playing alone could not tell resuming from a needless Play.
  const ShellMediaState stopped = State(false, false, false), playing = State(true, false, false),
                        paused = State(true, true, false), inPlaylist = State(true, false, true);
  struct Case {
    MediaAction action;
    ShellMediaState state;
    int command;
  } cases[] = {
      {MediaAction::kPlay, stopped, PC_PLAY},
      {MediaAction::kPlay, playing, PC_NULL},  // no restart from the top
      {MediaAction::kPlay, paused, PC_PAUSE},  // resumes
      {MediaAction::kPause, playing, PC_PAUSE},
      {MediaAction::kPause, paused, PC_NULL},  // stays paused
      {MediaAction::kPause, stopped, PC_NULL},
      {MediaAction::kPlayPause, stopped, PC_PLAY},
      {MediaAction::kPlayPause, playing, PC_PAUSE},
      {MediaAction::kPlayPause, paused, PC_PAUSE},
      {MediaAction::kStop, playing, PC_STOP},
      {MediaAction::kStop, stopped, PC_NULL},
      {MediaAction::kNext, playing, PC_FORWARD},
      {MediaAction::kPrevious, playing, PC_REWIND},
      {MediaAction::kNext, inPlaylist, PC_EVERNEXT},
      {MediaAction::kPrevious, inPlaylist, PC_EVERPREV},
      {MediaAction::kRaise, stopped, PC_RESTORE},
      {MediaAction::kQuit, playing, PC_EXIT},
  };
  // The rows share one expectation, so the message has to name the action and state that failed.
  for (const Case& c : cases)
    EXPECT_EQ(MediaCommand(c.action, c.state), c.command)
        << static_cast<int>(c.action) << " playing " << c.state.playing << " paused "
        << c.state.paused << " playlist " << c.state.playlist;
  EXPECT_STREQ(PlaybackStatusName(stopped), "Stopped");
  EXPECT_STREQ(PlaybackStatusName(playing), "Playing");
  EXPECT_STREQ(PlaybackStatusName(paused), "Paused");
}

TEST(MediaControls, LoopStatusIsTheRepeatModes) {
  ShellMediaState s;
  EXPECT_STREQ(LoopStatusName(s), "None");
  s.repeatPlaylist = true;
  EXPECT_STREQ(LoopStatusName(s), "Playlist");
  s.repeatModule = true;
  EXPECT_STREQ(LoopStatusName(s), "Track") << "the module repeats before the list moves on";
  EXPECT_EQ(LoopStatusCommands("None"), (std::vector<int>{PC_REPEATMOFF, PC_REPEATPOFF}));
  EXPECT_EQ(LoopStatusCommands("Track"), (std::vector<int>{PC_REPEATMON}));
  // Module repeat outranks playlist repeat in LoopStatusName(), so "Playlist" has to switch it off
  // or the status would still read "Track". "Track" can leave the playlist flag alone for the same
  // reason.
  EXPECT_EQ(LoopStatusCommands("Playlist"), (std::vector<int>{PC_REPEATMOFF, PC_REPEATPON}));
  // Names match case-sensitively, and an unknown one yields no commands.
  EXPECT_TRUE(LoopStatusCommands("track").empty());
}

TEST(MediaControls, VolumeBothWaysAndClamped) {
  EXPECT_EQ(PlayerVolume(MediaVolume(0)), 0);
  EXPECT_EQ(PlayerVolume(MediaVolume(0x8000)), 0x8000);
  EXPECT_EQ(PlayerVolume(MediaVolume(0xFFFF)), 0xFFFF);
  EXPECT_DOUBLE_EQ(MediaVolume(0xFFFF), 1.0);
  // Half of 0xFFFF is 32767.5, so 0x8000 requires rounding; truncation would give 0x7FFF.
  EXPECT_EQ(PlayerVolume(0.5), 0x8000);
  EXPECT_EQ(PlayerVolume(-0.3), 0);
  EXPECT_EQ(PlayerVolume(7.0), 0xFFFF);  // above 1 is full volume, not a wrap
  // NaN compares false with both limits, so an ordinary clamp would let it through to the integer
  // conversion.
  EXPECT_EQ(PlayerVolume(std::nan("")), 0);
}

}  // namespace
