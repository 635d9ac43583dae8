// The player program: start-up, the command dispatcher, the window's events and playback control.
//
// The platform layer makes one Shell with its ShellPlatform, calls Start with the command line,
// runs its event loop while Start said so, forwards every window, timer, tray and instance event
// to the On* operations on the main thread, and calls Finish when the loop has ended:
//
//   Shell shell(platform);
//   if (std::optional<int> code = shell.Start(args)) return *code;   // special paths, hand-over
//   int loop = app.exec();                                           // ends through Quit()
//   return shell.Finish();                                           // saves, releases
//
// Coordinates are window coordinates (top-left origin, y down) unless a name says screen.
// This interface only grows: new operations are added, existing ones keep their meaning.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/design_window.h"  // MouseButton
#include "shell_platform.h"

class PlaylistSession;

// Modifier bits of OnKey.
inline constexpr unsigned kKeyAlt = 0x1;
inline constexpr unsigned kKeyCtrl = 0x2;

// The window's picture: 16-bit 5-5-5 pixels, rows bottom-up, stride pixels per row.
struct ShellWindowBuffer {
  const uint16_t* pixels = nullptr;  // null while no design is loaded
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Call points for what later parts of the program bring (the setup sheets, the About box, the
// playlists). Unset ones do nothing; the playlist ones then know no playlist.
struct ShellHooks {
  std::function<void(int startPage)> openGeneralSetup;  // PC_SETUP, end of the first start
  std::function<void(int startPage)> openDevicesSetup;  // command 71
  std::function<void(int startPage)> openAbout;         // PC_ABOUT
  std::function<void()> openPlaylistEditor;             // PC_EPLAYLIST (or bring it to the front)
  std::function<std::optional<std::string>()> playlistFileDialog;  // PC_OPENPL
  std::function<bool(const std::string& path)> loadPlaylist;       // a .qxp file
  std::function<int()> playlistCount;
  std::function<std::optional<std::string>(int index)> playlistEntry;
  // A design source on the command line: compiles it and returns the exit code (unset: on the
  // terminal, as qxdc does).
  std::function<int(const std::string& source)> compileDesign;
};

// What the desktop's media controls show of the player (MPRIS).
struct ShellMediaState {
  bool playing = false;  // a module plays (paused or not)
  bool paused = false;
  bool playlist = false;  // a playlist entry plays
  bool repeatModule = false;
  bool repeatPlaylist = false;
  uint16_t volume = 0xFFFF;  // 0..0xFFFF
  std::string file;          // the module file, empty when none is set
  std::string title;         // the loaded module's title
  uint32_t lengthMs = 0;     // one pass of the loaded module
  uint32_t positionMs = 0;   // elapsed, to the second
};

struct Settings;
class cQXEngine;

// What the setup sheets edit and apply (valid between Start and Finish): the settings, the option
// word of the output device in use, the engine for its device list, and the shell's operations
// that make a change take effect.
struct ShellSetupAccess {
  Settings* settings = nullptr;
  uint64_t* deviceOptions = nullptr;
  uint32_t deviceIndex = 1;
  cQXEngine* engine = nullptr;
  std::string programPath;
  bool windowUp = false;  // false during start-up (the first start of a new version)
  std::function<void()> applyPriorities;
  std::function<void()> applyDisplayMode;
  std::function<void()> applyVolume;            // the volume setting changed
  uint8_t zoom = 0;                             // the window's zoom setting (window_zoom.h)
  std::function<void(uint8_t zoom)> applyZoom;  // stores "Zoom" and rescales the window
};
struct DesignList;

class Shell {
 public:
  explicit Shell(ShellPlatform& platform);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Start-up: args are the command-line arguments after the program name, programPath the
  // program's own file (empty: /proc/self/exe). Returns an exit code when the process ends here
  // (a design source compiled, the uninstall path, a file handed over, another instance woken, a
  // fatal error); nullopt when the window is up and the event loop must run.
  std::optional<int> Start(const std::vector<std::string>& args,
                           const std::string& programPath = {});
  // After the event loop: saves the settings (not after a fatal error), releases the engine and
  // returns the exit code (0, or 1 after a fatal error).
  int Finish();

  // Mouse, in window coordinates. A double-click comes as OnButtonDown with doubleClick set.
  void OnMouseMove(int x, int y);
  void OnButtonDown(MouseButton button, int x, int y, bool doubleClick);
  void OnButtonUp(MouseButton button, int x, int y);
  // A typed key: character is what the key produced (its case as typed; with Ctrl, the control
  // character below 32 or the letter itself), modifiers the kKey* bits held.
  void OnKey(int character, unsigned modifiers);
  // A popup-menu item chosen outside ShowPopupMenu's answer (normally not needed).
  void OnMenu(int id);
  void OnTimer();
  void OnTray(int iconId, TrayMouse mouse);
  // A message from another instance ('P' with a path, 'R').
  void OnReceived(char kind, const std::string& path);
  // A message the monitor thread posted (ShellPlatform::Post), now on the main thread.
  void OnPosted(PostedMessage message);
  void OnEndOfModule();  // the same as OnPosted(kEndOfModule)
  // The keyboard focus came or went; foreground: the window is the active one.
  void OnFocusChanged(bool focused, bool foreground);
  // Window-manager requests: close, minimise, restore; SIGTERM, SIGINT, SIGHUP.
  void OnCloseRequest();
  void OnMinimizeRequest();
  void OnRestoreRequest();
  void OnSignalExit();
  // The window moved by the window manager (after a system move); x, y the new screen position.
  void OnWindowMoved(int x, int y);

  // Painting: Paint draws what changed into the window buffer and returns whether the window is
  // to be blitted now (not while minimised or while a design is being exchanged).
  bool Paint();
  ShellWindowBuffer WindowBuffer() const;

  // For tests and the platform layer's diagnostics.
  bool Playing() const;
  // Runs one command as a design button, key or menu would (parameter -1: the focused button).
  void Execute(int command, int parameter = -1);
  // The desktop's media controls (media_state.cpp): what plays, and the volume set from there,
  // as the volume slider sets it.
  ShellMediaState MediaState() const;
  void SetVolume(uint16_t volume);
  // The call points; set them before Start.
  ShellHooks& Hooks();
  // For the setup sheets.
  ShellSetupAccess SetupAccess();

  // The installed designs, the current design (its index in the list) and scheme, and the switch
  // to another design or scheme (as the design menu makes it), for the Designs page.
  const DesignList& Designs() const;
  int CurrentDesign() const;
  int CurrentScheme() const;
  bool SwitchDesign(int design, int scheme);

  // The current playlist and the playlist editor's operations on it (main thread only).
  PlaylistSession& Playlists();
  // Files dropped on the window, in their order.
  void OnDropFiles(const std::vector<std::string>& paths);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
