// The player in use: its controls pressed by their places in the default design, the display
// modes, the popup menu, the end of a module, files from other instances, the error messages.
#include <sys/stat.h>

#include "settings_store.h"
#include "shell_fixture.h"

using namespace shell_test;

namespace {

// Runs the whole player shell against a test platform and checks the traces it leaves: the calls
// the platform records, the window's pixels and the values in the settings store. Each test calls
// StartStopped() first, prepares the new shell and its platform, and then calls Start() itself.
// Input arrives as mouse, key, tray and received-message events or as direct commands. Stored
// values are read only after Exit() or Finish(), when the shell is done.
constexpr const char* kInstanceKey = "Software\\Korvid\\ZelkoPlayer\\1";

// A file that cannot be examined counts as empty, so a test can poll for growth before the output
// file exists.
uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Joins the low byte and the high byte: AA 2A gives 0x2AAA, which is 10922. A missing or short
// value gives 0xDEAD, which no test here expects, so it fails the comparison instead of passing as
// zero.
uint16_t Word(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : 0xDEAD;
}

// The window's pixels inside the button's rectangle, rows top-down.
std::vector<uint16_t> Pixels(const ShellWindowBuffer& buffer, int left, int top, int right,
                             int bottom) {
  std::vector<uint16_t> out;
  // Right and bottom are inclusive and are cut off at the buffer's edge. The buffer holds its
  // bottom row first, so the row has to be flipped: with a height of 20, y = 0 reads row 19.
  for (int y = top; y <= bottom && y < buffer.height; ++y)
    for (int x = left; x <= right && x < buffer.width; ++x)
      out.push_back(buffer.pixels[(buffer.height - 1 - y) * buffer.stride + x]);
  return out;
}

// Loads the design into a separate window on a NullPort, so the lookup leaves the shell under test
// alone. The box fits the shell's pixels only while the shell shows the same design and scheme. A
// type of 0 accepts any button with the command; otherwise both must match, and the first match
// wins.
ButtonBox BoxOf(const std::string& design, int32_t command, uint32_t type = 0) {
  NullPort port;
  DesignWindow window(port);
  window.LoadDesign(design, 0, 0);
  // Real buttons are looked for from index 1, in line with the tests, which take a spot's button
  // number of 0 as not found.
  for (int i = 1; i < window.ButtonCount(); ++i)
    if (window.Button(i)->command == command && (type == 0 || window.Button(i)->type == type))
      return window.ButtonRect(i);
  return {};
}

}  // namespace

class PlayerWindowTest : public ShellTest {
 protected:
  // Leaves a new shell that is not started yet, so that a test can still set the environment,
  // hooks or platform answers before its own Start(). A failed ASSERT in here leaves only this
  // helper, not the test that called it.
  void StartStopped() {
    ASSERT_EQ(Start(), std::nullopt);  // the first start writes the defaults
    ASSERT_EQ(Exit(), 0);
    NewShell();
  }
};

TEST_F(PlayerWindowTest, ThePlayStopAndPauseControlsDriveTheRender) {
  StartStopped();
  std::string wav = folder + "/out.wav";
  // Must come before Start(). Sound then goes to a file, whose growth shows from outside that the
  // module is being rendered.
  setenv("QX_AUDIO", ("wav:" + wav).c_str(), 1);
  std::string module = WriteFile("long.mod", LongModule(32));
  ASSERT_EQ(Start(), std::nullopt);
  shell->OnReceived('P', module);  // as a file from another instance: plays it
  ASSERT_TRUE(shell->Playing());
  ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 100000; }));

  Spot stop = FindSpot(PC_STOP);
  ASSERT_GT(stop.button, 0);
  Click(stop);
  EXPECT_FALSE(shell->Playing());
  // The size is taken after the stop click, so bytes written up to then do not count. If rendering
  // went on, the file would grow during the 300 ms wait.
  uint64_t stopped = FileSize(wav);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(FileSize(wav), stopped);

  Spot play = FindSpot(PC_PLAY);
  ASSERT_GT(play.button, 0);
  Click(play);
  EXPECT_TRUE(shell->Playing());

  Spot pause = FindSpot(PC_PAUSE);
  Click(pause);
  EXPECT_TRUE(shell->Playing());  // paused still counts as playing
  EXPECT_EQ(Exit(), 0);
  // The shell exits while paused, and 1 is stored. Compare the module that ran to its end in a
  // later test, which stores 0.
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Playing"),
            std::vector<uint8_t>{1});
}

