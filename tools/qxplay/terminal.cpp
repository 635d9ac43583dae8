#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace {

struct termios saved;
volatile sig_atomic_t savedValid = 0;

void Restore() {
  if (savedValid) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void OnSignal(int signal) {
  Restore();
  const char newline = '\n';
  (void)!write(STDOUT_FILENO, &newline, 1);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

RawTerminal::RawTerminal() {
  if (!isatty(STDIN_FILENO)) {
    piped_ = true;  // keys from a pipe or file, as a script sends them
    return;
  }
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  savedValid = 1;
  std::atexit(Restore);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, OnSignal);
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C still interrupts
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  Restore();
}

int RawTerminal::ReadKey() {
  if (piped_) {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    if (poll(&p, 1, 0) <= 0) return -1;  // nothing waiting: never block the display
    unsigned char c = 0;
    if (read(STDIN_FILENO, &c, 1) == 1) return c;
    piped_ = false;  // end of input (or none at all)
    return -1;
  }
  if (!active_) return -1;
  unsigned char c = 0;
  return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

int TerminalWidth() {
  struct winsize w {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
  return 80;
}
