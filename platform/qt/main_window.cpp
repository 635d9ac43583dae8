/*
 * Carries the shell's picture to a Qt window and the window's events back to the shell.
 * RefreshChanged has the shell paint, compares its buffer with the copy kept in shown_ and
 * requests the rectangle that differs; paintEvent then draws from the shell's buffer, not from
 * that copy. Mouse, key and focus events are translated and passed straight on. Place and Show
 * raise placing_ and showing_ while they run, so that moveEvent and changeEvent can tell the
 * program's own changes from those made outside.
 */
#include "qt/main_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <algorithm>

#include "qt/key_code.h"

namespace zelko_qt {
namespace {

// Other buttons give nullopt, and the mouse handlers then drop the event.
std::optional<MouseButton> ShellButton(Qt::MouseButton button) {
  if (button == Qt::LeftButton) return MouseButton::kLeft;
  if (button == Qt::RightButton) return MouseButton::kRight;
  return std::nullopt;
}

QPoint At(const QMouseEvent* event) {
  return event->position().toPoint();
}

}  // namespace

MainWindow::MainWindow(Shell& shell)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint),
      shell_(shell) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void MainWindow::SetShape(std::span<const ShapeRect> shape) {
  // No rectangles means no shape: the mask goes and the full rectangle shows.
  if (shape.empty()) {
    clearMask();
    return;
  }
  QRegion region;
  for (const ShapeRect& r : shape) region += QRect(r.x, r.y, r.width, r.height);
  setMask(region);
}

void MainWindow::ChangeFlag(Qt::WindowType flag, bool on) {
  // Setting a flag hides the window, so a call that changes nothing returns here and spares a hide
  // and show.
  if (windowFlags().testFlag(flag) == on) return;
  const bool visible = isVisible();
  // Read before the flag changes, because the hidden window gets this state back just before it is
  // shown again.
  const Qt::WindowStates states = windowState();
  setWindowFlag(flag, on);  // hides the window
  if (visible) {
    setWindowState(states);
    show();
  }
}

void MainWindow::SetTopmost(bool topmost) {
  ChangeFlag(Qt::WindowStaysOnTopHint, topmost);
}

void MainWindow::SetToolWindow(bool tool) {
  // Qt::Tool is Qt::Window plus a bit: clearing that bit leaves a normal window.
  ChangeFlag(Qt::Tool, tool);
  // The value Qt::Tool contains the Qt::Window bit, so clearing it can take that bit too; this
  // makes sure the bit is set.
  if (!tool) ChangeFlag(Qt::Window, true);
}

void MainWindow::SetMinimizeAllowed(bool allowed) {
  ChangeFlag(Qt::WindowMinimizeButtonHint, allowed);
}

void MainWindow::Place(int x, int y, int width, int height) {
  placing_ = true;
  // Also covers a move event that arrives after placing_ is cleared: one for this same spot is not
  // reported.
  placedAt_ = QPoint(x, y);
  setFixedSize(width, height);
  move(x, y);
  placing_ = false;
}

void MainWindow::Show(WindowShow show) {
  showing_ = true;
  switch (show) {
    case WindowShow::kNormal:
      showNormal();
      raise();
      activateWindow();
      break;
    case WindowShow::kMinimized:
      showMinimized();
      break;
    case WindowShow::kHidden:
      hide();
      break;
  }
  showing_ = false;
}

void MainWindow::RefreshChanged(bool immediately) {
  if (!shell_.Paint()) return;
  const ShellWindowBuffer b = shell_.WindowBuffer();
  if (b.pixels == nullptr || b.width <= 0 || b.height <= 0) return;
  QRect changed;
  if (b.width != shownWidth_ || b.height != shownHeight_) {
    shownWidth_ = b.width;
    shownHeight_ = b.height;
    // The copy restarts at zero, but the whole window is requested as well, so pixels that really
    // are zero get painted too.
    shown_.assign(static_cast<size_t>(b.width) * b.height, 0);
    changed = rect();
  }
  for (int row = 0; row < b.height; ++row) {
    const uint16_t* now = b.pixels + static_cast<size_t>(row) * b.stride;
    uint16_t* was = shown_.data() + static_cast<size_t>(row) * b.width;
    if (std::equal(now, now + b.width, was)) continue;
    // The row is known to differ, so both scans stop inside it. Differences at columns 3 and 7
    // give a strip from 3 to 7, 5 pixels wide; in a buffer 100 rows high, row 0 lands at y 99.
    int left = 0, right = b.width - 1;
    while (now[left] == was[left]) ++left;
    while (now[right] == was[right]) --right;
    std::copy(now + left, now + right + 1, was + left);
    changed |= QRect(left, b.height - 1 - row, right - left + 1, 1);  // rows run bottom-up
  }
  if (changed.isEmpty()) return;
  if (immediately)
    repaint(changed);
  else
    update(changed);
}

void MainWindow::paintEvent(QPaintEvent*) {
  if (!shell_.Paint()) return;
  const ShellWindowBuffer buffer = shell_.WindowBuffer();
  if (buffer.pixels == nullptr || buffer.width <= 0 || buffer.height <= 0) return;
  // The buffer's rows run bottom-up: drawn through a vertical flip, without a copy.
  const QImage image(reinterpret_cast<const uchar*>(buffer.pixels), buffer.width, buffer.height,
                     static_cast<qsizetype>(buffer.stride) * 2, QImage::Format_RGB555);
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.translate(0, buffer.height);
  painter.scale(1, -1);
  painter.drawImage(0, 0, image);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (auto button = ShellButton(event->button()))
    shell_.OnButtonDown(*button, At(event).x(), At(event).y(), false);
}

// Qt sends this in place of the second press, so it must count as a button press too, marked by
// the last argument.
void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (auto button = ShellButton(event->button()))
    shell_.OnButtonDown(*button, At(event).x(), At(event).y(), true);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (auto button = ShellButton(event->button()))
    shell_.OnButtonUp(*button, At(event).x(), At(event).y());
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  shell_.OnMouseMove(At(event).x(), At(event).y());
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  const TypedKey key = KeyFromEvent(*event);
  if (key.character == 0) return;
  shell_.OnKey(key.character, (key.alt ? kKeyAlt : 0u) | (key.ctrl ? kKeyCtrl : 0u));
}

void MainWindow::focusInEvent(QFocusEvent*) {
  shell_.OnFocusChanged(true, isActiveWindow());
}

void MainWindow::focusOutEvent(QFocusEvent*) {
  shell_.OnFocusChanged(false, isActiveWindow());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close: the shell's exit decides; the window stays until it is destroyed.
  event->ignore();
  shell_.OnCloseRequest();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !showing_) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Only entering or leaving the minimized state is passed on; other state changes, such as
    // maximizing, match neither test.
    const bool was = change->oldState() & Qt::WindowMinimized;
    const bool is = windowState() & Qt::WindowMinimized;
    if (!was && is) shell_.OnMinimizeRequest();
    if (was && !is) shell_.OnRestoreRequest();
  }
  QWidget::changeEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
  // placedAt_ holds the last position set or reported, so repeated events for one spot reach the
  // shell once.
  if (!placing_ && event->pos() != placedAt_) {
    placedAt_ = event->pos();
    shell_.OnWindowMoved(event->pos().x(), event->pos().y());
  }
}

}  // namespace zelko_qt
