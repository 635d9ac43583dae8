// Helpers of the setup tests on Qt: acting on a window once it shows, while a modal call runs.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "player/player_session.h"
#include "registry/registry.h"

// A player world whose settings store is this world's own: the store this process opened before
// is closed, so that the next use opens the one of the new folder.
struct SetupWorld : PlayerWorld {
  explicit SetupWorld(const std::string& name) : PlayerWorld(name) { registry::CloseStore(); }
  ~SetupWorld() { registry::CloseStore(); }
};

// Runs act on the first visible top-level widget with that object name (or, for an empty name, on
// the active popup menu) once it shows; the modal call under test returns afterwards.
inline void WhenShown(const QString& name, std::function<void(QWidget*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [name, act, poll] {
    QWidget* found = nullptr;
    if (name.isEmpty()) {
      found = QApplication::activePopupWidget();
    } else {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) found = w;
    }
    if (found != nullptr) {
      act(found);
      return;
    }
    QTimer::singleShot(20, *poll);
  };
  QTimer::singleShot(20, *poll);
}

// A fresh copy of the default design's source folder in the world, without its compiled design.
inline std::string CopyOfDefaultSource(const PlayerWorld& world, const std::string& name) {
  std::string dir = world.root + "/" + name;
  std::filesystem::create_directories(dir);
  for (const auto& entry : std::filesystem::directory_iterator(ZELKO_DESIGN_SOURCE_DIR)) {
    if (entry.path().extension() == ".des") continue;
    std::filesystem::copy(entry.path(), dir + "/" + entry.path().filename().string());
  }
  return dir;
}
