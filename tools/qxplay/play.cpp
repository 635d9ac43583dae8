// qxplay play: real-time playback with a one-line live display and a few keys.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "commands.h"
#include "host.h"
#include "terminal.h"

namespace {

// Tells the file loop in RunPlay whether to go on to the next module or to stop.
enum class Outcome { Ended, Quit };

std::string StatusLine(const Module& m, bool paused) {
  uint32_t order = 0, row = 0, minutes = 0, seconds = 0, ms = 0, percent = 0;
  m.player->GetPosition(&order, &row);
  m.player->GetTime(&minutes, &seconds, &ms);
  m.player->GetProgress(&percent);
  const uint16_t voices = m.player->GetActiveVoices();
  const uint32_t total = m.totalMs;
  char head[160];
  // The total is split from milliseconds: 125000 gives 125000 / 60000 = 2 minutes and 125000 /
  // 1000 % 60 = 5 seconds, shown as 2:05.
  std::snprintf(head, sizeof head, "%s ord %03u/%03u row %03u  %u:%02u/%u:%02u  voices %2u  ",
                paused ? "||" : "> ", order, m.info.orders, row, minutes, seconds, total / 60000,
                total / 1000 % 60, voices);
  const std::string title = m.info.title != nullptr ? m.info.title : "(untitled)";
  constexpr int kBar = 20;
  // 45 percent fills 45 * 20 / 100 = 9 cells. Values above 100 are held at 20, so the replace
  // below stays between the brackets.
  const int filled = static_cast<int>(percent > 100 ? kBar : percent * kBar / 100);
  std::string bar(kBar + 2, '.');
  bar.front() = '[';
  bar.back() = ']';
  bar.replace(1, static_cast<size_t>(filled), static_cast<size_t>(filled), '#');
  std::string line = title + "  " + head + bar;
  // One column stays free so that the line does not wrap: a carriage return goes back only to the
  // start of the current row.
  const size_t width = static_cast<size_t>(TerminalWidth()) - 1;
  if (line.size() > width) {  // the title gives way first
    // The tail is everything after the title. With width 79, a tail of 70 and a 20-character
    // title, 74 < 79 holds, so the title keeps 79 - 70 - 3 = 6 characters and "..." brings the
    // line to 79. When the tail leaves no such room, the whole line is cut at the right instead.
    const size_t tail = line.size() - title.size();
    line = tail + 4 < width ? title.substr(0, width - tail - 3) + "..." + line.substr(title.size())
                            : line.substr(0, width);
  }
  return line;
}

// Plays one module; the key f starts the sound effect in table entry `effect` (0: none), which is
// freed before the device closes.
Outcome PlayOne(const Module& m, RawTerminal& keys, bool repeat, uint32_t effect) {
  // The cast is unchecked, so the module's player must really be a cPlrMod; RunPlay relies on the
  // same when it loads the effect.
  auto* player = static_cast<cPlrMod*>(m.player);
  m.player->SetOptions(3, repeat ? 0x80000000u : 0);
  m.player->Play();
  // Redirected output gets no status line or escape codes, but the keys and the end test work all
  // the same.
  const bool live = isatty(STDOUT_FILENO);
  bool paused = false;
  Outcome outcome = Outcome::Ended;
  bool done = false;
  for (;;) {
    // Handles every waiting key before the next redraw. Testing done first means that nothing more
    // is read after a quit key.
    for (int key; !done && (key = keys.ReadKey()) >= 0;) {
      uint32_t order = 0, row = 0;
      switch (key) {
        case ' ':
          paused = !paused;
          m.player->Pause(paused ? 1 : 0);
          break;
        case 'n':
        case 'p':
          m.player->GetPosition(&order, &row);
          // The order is made signed before the step is added, so that 'p' subtracts one from an
          // ordinary signed number.
          m.player->SetOrder(static_cast<int32_t>(order) + (key == 'n' ? 1 : -1));
          break;
        case 'f':
        case 'F':
          if (effect != 0) player->FXPlay(effect, 0);
          break;
        case 'q':
        case 'Q':
          outcome = Outcome::Quit;
          done = true;
          break;
        default:
          break;
      }
    }
    if (done) break;
    uint32_t percent = 0;
    m.player->GetProgress(&percent);
    if (live) {
      // The carriage return redraws in place, and \033[K erases what a longer earlier line left
      // behind. No newline is sent, hence the explicit flush.
      std::printf("\r%s\033[K", StatusLine(m, paused).c_str());
      std::fflush(stdout);
    }
    // With repeat on, reaching 100 percent does not end the loop; only q does.
    if (percent >= 100 && !repeat) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Both ways out of the loop come through here, so an effect loaded by RunPlay is freed once.
  if (effect != 0) player->FXFree(effect);
  m.player->Stop();
  return outcome;
}

}  // namespace

int RunPlay(const Args& args) {
  bool repeat = false;
  bool echo = false;
  REVERBVALUES echoRecord{};
  std::string effectPath;
  Args files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--repeat") {
      repeat = true;
    } else if (a == "--echo") {
      EchoOption parsed;
      std::string error;
      if (i + 1 >= args.size())
        return UsageError("--echo needs AMP,DELAY,FEEDBACK[,DELAY,FEEDBACK...]");
      if (!ParseEchoOption(args[++i], parsed, error)) return UsageError(error);
      echo = true;
      echoRecord = EchoRecord(parsed);
    } else if (a == "--sfx") {
      if (i + 1 >= args.size()) return UsageError("--sfx needs a WAVE file");
      effectPath = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option '" + a + "' for play");
    } else {
      // A lone "-" also lands here, as a file name.
      files.push_back(a);
    }
  }
  if (files.empty()) return UsageError("play needs at least one FILE");
  // Tests only that the file opens, before any engine exists; its format is judged by FXLoad once
  // a module is open.
  if (!effectPath.empty() && !std::ifstream(effectPath, std::ios::binary)) {
    std::fprintf(stderr, "qxplay: %s: cannot open the sound effect\n", effectPath.c_str());
    return 1;
  }

  cQXEngine* engine = qxCreateEngine();
  if (engine == nullptr) {
    ReportLoadFailure(files.front(), QX_ERR_NO_MEMORY);
    return 1;
  }
  // One object serves all files, so keys stay raw between modules and the terminal is restored
  // when this function returns.
  RawTerminal keys;
  int status = 0;
  for (const std::string& path : files) {
    Module m;
    if (int r =
            OpenModule(*engine, path, QX_DEFAULT_DEVICE_OPTIONS, echo ? &echoRecord : nullptr, m);
        r != 0) {
      ReportLoadFailure(path, r);
      status = 1;
      // A module that fails to open does not stop the others; it only turns the exit status to 1.
      continue;
    }
    // Effects belong to the mixer of the open device: each module's load opens it afresh.
    uint32_t effect = 0;
    if (!effectPath.empty()) {
      auto* player = static_cast<cPlrMod*>(m.player);
      player->FXInit();
      effect = player->FXLoad(effectPath.c_str(), nullptr, 0);
      if (effect == 0) {
        std::fprintf(stderr, "qxplay: %s: not a mono 8- or 16-bit PCM WAVE file\n",
                     effectPath.c_str());
        // The module is already open here, so it must be closed before leaving. The loop ends
        // because the same effect file would be used for every later module.
        CloseModule(m);
        status = 1;
        break;
      }
    }
    std::printf("%s\n", path.c_str());
    const Outcome outcome = PlayOne(m, keys, repeat, effect);
    // Moves off the status line, which PlayOne leaves without a newline.
    if (isatty(STDOUT_FILENO)) std::printf("\n");
    CloseModule(m);
    if (outcome == Outcome::Quit) break;
  }
  engine->Destroy();
  return status;
}
