// Hit tests and mouse handling: which button the mouse is over, slider values, and the mouse
// events that become player commands.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "design/design_window.h"

namespace {

// Limits to half the int range, which leaves callers room to add a little, as PaintWindow does
// with its two pixels.
int Saturate(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

int Side(MouseButton button) {
  return button == MouseButton::kLeft ? 0 : 1;
}

}  // namespace

// For a round slider x and y are the centre and w the radius. Plain buttons get inclusive edges: x
// 10 with w 20 spans 10 to 29. A trackbar is widened by its handle, whose left edge travels w
// pixels.
ButtonBox DesignWindow::ButtonRect(int i) const {
  const DESBUTTON* b = Button(i);
  // Right and bottom below left and top make an empty rectangle.
  if (b == nullptr) return {0, 0, -1, -1};
  int64_t x = b->x, y = b->y, w = b->w, h = b->h;
  if (b->type == BT_ROUNDSLIDER)
    return {Saturate(x - w), Saturate(y - w), Saturate(x + w), Saturate(y + w)};
  if (b->type == BT_TRACKBAR) {
    const DESOBJECT* o = Object(b->object);
    int64_t fw = o ? o->frameWidth : 0, fh = o ? o->frameHeight : 0;
    return {Saturate(x), Saturate(y), Saturate(x + w + fw), Saturate(y + fh)};
  }
  return {Saturate(x), Saturate(y), Saturate(x + w - 1), Saturate(y + h - 1)};
}

// More than a test: a hit on a slider also stores the value under the mouse in b.value. A miss
// leaves the value alone.
bool DesignWindow::HitButton(int i) {
  const DESBUTTON* button = Button(i);
  if (button == nullptr) return false;
  DESBUTTON& b = table_[static_cast<size_t>(i)];
  int64_t dx = int64_t{mouse_.x} - b.x, dy = int64_t{mouse_.y} - b.y;
  if (b.type == BT_ROUNDSLIDER) {
    double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    // The sensitive area is a ring around the radius b.w, reaching b.h to either side.
    if (d <= static_cast<double>(b.w) - b.h || d >= static_cast<double>(b.w) + b.h) return false;
    // Degrees from straight down, through the left side (90), the top (180) and the right (270).
    double t;
    if (dx == 0)
      t = dy > 0 ? 360 : 180;
    else
      t = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * 180 / std::numbers::pi +
          (dx < 0 ? 90 : 270);
    auto angle = static_cast<uint16_t>(static_cast<int>(t));
    // The gap at the bottom takes no hits. Just beside it the angle snaps to the nearer end, so 31
    // to 44 give 0 and 316 to 329 give 65535. The top, 180, gives 135 * 65535 / 270 = 32767.
    if (angle <= 30 || angle >= 330) return false;
    if (angle < 45) angle = 45;
    b.value = angle <= 315 ? (angle - 45) * 65535 / 270 : 65535;
    return true;
  }
  if (b.type == BT_TRACKBAR) {
    const DESOBJECT* o = Object(b.object);
    int64_t fw = o ? o->frameWidth : 0, fh = o ? std::max(o->frameHeight, 0) : 0;
    if (dx < 0 || dx >= fw + b.w) return false;
    int64_t off = dy - fh / 2;
    if ((off < 0 ? -off : off) >= b.h) return false;
    // Puts the middle of the handle under the mouse. With w 100 and a handle 10 wide, dx 55 gives
    // p 50 and value 32767.
    int64_t p = std::clamp<int64_t>(dx - fw / 2, 0, std::max(b.w, 0));
    b.value = b.w > 0 ? static_cast<int32_t>(p * 65535 / b.w) : 0;
    return true;
  }
  return ButtonRect(i).Contains(mouse_.x, mouse_.y);
}

// The first hit in table order wins where buttons overlap.
int DesignWindow::ButtonUnderMouse() {
  for (int i = 1; i < count_; ++i)
    if (HitButton(i)) return i;
  return 0;
}

// Looks up the pixel of the frame now shown, so the sensitive shape follows the button's state.
int DesignWindow::MaskTest(int i, int x, int y) const {
  const DESBUTTON* b = Button(i);
  if (b == nullptr) return kMaskHole;
  const DESOBJECT* o = Object(b->object);
  const Picture* p = PictureOf(b->object);
  // Without a picture there is no shape to test, and the answer must not be a hole, or the callers
  // would ignore the button.
  if (o == nullptr || p == nullptr) return kMaskSeeThrough;
  int64_t dx = int64_t{x} - b->x, dy = int64_t{y} - b->y;
  if (dx > o->frameWidth || dy > o->frameHeight || dx < 0 || dy < 0) return kMaskHole;
  int64_t step = int64_t{b->frame} * o->step;
  int64_t column = (o->options & OO_XFRAMES) ? step + dx : dx;
  int64_t row = (o->options & OO_XFRAMES) ? dy : step + dy;
  if (column < 0 || row < 0 || column >= p->width || row >= p->height) return kMaskHole;
  uint16_t pixel = p->At(column, row);
  if (pixel == kHolePixel) return kMaskHole;
  return pixel == kSeeThroughPixel ? kMaskSeeThrough : kMaskSolid;
}

// Change of value for about one pixel of travel: a trackbar with w 100 gives 655, a round slider
// of that radius 163. It never falls to 0, so a step always moves the slider.
int DesignWindow::SliderStep(int i) const {
  const DESBUTTON* b = Button(i);
  if (b == nullptr) return 65535;
  int step = b->w > 0 ? 65535 / b->w : 65535;
  if (b->type == BT_ROUNDSLIDER) step /= 4;
  return std::max(step, 1);
}

void DesignWindow::ClearEvents() {
  for (int k = 0; k < 2; ++k) {
    mouse_.down[k] = false;
    mouse_.doubleClick[k] = false;
    mouse_.click[k] = false;
  }
}

// Checks the pending events first, then the player's state and the mask. HitButton comes last
// because it writes the slider value, which must not change for a button that refuses the event.
bool DesignWindow::TakesEvent(int i, const DESBUTTON& b, const PlayerState& s) {
  const MouseEvents& m = mouse_;
  bool event = ((b.flags & UC_LBUTTON) && m.down[0]) || ((b.flags & UC_RBUTTON) && m.down[1]) ||
               ((b.flags & UC_DLBUTTON) && m.doubleClick[0]) ||
               ((b.flags & UC_DRBUTTON) && m.doubleClick[1]) ||
               ((b.flags & UC_LBUTTONCLICK) && m.click[0]) ||
               ((b.flags & UC_RBUTTONCLICK) && m.click[1]);
  if (!event) return false;
  if ((b.flags & UC_ONLYPLAYING) && !s.playing) return false;
  if ((b.flags & UC_NOPLAYING) && s.playing) return false;
  if ((b.flags & UC_ONLYPLAYLIST) && !s.playlistEntry) return false;
  if ((b.flags & UC_USEMASK) && MaskTest(i, m.x, m.y) == kMaskHole) return false;
  return HitButton(i);
}

// Offers the pending mouse events to the buttons in table order and issues the commands of those
// that take them. It does nothing while the window is being dragged.
void DesignWindow::DispatchButtonEvent() {
  if (mouse_.moving || !Loaded()) return;
  // Waiting or issuing a command may replace the table. A changed generation means that b no
  // longer refers to a valid record, so it is compared before b is used again.
  const unsigned generation = generation_;
  PlayerState s = port_.State();
  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    b.state &= ~kButtonHit;
    if (!TakesEvent(i, b, s)) {
      // A plot button without UC_SAFXOR does not latch: it goes off as soon as it takes no event.
      if (b.type == BT_PLOTBUTTON && !(b.flags & UC_SAFXOR)) b.state &= ~kButtonOn;
      RefreshFrame(i);
      continue;
    }
    b.state |= kButtonHit;
    if (b.flags & (UC_SAF01SEC | UC_SAFNOWAIT | UC_SAFLONG)) {
      if (!(b.state & kButtonOn)) {
        b.state |= kButtonOn;
        RefreshFrame(i);
        if (b.flags & UC_SAF01SEC) {
          // Shows the button pressed for 100 ms before its command runs.
          port_.Wait(100);
          if (generation != generation_) return;
          b.state &= ~kButtonOn;
          RefreshFrame(i);
        }
      }
    } else if (b.flags & UC_SAFXOR) {
      b.state ^= kButtonOn;
      RefreshFrame(i);
    }
    // Copied beforehand, because the record may be gone once the command returns.
    int32_t command = b.command, flags = static_cast<int32_t>(b.flags);
    port_.IssueCommand(command, i);
    // The command may have switched the design or scheme: this table is gone then.
    if (generation != generation_) {
      ClearEvents();
      return;
    }
    if (flags & UC_SAFNOWAIT) {
      port_.Wait(50);
      if (generation != generation_) return;
      b.state &= ~kButtonOn;
      RefreshFrame(i);
    }
    // The first button to take the event normally ends the search; UC_CONTINUESEARCH lets those
    // behind it take the same event.
    if (!(flags & UC_CONTINUESEARCH)) break;
  }
  const DESBUTTON* under = Button(mouse_.under);
  // Events are used up by one pass, except over a UC_NORESET button. There they stay pending, and
  // OnMouseMove dispatches them again with each move, as dragging a slider needs.
  if ((under == nullptr || !(under->flags & UC_NORESET)) && !mouse_.moving) ClearEvents();
}

