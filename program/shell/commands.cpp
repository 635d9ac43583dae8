// The command dispatcher: every button, key, menu item, tray click and playback event ends here
// as one PC_ command.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "debug_print.h"
#include "key_map.h"
#include "module_filters.h"
#include "playback_rules.h"
#include "shell_impl.h"
#include "window_zoom.h"
#include "zelko_menu.h"

namespace {

constexpr uint32_t kTimeDisplays = 0xA8000000;
// The preset commands index this table by their distance from the min command, so the min, mid and
// max codes must stay consecutive and in this order: a distance of 1 picks 0x8000.
constexpr uint16_t kPresetLevels[] = {0, 0x8000, 0xFFFF};  // minimum, middle, maximum

}  // namespace

// Commands are dropped before playback exists and after Exit has cleared running. A parameter of
// -1 stands for the focused button; PC_SETVOL and PC_SETBAL read the parameter, the other commands
// ignore it.
void Shell::Impl::Execute(int command, int parameter) {
  if (!running || playback == nullptr) return;
  Settings& s = settings();
  if (parameter == -1) parameter = design.FocusedButton();
  switch (command) {
    case PC_NULL:
      break;
    case PC_PLAY:
      playback->Play();
      RedrawAll();
      break;
    case PC_PAUSE:
      playback->TogglePause();
      RedrawAll();
      break;
    case PC_STOP:
      playback->Stop();
      RedrawAll();
      break;
    case PC_EXIT:
      Exit();
      break;
    case PC_ABOUT:
      if (hooks.openAbout) hooks.openAbout(0);
      break;
    case PC_MINIMIZE:
      minimized = true;
      ApplyDisplayMode();
      break;
    case PC_REWIND:
      playback->JumpOrder(-1);
      break;
    case PC_FORWARD:
      playback->JumpOrder(+1);
      break;
    case PC_NEXT:
      // The step changes the index and leaves the current module playing. EndOfModule depends on
      // that: it looks at the new index before it decides between a reload and a stop.
      s.playlistIndex = NextPlaylistIndex(s.playlistIndex, PlaylistCount(), s.repeatPlaylist);
      break;
    case PC_PREV:
      s.playlistIndex = PrevPlaylistIndex(s.playlistIndex, PlaylistCount(), s.repeatPlaylist);
      break;
    case PC_EVERNEXT:
    case PC_EVERPREV:
      // A negative index means that no playlist entry is current, so there is nothing to step
      // from. Unlike PC_NEXT, these two start the new entry at once.
      if (s.playlistIndex < 0) break;
      s.playlistIndex = command == PC_EVERNEXT
                            ? EverNextPlaylistIndex(s.playlistIndex, PlaylistCount())
                            : EverPrevPlaylistIndex(s.playlistIndex, PlaylistCount());
      Reload();
      break;
    case PC_OPEN:
      OpenModuleDialog();
      RedrawAll();
      break;
    case PC_SETUP:
      RunSetup(hooks.openGeneralSetup);
      break;
    case kDevicesSetupCommand:
      RunSetup(hooks.openDevicesSetup);
      break;
    case PC_SETVOL:
      // The volume knob is looked up again first; the balance slider moves only when focused.
      design.RefreshButtonUnderMouse();
      TrackSlider(parameter, true);
      break;
    case PC_SETBAL:
      if (parameter == design.FocusedButton()) TrackSlider(parameter, false);
      break;
    case PC_SETBALmin:
    case PC_SETBALmid:
    case PC_SETBALmax:
      playback->ChangeBalance(kPresetLevels[command - PC_SETBALmin]);
      design.MarkRedrawCommand(PC_SETBAL, true);
      break;
    case PC_SETVOLmin:
    case PC_SETVOLmid:
    case PC_SETVOLmax:
      playback->ChangeVolume(kPresetLevels[command - PC_SETVOLmin]);
      design.MarkRedrawCommand(PC_SETVOL, true);
      break;
    case PC_MENU:
      ShowMenu();
      break;
    case PC_ONTOP:
      s.onTop = !s.onTop;
      ApplyWindowPosition();
      break;
    case PC_RESTORE:
      minimized = false;
      design.UpdateButtons(false, BT_DRAWMASK, 0);
      ApplyDisplayMode();
      break;
    case PC_EPLAYLIST:
      if (hooks.openPlaylistEditor) hooks.openPlaylistEditor();
      break;
    case PC_DISPTIMEE:
    case PC_DISPTIMER:
      s.timeType = command == PC_DISPTIMER ? 1 : 0;
      design.UpdateButtons(true, kTimeDisplays, 0);
      playback->ApplyPlayMode();
      break;
    case PC_RELOAD:
      Reload();
      break;
    case PC_OPENPL:
      // A dialog supplied through the hooks takes the place of the built-in chooser. A cancelled
      // choice leaves the path and the playback alone. The playlist index needs no change here,
      // because CreateAndLoad sets it when it finds a playlist path.
      if (std::optional<std::string> file =
              hooks.playlistFileDialog ? hooks.playlistFileDialog() : playlists.ChooseFile(false)) {
        SetText(s.musicPath, *file);
        Reload();
      }
      break;
    case PC_SHUFFLE:
    case PC_SHUFFLEON:
    case PC_SHUFFLEOFF:
      playlists.SetShuffle(command == PC_SHUFFLE ? !playlists.Shuffled() : command == PC_SHUFFLEON);
      playback->ApplyPlayMode();
      break;
    case PC_REPEATM:
    case PC_REPEATMON:
    case PC_REPEATMOFF:
      s.repeatMod = command == PC_REPEATM ? !s.repeatMod : command == PC_REPEATMON;
      playback->ApplyPlayMode();
      break;
    case PC_REPEATP:
    case PC_REPEATPON:
    case PC_REPEATPOFF:
      s.repeatPlaylist = command == PC_REPEATP ? !s.repeatPlaylist : command == PC_REPEATPON;
      playback->ApplyPlayMode();
      break;
    case PC_MOVING:
      design.SetWindowMoving(true);
      // Where the platform drags the window itself, the drag is over for the design at once.
      if (platform.StartSystemMove()) design.SetWindowMoving(false);
      break;
    case PC_SCHEMENEXT:
    case PC_SCHEMEPREV: {
      // A current design outside the list counts as having one scheme. The step wraps at both
      // ends: with 3 schemes, next from 2 gives 3 and so 0, and previous from 0 gives -1 and so 2.
      int count = currentDesign >= 0 && currentDesign < static_cast<int>(designs.designs.size())
                      ? designs.designs[currentDesign].schemeCount
                      : 1;
      if (count < 1) count = 1;
      int scheme = s.usedScheme + (command == PC_SCHEMENEXT ? 1 : -1);
      SwitchScheme(scheme >= count ? 0 : scheme < 0 ? count - 1 : scheme);
      break;
    }
    case PC_ZEROMAXCH:
      playback->ZeroMaxVoices();
      break;
    case PC_ONTOPON:
    case PC_ONTOPOFF:
      s.onTop = command == PC_ONTOPON;
      ApplyWindowPosition();
      break;
    case PC_VOLUP:
    case PC_VOLDOWN:
      playback->ChangeVolume(StepLevel(s.volume, command == PC_VOLUP ? +1 : -1));
      design.MarkRedrawCommand(PC_SETVOL, true);
      break;
    case PC_BALLEFT:
    case PC_BALRIGHT:
      playback->ChangeBalance(StepLevel(s.balance, command == PC_BALLEFT ? +1 : -1));
      design.MarkRedrawCommand(PC_SETBAL, true);
      break;
    default:
      // The sixteen codes must be consecutive, since the distance from PC_SCHEME1 is the
      // zero-based scheme number.
      if (command >= PC_SCHEME1 && command <= PC_SCHEME16) {
        SwitchScheme(command - PC_SCHEME1);
        break;
      }
      // Not implemented: PC_INFO, PC_REPEAT, PC_SAVEAS, 26, 62, and everything above 71.
      DebugPrint("***UNKNOWN ZelkoCommand %d", command);
      break;
  }
}

