// Several processes on one store: two saving at the same moment, and one killed in a save.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/settings_store.h"
#include "store_folder.h"

namespace {

class SettingsProcessesTest : public StoreFolderTest {
 protected:
  // Runs body in a child process (with no database connection inherited) and returns its pid.
  template <typename Body>
  static pid_t Child(Body body) {
    registry::CloseStore();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
};

// Every setting a save touches carries the save's number, so a store holding a mix of two saves
// shows.
void Stamp(Settings& values, int generation) {
  values.volume = static_cast<uint16_t>(generation);
  values.balance = static_cast<uint16_t>(generation);
  values.pos = {generation, -generation};
  values.playlistIndex = generation;
  values.reverbData.amplify = static_cast<int16_t>(generation);
  values.multiIns = static_cast<uint8_t>(generation);
  SetText(values.designPath, "design " + std::to_string(generation));
  SetText(values.musicPath, "music " + std::to_string(generation));
  SetText(values.quick[QUICK_MOD].dirs[0], "quick " + std::to_string(generation));
}

// The save number the loaded settings carry, or -1 when they mix several.
int StampOf(const Settings& values) {
  int generation = values.volume;
  Settings expected;
  Stamp(expected, generation);
  bool same = values.balance == expected.balance && values.pos.x == expected.pos.x &&
              values.pos.y == expected.pos.y && values.playlistIndex == expected.playlistIndex &&
              values.reverbData.amplify == expected.reverbData.amplify &&
              values.multiIns == expected.multiIns &&
              std::string(values.designPath) == expected.designPath &&
              std::string(values.musicPath) == expected.musicPath &&
              std::string(values.quick[QUICK_MOD].dirs[0]) == expected.quick[QUICK_MOD].dirs[0];
  return same ? generation : -1;
}

TEST_F(SettingsProcessesTest, TwoProcessesSavingAtOnceKeepTheirOwnInstanceKeys) {
  constexpr int kSaves = 40;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  pid_t children[2];
  for (int instance = 0; instance < 2; ++instance) {
    children[instance] = Child([&, instance] {
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) != 0) return 2;  // both begin when the pipe closes
      SettingsStore store;
      if (store.Load(instance) != SETTINGS_OK) return 3;
      for (int n = 1; n <= kSaves; ++n) {
        Stamp(store.values, instance * 1000 + n);
        if (store.Save(instance) != SETTINGS_OK) return 4;
      }
      return 0;
    });
    ASSERT_GT(children[instance], 0);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t child : children) {
    int status = Wait(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (int instance = 0; instance < 2; ++instance) {
    SettingsStore store;
    ASSERT_EQ(store.Load(instance), SETTINGS_OK);
    int generation = instance * 1000 + kSaves;
    EXPECT_EQ(store.values.volume, generation);
    EXPECT_EQ(store.values.pos.x, generation);
    EXPECT_STREQ(store.values.designPath, ("design " + std::to_string(generation)).c_str());
    // The common key is the last writer's.
    EXPECT_TRUE(store.values.multiIns == static_cast<uint8_t>(kSaves) ||
                store.values.multiIns == static_cast<uint8_t>(1000 + kSaves));
  }
}

TEST_F(SettingsProcessesTest, AProcessKilledInTheMiddleOfASaveLeavesTheValuesOfBefore) {
  {
    SettingsStore store;
    ASSERT_EQ(store.Load(0), SETTINGS_OK);
    Stamp(store.values, 1);
    ASSERT_EQ(store.Save(0), SETTINGS_OK);
  }
  pid_t child = Child([] {
    SettingsStore store;
    if (store.Load(0) != SETTINGS_OK) return 3;
    Stamp(store.values, 2);
    int written = 0;
    // Half the values are written (the design and music paths among them) when the kill comes.
    store.afterWrite = [&written](std::string_view name) {
      ++written;
      if (name == "QuickMod0") kill(getpid(), SIGKILL);
    };
    store.Save(0);
    return 0;
  });
  int status = Wait(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  SettingsStore after;
  ASSERT_EQ(after.Load(0), SETTINGS_OK);
  EXPECT_EQ(StampOf(after.values), 1);
  EXPECT_STREQ(after.values.designPath, "design 1");
  // The store is whole: it saves again.
  Stamp(after.values, 3);
  ASSERT_EQ(after.Save(0), SETTINGS_OK);
  SettingsStore again;
  ASSERT_EQ(again.Load(0), SETTINGS_OK);
  EXPECT_EQ(StampOf(again.values), 3);
}

// Killed at whatever point it has reached: the store holds exactly one save's values.
TEST_F(SettingsProcessesTest, KilledAtAnyMomentTheStoreHoldsOneWholeSave) {
  int lastStamp = 0;
  for (int round = 0; round < 4; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = Child([&] {
      close(ready[0]);
      SettingsStore store;
      if (store.Load(0) != SETTINGS_OK) return 3;
      for (int n = 1;; ++n) {
        Stamp(store.values, (round + 1) * 10000 + n);
        if (store.Save(0) != SETTINGS_OK) return 4;
        if (n == 3) (void)!write(ready[1], "r", 1);
      }
    });
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(1000 * (round * 7 % 11));
    kill(child, SIGKILL);
    int status = Wait(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    SettingsStore store;
    ASSERT_EQ(store.Load(0), SETTINGS_OK);
    int stamp = StampOf(store.values);
    EXPECT_GT(stamp, (round + 1) * 10000 + 2) << "round " << round;
    EXPECT_GT(stamp, lastStamp);
    lastStamp = stamp;
    registry::CloseStore();
  }
}

}  // namespace
