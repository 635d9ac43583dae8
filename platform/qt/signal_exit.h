// SIGTERM, SIGINT and SIGHUP end the player as its exit command does, so that the settings are
// saved when the session ends. The handler only writes a byte to a pipe; the main thread reads it
// and runs the exit there.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zelko_qt {

class SignalExit : public QObject {
 public:
  // Installs the handlers; onExit runs on the thread that owns the object, once per signal.
  explicit SignalExit(std::function<void(int signal)> onExit, QObject* parent = nullptr);
  ~SignalExit() override;  // restores the default actions

 private:
  std::function<void(int)> onExit_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zelko_qt
