// The window: applying a loaded design to it, its display modes (taskbar, tray, minimised), its
// position and stacking, the 200 ms timer, and what the design's buttons ask of it.
#include <chrono>
#include <thread>

#include "key_map.h"
#include "shell_impl.h"

namespace {

// Bits of showNormalSw and showMinimizeSw, combined freely: 0x5 asks for a taskbar entry and the
// control icons, but not the main icon.
constexpr int kTaskbarBit = 0x1;
constexpr int kMainIconBit = 0x2;
constexpr int kControlIconsBit = 0x4;

struct TrayIcon {
  int id;
  const char* tooltip;
};
// The control icons, in the order they are added.
constexpr TrayIcon kControlIcons[] = {{TRAY_STOP, "Stop/Show"},
                                      {TRAY_PLAY, "Play/Open"},
                                      {TRAY_PREVIOUS, "Previous"},
                                      {TRAY_NEXT, "Next"}};

}  // namespace

// Returns false only after a fatal error. An index outside the list, such as -1, and the pair
// already loaded both count as success and leave the window and settings untouched.
bool Shell::Impl::SwitchDesign(int designIndex, int scheme) {
  if (designIndex < 0 || designIndex >= static_cast<int>(designs.designs.size())) return true;
  if (design.Loaded() && designIndex == design.LoadedDesign() && scheme == design.LoadedScheme())
    return true;
  // No tick may reach a half-exchanged design. ApplyLoadedDesign starts the timer again as its
  // last step; after a fatal result it stays stopped.
  platform.StopTimer();
  DesignResult result = design.SwitchDesign(designs, designIndex, scheme);
  if (result.fatal()) return Fatal(result.message), false;
  if (result.status == DesignStatus::kWarning)
    platform.ShowMessage({kWarningCaption, result.message, MessageButtons::kOk,
                          MessageIcon::kWarning, MessageModality::kApplication});
  // Read back from the design rather than taken from the arguments, so the settings name what is
  // really loaded. A negative scheme is stored as 0, because the cast to uint8_t would turn -1
  // into 255.
  currentDesign = design.LoadedDesign();
  settings().usedScheme =
      static_cast<uint8_t>(design.LoadedScheme() < 0 ? 0 : design.LoadedScheme());
  SetText(settings().designPath, designs.designs[currentDesign].fileName);
  ApplyLoadedDesign();
  return true;
}

void Shell::Impl::ApplyLoadedDesign() {
  Settings& s = settings();
  // Must come before ApplyWindowPosition and ApplyDisplayMode, which read the onTop, showNormalSw
  // and showMinimizeSw values changed here.
  for (const ForcedSetting& forced : design.ForcedSettings()) {
    switch (forced.setting) {
      case ForcedSettingId::kWindowPosition:
        store.ClearSaveFlag(SET_POS);
        break;
      case ForcedSettingId::kAlwaysOnTop:
        s.onTop = 1;
        store.ClearSaveFlag(SET_ON_TOP);
        break;
      case ForcedSettingId::kTaskbarItem:
        s.showNormalSw &= ~kTaskbarBit;
        s.showMinimizeSw &= ~kTaskbarBit;
        store.ClearSaveFlag(SET_SHOW_NORMAL_SW);
        store.ClearSaveFlag(SET_SHOW_MINIMIZE_SW);
        break;
      case ForcedSettingId::kTrayIcon:
        s.showNormalSw &= ~(kMainIconBit | kControlIconsBit);
        s.showMinimizeSw &= ~(kMainIconBit | kControlIconsBit);
        store.ClearSaveFlag(SET_SHOW_NORMAL_SW);
        store.ClearSaveFlag(SET_SHOW_MINIMIZE_SW);
        break;
    }
  }
  std::vector<ShapeRect> shape;
  for (const RegionRect& r : design.WindowRegion())
    shape.push_back({r.left, r.top, r.width, r.height});
  platform.SetMinimizeAllowed((design.SchemeOptions() & SO_NOMINIMIZE) == 0);
  // Draws into the buffer without painting; the Repaint below shows the result once shape,
  // position and display mode are in place.
  design.UpdateButtons(false, BT_DRAWMASK, 0);
  platform.SetWindowShape(shape);
  ApplyWindowPosition();
  ApplyDisplayMode();
  platform.Repaint(true);
  platform.StartTimer(kWindowTimerMs);
}

void Shell::Impl::ApplyDisplayMode() {
  const Settings& s = settings();
  int flags = minimized ? s.showMinimizeSw : s.showNormalSw;
  bool tray = platform.TrayAvailable();
  if (!tray) {
    // For example, a minimised mask of 0x2 becomes 0x0 here and then 0x1, so the window ends as
    // kMinimized in the taskbar instead of kHidden.
    flags &= ~(kMainIconBit | kControlIconsBit);
    // Minimised to tray icons only, with no tray to show them, there would be no way back.
    if (minimized) flags |= kTaskbarBit;
  }
  SetTrayIcons((flags & kMainIconBit) != 0, (flags & kControlIconsBit) != 0);
  // The window is hidden while its taskbar presence changes, and the ShowWindow below brings it
  // back if the mode calls for it. An unchanged taskbar bit skips this, which avoids a flicker.
  if ((flags & kTaskbarBit) != (appliedTrayMode & kTaskbarBit))
    platform.ShowWindow(WindowShow::kHidden);
  platform.SetTaskbarPresence((flags & kTaskbarBit) ? TaskbarPresence::kTaskbar
                                                    : TaskbarPresence::kTool);
  platform.ShowWindow(!minimized              ? WindowShow::kNormal
                      : (flags & kTaskbarBit) ? WindowShow::kMinimized
                                              : WindowShow::kHidden);
  // Keeps the mask after the tray correction, not the raw setting, so the next call compares with
  // what was really applied.
  appliedTrayMode = flags;
}

