/*
 * Lets a window take dropped files and passes their paths to the shell. An event filter claims
 * drags that carry at least one local file and leaves others to the window's normal handling.
 */
#include "qt/file_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "shell.h"

namespace zelko_qt {
namespace {

std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  // Remote links in a mixed drop are skipped; the local files keep their order.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return paths;
}

class DropFilter : public QObject {
 public:
  DropFilter(QWidget* window, Shell& shell) : QObject(window), shell_(shell) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).empty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths = LocalFiles(drop->mimeData());
        if (paths.empty()) return false;
        drop->acceptProposedAction();
        // Played after the drop has ended: loading may show a message, which must not run
        // inside the drag.
        QTimer::singleShot(0, this, [this, paths] { shell_.OnDropFiles(paths); });
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  Shell& shell_;
};

}  // namespace

void AcceptFileDrops(QWidget* window, Shell& shell) {
  window->setAcceptDrops(true);
  // The window owns the filter as its parent. A queued drop is cancelled if the filter dies first,
  // but the shell is held by reference and must outlive it.
  window->installEventFilter(new DropFilter(window, shell));
}

}  // namespace zelko_qt