void DesignWindow::OnButtonDown(MouseButton button, bool doubleClick, int x, int y) {
  if (!Loaded()) return;
  int k = Side(button);
  mouse_.doubleClick[k] = doubleClick;
  mouse_.lastWasDouble[k] = doubleClick;
  if (!mouse_.moving) {
    mouse_.x = x;
    mouse_.y = y;
    mouse_.under = ButtonUnderMouse();
  }
  if (!doubleClick) {
    mouse_.downX[k] = x;
    mouse_.downY[k] = y;
    // The mouse is captured only for a press on a button, so that its release arrives even from
    // outside the window.
    if (mouse_.under != 0) {
      mouse_.down[k] = true;
      port_.CaptureMouse(true);
    }
  }
  DispatchButtonEvent();
}

void DesignWindow::OnButtonUp(MouseButton button, int x, int y) {
  if (!Loaded()) return;
  int k = Side(button);
  mouse_.down[k] = false;
  mouse_.upX[k] = x;
  mouse_.upY[k] = y;
  // A click is a release on the very pixel of the press. The release that ends a double click does
  // not count.
  if (!mouse_.lastWasDouble[k] && x == mouse_.downX[k] && y == mouse_.downY[k])
    mouse_.click[k] = true;
  // Must come before the dispatch, which returns at once while moving is set.
  mouse_.moving = false;
  mouse_.x = x;
  mouse_.y = y;
  port_.CaptureMouse(false);
  DispatchButtonEvent();
}