// Play returns at once while something plays and reuses a player that is still loaded, so both
// must be gone before it will read musicPath again. Stop releases the player of a running play;
// Unload covers one that is loaded but not playing.
void Shell::Impl::Reload() {
  playback->Stop();
  playback->Unload();
  playback->Play();
  RedrawAll();
}

// The redraw and the save run even when no sheet is installed. Settings that can't be saved end in
// Fatal.
void Shell::Impl::RunSetup(const std::function<void(int)>& sheet) {
  if (sheet) sheet(0);
  design.UpdateButtons(true, BT_REDRAWMODES, 0);
  if (SettingsError error = store.Save(instance); error != SETTINGS_OK)
    Fatal(SettingsErrorMessage(error));
}

void Shell::Impl::SwitchScheme(int scheme) {
  SwitchDesign(currentDesign, scheme);
}

// TakeEndOfModule clears the pending flag, so an end message that arrives after its play was
// stopped, or arrives twice, does nothing here.
void Shell::Impl::EndOfModule() {
  if (!running || !playback->TakeEndOfModule()) return;
  Execute(PC_NEXT, -1);
  // PC_NEXT leaves -1 when there is no entry to go on to. The module then stays loaded if it is to
  // repeat, and is stopped and released if not.
  if (settings().playlistIndex != -1) {
    Execute(PC_RELOAD, -1);
  } else {
    playback->ApplyPlayMode();
    if (!settings().repeatMod) {
      playback->Stop();
      playback->Unload();
    }
  }
  RedrawAll();
}