TEST_F(PlayerWindowTest, TheTimeDigitsChangeAndTheForwardControlJumpsAnOrder) {
  StartStopped();
  std::string module = WriteFile("time.mod", LongModule(64));
  ASSERT_EQ(Start({module}), std::nullopt);
  ASSERT_TRUE(shell->Playing());
  // The type narrows the search to the seconds digits; with the command alone, BoxOf() would
  // return the first button that has it.
  ButtonBox seconds = BoxOf(DefaultDesignPath(), PC_DISPTIMER, BT_TIMESEC);
  ButtonBox order = BoxOf(DefaultDesignPath(), PC_NULL, BT_ACTPATPLACE);
  ASSERT_GT(seconds.right, seconds.left);
  // The condition is true as soon as it runs, so this only paints the window for the pixel copies
  // that follow.
  ASSERT_TRUE(WaitFor(
      [&] {
        shell->Paint();
        return true;
      },
      50));
  std::vector<uint16_t> before =
      Pixels(shell->WindowBuffer(), seconds.left, seconds.top, seconds.right, seconds.bottom);
  std::vector<uint16_t> orderBefore =
      Pixels(shell->WindowBuffer(), order.left, order.top, order.right, order.bottom);
  // Each poll paints first, because the comparison reads the window buffer and not the playing
  // position itself.
  EXPECT_TRUE(WaitFor(
      [&] {
        shell->Paint();
        return Pixels(shell->WindowBuffer(), seconds.left, seconds.top, seconds.right,
                      seconds.bottom) != before;
      },
      3000));

  Spot forward = FindSpot(PC_FORWARD);
  ASSERT_GT(forward.button, 0);
  Click(forward);
  EXPECT_TRUE(WaitFor(
      [&] {
        shell->Paint();
        return Pixels(shell->WindowBuffer(), order.left, order.top, order.right, order.bottom) !=
               orderBefore;
      },
      3000));
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, TheVolumeKnobGlidesToTheClickAndTurnsItsPicture) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  Spot knob = FindSpot(PC_SETVOL);
  ASSERT_GT(knob.button, 0);
  ButtonBox box = BoxOf(DefaultDesignPath(), PC_SETVOL);
  // The picture before the click must be painted and copied first, as Pixels() reads whatever the
  // last Paint() left in the buffer.
  shell->Paint();
  std::vector<uint16_t> before =
      Pixels(shell->WindowBuffer(), box.left, box.top, box.right, box.bottom);
  shell->OnMouseMove(knob.x, knob.y);
  shell->OnButtonDown(MouseButton::kLeft, knob.x, knob.y, false);
  shell->OnButtonUp(MouseButton::kLeft, knob.x, knob.y);
  shell->Paint();
  EXPECT_NE(Pixels(shell->WindowBuffer(), box.left, box.top, box.right, box.bottom), before);
  // The division below gives 10922.5, and the stored word is expected to drop the half.
  EXPECT_EQ(Exit(), 0);
  // Left of the centre is a quarter of the way round: (90 - 45) x 65535 / 270.
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume")), 10922);
}

TEST_F(PlayerWindowTest, VolumeAndBalanceKeysStepAndStopAtTheEnds) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  shell->Execute(PC_VOLUP);  // at the top already
  // One step left and two right leave one step right of the centre. Right lowers the stored value,
  // so the result is 0x8000 - 2621 = 30147.
  shell->Execute(PC_BALLEFT);
  shell->Execute(PC_BALRIGHT);
  shell->Execute(PC_BALRIGHT);
  // A step is 2621, so 25 steps down from 65535 leave 10 and the 26th has to stop at 0 instead of
  // wrapping. The remaining presses change nothing, and the one step up then gives exactly 2621.
  for (int i = 0; i < 30; ++i) shell->Execute(PC_VOLDOWN);
  shell->Execute(PC_VOLUP);
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Volume")), 2621);
  EXPECT_EQ(Word(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Balance")), 0x8000 - 2621);
}

TEST_F(PlayerWindowTest, TheEndOfAModuleStopsAndUnloadsIt) {
  StartStopped();
  std::string module = WriteFile("short.mod", ShortModule(4));
  ASSERT_EQ(Start({module}), std::nullopt);
  ASSERT_TRUE(shell->Playing());
  // Nothing here asks the shell to stop: it must notice the end of the song by itself within five
  // seconds.
  EXPECT_TRUE(WaitFor([&] { return !shell->Playing(); }, 5000));
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Playing"),
            std::vector<uint8_t>{0});
}

