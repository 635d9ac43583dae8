#pragma once
// Answers a dialog or popup menu of the program under test from the test's side of the event loop.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Runs answer on the popup or modal dialog of type Widget once it shows, and again while that same
// widget stays up: on a busy machine a dialog can show before it takes an answer (a file dialog
// whose folder is still being read keeps its selection empty), and a test must not wait for ever.
template <typename Widget>
void WhenShown(std::function<void(Widget*)> answer) {
  struct Poll {
    std::function<void(Widget*)> answer;
    QPointer<QWidget> answered;
    int tries = 0;
  };
  auto poll = std::make_shared<Poll>(Poll{std::move(answer), nullptr, 0});
  auto step = std::make_shared<std::function<void()>>();
  *step = [poll, step] {
    QWidget* shown = QApplication::activePopupWidget();
    if (shown == nullptr) shown = QApplication::activeModalWidget();
    auto* widget = qobject_cast<Widget*>(shown);
    if (poll->tries > 0 && (poll->answered.isNull() || widget != poll->answered)) return;  // done
    if (widget != nullptr && poll->tries < 20) {
      ++poll->tries;
      poll->answered = widget;
      poll->answer(widget);
      QTimer::singleShot(250, *step);  // still up then: answer again
      return;
    }
    if (poll->tries == 0) QTimer::singleShot(20, *step);
  };
  QTimer::singleShot(20, *step);
}
