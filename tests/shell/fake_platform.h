// A desktop for the shell's tests: answers dialogs and message boxes from scripted answers and
// records every window, tray and instance call. Posted messages wait in a queue until Pump()
// hands them to the shell, as an event loop would.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell.h"
#include "shell_platform.h"

// Plays the desktop's side of ShellPlatform without any real window. Overrides either store their
// arguments in public fields or answer from fields the test filled in, so a test scripts the
// fields, drives the shell, then reads the records. Direct calls take effect at once, while posted
// messages cross a mutex-guarded queue and reach the shell on whichever thread calls Pump(). The
// shell pointer is borrowed and has to be set before Pump() has a message to deliver.
class FakePlatform : public ShellPlatform {
 public:
  MessageAnswer ShowMessage(const MessageBoxRequest& request) override {
    messages.push_back(request);
    // With the script used up, a Yes/No question is declined and other boxes get OK, so an
    // unexpected box shows up in the records instead of blocking the test.
    if (answers.empty())
      return request.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo : MessageAnswer::kOk;
    MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<OpenFileResult> OpenFileDialog(const OpenFileRequest& request) override {
    openRequests.push_back(request);
    return openAnswer;
  }
  int ShowPopupMenu(const MenuModel& menu) override {
    menus.push_back(menu);
    return menuAnswer;
  }

  bool CreateMainWindow(const std::string& title) override {
    windowTitle = title;
    windowExists = true;
    return createWindowSucceeds;
  }
  void DestroyMainWindow() override { windowExists = false; }
  void SetWindowGeometry(int x, int y, int width, int height) override {
    left = x;
    top = y;
    this->width = width;
    this->height = height;
  }
  // Reports the last geometry the shell set, as if nobody had dragged the window since.
  bool GetWindowPosition(int* x, int* y) override {
    *x = left;
    *y = top;
    return true;
  }
  void SetWindowShape(std::span<const ShapeRect> rects) override {
    shape.assign(rects.begin(), rects.end());
  }
  void Repaint(bool immediately) override {
    ++repaints;
    // An immediate repaint re-enters the shell before this call returns. The pointer is still null
    // while the Shell is being constructed, and a repaint is then only counted.
    if (immediately && shell != nullptr) shell->Paint();
  }
  // The rectangle is dropped, so a partial repaint counts the same as a full one.
  void RepaintRect(int, int, int, int, bool immediately) override { Repaint(immediately); }
  void ShowWindow(WindowShow show) override { shows.push_back(show); }
  void SetStackingOrder(StackingOrder order) override { stacking = order; }
  void SetTaskbarPresence(TaskbarPresence presence) override { taskbar = presence; }
  void SetMinimizeAllowed(bool allowed) override { minimizeAllowed = allowed; }
  bool StartSystemMove() override {
    ++systemMoves;
    return systemMoveWorks;
  }
  bool GetCursorPosition(int* x, int* y) override {
    *x = cursorX;
    *y = cursorY;
    return true;
  }
  void StartTimer(int milliseconds) override { timerPeriod = milliseconds; }
  // A period of 0 stands for a stopped timer.
  void StopTimer() override { timerPeriod = 0; }

  bool TrayAvailable() override { return trayAvailable; }
  void AddTrayIcon(int id, const std::string& tooltip) override {
    // The map holds the icons present now, and adding an id again replaces its tooltip. trayAdds
    // keeps the order of additions even after a removal.
    trayIcons[id] = tooltip;
    trayAdds.push_back(id);
  }
  void RemoveTrayIcon(int id) override { trayIcons.erase(id); }

  std::vector<std::string> SurveyInstances() override { return survey; }
  bool SendToInstance(const std::string& className, const InstanceMessage& message) override {
    // Recorded before the scripted result is returned, so an attempt that fails to arrive is
    // visible too.
    sent.push_back({className, message});
    return sendsArrive;
  }
  bool Listen(const std::string& className) override {
    if (numberTakenMeanwhile) {  // another copy listens under the name first
      // The rival's name joins the survey, so a shell that surveys again after this failure finds
      // an instance to hand its file to. listening stays empty, because this copy never got the
      // name.
      survey.push_back(className);
      return false;
    }
    listening = className;
    return listenSucceeds;
  }

  void SetProcessNiceness(int niceness) override { processNiceness = niceness; }
  void SetThreadNiceness(long threadId, int niceness) override {
    threadNiceness[threadId] = niceness;
  }

  void Post(PostedMessage message) override {
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(message);
  }
  void Quit(int exitCode) override { quitCode = exitCode; }

  // Hands the posted messages to the shell; returns how many.
  int Pump() {
    std::deque<PostedMessage> now;
    {
      std::lock_guard<std::mutex> lock(postedMutex);
      // Swapping under the lock and delivering after its release lets OnPosted() call Post()
      // without deadlocking on the non-recursive mutex. Messages posted during delivery wait for
      // the next Pump(), so a message that reposts itself cannot loop here forever.
      now.swap(posted);
    }
    for (PostedMessage message : now) shell->OnPosted(message);
    return static_cast<int>(now.size());
  }

  Shell* shell = nullptr;

  // Scripted answers.
  std::deque<MessageAnswer> answers;
  std::optional<OpenFileResult> openAnswer;
  int menuAnswer = 0;
  bool createWindowSucceeds = true;
  bool listenSucceeds = true;
  bool numberTakenMeanwhile = false;
  bool sendsArrive = true;
  bool systemMoveWorks = false;
  bool trayAvailable = true;
  std::vector<std::string> survey;
  int cursorX = -1000, cursorY = -1000;  // far from the window unless a test moves it

  // What happened.
  std::vector<MessageBoxRequest> messages;
  std::vector<OpenFileRequest> openRequests;
  std::vector<MenuModel> menus;
  std::string windowTitle;
  bool windowExists = false;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<ShapeRect> shape;
  int repaints = 0;
  std::vector<WindowShow> shows;
  StackingOrder stacking = StackingOrder::kNormal;
  TaskbarPresence taskbar = TaskbarPresence::kTaskbar;
  bool minimizeAllowed = true;
  int systemMoves = 0;
  int timerPeriod = 0;
  std::map<int, std::string> trayIcons;
  std::vector<int> trayAdds;
  std::vector<std::pair<std::string, InstanceMessage>> sent;
  std::string listening;
  // Empty until the shell sets it, which tells "never set" apart from a niceness of 0. quitCode
  // works the same way.
  std::optional<int> processNiceness;
  std::map<long, int> threadNiceness;
  std::optional<int> quitCode;

 private:
  // Guards only the queue below; the public records have no lock.
  std::mutex postedMutex;
  std::deque<PostedMessage> posted;
};
