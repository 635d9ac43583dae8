// The player's main window: frameless, shaped by the design's region, painted by one blit of the
// shell's window buffer, and forwarding mouse, key, focus and window-manager events to the shell.
#pragma once

#include <QWidget>
#include <span>
#include <vector>

#include "shell.h"

namespace zelko_qt {

class MainWindow : public QWidget {
 public:
  explicit MainWindow(Shell& shell);

  void SetShape(std::span<const ShapeRect> shape);
  void SetTopmost(bool topmost);
  void SetToolWindow(bool tool);
  void SetMinimizeAllowed(bool allowed);
  // Moves and sizes the window; moves caused here are not reported as the user's.
  void Place(int x, int y, int width, int height);
  // Has the shell draw what changed into the window buffer and asks for the part of the window
  // whose pixels differ from what was last asked for to be painted: at once, or at the next event.
  // Polls that change nothing thus cost no painting at all.
  void RefreshChanged(bool immediately);
  // Shows, minimises or hides the window; state changes made here are not reported as requests.
  void Show(WindowShow show);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // Window flags change only with the window hidden; it is shown again as it was.
  void ChangeFlag(Qt::WindowType flag, bool on);

  Shell& shell_;
  QPoint placedAt_;
  bool placing_ = false;
  bool showing_ = false;
  std::vector<uint16_t> shown_;  // the buffer as of the last paint request, rows bottom-up
  int shownWidth_ = 0, shownHeight_ = 0;
};

}  // namespace zelko_qt
