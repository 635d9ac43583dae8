// The shell's state and its parts, shared by the files that carry out start-up (startup.cpp), the
// commands (commands.cpp), the window's display modes and timer (window_modes.cpp) and the
// platform's events (shell.cpp).
#pragma once

#include <memory>
#include <string>

#include "design/design_list.h"
#include "design/design_window.h"
#include "playback_control.h"
#include "playlist_session.h"
#include "settings_store.h"
#include "shell.h"

inline constexpr int kWindowTimerMs = 200;
inline constexpr int kUpBarStepMs = 10;
inline constexpr const char* kFatalTerminationCaption = "ZelkoPlayerTermination";

struct Shell::Impl : PlayerPort, PlaybackHost {
  explicit Impl(ShellPlatform& p) : platform(p), design(*this) {}
  ~Impl() override;

  // ---- start-up and exit (startup.cpp) ----
  std::optional<int> Start(const std::vector<std::string>& args, const std::string& path);
  int Finish();
  bool InstallationCheck();
  // Shows the fatal message; returns its exit code (1). While running, also ends the event loop.
  int Fatal(const std::string& text);
  void StartPlayback(bool withCommandFile);

  // ---- commands (commands.cpp) ----
  void Execute(int command, int parameter);
  void MenuCommand(int id);
  void SetZoom(uint8_t setting);  // stores "Zoom" and rescales the window (menu and Visual page)
  void EndOfModule();
  void Reload();
  void Exit();
  void RedrawAll() { design.UpdateButtons(true, BT_DRAWMASK, 0); }
  void TrackSlider(int button, bool volume);
  void SwitchScheme(int scheme);
  void ShowMenu();
  void ReceiveFile(const std::string& path);
  void RunSetup(const std::function<void(int)>& sheet);

  // ---- the window (window_modes.cpp) ----
  bool LoadStartDesign();
  bool SwitchDesign(int designIndex, int scheme);
  void ApplyLoadedDesign();
  void ApplyDisplayMode();
  void ApplyWindowPosition();
  void OnTimer();
  void SetTrayIcons(bool main, bool controls);
  void DestroyWindow();
  bool CursorInWindow(int* x, int* y);

  // ---- PlayerPort: what the design's buttons ask ----
  void IssueCommand(int32_t command, int32_t button) override { Execute(command, button); }
  PlayerState State() override;
  void PaintNow() override { platform.Repaint(true); }
  void WindowOrigin(int& left, int& top) override;
  void MoveWindow(int left, int top) override;
  void Wait(int milliseconds) override;

  // ---- PlaybackHost: what playback control asks ----
  void SetPlayButtonState(int state, bool paintNow) override {
    design.SetPlayButtonState(state, paintNow);
  }
  void UpdateButtons(bool paintNow, uint32_t classMask, uint32_t type) override {
    design.UpdateButtons(paintNow, classMask, type);
  }
  void ReleasePauseButtons() override;
  void OpenModuleDialog() override;
  bool LoadPlaylist(const std::string& path) override {
    return hooks.loadPlaylist ? hooks.loadPlaylist(path) : playlists.Load(path);
  }
  bool PlaylistRefused() override { return !hooks.loadPlaylist && playlists.Refused(); }
  int PlaylistCount() override {
    return hooks.playlistCount ? hooks.playlistCount() : playlists.Count();
  }
  std::optional<std::string> PlaylistEntry(int index) override {
    return hooks.playlistEntry ? hooks.playlistEntry(index) : playlists.Entry(index);
  }

  Settings& settings() { return store.values; }

  ShellPlatform& platform;
  ShellHooks hooks;
  SettingsStore store;
  DesignList designs;
  DesignWindow design;
  cQXEngine* engine = nullptr;
  std::unique_ptr<PlaybackControl> playback;

  std::string programPath;
  std::string programDirectory;
  int instance = 0;
  std::string className;

  bool running = false;  // the window is up and the event loop runs
  bool exiting = false;  // PC_EXIT has run
  bool fatal = false;
  bool minimized = false;
  bool menuOpen = false;
  bool focus = false;
  bool foreground = true;
  int appliedTrayMode = 0;
  bool mainIconShown = false;
  bool controlIconsShown = false;
  bool systemMove = false;  // the platform moves the window in the current drag
  int currentDesign = -1;   // index in designs
  uint8_t zoom = 0;         // "Zoom", outside the binding table (window_zoom.h)

  PlaylistSession playlists{store.values, platform, programPath,
                            [this] { Execute(PC_RELOAD, -1); }};
};
