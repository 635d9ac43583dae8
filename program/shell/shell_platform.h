// What the player's shell asks of the desktop: the window, its shape and paint, dialogs and message
// boxes, the popup menu, tray icons, the other running instances, priorities and the event loop.
//
// The shell (program/shell) is plain C++ and owns every decision; an implementation of this
// interface only carries them out (platform/qt for the real program, a recording fake in the
// tests). Every call comes from the main thread, except the Post* calls, which the playback
// monitor thread makes and which must be safe from any thread.
//
// This interface only grows: new operations are added, existing ones keep their meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- Message boxes -------------------------------------------------------------------------

enum class MessageIcon { kNone, kError, kWarning, kQuestion, kInformation };
enum class MessageButtons { kOk, kYesNo };
enum class MessageAnswer { kOk, kYes, kNo };
// kApplication: blocks the program's own windows; kSystem: a fatal report shown above everything.
enum class MessageModality { kApplication, kSystem };

struct MessageBoxRequest {
  std::string caption;
  std::string text;  // may hold '\n' line breaks
  MessageButtons buttons = MessageButtons::kOk;
  MessageIcon icon = MessageIcon::kNone;
  MessageModality modality = MessageModality::kApplication;
};

// ---- The open-module dialog ----------------------------------------------------------------

struct FileFilter {
  std::string description;  // "Impulse Tracker (*.it)"
  std::string patterns;     // "*.it" or several joined by ';': "*.mod;*.nst"
};

struct OpenFileRequest {
  std::string title;                // "Open module"
  std::vector<FileFilter> filters;  // in the order shown
  int filterIndex = 0;              // 0-based index of the filter selected at the start
  std::string initialDirectory;     // an existing directory
};

struct OpenFileResult {
  std::string path;     // the chosen file, case kept
  int filterIndex = 0;  // 0-based index of the filter selected when the dialog closed
};

// ---- The popup menu ------------------------------------------------------------------------

struct MenuEntry {
  enum class Kind { kItem, kSeparator, kSubmenu };
  Kind kind = Kind::kItem;
  int id = 0;            // kItem: the id returned when chosen (never 0)
  std::string text;      // '&' marks the mnemonic, '\t' separates the key hint
  bool checked = false;  // kItem and kSubmenu (a checked submenu marks the current design)
  bool enabled = true;
  std::vector<MenuEntry> entries;  // kSubmenu: its entries
};

struct MenuModel {
  std::string name;  // "ZelkoMenu"
  std::vector<MenuEntry> entries;
};

// ---- The window ----------------------------------------------------------------------------

// One rectangle of the window's shape, in window coordinates (y down, top-left origin).
struct ShapeRect {
  int x = 0, y = 0, width = 0, height = 0;
};

enum class WindowShow { kNormal, kMinimized, kHidden };
// kTopmost: stays above ordinary windows; kRaise: raised once to the top of the ordinary windows;
// kNormal: an ordinary window.
enum class StackingOrder { kTopmost, kRaise, kNormal };
// kTaskbar: a normal window with a taskbar entry; kTool: a tool window without one.
enum class TaskbarPresence { kTaskbar, kTool };

// Messages the monitor thread posts to the main thread; the platform hands each back through
// Shell::OnPosted on the main thread, in order.
enum class PostedMessage { kPaint, kEndOfModule };

// ---- Tray icons ----------------------------------------------------------------------------

// Icon ids: 100 the main icon ("ZelkoPlayer"), 101 Next, 102 Play/Open, 103 Previous, 104
// Stop/Show. Each id names its own picture.
enum class TrayMouse { kLeftDown, kLeftDoubleClick, kRightDown, kRightUp };

// ---- The other running instances -----------------------------------------------------------

// Each running instance is reachable under its class name, "ZelkoWindowClass(N)" with N its digit.
struct InstanceMessage {
  char kind = 'R';   // 'P': open and play path; 'R': restore and show the window
  std::string path;  // 'P' only
};