TEST_F(PlayerWindowTest, WithRepeatModuleTheSongGoesOn) {
  StartStopped();
  std::string module = WriteFile("repeat.mod", ShortModule(4));
  ASSERT_EQ(Start(), std::nullopt);
  // Repeat is switched on before the module arrives, so the short song cannot end before the mode
  // is set.
  shell->Execute(PC_REPEATMON);
  shell->OnReceived('P', module);
  ASSERT_TRUE(shell->Playing());
  // The condition never holds, so this waits the full 600 ms, and its false result is expected and
  // ignored.
  WaitFor([] { return false; }, 600);  // several times the song's length
  EXPECT_TRUE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, AMissingFileOpensTheDialogOrShowsTheMessage) {
  StartStopped();
  std::string missing = folder + "/missing.mod";
  NewShell();
  // No answer means the dialog is cancelled, so the start must succeed with nothing playing.
  platform->openAnswer = std::nullopt;
  ASSERT_EQ(Start({missing}), std::nullopt);
  EXPECT_FALSE(shell->Playing());
  ASSERT_EQ(platform->openRequests.size(), 1u);  // "ShowOpenMod" is on by default
  const OpenFileRequest& request = platform->openRequests[0];
  EXPECT_EQ(request.title, "Open module");
  ASSERT_EQ(request.filters.size(), 17u);
  EXPECT_EQ(request.filters[1].patterns, "*.qxp");
  EXPECT_EQ(request.initialDirectory, folder);  // the folder of the file named
  EXPECT_TRUE(platform->messages.empty());
  EXPECT_EQ(Exit(), 0);

  registry::HKEY key = nullptr;
  ASSERT_EQ(registry::CreateKey(registry::HKEY_CURRENT_USER, kInstanceKey, &key), registry::kOk);
  // The setting is a single binary byte. It is written after the first shell has exited and before
  // the next one starts, so the second run begins with the dialog switched off and must show the
  // message instead.
  uint8_t off = 0;
  registry::SetValue(key, "ShowOpenMod", registry::REG_BINARY, &off, 1);
  registry::CloseKey(key);
  NewShell();
  ASSERT_EQ(Start({missing}), std::nullopt);
  ASSERT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(platform->messages[0].caption, "Zelko Player Error");
  EXPECT_EQ(platform->messages[0].text, "Module not found.\nTry to find it on the disc.");
  EXPECT_EQ(platform->messages[0].icon, MessageIcon::kError);
  EXPECT_FALSE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, TheOpenDialogPlaysTheChosenFileAndKeepsTheFilter) {
  StartStopped();
  std::string module = WriteFile("chosen.mod", LongModule(8));
  ASSERT_EQ(Start(), std::nullopt);
  // The second member is the filter the user picked. The next request must offer it again as its
  // filterIndex.
  platform->openAnswer = OpenFileResult{module, 8};
  shell->OnKey('l', 0);
  EXPECT_TRUE(shell->Playing());
  EXPECT_EQ(platform->openRequests[0].initialDirectory, std::getenv("HOME"));  // nothing known
  platform->openAnswer = std::nullopt;
  shell->OnKey('l', 0);
  ASSERT_EQ(platform->openRequests.size(), 2u);
  EXPECT_EQ(platform->openRequests[1].filterIndex, 8);
  EXPECT_EQ(platform->openRequests[1].initialDirectory, folder);  // the playing file's folder
  EXPECT_TRUE(shell->Playing());                                  // cancelled: the module plays on
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, ABrokenModuleAndAPlaylistGiveTheirMessages) {
  StartStopped();
  // The name ends in .mod but the content is 3000 equal bytes, so the extension alone must not get
  // a file accepted. This file exists, hence a different message from the missing one.
  std::string junk = WriteFile("junk.mod", std::vector<uint8_t>(3000, 0x55));
  std::string list = WriteFile("list.QXP", std::vector<uint8_t>{'a', '\n'});
  ASSERT_EQ(Start({junk}), std::nullopt);
  ASSERT_EQ(platform->messages.size(), 1u);
  EXPECT_EQ(platform->messages[0].text, "Unknown module format.");
  shell->OnReceived('P', list);  // no playlists yet: the file is tried as a module
  ASSERT_EQ(platform->messages.size(), 2u);
  EXPECT_EQ(platform->messages[1].text, "Unknown module format.");
  EXPECT_FALSE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

// The path is 305 characters long. It must be dropped without a trace, whereas a missing file of
// normal length opens the dialog under the default settings.
TEST_F(PlayerWindowTest, AReceivedPathTooLongForTheNameIsDropped) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  shell->OnReceived('P', "/" + std::string(300, 'a') + ".mod");
  EXPECT_TRUE(platform->messages.empty());
  EXPECT_TRUE(platform->openRequests.empty());
  EXPECT_FALSE(shell->Playing());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, DisplayModesShowTheTrayIconsAndTheTaskbarEntry) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  // "ShowNormalSw" 2: no taskbar entry, the main tray icon.
  EXPECT_EQ(platform->taskbar, TaskbarPresence::kTool);
  EXPECT_EQ(platform->trayIcons, (std::map<int, std::string>{{100, "ZelkoPlayer"}}));
  EXPECT_EQ(platform->shows.back(), WindowShow::kNormal);
  EXPECT_EQ(platform->stacking, StackingOrder::kTopmost);  // "OnTop" 1

  // Forgets the icon added at the start, so the list below holds only what minimising adds, in the
  // order of the calls.
  platform->trayAdds.clear();
  shell->OnMinimizeRequest();  // "ShowMinimizeSw" 4: hidden, the four control icons
  EXPECT_EQ(platform->shows.back(), WindowShow::kHidden);
  EXPECT_EQ(platform->trayAdds, (std::vector<int>{104, 102, 103, 101}));
  EXPECT_EQ(platform->trayIcons.count(100), 0u);
  EXPECT_EQ(platform->trayIcons[104], "Stop/Show");

  shell->OnTray(104, TrayMouse::kRightUp);  // restore
  EXPECT_EQ(platform->shows.back(), WindowShow::kNormal);
  EXPECT_EQ(platform->trayIcons.size(), 1u);

  // Alt+T toggles: the window was topmost from the start, so one press makes it normal.
  shell->OnKey('t', kKeyAlt);
  EXPECT_EQ(platform->stacking, StackingOrder::kNormal);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, WithoutATrayMinimisingKeepsTheTaskbarEntry) {
  StartStopped();
  // Set before Start(), so that the shell finds no tray from the beginning. With no icon to bring
  // back a hidden window, minimising must keep it reachable through the taskbar.
  platform->trayAvailable = false;
  ASSERT_EQ(Start(), std::nullopt);
  EXPECT_TRUE(platform->trayIcons.empty());
  shell->Execute(PC_MINIMIZE);
  EXPECT_EQ(platform->shows.back(), WindowShow::kMinimized);
  EXPECT_EQ(platform->taskbar, TaskbarPresence::kTaskbar);
  EXPECT_TRUE(platform->trayIcons.empty());
  shell->OnRestoreRequest();
  EXPECT_EQ(platform->shows.back(), WindowShow::kNormal);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, ThePopupMenuRunsTheChosenItem) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  // The platform answers as soon as the menu is shown, so the choice has to be set beforehand.
  platform->menuAnswer = 205;  // Repeat mod
  shell->OnTray(100, TrayMouse::kRightDown);
  ASSERT_EQ(platform->menus.size(), 1u);
  EXPECT_EQ(platform->menus[0].entries[5].text, "Quick design select");
  // An answer of 0 chooses nothing. This menu is opened only to see whether the earlier choice now
  // carries a check mark.
  platform->menuAnswer = 0;
  shell->Execute(PC_MENU);
  ASSERT_EQ(platform->menus.size(), 2u);
  const MenuEntry& options = platform->menus[1].entries[3];
  bool repeatChecked = false;
  for (const MenuEntry& e : options.entries)
    if (e.id == 205) repeatChecked = e.checked;
  EXPECT_TRUE(repeatChecked);
  platform->menuAnswer = 217;  // Exit
  shell->Execute(PC_MENU);
  // The menu item has already made the shell quit, so the test calls Finish() directly instead of
  // Exit().
  EXPECT_EQ(platform->quitCode, 0);
  EXPECT_EQ(shell->Finish(), 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Repeat mod"),
            std::vector<uint8_t>{1});
}

