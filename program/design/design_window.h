// The loaded design in the player's window: a design file's tables and pictures, the scheme shown
// now, the window buffer it is composed in, the window's shape, and the buttons' drawing, hit
// tests and mouse handling.
//
// The window buffer holds width x height 16-bit 5-5-5 pixels, rows bottom-up, no row padding:
// the background picture with every drawn button's current frame on top. The shell shows it with
// one blit and gives the window the shape of WindowRegion(); it forwards mouse events in window
// pixels and paints when PaintWindow says the buffer is ready. Buttons issue their commands and
// read the player's state through the PlayerPort.
//
// Nothing here ends the program: loading returns a DesignResult. Every index a design holds is
// checked against its table, and all drawing is clipped to the buffer.
//
// One DesignWindow belongs to the window's thread: the playback thread's redraw requests
// (UpdateButtons, SetPlayButtonState) are posted to that thread, not made from its own. A command
// a button issues may switch the design (SwitchDesign) before it returns; the mouse handling
// notices and stops offering the event to the buttons of the scheme that is gone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "design/bitmap.h"
#include "design/design_list.h"
#include "design/design_records.h"
#include "design/design_result.h"
#include "design/player_port.h"

inline constexpr size_t kButtonsImageRecords = 4096;  // room for Buttons.dat
inline constexpr size_t kSchemeRecords = 256;         // room for one scheme with its trailer
inline constexpr int kMaxWindowSide = 4096;           // widest and tallest window a design may ask
inline constexpr uint64_t kMaxDesignPixels = 1u << 25;  // all pictures of a design held at once

// Inclusive rectangle in window pixels.
struct ButtonBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

// One rectangle of the window's shape, rows counted from the top.
struct RegionRect {
  int left = 0, top = 0, width = 0, height = 0;
};

// A setting the loaded scheme forces: the shell applies the value and does not save the setting.
enum class ForcedSettingId {
  kWindowPosition,  // SO_GOTOLUCORNER: position (0, 0); value unused
  kAlwaysOnTop,     // SO_GOONTOP: on (value 1)
  kTaskbarItem,     // SO_NOTASKBAR: the taskbar-item option of both window-presence words, off
  kTrayIcon,        // SO_NOSYSTEMTRAY: the tray-icon option of both window-presence words, off
};
struct ForcedSetting {
  ForcedSettingId setting;
  int32_t value;
};

enum class MouseButton { kLeft, kRight };

// MaskTest results.
inline constexpr int kMaskSolid = 0;
inline constexpr int kMaskSeeThrough = 1;
inline constexpr int kMaskHole = 2;

// State bits of a button.
inline constexpr int32_t kButtonOn = 0x1;
inline constexpr int32_t kButtonHit = 0x2;
inline constexpr int32_t kButtonOver = 0x4;

class DesignWindow {
 public:
  explicit DesignWindow(PlayerPort& port);
  ~DesignWindow();
  DesignWindow(const DesignWindow&) = delete;
  DesignWindow& operator=(const DesignWindow&) = delete;

  // ---- Loading ----

  // Loads scheme `scheme` of the design file at path (list index designIndex) into the window. A
  // scheme the design lacks gives scheme 0 and a kMissingScheme warning. On a fatal result
  // nothing is loaded.
  DesignResult LoadDesign(const std::string& path, int designIndex, int scheme);
  // Releases the window buffer and the region; remembers the window position for the next load
  // (unless SO_GOTOLUCORNER). The pictures stay for a reload of the same design.
  void UnloadDesign();
  // Unloads and loads when design or scheme differ from the loaded ones.
  DesignResult SwitchDesign(const DesignList& list, int design, int scheme);
  // Frees every picture (at exit, after UnloadDesign).
  void FreeObjects();

  bool Loaded() const { return buffer_.size() != 0; }
  int LoadedDesign() const { return design_; }  // -1 for none
  int LoadedScheme() const { return scheme_; }  // -1 for none
  bool Switching() const { return switching_; }

