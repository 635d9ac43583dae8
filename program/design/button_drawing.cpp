// Drawing the buttons into the window buffer: object frames, glyph fields, knobs and sliders.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "design/design_window.h"

namespace {

constexpr double kPi = 3.1415927;

// These two pixel values mark the parts of a masked picture that are not copied from it:
// DrawObjectFrame puts the background there and DrawKnob skips them.
bool IsKeyColour(uint16_t p) {
  return p == kHolePixel || p == kSeeThroughPixel;
}

// Frame of a button's state, by UC_MOUSESENSITIVE, on and over.
int FrameOfState(bool mouseSensitive, int32_t state) {
  bool on = (state & kButtonOn) != 0, over = (state & kButtonOver) != 0;
  // An insensitive button has two frames, off 0 and on 1. A sensitive one has four: off 0, off
  // with the mouse over 1, on with the mouse over 2, on 3.
  if (!mouseSensitive) return on ? 1 : 0;
  if (on) return over ? 2 : 3;
  return over ? 1 : 0;
}

// Text for DrawGlyphs with base 16. A hidden number becomes a row of colons, and ':' maps to glyph
// 10, the one after the digit 9.
std::string Number(int value, int digits, bool shown) {
  if (!shown) return std::string(static_cast<size_t>(digits), ':');
  char text[16];
  // Pads with zeros but never cuts: 7 in three digits gives "007", while 1234 gives "1234" and
  // draws a fourth glyph.
  std::snprintf(text, sizeof(text), "%0*d", digits, value);
  if (text[0] == ' ') text[0] = ':';
  return text;
}

}  // namespace

// Builds a 12-character field, eight for the name and four for the dot and extension, by reading
// the path backwards. "dir/song.it" gives "song", four spaces, ".it" and one space. A base name
// over eight characters keeps its last eight, so "verylongname.mod" gives "longname.mod".
std::string NameField(const std::string& path) {
  char f[12];
  std::memset(f, ' ', sizeof(f));
  int p = 11;
  long c = static_cast<long>(path.size()) - 1;
  // An empty path or one ending in '/' has no file name, and the field stays all spaces.
  bool exhausted = c < 0 || path[static_cast<size_t>(c)] == '/';
  while (true) {
    if (exhausted) {
      // For each position left unused, the name part moves one place left, which ends with the
      // name at the start of the field. Only the first eight places change, so the extension stays
      // put.
      std::memmove(f, f + 1, 8);
      f[7] = ' ';
    } else {
      f[p] = path[static_cast<size_t>(c)];
    }
    if (p == 0) break;
    --p;
    // The dot belongs at index 8. After a short extension it lands further right, so the whole
    // field shifts left until p reaches 7: the dot of ".it" is written at 9 and moves to 8.
    while (!exhausted && path[static_cast<size_t>(c)] == '.' && p > 7) {
      std::memmove(f, f + 1, 11);
      f[11] = ' ';
      --p;
    }
    if (!exhausted) {
      --c;
      if (c < 0 || path[static_cast<size_t>(c)] == '/') exhausted = true;
    }
  }
  return std::string(f, sizeof(f));
}

// Recomputes the frame only when the state differs from the one last drawn. The hit bit is part of
// that comparison, so a change of it alone also redraws, with the same frame.
void DesignWindow::RefreshFrame(int i) {
  DESBUTTON& b = table_[static_cast<size_t>(i)];
  if (b.state == b.drawnState) return;
  b.drawnState = b.state;
  b.frame = FrameOfState((b.flags & UC_MOUSESENSITIVE) != 0, b.state);
  MarkRedraw(i, true);
}

void DesignWindow::MarkRedraw(int i, bool paintNow) {
  // Index 0 is not a button: the loops start at 1, and ButtonUnderMouse returns 0 for none.
  if (i < 1 || i >= count_) return;
  table_[static_cast<size_t>(i)].redraw = 1;
  if (paintNow && !quiet_) port_.PaintNow();
}

void DesignWindow::MarkRedrawCommand(int32_t command, bool paintNow) {
  bool any = false;
  for (int i = 1; i < count_; ++i)
    if (table_[static_cast<size_t>(i)].command == command) {
      table_[static_cast<size_t>(i)].redraw = 1;
      any = true;
    }
  // Asks for one paint after the loop, however many buttons share the command.
  if (any && paintNow && !quiet_) port_.PaintNow();
}