class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;

  // Message boxes and dialogs (modal; they return when the user has answered).
  virtual MessageAnswer ShowMessage(const MessageBoxRequest& request) = 0;
  virtual std::optional<OpenFileResult> OpenFileDialog(const OpenFileRequest& request) = 0;
  // Shows the menu at the mouse cursor and returns the chosen item's id, 0 when none was chosen.
  virtual int ShowPopupMenu(const MenuModel& menu) = 0;

  // The main window. CreateMainWindow makes it, hidden, with the title; false when it cannot.
  virtual bool CreateMainWindow(const std::string& title) = 0;
  // Closes and destroys the window (no further events come from it).
  virtual void DestroyMainWindow() = 0;
  // The window's outer position on the screen and its size (the design's W x H).
  virtual void SetWindowGeometry(int x, int y, int width, int height) = 0;
  // The window's current position (the window manager may have moved it); false when unknown.
  virtual bool GetWindowPosition(int* x, int* y) = 0;
  // The window's shape: the union of the rectangles; an empty list means the whole rectangle.
  virtual void SetWindowShape(std::span<const ShapeRect> shape) = 0;
  // The zoom the window is shown at (window_zoom.h: 0 auto, 1..3). Geometry, shape, painting and
  // the mouse stay in design pixels: the platform scales them and maps the mouse back. The
  // default shows design pixels as they are.
  virtual void SetWindowZoom(uint8_t /*setting*/) {}
  // Asks for the window to be painted: Shell::Paint, then a blit of Shell::WindowBuffer. With
  // immediately, painting happens before the call returns; otherwise at the next event.
  virtual void Repaint(bool immediately) = 0;
  virtual void RepaintRect(int x, int y, int width, int height, bool immediately) = 0;
  virtual void ShowWindow(WindowShow show) = 0;
  virtual void SetStackingOrder(StackingOrder order) = 0;
  virtual void SetTaskbarPresence(TaskbarPresence presence) = 0;
  // Which window-manager actions the window offers (its frame flags): minimise and restore.
  virtual void SetMinimizeAllowed(bool allowed) = 0;
  // A window drag with the left button held: true when the platform moves the window itself
  // (the shell then stops moving it on mouse moves), false when the shell must move it.
  virtual bool StartSystemMove() = 0;
  // The mouse cursor in screen coordinates; false when unknown.
  virtual bool GetCursorPosition(int* x, int* y) = 0;
  // The 200 ms window timer: Shell::OnTimer every period until stopped.
  virtual void StartTimer(int milliseconds) = 0;
  virtual void StopTimer() = 0;

  // Tray icons. TrayAvailable tells whether the desktop shows any.
  virtual bool TrayAvailable() = 0;
  virtual void AddTrayIcon(int id, const std::string& tooltip) = 0;
  virtual void RemoveTrayIcon(int id) = 0;

  // Instances. SurveyInstances lists the class names of the instances that run now (a stale
  // entry of a killed instance is removed, not listed). SendToInstance delivers one message and
  // returns whether it arrived. Listen makes this instance reachable under its class name;
  // messages then come through Shell::OnReceived on the main thread.
  virtual std::vector<std::string> SurveyInstances() = 0;
  virtual bool SendToInstance(const std::string& className, const InstanceMessage& message) = 0;
  virtual bool Listen(const std::string& className) = 0;

  // Priorities as niceness (-20..19). A refused raise is ignored. threadId is the kernel's id of
  // a thread of this process (gettid()).
  virtual void SetProcessNiceness(int niceness) = 0;
  virtual void SetThreadNiceness(long threadId, int niceness) = 0;

  // From any thread: queues the message for the main thread (Shell::OnPosted).
  virtual void Post(PostedMessage message) = 0;

  // Ends the event loop; the program then calls Shell::Finish and exits with its result.
  virtual void Quit(int exitCode) = 0;
};