void Shell::Impl::Exit() {
  if (exiting) return;
  exiting = true;
  // This must be read before Stop, which clears the playing state; otherwise the setting would be
  // 0 on each exit.
  settings().playing = playback->Playing() ? 1 : 0;
  playback->Stop();
  playback->Unload();
  DestroyWindow();
  running = false;
  platform.Quit(0);
}

void Shell::Impl::SetZoom(uint8_t setting) {
  zoom = setting;
  SaveZoom(store.Root(), instance, zoom);
  platform.SetWindowZoom(zoom);
}

// The id is tried as a command, then as a zoom choice, then as a design and scheme. The first
// match ends the search, and an id that matches none has no effect.
void Shell::Impl::MenuCommand(int id) {
  if (std::optional<int> command = CommandForMenu(id)) {
    Execute(*command, -1);
    return;
  }
  if (uint8_t chosen = 0; ZoomMenuChoice(id, &chosen)) {
    SetZoom(chosen);
    return;
  }
  int designIndex = 0, scheme = 0;
  if (id >= kDesignMenuFirstId && id <= kDesignMenuLastId &&
      DesignMenuChoice(designs, id, designIndex, scheme))
    SwitchDesign(designIndex, scheme);
}

void Shell::Impl::ShowMenu() {
  ZelkoMenuState state;
  state.onTop = settings().onTop;
  state.timeType = settings().timeType;
  state.repeatModule = settings().repeatMod;
  state.repeatPlaylist = settings().repeatPlaylist;
  state.shuffle = playlists.Shuffled();
  state.playerExists = playback->PlayerExists();
  state.removeOnTop = design.RemovesAlwaysOnTop();
  state.designs = &designs;
  state.currentDesign = currentDesign;
  state.currentScheme = settings().usedScheme;
  menuOpen = true;
  MenuModel menu = BuildZelkoMenu(state);
  AddZoomMenu(menu, zoom);
  int id = platform.ShowPopupMenu(menu);
  menuOpen = false;
  // The pointer may have moved while the menu was open, so the design gets its present position
  // before the chosen command runs; Execute may ask for the focused button.
  int x = 0, y = 0;
  if (CursorInWindow(&x, &y)) design.OnMouseMove(x, y);
  design.RefreshButtonUnderMouse();
  if (id != 0) MenuCommand(id);
}

