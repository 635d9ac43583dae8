// Start-up as a user meets it: the first start on an empty store, later starts, the other
// running instances, the special paths, and the settings saved at exit.
#include "settings_store.h"
#include "shell_fixture.h"

using namespace shell_test;

namespace {

// Runs whole start-ups of the shell against the fake platform and the settings store. Start()
// returns no value when the shell should go on to its event loop, and an exit code when the
// program is to end there. A test scripts the platform between NewShell() and Start(), then reads
// what was sent, shown or listened to. Exit() ends a run, and since the store outlives the shell
// within a test, another NewShell() acts as the next launch.
constexpr const char* kInstanceKey = "Software\\Korvid\\ZelkoPlayer\\1";
// Settings keys count from 1 and instance numbers from 0, so instance 0 saves under "\\1" and
// instance 1 under "\\2". Values common to the instances, such as "Version" and "MultiIns", sit
// directly in this key.
constexpr const char* kCommonKey = "Software\\Korvid\\ZelkoPlayer";

uint16_t Word(const std::vector<uint8_t>& bytes) {
  // The store holds words low byte first. A missing or short value gives 0xDEAD, which no test
  // here expects, so it fails the comparison instead of passing as 0.
  return bytes.size() >= 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : 0xDEAD;
}

}  // namespace

TEST_F(ShellTest, FirstStartWritesEveryDefaultAndTheVersionAndOpensTheSetup) {
  int setups = 0;
  // Start() itself calls the hook, so it has to be in place beforehand.
  NewShell().Hooks().openGeneralSetup = [&](int page) {
    EXPECT_EQ(page, 0);
    ++setups;
  };
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(platform->windowTitle, "Zelko Player Version 0.59 build 1890/2172 beta");
  EXPECT_EQ(platform->listening, "ZelkoWindowClass(0)");
  EXPECT_TRUE(platform->messages.empty());
  EXPECT_EQ(platform->timerPeriod, 200);
  EXPECT_GT(platform->width, 0);
  EXPECT_FALSE(shell->Playing());
  EXPECT_EQ(StoredValue(registry::HKEY_LOCAL_MACHINE, kCommonKey, "Version"),
            (std::vector<uint8_t>{0x00, 0x59}));
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume")), 0xFFFF);
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Balance")), 0x8000);
  std::vector<uint8_t> design =
      StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Design path");
  // The stored string keeps its terminating zero, and c_str() cuts the comparison there; comparing
  // the whole std::string would fail on the extra byte.
  EXPECT_EQ(std::string(design.begin(), design.end()).c_str(), DefaultDesignPath());
  EXPECT_EQ(Exit(), 0);

  // The second start of the same version keeps what the first stored.
  NewShell().Hooks().openGeneralSetup = [&](int) { ++setups; };
  ASSERT_EQ(Start(), std::nullopt);
  // One step down from 65535 is 62914. A third run then loads and saves it again, so the last
  // check catches a start that puts the defaults back.
  shell->Execute(PC_VOLDOWN);
  EXPECT_EQ(Exit(), 0);
  NewShell().Hooks().openGeneralSetup = [&](int) { ++setups; };
  ASSERT_EQ(Start(), std::nullopt);
  // The counter stays at 1 over three starts: only the one on the empty store opens the setup.
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume")), 0xFFFF - 2621);
}

TEST_F(ShellTest, AFileGoesToTheRunningInstanceWithoutAWindow) {
  std::string module = WriteFile("song.mod", ShortModule(8));
  NewShell();
  // To the shell, instance 0 is already running.
  platform->survey = {"ZelkoWindowClass(0)"};
  EXPECT_EQ(Start({module}), 0);
  ASSERT_EQ(platform->sent.size(), 1u);
  EXPECT_EQ(platform->sent[0].first, "ZelkoWindowClass(0)");
  EXPECT_EQ(platform->sent[0].second.kind, 'P');
  EXPECT_EQ(platform->sent[0].second.path, module);
  EXPECT_FALSE(platform->windowExists);
  // An instance that hands its file over must not claim a class name on the way out, or others
  // would see it as running.
  EXPECT_TRUE(platform->listening.empty());
}