// Only differences from the icons already shown reach the platform, so repeated calls neither add
// an icon twice nor remove an absent one.
void Shell::Impl::SetTrayIcons(bool main, bool controls) {
  if (main != mainIconShown) {
    if (main)
      platform.AddTrayIcon(TRAY_MAIN, "ZelkoPlayer");
    else
      platform.RemoveTrayIcon(TRAY_MAIN);
    mainIconShown = main;
  }
  if (controls != controlIconsShown) {
    for (const TrayIcon& icon : kControlIcons) {
      if (controls)
        platform.AddTrayIcon(icon.id, icon.tooltip);
      else
        platform.RemoveTrayIcon(icon.id);
    }
    controlIconsShown = controls;
  }
}

void Shell::Impl::ApplyWindowPosition() {
  if (!design.Loaded()) return;
  int x = design.WindowLeft(), y = design.WindowTop();
  // The bar position replaces the stored top and gives the window's lower edge less 2 pixels. With
  // a height of 100, position 0 yields y = -98, leaving two rows on the screen, and position 98
  // yields y = 0.
  if (design.SchemeOptions() & SO_UPBAR) y = design.UpBarPosition() - design.Height() + 2;
  StackingOrder order = !settings().onTop                              ? StackingOrder::kNormal
                        : (design.SchemeOptions() & SO_NOTOPMOST) != 0 ? StackingOrder::kRaise
                                                                       : StackingOrder::kTopmost;
  platform.SetStackingOrder(order);
  platform.SetWindowGeometry(x, y, design.Width(), design.Height());
}

// The result may be negative or beyond the window's size, as the cursor can be anywhere on the
// screen. On false, x and y are left as they were.
bool Shell::Impl::CursorInWindow(int* x, int* y) {
  int cx = 0, cy = 0, left = 0, top = 0;
  if (!platform.GetCursorPosition(&cx, &cy)) return false;
  WindowOrigin(left, top);
  *x = cx - left;
  *y = cy - top;
  return true;
}

void Shell::Impl::OnTimer() {
  if (!running || !design.Loaded()) return;
  design.TimerAutoRepeat();
  // A slide runs to its end within one tick, blocking the main thread. The cursor is read again at
  // each step, so the direction can turn midway. Without SO_UPBAR the body runs once.
  for (;;) {
    int x = 0, y = 0;
    // An open menu or a window drag counts as inside, so neither releases the mouse states nor
    // slides the bar away. An unknown cursor position counts as outside.
    bool outside = !menuOpen && !design.WindowMoving() &&
                   (!CursorInWindow(&x, &y) || design.CursorOutside(x, y));
    if (outside) design.ReleaseMouseStates();
    if ((design.SchemeOptions() & SO_UPBAR) == 0 || !design.SlideUpBar(!outside)) break;
    ApplyWindowPosition();
    platform.Repaint(true);
    Wait(kUpBarStepMs);
  }
}

void Shell::Impl::DestroyWindow() {
  platform.StopTimer();
  if (design.Loaded()) {
    // The position must be fetched while the window and the design still exist; Finish later
    // copies it from the design into the settings.
    if (design.SavesWindowPosition()) {
      int left = 0, top = 0;
      WindowOrigin(left, top);
      design.SetWindowPosition(left, top);
    }
    design.UnloadDesign();
  }
  design.FreeObjects();
  SetTrayIcons(false, false);
  appliedTrayMode = 0;
  platform.DestroyMainWindow();
}

PlayerState Shell::Impl::State() {
  PlayerState state;
  const Settings& s = settings();
  // Before Start has created the playback control, these fields keep their PlayerState defaults,
  // while those taken from the settings below are filled in regardless.
  if (playback) {
    state.playerExists = playback->PlayerExists();
    state.playing = playback->Playing();
    state.paused = playback->Paused();
    state.orderCount = playback->Info().orders;
    state.order = playback->CurrentOrder();
    state.minutes = playback->Minutes();
    state.seconds = playback->Seconds();
    state.activeChannels = playback->ActiveVoices();
    state.maxChannels = playback->MaxVoices();
    uint64_t options = playback->DeviceOptions();
    state.stereo = (options & QX_OPT_STEREO) != 0;
    state.interpolation = (options & QX_OPT_INTERPOLATION) != 0;
  }
  state.playlistEntry = s.playlistIndex >= 0;
  state.fileName = s.musicPath;
  state.volume = s.volume;
  state.balance = s.balance;
  state.remainingTime = s.timeType == 1;
  state.foreground = foreground;
  return state;
}

void Shell::Impl::WindowOrigin(int& left, int& top) {
  // On failure both coordinates are overwritten, so a partial answer from the platform cannot leak
  // through.
  if (!platform.GetWindowPosition(&left, &top)) {
    left = design.WindowLeft();
    top = design.WindowTop();
  }
}

void Shell::Impl::MoveWindow(int left, int top) {
  // The design's copy must follow the move, because ApplyWindowPosition places the window from it
  // and would otherwise make it jump back.
  design.SetWindowPosition(left, top);
  settings().pos = {left, top};
  platform.SetWindowGeometry(left, top, design.Width(), design.Height());
}

// Sleeps on the calling thread, so no events are handled meanwhile; anything to be seen during the
// wait must be painted immediately beforehand, as OnTimer does.
void Shell::Impl::Wait(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Shell::Impl::ReleasePauseButtons() {
  design.ReleaseButtons(PC_PAUSE);
}
