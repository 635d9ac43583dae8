/*
 * Turns SIGTERM, SIGINT and SIGHUP into a plain callback: the handler writes the signal number to
 * a pipe, and a Qt notifier on the read end calls onExit from the event loop.
 */
#include "qt/signal_exit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace zelko_qt {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// At file scope because a signal handler receives no object pointer; -1 marks a closed end.
int pipeFds[2] = {-1, -1};

void OnSignal(int signal) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

SignalExit::SignalExit(std::function<void(int)> onExit, QObject* parent)
    : QObject(parent), onExit_(std::move(onExit)) {
  // Non-blocking on both ends: a full pipe cannot stall the handler, and the read loop below stops
  // once the pipe is drained. If no pipe can be made, no handler is installed.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte;
    while (::read(pipeFds[0], &byte, 1) == 1) onExit_(byte);
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

SignalExit::~SignalExit() {
  // The default actions return before the pipe closes, so that a late signal does not write to a
  // closed descriptor.
  for (int s : kSignals) ::signal(s, SIG_DFL);
  notifier_.reset();
  for (int& fd : pipeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace zelko_qt
