// What the design code needs from the player around it: the player shell implements PlayerPort.
//
// The buttons of a design issue player commands (PC_ numbers) and show the player's state; the
// window they live in is asked for a few things (paint now, hold the mouse, move). Everything is
// called on the window's thread.
#pragma once

#include <cstdint>
#include <string>

// The values the display buttons show and the conditions the buttons' flags test.
struct PlayerState {
  bool playerExists = false;  // a module is loaded (a player exists)
  bool playing = false;       // a module plays (paused counts as playing)
  bool paused = false;
  bool playlistEntry = false;  // a playlist entry is current
  std::string fileName;        // path of the current file, '/' between folders
  int orderCount = 0;          // orders of the module
  int order = 0;               // current order index, from 0
  int minutes = 0;             // the time display, elapsed or remaining
  int seconds = 0;
  int activeChannels = 0;      // voices in use now
  int maxChannels = 0;         // most voices in use since play started
  uint16_t volume = 0xFFFF;    // 0 to 65535
  uint16_t balance = 0x8000;   // 0 left, 0x8000 middle, 65535 right
  bool stereo = true;          // stereo output is set
  bool interpolation = true;   // interpolation is set
  bool remainingTime = false;  // the time display counts the remaining time
  bool foreground = true;      // the window is the foreground window
};

class PlayerPort {
 public:
  virtual ~PlayerPort() = default;

  // Runs a player command through the command dispatcher. button is the index of the button in the
  // loaded scheme that issued it (-1 for the timer's repeats); PC_SETVOL and PC_SETBAL read that
  // button's slider value.
  virtual void IssueCommand(int32_t command, int32_t button) = 0;
  // The state shown now.
  virtual PlayerState State() = 0;

  // Paint the window now: the shell calls DesignWindow::PaintWindow and shows the buffer.
  virtual void PaintNow() {}
  // Keep the mouse events coming while a button is held outside the window (true), or stop.
  virtual void CaptureMouse(bool capture) { (void)capture; }
  // The window's top-left on the screen, and a move of it (a drag by a PC_MOVING area where the
  // platform lets programs place windows; otherwise the shell starts a system move itself).
  virtual void WindowOrigin(int& left, int& top) {
    left = 0;
    top = 0;
  }
  virtual void MoveWindow(int left, int top) {
    (void)left;
    (void)top;
  }
  // The pauses of pressed frames (100 ms before a UC_SAF01SEC command, 50 ms after UC_SAFNOWAIT),
  // made on the window's thread after the pressed frame was painted.
  virtual void Wait(int milliseconds) { (void)milliseconds; }
};