TEST_F(ShellTest, AFileNoInstanceTakesIsPlayedHere) {
  std::string module = WriteFile("kept.mod", LongModule(8));
  ASSERT_EQ(Start(), std::nullopt);  // the first start, which writes the defaults
  EXPECT_EQ(Exit(), 0);
  NewShell();
  platform->survey = {"ZelkoWindowClass(0)"};
  platform->sendsArrive = false;  // it hangs, or ended meanwhile
  ASSERT_EQ(Start({module}), std::nullopt);
  // The silent instance still holds number 0, so this one takes 1, although several instances were
  // not switched on.
  EXPECT_EQ(platform->listening, "ZelkoWindowClass(1)");
  EXPECT_TRUE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(ShellTest, ARelativeFileIsHandedOverAsAnAbsolutePath) {
  std::string module = WriteFile("rel.mod", ShortModule(8));
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  NewShell();
  // The running instance may have another working directory, so a relative name could lead it to a
  // different file or to none.
  platform->survey = {"ZelkoWindowClass(0)"};
  EXPECT_EQ(Start({"rel.mod"}), 0);
  // The working directory belongs to the whole process. It is restored before the assertion, which
  // could otherwise leave this test early and the later ones in the wrong folder.
  std::filesystem::current_path(previous);
  ASSERT_EQ(platform->sent.size(), 1u);
  EXPECT_EQ(platform->sent[0].second.path, module);
}

TEST_F(ShellTest, ASecondStartWithoutArgumentsWakesTheFirstAndEnds) {
  NewShell();
  platform->survey = {"ZelkoWindowClass(0)", "ZelkoWindowClass(1)"};
  EXPECT_EQ(Start(), 0);
  ASSERT_EQ(platform->sent.size(), 1u);  // only the first, "RestoreInvAll" being off
  EXPECT_EQ(platform->sent[0].second.kind, 'R');
  EXPECT_FALSE(platform->windowExists);
}

TEST_F(ShellTest, WithSeveralInstancesAllowedTheNewOneRunsUnderTheNextNumber) {
  ASSERT_EQ(Start(), std::nullopt);  // the first start, which writes the defaults
  EXPECT_EQ(Exit(), 0);
  registry::HKEY common = nullptr;
  ASSERT_EQ(registry::CreateKey(registry::HKEY_CURRENT_USER, kCommonKey, &common), registry::kOk);
  uint8_t on = 1;
  // Written between the two runs, because the next Start() decides from it whether to stay beside
  // the running instance.
  ASSERT_EQ(registry::SetValue(common, "MultiIns", registry::REG_BINARY, &on, 1), registry::kOk);
  registry::CloseKey(common);

  NewShell();
  platform->survey = {"ZelkoWindowClass(0)"};
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(platform->listening, "ZelkoWindowClass(1)");
  ASSERT_EQ(platform->sent.size(), 1u);
  // The running instance is woken even though the new one stays.
  EXPECT_EQ(platform->sent[0].second.kind, 'R');
  EXPECT_EQ(Exit(), 0);
  // Its own settings key, filled from key 1 on its first load.
  EXPECT_EQ(
      Word(StoredValue(registry::HKEY_CURRENT_USER, std::string(kCommonKey) + "\\2", "Volume")),
      0xFFFF);
}

TEST_F(ShellTest, InstanceZeroStartedWithAFileAlsoHandsItToTheOthersAndPlaysIt) {
  std::string module = WriteFile("both.mod", LongModule(8));
  NewShell();
  // Number 3 is taken but 0 is free, so this copy becomes instance 0. That makes the difference
  // from the tests above, where 0 is running and a delivered file ends the start.
  platform->survey = {"ZelkoWindowClass(3)"};
  ASSERT_EQ(Start({module}), std::nullopt);
  ASSERT_FALSE(platform->sent.empty());
  EXPECT_EQ(platform->sent[0].second.kind, 'P');
  EXPECT_TRUE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(ShellTest, TwoCopiesStartedAtOnceLeaveOneRunningAndTheOtherHandsOver) {
  std::string module = WriteFile("twice.mod", ShortModule(8));
  ASSERT_EQ(Start(), std::nullopt);  // the first start, which writes the defaults
  EXPECT_EQ(Exit(), 0);
  NewShell();
  // The first survey is empty, so the shell tries for number 0 and loses it in Listen(). The name
  // is then in the survey, and the file can go to the winner. Losing this way is no error, hence
  // no message, unlike a Listen() that simply fails.
  platform->numberTakenMeanwhile = true;
  EXPECT_EQ(Start({module}), 0);
  EXPECT_TRUE(platform->messages.empty());
  ASSERT_EQ(platform->sent.size(), 1u);
  EXPECT_EQ(platform->sent[0].first, "ZelkoWindowClass(0)");
  EXPECT_EQ(platform->sent[0].second.kind, 'P');
  EXPECT_EQ(platform->sent[0].second.path, module);
  EXPECT_FALSE(platform->windowExists);
}

TEST_F(ShellTest, TenRunningInstancesLeaveNoRoomAndNoMessage) {
  NewShell();
  for (int i = 0; i < 10; ++i)
    platform->survey.push_back("ZelkoWindowClass(" + std::to_string(i) + ")");
  // All ten numbers are taken, so the start ends with 0. Nothing is sent either: the full house is
  // noticed before any instance is woken.
  EXPECT_EQ(Start(), 0);
  EXPECT_TRUE(platform->messages.empty());
  EXPECT_TRUE(platform->sent.empty());
  EXPECT_FALSE(platform->windowExists);
}

TEST_F(ShellTest, UninstallAsksAndYesEndsWithTheNotice) {
  NewShell();
  // One answer is enough: the notice that follows finds the queue empty and gets the default.
  platform->answers = {MessageAnswer::kYes};
  EXPECT_EQ(Start({"/UNINSTALL"}), 0);
  ASSERT_EQ(platform->messages.size(), 2u);
  EXPECT_EQ(platform->messages[0].caption, "ZelkoPlayer Uninstall confirmation");
  EXPECT_EQ(platform->messages[0].text, "Are you sure to remove all ZelkoPlayer files ?");
  EXPECT_EQ(platform->messages[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(platform->messages[1].text, "This function is not supported in this version :-)");
  EXPECT_EQ(platform->messages[1].caption, ProgramPath());
  EXPECT_FALSE(platform->windowExists);
}

TEST_F(ShellTest, UninstallAnsweredNoStartsAsUsualWithoutAFile) {
  NewShell();
  platform->answers = {MessageAnswer::kNo};
  ASSERT_EQ(Start({"/uninstall"}), std::nullopt);
  EXPECT_TRUE(platform->windowExists);
  // The declined switch must not be taken for a module path and played.
  EXPECT_FALSE(shell->Playing());
  // Just the question; the notice belongs to the Yes branch.
  EXPECT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(ShellTest, ADesignSourceIsCompiledAndTheProgramEnds) {
  namespace fs = std::filesystem;
  fs::path sources =
      fs::path(BuildDesignPath()).parent_path().parent_path() / "design-sources" / "zelko";
  fs::copy(sources, folder + "/src", fs::copy_options::recursive);
  // A compiled design may come along with the copied sources. Removing it means that the file
  // found afterwards was written by this run.
  fs::remove(folder + "/src/zelko.des");
  EXPECT_EQ(Start({folder + "/src/zelko.qxd"}), 0);
  EXPECT_TRUE(fs::is_regular_file(folder + "/src/zelko.des"));
  EXPECT_FALSE(platform->windowExists);
  // Compiling ends the start before any window or class name is claimed, so it works beside a
  // running player.
  EXPECT_TRUE(platform->listening.empty());
}

TEST_F(ShellTest, ABrokenDesignSourceFailsAsTheCompilerSays) {
  std::string source = folder + "/broken.qxd";
  std::ofstream(source) << "this is no design\n";
  EXPECT_EQ(Start({source}), 1);  // the compiler's failure, as qxdc reports it
  EXPECT_FALSE(platform->windowExists);
  EXPECT_TRUE(platform->listening.empty());
}

TEST_F(ShellTest, AMissingLastDesignFallsBackToTheFirstWithAMessage) {
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_EQ(Exit(), 0);
  registry::HKEY key = nullptr;
  ASSERT_EQ(registry::CreateKey(registry::HKEY_CURRENT_USER, kInstanceKey, &key), registry::kOk);
  const char gone[] = "/nowhere/gone.des";
  // The size counts the terminating zero, as the shell's own stored strings do.
  ASSERT_EQ(registry::SetValue(key, "Design path", registry::REG_SZ, gone, sizeof gone),
            registry::kOk);
  registry::CloseKey(key);

  NewShell();
  ASSERT_EQ(Start(), std::nullopt);
  ASSERT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(platform->messages[0].caption, "ZelkoPlayerError");
  EXPECT_EQ(platform->messages[0].text, "Couldn't find last used design.\nUsing default.");
  EXPECT_TRUE(platform->windowExists);
  EXPECT_EQ(Exit(), 0);
  // The fallback is saved at exit, so the next start finds a valid path and does not show the
  // message again.
  std::vector<uint8_t> design =
      StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Design path");
  EXPECT_EQ(std::string(design.begin(), design.end()).c_str(), DefaultDesignPath());
}

TEST_F(ShellTest, FailuresOfTheWindowAreFatal) {
  NewShell();
  platform->createWindowSucceeds = false;
  EXPECT_EQ(Start(), 1);
  ASSERT_FALSE(platform->messages.empty());
  EXPECT_EQ(platform->messages.back().caption, "ZelkoPlayerTermination");
  EXPECT_EQ(platform->messages.back().text, "Window initialization failed");
  EXPECT_EQ(platform->messages.back().modality, MessageModality::kSystem);
  // Finish() repeats the failure code, so the process still ends with 1 when the caller goes on to
  // it.
  EXPECT_EQ(shell->Finish(), 1);

  // A new shell comes with a new platform, so window creation succeeds again and only Listen()
  // fails.
  NewShell();
  platform->listenSucceeds = false;
  EXPECT_EQ(Start(), 1);
  EXPECT_EQ(platform->messages.back().text, "Class registering failed");
}

TEST_F(ShellTest, PlayingAtExitResumesAtTheNextStart) {
  std::string module = WriteFile("resume.mod", LongModule(16));
  ASSERT_EQ(Start({module}), std::nullopt);
  EXPECT_TRUE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Playing"),
            std::vector<uint8_t>{1});

  NewShell();
  // No file is given this time: the module comes from what the first run stored.
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_TRUE(shell->Playing());
  // Stopping before the exit is what makes the stored flag 0; leaving while the module plays would
  // store 1 again.
  shell->Execute(PC_STOP);
  EXPECT_FALSE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Playing"),
            std::vector<uint8_t>{0});
}

TEST_F(ShellTest, TheSignalToEndSavesAndEndsWithZero) {
  std::string module = WriteFile("signal.mod", LongModule(16));
  ASSERT_EQ(Start({module}), std::nullopt);
  shell->Execute(PC_VOLDOWN);
  // Takes the place of PC_EXIT: it removes the window and tray icons and asks the loop to quit.
  // Finish() still has to follow, as after a normal end.
  shell->OnSignalExit();
  EXPECT_EQ(platform->quitCode, 0);
  EXPECT_FALSE(platform->windowExists);
  EXPECT_TRUE(platform->trayIcons.empty());
  EXPECT_EQ(shell->Finish(), 0);
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume")), 0xFFFF - 2621);
  // The module was playing when the signal came, so the flag is 1 and the next start resumes it.
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Playing"),
            std::vector<uint8_t>{1});
}
