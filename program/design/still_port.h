// A player port that shows one fixed state and ignores the buttons' commands: for tools that draw
// a design without a player (previews, renders).
#pragma once

#include <utility>

#include "design/player_port.h"

class StillPort : public PlayerPort {
 public:
  explicit StillPort(PlayerState state) : state_(std::move(state)) {}
  void IssueCommand(int32_t, int32_t) override {}
  PlayerState State() override { return state_; }

 private:
  PlayerState state_;
};
