// qxplay play: real-time playback with a one-line live display and a few keys.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "commands.h"
#include "host.h"
#include "terminal.h"

namespace {

enum class Outcome { Ended, Quit };

std::string StatusLine(const Module& m, bool paused) {
  uint32_t order = 0, row = 0, minutes = 0, seconds = 0, ms = 0, percent = 0;
  m.player->GetPosition(&order, &row);
  m.player->GetTime(&minutes, &seconds, &ms);
  m.player->GetProgress(&percent);
  const uint16_t voices = m.player->GetActiveVoices();
  const uint32_t total = m.totalMs;
  char head[160];
  std::snprintf(head, sizeof head, "%s ord %03u/%03u row %03u  %u:%02u/%u:%02u  voices %2u  ",
                paused ? "||" : "> ", order, m.info.orders, row, minutes, seconds, total / 60000,
                total / 1000 % 60, voices);
  const std::string title = m.info.title != nullptr ? m.info.title : "(untitled)";
  constexpr int kBar = 20;
  const int filled = static_cast<int>(percent > 100 ? kBar : percent * kBar / 100);
  std::string bar(kBar + 2, '.');
  bar.front() = '[';
  bar.back() = ']';
  bar.replace(1, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  std::string line = title + "  " + head + bar;
  const size_t width = static_cast<size_t>(TerminalWidth()) - 1;
  if (line.size() > width) {  // the title gives way first
    const size_t tail = line.size() - title.size();
    line = tail + 4 < width ? title.substr(0, width - tail - 3) + "..." + line.substr(title.size())
                            : line.substr(0, width);
  }
  return line;
}

Outcome PlayOne(const Module& m, RawTerminal& keys, bool repeat) {
  m.player->SetOptions(3, repeat ? 0x80000000u : 0);
  m.player->Play();
  const bool live = isatty(STDOUT_FILENO);
  bool paused = false;
  for (;;) {
    for (int key; (key = keys.ReadKey()) >= 0;) {
      uint32_t order = 0, row = 0;
      switch (key) {
        case ' ':
          paused = !paused;
          m.player->Pause(paused ? 1 : 0);
          break;
        case 'n':
        case 'p':
          m.player->GetPosition(&order, &row);
          m.player->SetOrder(static_cast<int32_t>(order) + (key == 'n' ? 1 : -1));
          break;
        case 'q':
        case 'Q':
          m.player->Stop();
          return Outcome::Quit;
        default:
          break;
      }
    }
    uint32_t percent = 0;
    m.player->GetProgress(&percent);
    if (live) {
      std::printf("\r%s\033[K", StatusLine(m, paused).c_str());
      std::fflush(stdout);
    }
    if (percent >= 100 && !repeat) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  m.player->Stop();
  return Outcome::Ended;
}

}  // namespace

int RunPlay(const Args& args) {
  bool repeat = false;
  Args files;
  for (const std::string& a : args) {
    if (a == "--repeat")
      repeat = true;
    else if (a.size() > 1 && a[0] == '-')
      return UsageError("unknown option '" + a + "' for play");
    else
      files.push_back(a);
  }
  if (files.empty()) return UsageError("play needs at least one FILE");

  cQXEngine* engine = qxCreateEngine();
  if (engine == nullptr) {
    ReportLoadFailure(files.front(), QX_ERR_NO_MEMORY);
    return 1;
  }
  RawTerminal keys;
  int status = 0;
  for (const std::string& path : files) {
    Module m;
    if (int r = OpenModule(*engine, path, kDefaultDeviceOptions, m); r != 0) {
      ReportLoadFailure(path, r);
      status = 1;
      continue;
    }
    std::printf("%s\n", path.c_str());
    const Outcome outcome = PlayOne(m, keys, repeat);
    if (isatty(STDOUT_FILENO)) std::printf("\n");
    CloseModule(m);
    if (outcome == Outcome::Quit) break;
  }
  engine->Destroy();
  return status;
}
