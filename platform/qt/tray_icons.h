// The notification-area icons: the main icon (id 100) and the four control icons (101 Next,
// 102 Play/Open, 103 Previous, 104 Stop/Show), each with its tooltip, reporting its clicks.
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell_platform.h"

namespace zelko_qt {

class TrayIcons : public QObject {
 public:
  using ClickHandler = std::function<void(int id, TrayMouse mouse)>;
  explicit TrayIcons(ClickHandler onClick, QObject* parent = nullptr);
  ~TrayIcons() override;

  static bool Available();
  void Add(int id, const std::string& tooltip);
  void Remove(int id);
  bool Has(int id) const { return icons_.count(id) != 0; }
  QSystemTrayIcon* Icon(int id) const {
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : it->second.get();
  }

 private:
  ClickHandler onClick_;
  std::map<int, std::unique_ptr<QSystemTrayIcon>> icons_;
};

// The picture of a tray icon id (also the window's icon for id 100).
QIcon TrayPicture(int id);

}  // namespace zelko_qt