  // ---- The loaded scheme, as data for the shell ----

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t SchemeOptions() const { return options_; }
  // SO_GOONTOP: the menu item kAlwaysOnTopMenuId is removed.
  bool RemovesAlwaysOnTop() const { return (options_ & SO_GOONTOP) != 0; }
  std::vector<ForcedSetting> ForcedSettings() const;
  // The window's position: set from the settings before the first load and by the shell when the
  // window moves; kept across loads. (0, 0) with SO_GOTOLUCORNER, whose position is neither kept
  // nor saved (the next ordinary scheme returns to the position before it).
  void SetWindowPosition(int left, int top);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  bool SavesWindowPosition() const { return (options_ & SO_GOTOLUCORNER) == 0; }

  // The composed window: Width() x Height() pixels, rows bottom-up.
  std::span<const uint16_t> WindowBuffer() const { return buffer_; }
  // Pixel at (x, y), y counted from the top; 0 outside.
  uint16_t WindowPixel(int x, int y) const;
  // The window's shape: the background's pixels other than the key colours when the background
  // has OO_USEMASK, else the whole window.
  const std::vector<RegionRect>& WindowRegion() const { return region_; }
  bool InWindowRegion(int x, int y) const;

  // ---- Buttons ----

  int ButtonCount() const { return count_; }  // n: buttons are 1 to n - 1
  const DESBUTTON* Button(int i) const;       // null outside 1 to n - 1
  const DESOBJECT* Object(int object) const;  // null outside the table
  int PlayButton() const { return playButton_; }
  // Whether the object's picture is held now, and how many pictures were read and converted since
  // this window was made (a scheme switch within a design reads none of those it keeps).
  bool HasPicture(int object) const;
  int PicturesLoaded() const { return picturesLoaded_; }

  ButtonBox ButtonRect(int i) const;
  // True when the mouse position hits button i; for sliders also stores the slider value.
  bool HitButton(int i);
  int ButtonUnderMouse();
  int MaskTest(int i, int x, int y) const;
  // The index of the button under the mouse as last found (the focused button), 0 for none.
  int FocusedButton() const { return mouse_.under; }
  // Finds the button under the mouse again.
  void RefreshButtonUnderMouse() { mouse_.under = ButtonUnderMouse(); }
  // The step by which PC_SETVOL and PC_SETBAL move their setting toward button i's value:
  // 65535 / w, a quarter of that for a round slider; at least 1.
  int SliderStep(int i) const;

  // ---- Drawing ----

  void MarkRedraw(int i, bool paintNow);
  // MarkRedraw every button issuing command (the volume and balance presets redraw their sliders).
  void MarkRedrawCommand(int32_t command, bool paintNow);
  void UpdateButtons(bool paintNow, uint32_t classMask, uint32_t type = 0);
  void SetPlayButtonState(int state, bool paintNow);
  // Releases every pressed button issuing command (the pause buttons when playback stops), each
  // with the frame of its released state.
  void ReleaseButtons(int32_t command);
  void DrawButton(int i);
  // Draws the buttons flagged for redraw into the buffer. False when there is nothing to show
  // (no design, minimized, or while switching); then the shell shows nothing new.
  bool PaintWindow(bool minimized = false);
  // The rectangles the last PaintWindow drew buttons into, each grown by 2 pixels to the right and
  // bottom and clipped to the window (the rest of the buffer is as the paint before left it).
  // After a load, everything is new: the whole window.
  const std::vector<ButtonBox>& PaintedRects() const { return painted_; }

  // ---- Mouse ----

  void OnButtonDown(MouseButton button, bool doubleClick, int x, int y);
  void OnButtonUp(MouseButton button, int x, int y);
  void OnMouseMove(int x, int y);
  void DispatchButtonEvent();
  // PC_MOVING starts a window drag (until the next button release).
  void SetWindowMoving(bool moving) { mouse_.moving = moving; }
  bool WindowMoving() const { return mouse_.moving; }
  // Whether the mouse was outside the window since the last move (for the up-bar slide).
  bool MouseOutside() const { return mouse_.outside; }
  void SetMouseOutside(bool outside) { mouse_.outside = outside; }