// Brings buttons in line with the player's state. classMask selects groups of types, and a nonzero
// type narrows the update to exactly that type.
void DesignWindow::UpdateButtons(bool paintNow, uint32_t classMask, uint32_t type) {
  if (!Loaded()) return;
  PlayerState s = port_.State();
  bool marked = false;
  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    if ((b.type & classMask & BT_DRAWMASK) == 0 || (type != 0 && b.type != type)) continue;
    // Stays -1 for types without an on/off state, such as numbers and sliders. They are redrawn
    // without comparison, since their content comes from the player.
    int on = -1;
    switch (b.type) {
      case BT_FOCUS:
        on = !s.foreground;
        break;
      case BT_STEREO:
        on = s.stereo;
        break;
      case BT_INTERPOL:
        on = s.interpolation;
        break;
      case BT_SURROUND:
        on = 0;
        break;
      case BT_MINUS:
        on = s.playing && s.remainingTime;
        break;
      case BT_FRAMEPLAY:
        on = s.playing;
        break;
      default:
        break;
    }
    if (on < 0) {
      b.redraw = 1;
      marked = true;
      continue;
    }
    b.state = on ? (b.state | kButtonOn) : (b.state & ~kButtonOn);
    if (b.state != b.drawnState) {
      b.drawnState = b.state;
      b.frame = FrameOfState((b.flags & UC_MOUSESENSITIVE) != 0, b.state);
      b.redraw = 1;
      marked = true;
    }
  }
  if (marked && paintNow && !quiet_) port_.PaintNow();
}

void DesignWindow::SetPlayButtonState(int state, bool paintNow) {
  const DESBUTTON* play = Button(playButton_);
  if (play == nullptr) return;
  DESBUTTON& b = table_[static_cast<size_t>(playButton_)];
  // On a mouse-sensitive button frame 1 is the mouse-over picture, so nonzero states move up by
  // one: state 1 shows frame 2. The state bits are untouched, and OnMouseMove passes over
  // BT_PLAY3STATE while playing, so it does not replace this frame.
  b.frame = state + (state != 0 && (b.flags & UC_MOUSESENSITIVE) ? 1 : 0);
  MarkRedraw(playButton_, paintNow);
}

void DesignWindow::ReleaseButtons(int32_t command) {
  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    if (b.command != command || (b.state & kButtonOn) == 0) continue;
    b.state &= ~kButtonOn;
    // Recording the state as drawn keeps RefreshFrame from seeing a change later, so the frame is
    // set here directly. Painting is left to the caller.
    b.drawnState = b.state;
    const bool over = (b.state & kButtonOver) != 0;
    b.frame = (b.flags & UC_MOUSESENSITIVE) && over ? 1 : 0;
    MarkRedraw(i, false);
  }
}

// Draws the marked buttons into the buffer and collects their rectangles in painted_. On a false
// return the redraw marks stay set, so those buttons are drawn by a later call.
bool DesignWindow::PaintWindow(bool minimized) {
  if (!Loaded() || minimized || switching_) return false;
  PlayerState s = port_.State();
  painted_.clear();
  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    if ((b.type & BT_DRAW) == 0 || b.redraw == 0) continue;
    DrawButton(i, s);
    b.redraw = 0;
    ButtonBox r = ButtonRect(i);
    // Edges are inclusive. The rectangle grows by two pixels to the right and below, then is
    // clipped: x 10 with w 20 ends at 29 and is reported up to 31.
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right + 2, width_ - 1),
         std::min(r.bottom + 2, height_ - 1)};
    if (r.left <= r.right && r.top <= r.bottom) painted_.push_back(r);
  }
  return true;
}

void DesignWindow::DrawButton(int i) {
  if (Button(i) == nullptr || !Loaded()) return;
  DrawButton(i, port_.State());
}

void DesignWindow::DrawButton(int i, const PlayerState& s) {
  const DESBUTTON b = table_[static_cast<size_t>(i)];
  // The position comes from the player, not from b.value, which holds the last mouse position. A
  // slider with another command is drawn at zero.
  auto slider = [&] {
    return b.command == PC_SETVOL ? s.volume : b.command == PC_SETBAL ? s.balance : 0u;
  };
  switch (b.type) {
    case BT_PLOTBUTTON:
    case BT_FRAMEPLAY:
    case BT_PLAY3STATE:
    case BT_STEREO:
    case BT_INTERPOL:
    case BT_SURROUND:
    case BT_MINUS:
    case BT_FOCUS:
      DrawObjectFrame(b.object, b.frame, b.x, b.y);
      break;
    case BT_NAMEPLACE:
      DrawGlyphs(b.object, s.playerExists ? NameField(s.fileName).c_str() : "            ", b.x,
                 b.y, 0);
      break;
    case BT_MAXPATPLACE:
      DrawGlyphs(b.object, Number(s.orderCount, 3, s.playerExists).c_str(), b.x, b.y, 16);
      break;
    case BT_ACTPATPLACE:
      // Orders count from 0 in the player and from 1 on the display.
      DrawGlyphs(b.object, Number(s.order + 1, 3, s.playerExists && s.playing).c_str(), b.x, b.y,
                 16);
      break;
    case BT_TIMEMIN:
    case BT_TIMESEC:
    case BT_ACTCHPLACE:
    case BT_MAXCHPLACE: {
      int value = b.type == BT_TIMEMIN      ? s.minutes
                  : b.type == BT_TIMESEC    ? s.seconds
                  : b.type == BT_ACTCHPLACE ? s.activeChannels
                                            : s.maxChannels;
      DrawGlyphs(b.object, Number(value, 2, s.playing).c_str(), b.x, b.y, 16);
      break;
    }
    case BT_ROUNDSLIDER:
      // The handle moves between draws, so its old picture is wiped first.
      RestoreBackground(i);
      DrawKnob(b.object, b.x, b.y, slider(), b.w);
      break;
    case BT_TRACKBAR: {
      RestoreBackground(i);
      // Full value 65535 moves the handle by b.w pixels: with b.w 100, 32768 gives 50. The product
      // needs 64 bits.
      int64_t offset = b.w > 0 ? int64_t{slider()} * b.w / 65535 : 0;
      int64_t x = std::clamp<int64_t>(int64_t{b.x} + offset, INT32_MIN, INT32_MAX);
      DrawObjectFrame(b.object, b.frame, static_cast<int>(x), b.y);
      break;
    }
    default:
      break;  // BT_ONLYPLACE and unknown types draw nothing
  }
}

