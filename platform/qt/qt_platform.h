// The desktop under the player's shell, on Qt 6 Widgets: the main window, its timer, dialogs,
// menus, tray icons, the other instances, priorities and the messages posted by the playback
// monitor thread. It carries out what the shell decides and forwards every event back to it.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

#include "qt/instance_link.h"
#include "qt/main_window.h"
#include "qt/tray_icons.h"
#include "shell.h"
#include "shell_platform.h"

namespace zelko_qt {

class QtPlatform : public QObject, public ShellPlatform {
 public:
  QtPlatform();
  ~QtPlatform() override;

  // The shell that receives the events; set before Shell::Start.
  void Attach(Shell* shell) { shell_ = shell; }
  MainWindow* Window() const { return window_.get(); }
  // The code given to Quit, or -1 while the loop was not asked to end.
  int QuitCode() const { return quitCode_; }

  MessageAnswer ShowMessage(const MessageBoxRequest& request) override;
  std::optional<OpenFileResult> OpenFileDialog(const OpenFileRequest& request) override;
  int ShowPopupMenu(const MenuModel& menu) override;

  bool CreateMainWindow(const std::string& title) override;
  void DestroyMainWindow() override;
  void SetWindowGeometry(int x, int y, int width, int height) override;
  bool GetWindowPosition(int* x, int* y) override;
  void SetWindowShape(std::span<const ShapeRect> shape) override;
  void Repaint(bool immediately) override;
  void RepaintRect(int x, int y, int width, int height, bool immediately) override;
  void ShowWindow(WindowShow show) override;
  void SetStackingOrder(StackingOrder order) override;
  void SetTaskbarPresence(TaskbarPresence presence) override;
  void SetMinimizeAllowed(bool allowed) override;
  bool StartSystemMove() override;
  bool GetCursorPosition(int* x, int* y) override;
  void StartTimer(int milliseconds) override;
  void StopTimer() override;

  bool TrayAvailable() override;
  void AddTrayIcon(int id, const std::string& tooltip) override;
  void RemoveTrayIcon(int id) override;

  std::vector<std::string> SurveyInstances() override;
  bool SendToInstance(const std::string& className, const InstanceMessage& message) override;
  bool Listen(const std::string& className) override;

  void SetProcessNiceness(int niceness) override;
  void SetThreadNiceness(long threadId, int niceness) override;

  void Post(PostedMessage message) override;
  void Quit(int exitCode) override;

 protected:
  void customEvent(QEvent* event) override;

 private:
  Shell* shell_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  QTimer timer_;
  TrayIcons tray_;
  InstanceServer server_;
  std::atomic<bool> paintPosted_{false};
  int quitCode_ = -1;
};

}  // namespace zelko_qt