// The target is read once, so mouse movement during the glide doesn't change where this call ends.
// Each round reads the level back from the settings, where ChangeVolume and ChangeBalance store
// it. Equality is the one way out of the loop, so SliderMove has to land exactly on the target and
// not step past it.
void Shell::Impl::TrackSlider(int button, bool volume) {
  const DESBUTTON* slider = design.Button(button);
  if (slider == nullptr) return;
  uint16_t target = static_cast<uint16_t>(slider->value);
  int step = design.SliderStep(button);
  // The setting glides to the point the mouse set, one step a millisecond.
  for (;;) {
    uint16_t now = volume ? settings().volume : settings().balance;
    if (now == target) break;
    uint16_t next = SliderMove(now, target, step);
    if (volume)
      playback->ChangeVolume(next);
    else
      playback->ChangeBalance(next);
    design.MarkRedraw(button, true);
    Wait(1);
  }
}

void Shell::Impl::ReceiveFile(const std::string& path) {
  // A longer path would have been cut on its way: the cut one may name another file.
  if (path.empty() || path.size() >= kPathBytes) return;
  SetText(settings().musicPath, path);
  // With an index of 0 or more, CreateAndLoad would replace the received path by a playlist entry.
  settings().playlistIndex = -1;
  playback->Stop();
  playback->Unload();
  playback->Play();
  RedrawAll();
}

void Shell::Impl::OpenModuleDialog() {
  namespace fs = std::filesystem;
  Settings& s = settings();
  const QuickDirs& mod = s.quick[QUICK_MOD];
  std::string music = s.musicPath;
  std::string directory;
  // The home quick directory is preferred if its text is longer than 3 characters, so a bare drive
  // root such as "C:\" doesn't count. Next comes the first quick directory when no usable music
  // path is set, and otherwise the folder of the current music file.
  if (mod.home < kQuickDirsPerCategory && std::strlen(mod.dirs[mod.home]) > 3)
    directory = mod.dirs[mod.home];
  else if (music.size() < 3)
    directory = mod.dirs[0];
  else
    directory = fs::path(music).parent_path().string();
  std::error_code ec;
  if (directory.empty() || !fs::is_directory(directory, ec)) {
    // The program's own folder holds no music here: the user's home folder instead.
    const char* home = std::getenv("HOME");
    directory = home != nullptr && fs::is_directory(home, ec) ? home : programDirectory;
  }

  OpenFileRequest request;
  request.title = "Open module";
  request.filters = ModuleFilters();
  // The setting holds the filter's position plus one, with 0 for no choice yet: 2 selects index 1,
  // the playlist filter. A value past the end of the list falls back to the first filter.
  request.filterIndex = s.extension > 0 ? s.extension - 1 : 0;
  if (request.filterIndex >= static_cast<int>(request.filters.size())) request.filterIndex = 0;
  request.initialDirectory = directory;
  std::optional<OpenFileResult> chosen = platform.OpenFileDialog(request);
  if (chosen) s.extension = static_cast<uint8_t>(chosen->filterIndex + 1);
  design.UpdateButtons(true, BT_DRAWMASK, 0);
  if (!chosen || chosen->path.empty()) return;
  SetText(s.musicPath, chosen->path);
  playback->Stop();
  playback->Unload();
  // The index is cleared before Play, so that the chosen file is loaded and not an entry of the
  // earlier playlist. If the file is itself a playlist, loading it sets the index to 0.
  s.playlistIndex = -1;
  playback->Play();
}