TEST_F(PlayerWindowTest, SchemesGoRoundAndTheDesignMenuSwitches) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  int firstWidth = platform->width;
  shell->Execute(PC_SCHEMEPREV);  // from 0 to the last
  int lastWidth = platform->width;
  shell->Execute(PC_SCHEMENEXT);
  EXPECT_EQ(platform->width, firstWidth);
  shell->Execute(PC_SCHEME16);  // a scheme the design lacks: the warning, then scheme 0
  ASSERT_FALSE(platform->messages.empty());
  EXPECT_EQ(platform->messages.back().text, "Try to switch on unexisting design.");
  EXPECT_EQ(platform->width, firstWidth);
  // Menu ids are 2000 + 32 x design + scheme. Scheme 2 must give the width that stepping back from
  // scheme 0 gave, since both lead to the last scheme.
  platform->menuAnswer = 2000 + 2;  // design 0, scheme 2
  shell->Execute(PC_MENU);
  EXPECT_EQ(platform->width, lastWidth);
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Used scheme"),
            std::vector<uint8_t>{2});
}

TEST_F(PlayerWindowTest, UnknownCommandsDoNothing) {
  StartStopped();
  std::string module = WriteFile("unknown.mod", LongModule(8));
  ASSERT_EQ(Start({module}), std::nullopt);
  // Numbers inside and outside the command range, one of them negative, must leave the playing
  // module alone and raise no message.
  for (int command : {14, 26, 29, 30, 31, 62, 63, 64, 72, 500, -3}) shell->Execute(command);
  shell->OnKey('h', kKeyAlt);  // PC_SHUFFLE
  shell->OnKey('a', kKeyAlt);  // PC_SAVEAS
  EXPECT_TRUE(shell->Playing());
  EXPECT_TRUE(platform->messages.empty());
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, TheCallPointsOfLaterDialogsAreCalled) {
  StartStopped();
  std::vector<std::string> calls;
  // The hooks belong to this shell object, so they are set after StartStopped(), which replaces
  // the shell.
  ShellHooks& hooks = shell->Hooks();
  hooks.openAbout = [&](int) { calls.push_back("about"); };
  hooks.openGeneralSetup = [&](int) { calls.push_back("setup"); };
  hooks.openDevicesSetup = [&](int) { calls.push_back("devices"); };
  hooks.openPlaylistEditor = [&] { calls.push_back("editor"); };
  hooks.playlistFileDialog = [&]() -> std::optional<std::string> {
    calls.push_back("playlist");
    return std::nullopt;
  };
  ASSERT_EQ(Start(), std::nullopt);
  shell->Execute(PC_ABOUT);
  shell->OnKey('s', kKeyAlt);
  shell->OnKey('d', kKeyAlt);
  shell->OnKey('e', kKeyAlt);
  shell->OnKey('p', 0);
  // Comparing the whole list shows that each command or key reached its own hook, once and in
  // order.
  EXPECT_EQ(calls, (std::vector<std::string>{"about", "setup", "devices", "editor", "playlist"}));
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, TheDragAreaMovesTheWindowAndThePositionIsKept) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  Spot drag = FindSpot(PC_MOVING);
  ASSERT_GT(drag.button, 0);
  int left = platform->left, top = platform->top;
  EXPECT_EQ(left, 200);  // "Pos" defaults
  EXPECT_EQ(top, 300);
  // Where the platform cannot drag the window itself, the shell follows the mouse.
  shell->OnMouseMove(drag.x, drag.y);
  shell->OnButtonDown(MouseButton::kLeft, drag.x, drag.y, false);
  // The platform is asked first even where it cannot do the move; the shell follows the mouse only
  // after that fails.
  EXPECT_EQ(platform->systemMoves, 1);
  shell->OnMouseMove(drag.x + 30, drag.y + 12);
  EXPECT_EQ(platform->left, left + 30);
  EXPECT_EQ(platform->top, top + 12);
  shell->OnButtonUp(MouseButton::kLeft, drag.x + 30, drag.y + 12);

  // Where it can, the shell leaves the drag to it and keeps the place it reports.
  platform->systemMoveWorks = true;
  shell->OnMouseMove(drag.x, drag.y);
  shell->OnButtonDown(MouseButton::kLeft, drag.x, drag.y, false);
  EXPECT_EQ(platform->systemMoves, 2);
  // The shell must now ignore the movement, or it and the platform would both move the window. The
  // left edge therefore stays where the first drag put it.
  shell->OnMouseMove(drag.x + 50, drag.y);
  EXPECT_EQ(platform->left, left + 30);
  platform->left = 640;
  platform->top = 20;
  shell->OnWindowMoved(640, 20);
  EXPECT_EQ(Exit(), 0);
  std::vector<uint8_t> pos = StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey, "Pos");
  // Two 4-byte numbers, low byte first: left at offset 0 and top at offset 4. The test reads the
  // low 16 bits of each, so 80 02 gives 640.
  ASSERT_EQ(pos.size(), 8u);
  EXPECT_EQ(pos[0] | pos[1] << 8, 640);
  EXPECT_EQ(pos[4] | pos[5] << 8, 20);
}

