// Loads one input as a design file and runs every scheme it has the way the player window does:
// drawn in several player states, every button pressed, clicked, double-clicked and dragged,
// the timer's repeats and slides, and commands that switch the scheme while the mouse is down.
// Nothing may exit, crash or read outside the design's tables and pictures.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "design/design_list.h"
#include "design/design_window.h"

namespace {

// Stands in for the player: the window asks it for the state and sends it commands, and it answers
// some of them by calling back into the same window.
class FuzzPort : public PlayerPort {
 public:
  void IssueCommand(int32_t command, int32_t) override {
    if (window == nullptr) return;
    if (command == PC_MOVING) window->SetWindowMoving(true);
    // Scheme commands switch the design under the dispatch, as the player's do.
    if (command >= PC_SCHEME1 && command <= PC_SCHEMENEXT && switches < 3) {
      // The target resets this count before each scheme, so no more than three switches follow and
      // commands can't keep switching without end.
      ++switches;
      // The next-scheme command adds one without wrapping, so the window can be asked for a scheme
      // past the last; the others count from PC_SCHEME1, which gives 0.
      int scheme = command == PC_SCHEMENEXT ? window->LoadedScheme() + 1 : command - PC_SCHEME1;
      window->SwitchDesign(*list, 0, scheme);
    }
  }
  PlayerState State() override { return state; }
  void PaintNow() override {
    if (window != nullptr) window->PaintWindow();
  }

  DesignWindow* window = nullptr;
  const DesignList* list = nullptr;
  PlayerState state;
  int switches = 0;
};

// Runs the loaded scheme through a stopped state and then a playing one, with the same mouse and
// timer calls in both.
void Exercise(DesignWindow& window, FuzzPort& port) {
  const PlayerState stopped;
  PlayerState playing;
  playing.playerExists = playing.playing = playing.playlistEntry = true;
  playing.fileName = "/music/a.very.long.module.name.s3m";
  // Values at the edges of what the displays have to show: order 254 of 255, three-digit minutes,
  // a negative channel count and the largest 16-bit balance.
  playing.orderCount = 255;
  playing.order = 254;
  playing.minutes = 123;
  playing.seconds = 59;
  playing.activeChannels = -3;
  playing.maxChannels = 64;
  playing.volume = 0;
  playing.balance = 0xFFFF;
  playing.remainingTime = true;
  playing.foreground = false;
  for (const PlayerState& s : {stopped, playing}) {
    port.state = s;
    window.UpdateButtons(true, BT_DRAWMASK);
    window.SetPlayButtonState(s.playing ? 2 : 0, true);
    window.PaintWindow();
    // The cap of 48 bounds the time a design with many buttons takes. The count is read before the
    // loop, while a command inside it may switch the scheme, hence the Loaded check on each turn.
    const int n = window.ButtonCount() < 48 ? window.ButtonCount() : 48;
    for (int i = 1; i < n && window.Loaded(); ++i) {
      ButtonBox r = window.ButtonRect(i);
      // Halving before adding keeps the sum within int: 2000000000 twice would overflow, the
      // halves add up to 2000000000. Odd edges round down, so 3 and 5 give 3.
      int x = r.left / 2 + r.right / 2, y = r.top / 2 + r.bottom / 2;
      window.OnMouseMove(x, y);
      window.OnButtonDown(MouseButton::kLeft, false, x, y);
      window.OnMouseMove(x + 3, y + 1);
      window.TimerAutoRepeat();
      window.OnButtonUp(MouseButton::kLeft, x + 3, y + 1);
      window.OnButtonDown(MouseButton::kLeft, false, x, y);
      window.OnButtonUp(MouseButton::kLeft, x, y);
      window.OnButtonDown(MouseButton::kLeft, true, x, y);
      window.OnButtonUp(MouseButton::kLeft, x, y);
      window.OnButtonDown(MouseButton::kRight, false, r.left, r.top);
      window.OnButtonUp(MouseButton::kRight, r.left, r.top);
      window.MaskTest(i, r.right, r.bottom);
      window.CursorOutside(x, y);
    }
    window.OnMouseMove(-1, -1);
    window.ReleaseMouseStates();
    for (int step = 0; step < 4; ++step) window.SlideUpBar(step < 2);
    window.PaintWindow();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{1} << 21)) return 0;
  // The process id in the name keeps parallel fuzzing processes from overwriting each other's
  // file; one process reuses its file for every input.
  static const std::string path =
      (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) +
      "/qx_fuzz_design_" + std::to_string(getpid()) + ".des";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  // A short write ends the run, since the file would no longer match the header parsed from memory
  // below.
  if (std::fclose(f) != 0 || !written) return 0;

  DesignList list;
  list.found = true;
  DESIGNENTRY entry;
  ParseDesignHeader(reinterpret_cast<const char*>(data), size, entry);
  entry.fileName = path;
  list.designs.push_back(entry);
  QuickDesignMenu(list);

  FuzzPort port;
  DesignWindow window(port);
  // Set only now because the window takes the port in its constructor; the null checks in the port
  // cover calls made before this.
  port.window = &window;
  port.list = &list;
  for (int scheme = 0; scheme < static_cast<int>(kMaxDesignSchemes); ++scheme) {
    port.switches = 0;
    DesignResult r = window.SwitchDesign(list, 0, scheme);
    // A warning on scheme 0 still lets it be exercised; on a later scheme it ends the loop, as a
    // fatal result does on any.
    if (r.fatal() || (scheme > 0 && r.status == DesignStatus::kWarning)) break;
    Exercise(window, port);
  }
  window.UnloadDesign();
  window.FreeObjects();
  return 0;
}
