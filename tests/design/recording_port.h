// A player shell for the design tests: records the commands, waits and window requests, and
// paints through the design window as the shell would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/design_window.h"
#include "design/player_port.h"

struct IssuedCommand {
  int32_t command;
  int32_t button;
  int32_t value;  // the issuing button's slider value at the time (0 for none)
  bool operator==(const IssuedCommand&) const = default;
};

class RecordingPort : public PlayerPort {
 public:
  void IssueCommand(int32_t command, int32_t button) override {
    const DESBUTTON* b = window ? window->Button(button) : nullptr;
    commands.push_back({command, button, b ? b->value : 0});
    if (onCommand) onCommand(command, button);
  }
  PlayerState State() override { return state; }
  void PaintNow() override {
    ++paints;
    if (window) window->PaintWindow();
  }
  void CaptureMouse(bool capture) override { captured = capture; }
  void WindowOrigin(int& left, int& top) override {
    left = originLeft;
    top = originTop;
  }
  void MoveWindow(int left, int top) override {
    originLeft = left;
    originTop = top;
    moves.push_back({left, top});
  }
  void Wait(int milliseconds) override {
    waits.push_back(milliseconds);
    if (onWait) onWait(milliseconds);
  }

  std::vector<int32_t> CommandNumbers() const {
    std::vector<int32_t> out;
    for (const IssuedCommand& c : commands) out.push_back(c.command);
    return out;
  }

  DesignWindow* window = nullptr;
  PlayerState state;
  std::vector<IssuedCommand> commands;
  std::vector<int> waits;
  std::vector<std::pair<int, int>> moves;
  std::function<void(int32_t, int32_t)> onCommand;
  std::function<void(int)> onWait;
  int paints = 0;
  bool captured = false;
  int originLeft = 100, originTop = 50;
};