void DesignWindow::OnMouseMove(int x, int y) {
  if (!Loaded()) return;
  const unsigned generation = generation_;
  mouse_.outside = false;
  int previous = mouse_.under;
  if (!mouse_.moving) {
    mouse_.x = x;
    mouse_.y = y;
    mouse_.under = ButtonUnderMouse();
  }
  if (mouse_.moving && mouse_.down[0]) {
    int left = 0, top = 0;
    port_.WindowOrigin(left, top);
    // Keeps the pressed point under the cursor: with the window at 100, a press at 20 and the
    // mouse now at 25, the window goes to 105.
    int newLeft = Saturate(int64_t{x} + left - mouse_.downX[0]);
    int newTop = Saturate(int64_t{y} + top - mouse_.downY[0]);
    SetWindowPosition(newLeft, newTop);
    port_.MoveWindow(newLeft, newTop);
  } else if (x < 0 || x >= width_ || y < 0 || y >= height_ || mouse_.under == 0) {
    port_.CaptureMouse(false);
    mouse_.down[0] = false;
    mouse_.down[1] = false;
  }
  const DESBUTTON* under = Button(mouse_.under);
  if (under != nullptr && (under->flags & UC_NORESET)) {
    DispatchButtonEvent();
    if (generation != generation_) return;
  }
  bool playing = port_.State().playing;
  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    if (b.type == BT_PLAY3STATE && playing) continue;
    bool over = ButtonRect(i).Contains(x, y) &&
                (!(b.flags & UC_MOUSESENSITIVE) || MaskTest(i, x, y) != kMaskHole);
    if (over) {
      b.state |= kButtonOver;
    } else {
      b.state &= ~(kButtonOver | kButtonHit);
      if (b.type == BT_PLOTBUTTON && !(b.flags & UC_SAFXOR)) b.state &= ~kButtonOn;
      // Leaving the button that was under the mouse drops its pending events.
      if (i == previous) ClearEvents();
    }
    RefreshFrame(i);
  }
}

// Repeats the commands of buttons still marked hit. The index -1 sets these calls apart from those
// of DispatchButtonEvent.
void DesignWindow::TimerAutoRepeat() {
  const unsigned generation = generation_;
  for (int i = 1; i < count_; ++i) {
    const DESBUTTON& b = table_[static_cast<size_t>(i)];
    if ((b.flags & UC_TIMERREPEAT) && (b.state & kButtonHit)) {
      port_.IssueCommand(b.command, -1);
      if (generation != generation_) return;
    }
  }
}

bool DesignWindow::CursorOutside(int x, int y) const {
  if (!Loaded() || mouse_.moving) return false;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return true;
  // Holes in the background picture count as outside, so a window with a cut-out shape is left at
  // its visible edge.
  return BackgroundPixel(x, y) == kHolePixel;
}

void DesignWindow::ReleaseMouseStates() {
  if (!Loaded()) return;
  ClearEvents();
  for (int i = 1; i < count_; ++i) {
    table_[static_cast<size_t>(i)].state &= ~(kButtonOver | kButtonHit);
    RefreshFrame(i);
  }
  // With the events cleared no button issues a command; the pass just switches off plot buttons
  // that do not latch.
  DispatchButtonEvent();
  mouse_.moving = false;
}

// Moves the bar by one pixel and tells whether it moved. The offset stays between 0 and height_ -
// 2, so 18 is the end for a height of 20.
bool DesignWindow::SlideUpBar(bool inside) {
  if (!Loaded() || !(options_ & SO_UPBAR)) return false;
  if (inside && upBar_ < height_ - 2)
    ++upBar_;
  else if (!inside && upBar_ > 0)
    --upBar_;
  else
    return false;
  return true;
}