  // ---- The window timer (every 200 ms) ----

  // Repeats the command of every held UC_TIMERREPEAT button (button parameter -1).
  void TimerAutoRepeat();
  // The cursor at (x, y) in window pixels is outside: beyond the window or over a hole of the
  // background. Never while moving.
  bool CursorOutside(int x, int y) const;
  // Clears the pending events, hover and hit of every button (focus lost, cursor left).
  void ReleaseMouseStates();
  // For SO_UPBAR schemes: one pixel of the slide toward shown (inside) or hidden; false when the
  // window is already there. The window's top is UpBarPosition() - Height() + 2.
  bool SlideUpBar(bool inside);
  int UpBarPosition() const { return upBar_; }

 private:
  struct Picture {
    Pixels16 pixels;  // bottom-up
    int width = 0, height = 0;
    // Pixel at column x, row y from the top; the caller keeps both inside the picture.
    uint16_t At(int64_t x, int64_t y) const {
      return pixels[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) +
                    static_cast<size_t>(x)];
    }
  };
  struct MouseEvents {
    bool down[2] = {false, false};
    bool doubleClick[2] = {false, false};
    bool click[2] = {false, false};
    bool lastWasDouble[2] = {false, false};
    int downX[2] = {0, 0}, downY[2] = {0, 0};
    int upX[2] = {0, 0}, upY[2] = {0, 0};
    int x = 0, y = 0;
    int under = 0;
    bool moving = false;
    bool outside = false;
  };

  const Picture* PictureOf(int object) const;
  const DESOBJECT* ButtonObject(const DESBUTTON& b) const;
  uint16_t BackgroundPixel(int x, int yFromTop) const;
  uint16_t& BufferPixel(int x, int yFromTop);
  void BuildWindowRegion();
  DesignResult LoadObjects(struct DWTLIB* archive, bool sameDesign);
  DesignResult Failed(const char* message);
  void DrawButton(int i, const PlayerState& state);
  void RefreshFrame(int i);
  void DrawObjectFrame(int object, int frame, int x, int y);
  void DrawGlyphs(int object, const char* text, int x, int y, int base);
  void DrawKnob(int object, int cx, int cy, uint32_t value, int r);
  void RestoreBackground(int i);
  bool TakesEvent(int i, const DESBUTTON& b, const PlayerState& state);
  void ClearEvents();

  PlayerPort& port_;
  int design_ = -1, scheme_ = -1;
  std::string path_;
  std::vector<DESOBJECT> objects_;       // the object table
  std::vector<Picture> pictures_;        // one per object; empty for none
  std::vector<DESBUTTON> buttonsImage_;  // Buttons.dat
  std::vector<DESBUTTON> table_;         // the active scheme: zero record .. trailer
  int count_ = 0;
  int width_ = 0, height_ = 0;
  uint32_t options_ = 0;
  int background_ = -1;
  int playButton_ = 0;
  std::vector<uint16_t> buffer_;
  std::vector<RegionRect> region_;
  std::vector<ButtonBox> painted_;
  int left_ = 0, top_ = 0;            // the window's position now
  int savedLeft_ = 0, savedTop_ = 0;  // for the next load: the last ordinary scheme's
  int upBar_ = 0;
  bool switching_ = false;
  bool quiet_ = false;       // no paint requests (while a load composes the window)
  unsigned generation_ = 0;  // counts loads and unloads: a command may switch the design
  int picturesLoaded_ = 0;
  uint64_t pixelsHeld_ = 0;  // of all pictures held
  MouseEvents mouse_;
};

// The 12-character field the name display shows for a path (12 blanks for an empty one).
std::string NameField(const std::string& path);
