/*
 * Maps the shell's platform calls onto one main window, one timer, the tray icons and the instance
 * server. Events return to the shell by three routes: callbacks given to the tray and the server,
 * the timer's timeout, and posted events that customEvent delivers on this object's thread.
 * CreateMainWindow fails until a shell is attached, and events that arrive before then are
 * dropped. The window exists only between CreateMainWindow and DestroyMainWindow, so the window
 * calls test for it first.
 */
#include "qt/qt_platform.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include "qt/dialogs.h"
#include "qt/priorities.h"

namespace zelko_qt {
namespace {

const QEvent::Type kPaintEvent = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kEndOfModuleEvent = static_cast<QEvent::Type>(QEvent::User + 2);

// The instance number in "ZelkoWindowClass(N)", or -1.
int InstanceNumber(const std::string& className) {
  // Compares against the generated names instead of parsing digits, so a name counts only when
  // InstanceClassName would produce it exactly. SendToInstance and Listen turn the -1 into false.
  for (int n = 0; n < kInstanceCount; ++n)
    if (className == InstanceClassName(n)) return n;
  return -1;
}

}  // namespace

// The callbacks test shell_ when they run, not now: it is still null during construction and is
// set later through Attach.
QtPlatform::QtPlatform()
    : tray_([this](int id, TrayMouse mouse) {
        if (shell_) shell_->OnTray(id, mouse);
      }),
      server_([this](char kind, const std::string& payload) {
        if (shell_) shell_->OnReceived(kind, payload);
      }) {
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (shell_) shell_->OnTimer();
  });
}

QtPlatform::~QtPlatform() = default;

MessageAnswer QtPlatform::ShowMessage(const MessageBoxRequest& request) {
  // A missing or hidden main window is not used as the parent; the box is then shown without one.
  return ShowMessageBox(window_ && window_->isVisible() ? window_.get() : nullptr, request);
}

std::optional<OpenFileResult> QtPlatform::OpenFileDialog(const OpenFileRequest& request) {
  return ShowOpenFileDialog(window_.get(), request);
}

int QtPlatform::ShowPopupMenu(const MenuModel& menu) {
  return ShowMenu(window_.get(), menu);
}

bool QtPlatform::CreateMainWindow(const std::string& title) {
  if (shell_ == nullptr) return false;
  window_ = std::make_unique<MainWindow>(*shell_);
  window_->setWindowTitle(QString::fromStdString(title));
  window_->setWindowIcon(TrayPicture(100));
  return true;
}

void QtPlatform::DestroyMainWindow() {
  // Stopping the timer first ends the ticks to the shell. The reset leaves window_ null, which is
  // what the other window methods check.
  timer_.stop();
  window_.reset();
}

void QtPlatform::SetWindowGeometry(int x, int y, int width, int height) {
  if (window_) window_->Place(x, y, width, height);
}

bool QtPlatform::GetWindowPosition(int* x, int* y) {
  // On false, x and y are left untouched, so the caller must check the result before using them.
  if (!window_) return false;
  *x = window_->x();
  *y = window_->y();
  return true;
}

void QtPlatform::SetWindowShape(std::span<const ShapeRect> shape) {
  if (window_) window_->SetShape(shape);
}

void QtPlatform::Repaint(bool immediately) {
  if (window_) window_->RefreshChanged(immediately);
}

void QtPlatform::RepaintRect(int, int, int, int, bool immediately) {
  // The rectangle is where the shell drew; what changed there is found by comparing pixels.
  if (window_) window_->RefreshChanged(immediately);
}

void QtPlatform::ShowWindow(WindowShow show) {
  if (window_) window_->Show(show);
}

void QtPlatform::SetStackingOrder(StackingOrder order) {
  if (!window_) return;
  // Any order but kTopmost clears the topmost state, so kRaise first drops it and then lifts the
  // window once.
  window_->SetTopmost(order == StackingOrder::kTopmost);
  if (order == StackingOrder::kRaise) window_->raise();
}