void DesignWindow::DrawObjectFrame(int object, int frame, int x, int y) {
  const DESOBJECT* o = Object(object);
  const Picture* p = PictureOf(object);
  if (o == nullptr || p == nullptr || !HasPicture(background_) || !Loaded()) return;
  // The frame's top-left in the picture, rows from the top.
  int64_t step = int64_t{o->step} * frame;
  int64_t left = (o->options & OO_XFRAMES) ? step : 0, top = (o->options & OO_XFRAMES) ? 0 : step;
  // Columns i and rows j of the frame that lie both in the picture and in the window.
  int64_t i0 = std::max<int64_t>({0, -left, -int64_t{x}});
  int64_t i1 = std::min<int64_t>({o->frameWidth, p->width - left, width_ - int64_t{x}});
  int64_t j0 = std::max<int64_t>({0, -top, -int64_t{y}});
  int64_t j1 = std::min<int64_t>({o->frameHeight, p->height - top, height_ - int64_t{y}});
  bool mask = (o->options & OO_USEMASK) != 0;
  for (int64_t j = j0; j < j1; ++j) {
    auto wy = static_cast<int>(y + j);
    for (int64_t i = i0; i < i1; ++i) {
      uint16_t pixel = p->At(left + i, top + j);
      auto wx = static_cast<int>(x + i);
      // Key pixels are filled with background rather than skipped, so that the frame drawn here
      // before does not show through.
      if (mask && IsKeyColour(pixel)) pixel = BackgroundPixel(wx, wy);
      BufferPixel(wx, wy) = pixel;
    }
  }
}

// Draws one glyph per character, moving right by the object's step, which is also the distance
// between frames in the picture.
void DesignWindow::DrawGlyphs(int object, const char* text, int x, int y, int base) {
  const DESOBJECT* o = Object(object);
  if (o == nullptr) return;
  int64_t at = x;
  for (const char* c = text; *c != 0; ++c) {
    auto ch = static_cast<int8_t>(*c);
    // Letters of both cases share a glyph: 'A' is 65 - 32 and 'a' is 97 - 64, both 33. With base
    // 16 the digit '0' gives 0. A result below the base wraps to a high frame number, drawn only
    // if the picture reaches that far.
    auto glyph = static_cast<uint8_t>(((ch > 96 ? ch - 64 : ch - 32) & 0x3F) - base);
    if (at >= INT32_MIN && at <= INT32_MAX) DrawObjectFrame(object, glyph, static_cast<int>(at), y);
    at += o->step;
  }
}

// Draws the picture turned about (cx, cy) at distance r. Value 0 points to the lower left, half to
// the top, and 65535 to the lower right, the same sweep that HitButton measures.
void DesignWindow::DrawKnob(int object, int cx, int cy, uint32_t value, int r) {
  const DESOBJECT* o = Object(object);
  const Picture* p = PictureOf(object);
  if (o == nullptr || p == nullptr || !Loaded()) return;
  // Whole degrees from -90 to 179: 32768 gives 135 - 90 = 45.
  double theta = (static_cast<double>((value * 270) >> 16) - 90) * kPi / 180;
  double sine = std::sin(theta), cosine = std::cos(theta);
  double offset = r * std::sin(225 * kPi / 180);  // sin 225 and cos 225 are equal
  int fw = std::min(o->frameWidth, p->width), fh = std::min(o->frameHeight, p->height);
  bool mask = (o->options & OO_USEMASK) != 0;
  for (int i = 0; i < fh; ++i)
    for (int j = 0; j < fw; ++j) {
      uint16_t pixel = p->At(j, i);
      // Skipping is enough here, because the caller has just restored the background.
      if (mask && IsKeyColour(pixel)) continue;
      double X = j + offset, Y = i + offset;
      double wx = std::trunc(cosine * X - sine * Y + cx),
             wy = std::trunc(sine * X + cosine * Y + cy);
      // Tested as doubles, before the casts, so that no value outside the range of int is
      // converted.
      if (!(wx >= 0 && wx < width_ && wy >= 0 && wy < height_)) continue;
      BufferPixel(static_cast<int>(wx), static_cast<int>(wy)) = pixel;
    }
}

void DesignWindow::RestoreBackground(int i) {
  ButtonBox r = ButtonRect(i);
  int left = std::max(r.left, 0), right = std::min(r.right, width_);
  int top = std::max(r.top, 0), bottom = std::min(r.bottom, height_);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) BufferPixel(x, y) = BackgroundPixel(x, y);
}
