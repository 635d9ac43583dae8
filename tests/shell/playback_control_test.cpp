// Playback control against the library with a recording host: a refused player, stop and unload
// without one, the monitor thread's end of module and its display requests.
#include "playback_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "design/design_records.h"
#include "fake_platform.h"
#include "shell_fixture.h"

using namespace shell_test;

namespace {

// Drives PlaybackControl with a real engine, while this host and the fake platform record what it
// asks of the user interface. The fixture creates the engine and platform first, and Control()
// then builds the object under test from them. A test writes a module, puts its path in the
// settings, plays it and compares return codes, player state and the recorded calls. The playlist
// overrides report that there is none, so the module path in the settings is what gets played.
class RecordingHost : public PlaybackHost {
 public:
  void SetPlayButtonState(int state, bool) override { playButton.push_back(state); }
  void UpdateButtons(bool, uint32_t classMask, uint32_t) override { masks.push_back(classMask); }
  void ReleasePauseButtons() override { ++pauseReleases; }
  void OpenModuleDialog() override { ++openDialogs; }
  bool LoadPlaylist(const std::string&) override { return false; }
  bool PlaylistRefused() override { return false; }
  int PlaylistCount() override { return 0; }
  std::optional<std::string> PlaylistEntry(int) override { return std::nullopt; }

  std::vector<int> playButton;
  std::vector<uint32_t> masks;
  int pauseReleases = 0;
  int openDialogs = 0;
};

class PlaybackControlTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    engine = qxCreateEngine();
    ASSERT_NE(engine, nullptr);
    // Wanted for the fake platform it creates, which Control() dereferences; the shell itself is
    // never started here.
    NewShell();
  }
  void TearDown() override {
    // The control was built on the engine, so it goes first. TearDown() also runs after a fatal
    // failure in SetUp(), hence the null check on the engine.
    control.reset();
    if (engine != nullptr) engine->Destroy();
    ShellTest::TearDown();
  }
  PlaybackControl& Control() {
    // A further call destroys the previous control, and references to it then dangle.
    control = std::make_unique<PlaybackControl>(engine, settings, *platform, host);
    return *control;
  }

  cQXEngine* engine = nullptr;
  Settings settings;
  RecordingHost host;
  std::unique_ptr<PlaybackControl> control;
};

}  // namespace

TEST_F(PlaybackControlTest, ARefusedPlayerGivesTheMemoryMessageAndStaysStopped) {
  std::string module = WriteFile("refused.mod", ShortModule(8));
  SetText(settings.musicPath, module);
  std::vector<cBasePlayer*> taken;
  // Sixteen players use up the engine's entries. The assertion on the seventeenth confirms that
  // Play() below really meets a refusal.
  for (int i = 0; i < 16; ++i) taken.push_back(engine->CreatePlayer(0, 1, 0, nullptr));
  ASSERT_EQ(engine->CreatePlayer(0, 1, 0, nullptr), nullptr);

  PlaybackControl& playback = Control();
  EXPECT_EQ(playback.Play(), QX_ERR_NO_MEMORY);
  EXPECT_FALSE(playback.Playing());
  EXPECT_FALSE(playback.PlayerExists());
  ASSERT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(platform->messages[0].caption, "Zelko Player Error");
  EXPECT_EQ(platform->messages[0].text, "Error while allocating memory pages.");
  // The button goes to state 1 when Play() begins and back to 0 when the player is refused.
  EXPECT_EQ(host.playButton, (std::vector<int>{1, 0}));
  // Nothing that needs a player touches the missing one.
  playback.TogglePause();
  playback.JumpOrder(1);
  playback.ChangeVolume(100);
  playback.ApplyPlayMode();
  EXPECT_EQ(playback.Stop(), QX_ERR_NOT_LOADED);
  EXPECT_EQ(playback.Unload(), QX_ERR_NOT_LOADED);

  // Freeing the entries lets the same control play, which shows that the refusal left no stale
  // state behind.
  for (cBasePlayer* player : taken) player->Delete();
  EXPECT_EQ(playback.Play(), QX_OK);  // a free entry again: it plays
  EXPECT_TRUE(playback.Playing());
  EXPECT_EQ(playback.Stop(), QX_OK);
}

TEST_F(PlaybackControlTest, AnExistingPlayerRefusesASecondLoad) {
  std::string module = WriteFile("twice.mod", ShortModule(8));
  SetText(settings.musicPath, module);
  PlaybackControl& playback = Control();
  EXPECT_EQ(playback.CreateAndLoad(), QX_OK);
  // The second call is refused while the first player exists, and the Unload() below still finds
  // that player to release.
  EXPECT_EQ(playback.CreateAndLoad(), QX_ERR_STILL_LOADED);
  EXPECT_EQ(playback.Unload(), QX_OK);
  EXPECT_FALSE(playback.PlayerExists());
}

TEST_F(PlaybackControlTest, TheMonitorPostsTheEndOnceAndAStopDropsIt) {
  std::string module = WriteFile("end.mod", ShortModule(4));
  SetText(settings.musicPath, module);
  PlaybackControl& playback = Control();
  ASSERT_EQ(playback.Play(), QX_OK);
  EXPECT_EQ(playback.Play(), QX_OK);  // already playing: nothing happens
  settings.priorityClass = 1;
  // Called after Play(), since the monitor thread has to exist to get a niceness of its own.
  playback.ApplyPriorities();
  // The field starts empty, so 0 also proves that the process priority was set, not merely left
  // alone.
  EXPECT_EQ(platform->processNiceness, 0);
  EXPECT_EQ(platform->threadNiceness.size(), 1u);

  // Four rows at about 20 ms each end after some 80 ms; the five seconds only bound a run in which
  // the end never comes.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The end is noticed on the monitor thread, so this thread has to poll for it.
    ended = playback.TakeEndOfModule();
  }
  ASSERT_TRUE(ended);
  // Display requests left by the monitor thread are carried out here, on the caller's thread.
  playback.ApplyDisplayRequests();
  EXPECT_FALSE(host.masks.empty());
  EXPECT_EQ(playback.Stop(), QX_OK);
  EXPECT_EQ(host.pauseReleases, 1);
  EXPECT_FALSE(playback.TakeEndOfModule());  // the stopped play's end is dropped
  EXPECT_FALSE(playback.PlayerExists());
  EXPECT_EQ(host.playButton.back(), 0);
}

TEST_F(PlaybackControlTest, ALoadFailureShowsItsText) {
  // A player bound to no device fails to open one; codes other than 2 and 9 always show.
  std::string module = WriteFile("nodevice.mod", ShortModule(8));
  SetText(settings.musicPath, module);
  PlaybackControl& playback = Control();
  // Set before Play(), because the player is created there with the device chosen at that moment.
  playback.deviceIndex = 5;
  EXPECT_EQ(playback.Play(), QX_ERR_DEVICE_OPEN);
  ASSERT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(platform->messages[0].text, "Can't open audio device.");
}