void QtPlatform::SetTaskbarPresence(TaskbarPresence presence) {
  if (window_) window_->SetToolWindow(presence == TaskbarPresence::kTool);
}

void QtPlatform::SetMinimizeAllowed(bool allowed) {
  if (window_) window_->SetMinimizeAllowed(allowed);
}

bool QtPlatform::StartSystemMove() {
  // windowHandle is null until the native window has been created, and startSystemMove itself
  // returns false where the desktop cannot do it.
  QWindow* handle = window_ ? window_->windowHandle() : nullptr;
  return handle != nullptr && handle->startSystemMove();
}

bool QtPlatform::GetCursorPosition(int* x, int* y) {
  const QPoint at = QCursor::pos();
  *x = at.x();
  *y = at.y();
  return true;
}

void QtPlatform::StartTimer(int milliseconds) {
  timer_.start(milliseconds);
}

void QtPlatform::StopTimer() {
  timer_.stop();
}

bool QtPlatform::TrayAvailable() {
  return TrayIcons::Available();
}

void QtPlatform::AddTrayIcon(int id, const std::string& tooltip) {
  if (TrayIcons::Available()) tray_.Add(id, tooltip);
}

void QtPlatform::RemoveTrayIcon(int id) {
  tray_.Remove(id);
}

std::vector<std::string> QtPlatform::SurveyInstances() {
  std::vector<std::string> names;
  // Bit n stands for instance n: a mask of 5 yields the names of instances 0 and 2. The namespace
  // prefix is required, since the bare name would find this method and recurse.
  const uint32_t used = zelko_qt::SurveyInstances();
  for (int n = 0; n < kInstanceCount; ++n)
    if (used & (1u << n)) names.push_back(InstanceClassName(n));
  return names;
}

bool QtPlatform::SendToInstance(const std::string& className, const InstanceMessage& message) {
  const int number = InstanceNumber(className);
  if (number < 0) return false;
  return zelko_qt::SendToInstance(number, message.kind,
                                  message.kind == kOpenFileMessage ? message.path : std::string());
}

bool QtPlatform::Listen(const std::string& className) {
  const int number = InstanceNumber(className);
  return number >= 0 && server_.Listen(number);
}

void QtPlatform::SetProcessNiceness(int niceness) {
  zelko_qt::SetProcessNiceness(niceness);
}

void QtPlatform::SetThreadNiceness(long threadId, int niceness) {
  zelko_qt::SetThreadNiceness(threadId, niceness);
}

// May be called from another thread: postEvent is thread-safe and takes ownership of the event.
// The atomic exchange lets just one of several racing callers queue the paint.
void QtPlatform::Post(PostedMessage message) {
  if (message == PostedMessage::kPaint) {
    // One paint waiting is enough: it paints whatever changed by the time it runs.
    if (paintPosted_.exchange(true)) return;
    QCoreApplication::postEvent(this, new QEvent(kPaintEvent));
    return;
  }
  // End-of-module messages are not merged; each call queues its own event.
  QCoreApplication::postEvent(this, new QEvent(kEndOfModuleEvent));
}

void QtPlatform::customEvent(QEvent* event) {
  if (shell_ == nullptr) return;
  if (event->type() == kPaintEvent) {
    // Cleared before the shell paints, so a change posted during painting queues another paint.
    // Clearing it afterwards would lose that request.
    paintPosted_ = false;
    shell_->OnPosted(PostedMessage::kPaint);
  } else if (event->type() == kEndOfModuleEvent) {
    shell_->OnPosted(PostedMessage::kEndOfModule);
  }
}

void QtPlatform::Quit(int exitCode) {
  // Recorded for QuitCode. exit only asks the event loop to return, so this method still returns
  // to its caller.
  quitCode_ = exitCode;
  server_.Close();
  QCoreApplication::exit(exitCode);
}

}  // namespace zelko_qt