TEST_F(PlayerWindowTest, AWakeMessageRestoresTheMinimisedWindow) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  shell->Execute(PC_MINIMIZE);
  EXPECT_EQ(platform->shows.back(), WindowShow::kHidden);
  EXPECT_FALSE(shell->Paint());  // nothing is drawn while minimised
  shell->OnReceived('R', {});
  EXPECT_EQ(platform->shows.back(), WindowShow::kNormal);
  EXPECT_TRUE(shell->Paint());
  shell->OnFocusChanged(false, false);
  shell->OnFocusChanged(true, true);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, TheOpenDialogStartsInTheHomeQuickFolderOfModules) {
  StartStopped();
  std::filesystem::create_directories(folder + "/mods/b");
  registry::HKEY common = nullptr;
  ASSERT_EQ(
      registry::CreateKey(registry::HKEY_CURRENT_USER, "Software\\Korvid\\ZelkoPlayer", &common),
      registry::kOk);
  std::string a = folder + "/mods", b = folder + "/mods/b";
  // The length of a text value includes its closing zero, hence the + 1.
  registry::SetValue(common, "QuickMod0", registry::REG_SZ, a.c_str(), uint32_t(a.size() + 1));
  registry::SetValue(common, "QuickMod1", registry::REG_SZ, b.c_str(), uint32_t(b.size() + 1));
  // The number is the index of the folder to use: 1 picks QuickMod1, so the dialog must open in b
  // and not in a.
  uint8_t home = 1;
  registry::SetValue(common, "QuickModHome", registry::REG_BINARY, &home, 1);
  registry::CloseKey(common);
  ASSERT_EQ(Start(), std::nullopt);
  shell->Execute(PC_OPEN);
  ASSERT_EQ(platform->openRequests.size(), 1u);
  EXPECT_EQ(platform->openRequests[0].initialDirectory, b);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(PlayerWindowTest, ButtonsThatExchangeTheSchemeOrCloseTheWindowEndTheirClickSafely) {
  StartStopped();
  ASSERT_EQ(Start(), std::nullopt);
  auto picture = [&] {
    shell->Paint();
    ShellWindowBuffer b = shell->WindowBuffer();
    // Copies the pixels, since the buffer belongs to the shell and later paints or scheme changes
    // would alter a picture kept by pointer.
    return std::vector<uint16_t>(b.pixels, b.pixels + b.stride * b.height);
  };
  std::vector<uint16_t> first = picture();
  Spot next = FindSpot(PC_SCHEMENEXT);
  ASSERT_GT(next.button, 0);
  Click(next);  // the scheme changes under the button that asked for it
  EXPECT_NE(picture(), first);
  shell->Execute(PC_SCHEME1);
  EXPECT_EQ(picture(), first);
  Spot close = FindSpot(PC_EXIT);
  ASSERT_GT(close.button, 0);
  Click(close);  // the window goes while its button is being pressed
  EXPECT_EQ(platform->quitCode, 0);
  EXPECT_FALSE(platform->windowExists);
  // Events may still arrive after the window is gone. They must do nothing, and Paint() must
  // report that it drew nothing.
  shell->OnMouseMove(close.x, close.y);
  shell->OnTimer();
  EXPECT_FALSE(shell->Paint());
  EXPECT_EQ(shell->Finish(), 0);
}
