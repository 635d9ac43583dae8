// The terminal for qxplay play: keys without line buffering or echo, restored on every way out.
#pragma once

class RawTerminal {
 public:
  // Switches standard input to raw keys when it is a terminal; restores it on destruction, at exit
  // and on SIGINT, SIGTERM or SIGHUP. Any other standard input is read as keys as it arrives.
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  bool Active() const { return active_; }
  // The next key pressed, or -1 when none is waiting.
  int ReadKey();

 private:
  bool active_ = false;  // a terminal in raw mode
  bool piped_ = false;   // a pipe or file not yet at its end
};

// Columns of the terminal on standard output (80 when unknown).
int TerminalWidth();
